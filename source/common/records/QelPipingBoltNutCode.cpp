/*
 * Keeps a bolt-nut family and its instances in step with the web service. The instance-list base
 * reads the unit system and the instances from a family object, and the family class adds its text
 * fields on top. ReadFields is told whether the base has already taken the instances member, so
 * that member is read in only once per object. Requests go out through QelCatalogRequests. A
 * create posts the family, reads back its id, then calls Update, which patches only the instances
 * the service can take whole; if that patch is refused, each instance is posted to the family on
 * its own. Instances are read under the instances key but written under the attributes key, so
 * reading looks for both.
 */
#include "common/records/QelPipingBoltNutCode.h"

#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelValueJson.h"

namespace quelmarin {

namespace {

// Appended to a family GET path so that the answer includes the instances.
const QelString kFullDetailQuery = L"?with_full_detail=true";

using InstanceCache = QelAppServerCache<QelPipingBoltNutInstance>;

// The member's instances when it is a non-empty array; null otherwise.
const QelJsonValue* NonEmptyArray(const QelJsonValue& value, const QelString& name) {
    // Used only as a test; the caller has the cache read the array again by its name.
    const auto member = value.FindMember(name.c_str());
    if (member == value.MemberEnd() || !member->value.IsArray() || member->value.Empty()) return nullptr;
    return &member->value;
}

}  // namespace

// ----- Instance list -----

QelPipingBoltNutInstanceList::QelPipingBoltNutInstanceList(const QelString& key) : m_key(key) {}

QelPipingBoltNutInstanceList::QelPipingBoltNutInstanceList(const QelJsonValue& value, const QelString& key)
    : m_key(key) {
    ReadJson(value);
}

QelError QelPipingBoltNutInstanceList::ReadJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // An empty key leaves nothing to look up, and the unit system is not read either in that case.
    if (m_key.empty()) return QelError(9);

    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();
    const int systemId = QelModelUnitSystem::ReadIdFromJson(value);
    // An id above 0 picks that system from the global cache; any other id falls back to the
    // default system, so every object read with a key assigns m_unitSystem.
    m_unitSystem = systemId > 0 ? systems->FindById(systemId) : systems->GetDefaultSystem();

    const auto member = value.FindMember(m_key.c_str());
    // A missing member is no error; the unit system has still been taken.
    if (member == value.MemberEnd()) return QelError(0);
    if (member->value.IsArray()) {
        // An empty array leaves the current instances; only a non-empty one replaces them.
        if (!member->value.Empty()) m_instances = InstanceCache::ReadRecords(value, m_key);
    } else if (member->value.IsObject()) {
        // An object is read as a diff answer, and its code is returned in place of 0.
        return ApplyDiffResults(value, m_key);
    }
    return QelError(0);
}

QelError QelPipingBoltNutInstanceList::ApplyDiffResults(const QelJsonValue& value, const QelString& key) {
    return InstanceCache::MergeDiffResults(value, key, m_instances);
}

// ----- Family -----

const QelString& QelPipingBoltNutCode::InstanceAttributesKey() {
    // A function-local static is built on first use, so the key does not depend on the order in
    // which static objects across files are initialised.
    static const QelString key = L"bolt_nut_instances_attributes";
    return key;
}

// The base gets the instances key, so ReadJson and ApplyDiffResults on a family look under that
// member.
QelPipingBoltNutCode::QelPipingBoltNutCode() : QelPipingBoltNutInstanceList(InstancesKey()) {}

QelPipingBoltNutCode::QelPipingBoltNutCode(const QelString& code, const QelString& description)
    : QelPipingBoltNutInstanceList(InstancesKey()), m_name(code), m_boltNutCode(code), m_description(description) {}

QelPipingBoltNutCode::QelPipingBoltNutCode(const QelJsonValue& value)
    : QelPipingBoltNutInstanceList(value, InstancesKey()) {
    ReadFields(value, true);
}

bool QelPipingBoltNutCode::operator==(const QelPipingBoltNutCode& other) const {
    return m_id == other.m_id || m_boltNutCode == other.m_boltNutCode;
}

bool QelPipingBoltNutCode::operator<(const QelPipingBoltNutCode& other) const {
    // Ids decide only when both are saved and differ. For example, ids 4 and 9 give 4 < 9 whatever
    // the codes, while ids 4 and -1 fall through to the codes.
    if (m_id > 0 && other.m_id > 0 && m_id != other.m_id) return m_id < other.m_id;
    // False in both directions makes a family with an empty code equivalent to any other in
    // ordered containers.
    if (m_boltNutCode.empty() || other.m_boltNutCode.empty()) return false;
    return m_boltNutCode < other.m_boltNutCode;
}

