/*
 * Reads and writes end-type compatibilities as JSON and creates them on the web service. FromJson
 * resolves each of the four references through the end-type and schedule caches. A reference can
 * be given either as an int member (the prefix followed by the record type's id key) or as a
 * nested object. ToJson writes only ids. Create and CreateList post the records and parse the
 * change answer. They then copy back the records from the answer's "new" list under the plural
 * key, matching answered records to sent ones with operator==.
 */
#include "common/records/QelPipingEndTypeCompatibility.h"

#include "common/caches/QelPipingEndTypeGlobal.h"
#include "common/caches/QelPipingScheduleGlobal.h"
#include "common/files/QelValueJson.h"

namespace quelmarin {

namespace {

// The prefixes select the end a reference belongs to; kNewKey names the list in which a create
// answer returns the created records.
const QelString kFirst = L"first_";
const QelString kSecond = L"second_";
const QelString kNewKey = L"new";

// The id that the object gives for one reference: the int member
// <prefix><id key> (0 when it is null or no int; a nested object is then not
// looked at), else the id of a record read whole from the nested object
// <prefix><singular key> (-1 without a usable id), else 0.
template <class R>
int ReadReferenceId(const QelJsonValue& value, const QelString& prefix) {
    // The id member wins over a nested object when both are present, even when it is not an int,
    // in which case the result is 0.
    const QelString idMember = prefix + R::IdKey();
    if (QelValueJson::HasMember(value, idMember)) {
        int id = 0;
        if (QelValueJson::GetValueInt(value, idMember, id).IsError()) return 0;
        return id;
    }
    const QelString nestedMember = prefix + R::SingularKey();
    const auto nested = value.FindMember(nestedMember.c_str());
    // A temporary record is built from the nested object only to take its id; the record itself is
    // discarded.
    if (nested != value.MemberEnd() && nested->value.IsObject()) return R(nested->value).Id();
    return 0;
}

template <class R>
void AddReferenceId(QelJsonValue& value, QelJsonAllocator& allocator, const QelString& prefix,
                    const std::shared_ptr<R>& record) {
    // Ids of 0 or below are not written, so a reference without a saved record leaves its member
    // out.
    const int id = R::GetId(record.get());
    if (id <= 0) return;
    QelJsonValue name = QelValueJson::MakeString(prefix + R::IdKey(), allocator);
    value.AddMember(name, id, allocator);
}

// The "new" list of {"end_type_compatibilities": {"new": [...]}}; null when
// the answer does not have that shape.
const QelJsonValue* NewList(const QelJsonValue& answer) {
    // Both levels are checked before descending, so an answer of any other shape gives null, and
    // the create methods then read nothing back.
    const auto member = answer.FindMember(QelPipingEndTypeCompatibility::PluralKey().c_str());
    if (member == answer.MemberEnd() || !member->value.IsObject()) return nullptr;
    const auto list = member->value.FindMember(kNewKey.c_str());
    if (list == member->value.MemberEnd() || !list->value.IsArray()) return nullptr;
    return &list->value;
}

}  // namespace

QelPipingEndTypeCompatibility::QelPipingEndTypeCompatibility(const EndTypePtr& firstEndType,
                                                             const EndTypePtr& secondEndType,
                                                             const SchedulePtr& firstSchedule,
                                                             const SchedulePtr& secondSchedule)
    : m_firstEndType(firstEndType),
      m_firstSchedule(firstSchedule),
      m_secondEndType(secondEndType),
      m_secondSchedule(secondSchedule) {}

QelPipingEndTypeCompatibility::QelPipingEndTypeCompatibility(const QelJsonValue& value) { FromJson(value); }

bool QelPipingEndTypeCompatibility::operator==(const QelPipingEndTypeCompatibility& other) const {
    // Saved records compare by id alone; otherwise the shared pointers are compared, so the
    // references match only when they hold the very same cache records.
    if (m_id >= 1 && other.m_id >= 1) return m_id == other.m_id;
    return m_firstEndType == other.m_firstEndType && m_firstSchedule == other.m_firstSchedule &&
           m_secondEndType == other.m_secondEndType && m_secondSchedule == other.m_secondSchedule;
}

bool QelPipingEndTypeCompatibility::IsValidRecord() const {
    return QelPipingEndType::IsValid(m_firstEndType) && QelPipingEndType::IsValid(m_secondEndType);
}

std::vector<QelValue> QelPipingEndTypeCompatibility::ToTableRow() const {
    std::vector<QelValue> row;
    row.push_back(QelPipingEndType::IsValid(m_firstEndType) ? QelValue(m_firstEndType->Code()) : QelValue());
    row.push_back(QelPipingSchedule::IsValid(m_firstSchedule) ? QelValue(m_firstSchedule->Value()) : QelValue());
    row.push_back(QelPipingEndType::IsValid(m_secondEndType) ? QelValue(m_secondEndType->Code()) : QelValue());
    row.push_back(QelPipingSchedule::IsValid(m_secondSchedule) ? QelValue(m_secondSchedule->Value())
                                                               : QelValue());
    return row;
}

QelError QelPipingEndTypeCompatibility::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // The caches are fetched before any reference is resolved, because every lookup below goes
    // through them.
    QelPipingEndTypeGlobal* endTypes = QelPipingEndTypeGlobal::Instance();
    QelPipingScheduleGlobal* schedules = QelPipingScheduleGlobal::Instance();

