/*
 * Reads and writes unit systems and builds their web-service requests. FromJson takes the length
 * and weight units by id, looks each id up in the shared unit cache and copies the unit found
 * there through the typed constructor. Write sends the same ids back under the same keys. The REST
 * helpers build a path or a body through QelCatalogRequests and send it, and FetchMasterCatalog
 * hands the answer to the unit-system cache's record parser.
 */
#include "common/records/QelModelUnitSystem.h"

#include "common/caches/QelAppServerCache.h"
#include "common/caches/QelModelUnitGlobal.h"
#include "common/files/QelValueJson.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelOrganization.h"

namespace quelmarin {

namespace {

// The id of the unit a system names: the int member idKey (0 when null or no
// int), else the id of the nested unit object (-1 without a usable id), else 0.
int ReadUnitId(const QelJsonValue& value, const wchar_t* idKey, const wchar_t* nestedKey) {
    int id = 0;
    // A present idKey wins even when it is null or not an int; the nested object is then not
    // looked at, so {"unit_length_id": null, "unit_length": {"id": 4}} gives 0.
    if (QelValueJson::HasMember(value, idKey)) {
        QelValueJson::GetValueInt(value, idKey, id);
        return id;
    }
    const auto nested = value.FindMember(nestedKey);
    // Only the nested unit's id is used; its other members are read and dropped, and the unit
    // itself later comes from the cache.
    if (nested != value.MemberEnd() && nested->value.IsObject()) id = QelModelUnit(nested->value).GetId();
    return id;
}

}  // namespace

QelModelUnitSystem::QelModelUnitSystem(const QelJsonValue& value) { FromJson(value); }

QelModelUnitSystem::QelModelUnitSystem(const QelString& name) : m_name(name) {}

bool QelModelUnitSystem::operator==(const QelModelUnitSystem& other) const {
    if (m_id > 0 && other.m_id > 0) return m_id == other.m_id;
    // Both sides are compared as upper-cased copies, so "Metric" and "METRIC" are equal. With one
    // id missing the ids are ignored, so a saved system equals an unsaved one of the same name.
    return m_name.MakeUpper() == other.m_name.MakeUpper();
}

bool QelModelUnitSystem::operator<(const QelModelUnitSystem& other) const {
    // Unlike equality, letter case matters here: "Metric" and "metric" are equal, yet "Metric" is
    // less because upper-case letters have lower codes.
    return static_cast<const std::wstring&>(m_name) < static_cast<const std::wstring&>(other.m_name);
}

QelString QelModelUnitSystem::GetName(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_name : QelString();
}

QelString QelModelUnitSystem::GetDescription(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_description : QelString();
}

// A null system gives a default typed unit, the same unit a record holds when FromJson finds no id
// for that kind.
QelModelUnitLength QelModelUnitSystem::GetLengthUnit(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_lengthUnit : QelModelUnitLength();
}

QelModelUnitAngle QelModelUnitSystem::GetAngleUnit(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_angleUnit : QelModelUnitAngle();
}

QelModelUnitWeight QelModelUnitSystem::GetWeightUnit(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_weightUnit : QelModelUnitWeight();
}

QelModelUnitTime QelModelUnitSystem::GetTimeUnit(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_timeUnit : QelModelUnitTime();
}

QelModelUnitForce QelModelUnitSystem::GetForceUnit(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_forceUnit : QelModelUnitForce();
}

QelModelUnitTemperature QelModelUnitSystem::GetTemperatureUnit(const QelModelUnitSystem* system) {
    return system != nullptr ? system->m_temperatureUnit : QelModelUnitTemperature();
}

// For description "Metric units" and name "SI" this gives "Metric units (SI)"; an empty
// description gives " (SI)".
QelString QelModelUnitSystem::DisplayText() const {
    QelString text = m_description;
    text += L" (";
    text += m_name;
    text += L")";
    return text;
}

// Each typed member is returned as its plain unit part, so the length unit's parsed length unit
// does not travel with the result.
QelModelUnit QelModelUnitSystem::GetUnit(const QelModelUnitType& type) const {
    switch (type.GetNumber()) {
        case QelModelUnitType::LENGTH: return m_lengthUnit;
        case QelModelUnitType::ANGLE: return m_angleUnit;
        case QelModelUnitType::WEIGHT: return m_weightUnit;
        case QelModelUnitType::TIME: return m_timeUnit;
        case QelModelUnitType::FORCE: return m_forceUnit;
        case QelModelUnitType::TEMPERATURE: return m_temperatureUnit;
        default: return QelModelUnit();
    }
}

QelError QelModelUnitSystem::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelModelUnitGlobal* units = QelModelUnitGlobal::Instance();