QelString QelPipingBoltNutCode::GetName(const QelPipingBoltNutCode* record) {
    return record != nullptr ? record->m_name : QelString();
}

QelString QelPipingBoltNutCode::GetCode(const QelPipingBoltNutCode* record) {
    return record != nullptr ? record->m_boltNutCode : QelString();
}

QelString QelPipingBoltNutCode::GetDescription(const QelPipingBoltNutCode* record) {
    return record != nullptr ? record->m_description : QelString();
}

QelError QelPipingBoltNutCode::FromJson(const QelJsonValue& value) { return ReadFields(value, false); }

QelError QelPipingBoltNutCode::ReadFields(const QelJsonValue& value, const bool& listRead) {
    if (!value.IsObject()) return QelError(3);
    // A partial object, such as the family Update reads back, changes only the fields it names.
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"name", m_name);
    QelValueJson::GetValueString(value, L"bolt_nut_code", m_boltNutCode);
    QelValueJson::GetValueString(value, L"description", m_description);

    const auto member = value.FindMember(InstancesKey().c_str());
    if (member != value.MemberEnd()) {
        // The base constructor has already read this member, so nothing more is done with it here.
        if (listRead) return QelError(0);
        if (member->value.IsArray()) {
            if (!member->value.Empty()) m_instances = InstanceCache::ReadRecords(value, InstancesKey());
        } else if (member->value.IsObject()) {
            // The merge's code is dropped; the read returns 0 whether or not the diff applied.
            InstanceCache::MergeDiffResults(value, InstancesKey(), m_instances);
        }
    } else if (NonEmptyArray(value, InstanceAttributesKey()) != nullptr) {
        m_instances = InstanceCache::ReadRecords(value, InstanceAttributesKey());
    }
    return QelError(0);
}

QelError QelPipingBoltNutCode::ToJson(QelJsonValue& value, QelJsonAllocator& allocator,
                                      const bool& withInstances) const {
    if (!value.IsObject()) value.SetObject();
    // An unsaved family omits "id", so a POST body carries no id.
    if (m_id > 0) value.AddMember(L"id", m_id, allocator);
    // The table holds references to the members, so it is valid only inside this call.
    const struct {
        const wchar_t* name;
        const QelString& text;
    } texts[] = {{L"name", m_name}, {L"bolt_nut_code", m_boltNutCode}, {L"description", m_description}};
    for (const auto& text : texts) {
        // Empty texts are left out rather than written as empty strings.
        if (text.text.empty()) continue;
        QelJsonValue key = QelValueJson::MakeString(text.name, allocator);
        value.AddMember(key, QelValueJson::MakeString(text.text, allocator), allocator);
    }
    if (withInstances && !m_instances.empty()) {
        QelJsonValue array(rapidjson::kArrayType);
        for (const QelPipingBoltNutInstance& instance : m_instances) {
            QelJsonValue object(rapidjson::kObjectType);
            instance.ToJson(object, allocator);
            array.PushBack(object, allocator);
        }
        // The instances are written under the attributes key, which ReadFields falls back to and
        // MakePatchRequest filters.
        QelJsonValue key = QelValueJson::MakeString(InstanceAttributesKey(), allocator);
        value.AddMember(key, array, allocator);
    }
    return QelError(0);
}

// ----- REST -----

QelAppServerHttpMessage QelPipingBoltNutCode::MakeGetRequest(const int& id, const bool& fullDetail) {
    QelString path = QelCatalogRequests::ResourcePath(PluralKey(), id);
    if (fullDetail) path += kFullDetailQuery;
    return QelCatalogRequests::Send(QelServerHttpMethod::GET, path, QelString());
}

QelPipingBoltNutCode QelPipingBoltNutCode::Fetch(const int& id) {
    const QelAppServerHttpMessage message = MakeGetRequest(id, true);
    return QelAppServerCache<QelPipingBoltNutCode>::ParseRecord(message.GetResponse(), SingularKey());
}

QelPipingBoltNutCode::List QelPipingBoltNutCode::FetchList() {
    // An id of -1 leaves the id out of the path, so the whole collection is fetched.
    const QelAppServerHttpMessage message = MakeGetRequest(-1, true);
    return QelAppServerCache<QelPipingBoltNutCode>::ParseRecords(message.GetResponse(), PluralKey());
}