    QelValueJson::GetValueInt(value, L"id", m_id);

    const int firstEndTypeId = ReadReferenceId<QelPipingEndType>(value, kFirst);
    m_firstEndType = endTypes->FindById(firstEndTypeId);
    const int firstScheduleId = ReadReferenceId<QelPipingSchedule>(value, kFirst);
    m_firstSchedule = schedules->FindById(firstScheduleId);

    const int secondEndTypeId = ReadReferenceId<QelPipingEndType>(value, kSecond);
    // With equal ids the second reference shares the first's pointer, so first_end_type_id 4 and
    // second_end_type_id 4 need one lookup and hold one record, which keeps operator== true
    // between such records.
    m_secondEndType = secondEndTypeId == firstEndTypeId ? m_firstEndType : endTypes->FindById(secondEndTypeId);
    const int secondScheduleId = ReadReferenceId<QelPipingSchedule>(value, kSecond);
    m_secondSchedule =
        secondScheduleId == firstScheduleId ? m_firstSchedule : schedules->FindById(secondScheduleId);
    return QelError(0);
}

QelError QelPipingEndTypeCompatibility::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    AddReferenceId(value, allocator, kFirst, m_firstEndType);
    AddReferenceId(value, allocator, kFirst, m_firstSchedule);
    AddReferenceId(value, allocator, kSecond, m_secondEndType);
    AddReferenceId(value, allocator, kSecond, m_secondSchedule);
    return QelError(0);
}

QelError QelPipingEndTypeCompatibility::Create() {
    const QelAppServerHttpMessage message =
        MakePostRequest(SharedList{std::make_shared<QelPipingEndTypeCompatibility>(*this)});
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    if (parsed.IsError()) return parsed;

    // An answer without this shape returns 0 and leaves the record unchanged; otherwise the first
    // entry is read in, which sets the id and the references.
    const QelJsonValue* created = NewList(document);
    if (created != nullptr) {
        if (created->Empty()) return QelError(5, message.Redact(message.GetResponse()));
        FromJson(*created->Begin());
    }
    return QelError(0);
}

QelError QelPipingEndTypeCompatibility::CreateList(const SharedList& records) {
    if (records.empty()) return QelError(3);
    const QelAppServerHttpMessage message = MakePostRequest(records);
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    if (parsed.IsError()) {
        // An error answer is retried record by record; an answer that is no
        // object is not.
        if (document.IsObject()) {
            // Each record is retried alone through Create; those results are dropped and the
            // original parse error is returned.
            for (const Ptr& record : records) {
                if (record) record->Create();
            }
        }
        return parsed;
    }

    const QelJsonValue* created = NewList(document);
    if (created == nullptr) return QelError(0);
    const List answered =
        QelAppServerCache<QelPipingEndTypeCompatibility>::ReadRecords(document[PluralKey().c_str()], kNewKey);
    for (const Ptr& record : records) {
        if (!record) continue;
        for (const QelPipingEndTypeCompatibility& candidate : answered) {
            // An unsaved sent record matches through its four references, so two sent records with
            // the same references both take the same answered record.
            if (*record == candidate) {
                *record = candidate;
                break;
            }
        }
    }
    return QelError(0);
}

}  // namespace quelmarin