    // A missing or mistyped member keeps the value already held, so reading into a used record can
    // mix old and new values.
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"name", m_name);
    QelValueJson::GetValueString(value, L"description", m_description);

    const int lengthId = ReadUnitId(value, L"unit_length_id", L"unit_length");
    // Ids of 0 or below leave the current unit in place. The found unit goes through the typed
    // constructor, so a cached unit of another type gives a default length unit.
    if (lengthId > 0) m_lengthUnit = QelModelUnitLength(*units->FindById(lengthId));
    const int weightId = ReadUnitId(value, L"unit_weight_id", L"unit_weight");
    if (weightId > 0) m_weightUnit = QelModelUnitWeight(*units->FindById(weightId));
    return QelError(0);
}

QelError QelModelUnitSystem::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    return Write(value, allocator, false);
}

QelError QelModelUnitSystem::ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    return Write(value, allocator, true);
}

QelError QelModelUnitSystem::Write(QelJsonValue& value, QelJsonAllocator& allocator, bool withDescription) const {
    if (!value.IsObject()) value.SetObject();
    // Each member is written only when set, so a record not yet saved is written without an id.
    if (m_id > 0) value.AddMember(L"id", m_id, allocator);
    if (!m_name.empty()) value.AddMember(L"name", QelValueJson::MakeString(m_name, allocator), allocator);
    if (withDescription && !m_description.empty()) {
        value.AddMember(L"description", QelValueJson::MakeString(m_description, allocator), allocator);
    }
    // Units whose id is 0 or below are left out; FromJson reads these two members back by the same
    // keys.
    if (m_lengthUnit.GetId() > 0) value.AddMember(L"unit_length_id", m_lengthUnit.GetId(), allocator);
    if (m_weightUnit.GetId() > 0) value.AddMember(L"unit_weight_id", m_weightUnit.GetId(), allocator);
    return QelError(0);
}

QelAppServerHttpMessage QelModelUnitSystem::MakeMasterCatalogRequest() {
    const int organizationId = QelGlobal::Instance().GetOrganization().GetId();
    if (organizationId <= 0) return QelAppServerHttpMessage();
    QelString path = QelCatalogRequests::ResourcePath(QelOrganization::PluralKey(), organizationId);
    path += L"/master_catalog/";
    path += SingularKey();
    return QelCatalogRequests::Send(QelServerHttpMethod::GET, path, QelString());
}

QelModelUnitSystem QelModelUnitSystem::FetchMasterCatalog() {
    const QelAppServerHttpMessage message = MakeMasterCatalogRequest();
    return QelAppServerCache<QelModelUnitSystem>::ParseRecord(message.GetResponse(), SingularKey());
}

QelAppServerHttpMessage QelModelUnitSystem::MakePostRequest(const QelModelUnitSystem& record) {
    QelJsonDocument document;
    // The record is wrapped under the singular key in a fresh document, and that document's text
    // becomes the body.
    QelAppServerCache<QelModelUnitSystem>::WriteRecord(document, SingularKey(), record);
    return QelCatalogRequests::Send(QelServerHttpMethod::POST, PluralKey(), QelCatalogRequests::BodyText(document));
}

QelAppServerHttpMessage QelModelUnitSystem::MakePostRequest(const SharedList& records) {
    // Null pointers are skipped and only the first non-null record is posted; the rest of the list
    // is never sent. An empty or all-null list gives an empty message and sends nothing.
    for (const Ptr& record : records) {
        if (record) return MakePostRequest(*record);
    }
    return QelAppServerHttpMessage();
}

}  // namespace quelmarin