QelAppServerHttpMessage QelPipingBoltNutCode::MakePostRequest() const {
    QelJsonDocument document;
    // The family goes into a one-element array under the plural key, written with its instances
    // through the QelRecordJsonWriter specialisation.
    QelAppServerCache<QelPipingBoltNutCode>::WriteRecordArray(document, PluralKey(), *this);
    return QelCatalogRequests::Send(QelServerHttpMethod::POST, PluralKey(), QelCatalogRequests::BodyText(document));
}

QelAppServerHttpMessage QelPipingBoltNutCode::MakePatchRequest() const {
    // Nothing is sent without instances; Update then sees the empty answer and returns 5.
    if (m_instances.empty()) return QelAppServerHttpMessage();
    QelJsonDocument document;
    // The whole family is written, so its texts travel with the instance list.
    ToJson(document, document.GetAllocator(), true);
    const auto member = document.FindMember(InstanceAttributesKey().c_str());
    if (member == document.MemberEnd()) return QelAppServerHttpMessage();
    if (member->value.IsArray()) {
        // Only instances the web service can take whole are sent.
        QelJsonValue complete(rapidjson::kArrayType);
        for (const QelJsonValue& instance : member->value.GetArray()) {
            if (QelPipingBoltNutInstance::IsCompleteJson(instance)) {
                // Each kept instance is deep-copied with the document's allocator, so it stays
                // valid after the old array is replaced.
                complete.PushBack(QelJsonValue(instance, document.GetAllocator()), document.GetAllocator());
            }
        }
        // RapidJSON assignment moves the array into the member and leaves complete empty.
        member->value = complete;
    }
    return QelCatalogRequests::Send(QelServerHttpMethod::PATCH, QelAppServerHttpMessage::PathWithKey(
                                                                    PluralKey(), QelString(std::to_wstring(m_id))),
                                    QelCatalogRequests::BodyText(document));
}

QelAppServerHttpMessage QelPipingBoltNutCode::MakeDeleteRequest(const int& id) {
    if (id <= 0) return QelAppServerHttpMessage();
    return QelCatalogRequests::SendDelete(PluralKey(), id);
}

QelError QelPipingBoltNutCode::Create() {
    const QelAppServerHttpMessage message = MakePostRequest();
    // Refused by the web service: told apart from an answer that never came.
    if (message.HasError()) return QelError(5, message.Redact(message.GetResponse()));
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    // Parsing and reading each stop at the first error, so m_id is tested only after the answer
    // has been read into this family.
    if (parsed.IsError()) return parsed;
    const QelError read = QelCatalogRequests::ReadCreatedRecord(document, PluralKey(), SingularKey(), *this);
    if (read.IsError()) return read;
    // A family without a positive id cannot be patched, so its instances are not sent.
    if (m_id <= 0) return QelError(3);
    // The POST body already held the instances; the PATCH sends only the complete ones again, and
    // its result becomes Create's result.
    if (!m_instances.empty()) return Update();
    return QelError(0);
}

QelError QelPipingBoltNutCode::Update() {
    if (m_id <= 0) return QelError(9);
    const QelAppServerHttpMessage message = MakePatchRequest();
    const QelString answer = message.GetResponse();
    // An empty answer, including that of the unsent message for a family without instances, gives
    // 5 with the empty text.
    if (answer.empty()) return QelError(5, answer);
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(answer, document);
    if (parsed.IsError()) {
        // The list was refused: each instance is offered to the family on
        // its own.
        for (QelPipingBoltNutInstance& instance : m_instances) {
            // The family id is set first, because an instance's POST is neither built nor sent
            // without one and its path is made from it.
            instance.SetFamilyId(m_id);
            // Each Create result is dropped; Update returns the parse error of the PATCH answer.
            instance.Create();
        }
        return parsed;
    }
    const auto family = document.FindMember(SingularKey().c_str());
    if (family != document.MemberEnd()) {
        // The diff results under the instances key are applied to m_instances before the family
        // fields are read.
        ApplyDiffResults(document, InstancesKey());
        // FromJson reads with listRead false, so an instances member inside the family object is
        // read in too.
        FromJson(family->value);
    }
    return QelError(0);
}

QelError QelPipingBoltNutCode::Delete() {
    if (m_id <= 0) return QelError(9);
    return QelCatalogRequests::ApplyDeleteAnswer(MakeDeleteRequest(m_id), m_id);
}

}  // namespace quelmarin
