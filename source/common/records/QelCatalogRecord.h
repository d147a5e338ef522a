#pragma once
// The shape that every record of the piping catalogue shares: a server id
// (-1 until saved), a key text that equality, ordering and validity fall back
// to, null-safe static accessors, the names of its web-service resource and
// the static REST operations over QelAppServerHttpMessage.
//
// A record type derives from one of the two bases with itself as argument
//     class QelPipingSchedule : public QelCatalogRecord<QelPipingSchedule>
// and states only what differs:
//
// Required of T:
// - static const QelAppServerResource& Resource(): its names.
// - QelString KeyText() const: the key text (unless T declares its own
//   operator==, operator< and IsValidRecord).
// - T(), copy, explicit T(const QelJsonValue&) (reads the delete counts
//   too where the record carries them), QelError FromJson(const QelJsonValue&)
//   and QelError ToJson(QelJsonValue&, QelJsonAllocator&) const.
// Optional in T (a member of the same name hides the base's):
// - bool IsValidRecord() const: what IsValid tests; default a key text.
// - operator==, operator<: defaults compare ids when both are above 0, else
//   the key texts exactly (operator< also when the ids are equal).
// - static QelString GetQuery(): appended to the GET paths ("?a=b"); a
//   value that comes from outside goes in percent-encoded
//   (QelAppServerHttpMessage::EncodePathSegment).
// - static const QelString& CreateAnswerKey(): the member from which Create
//   reads a single answer object when there is no list member; default
//   the singular key.
// - static constexpr QelCreateListMode kCreateListMode: what CreateList does
//   with an error answer; default retry one by one.
// - static constexpr int kDeleteWithoutIdCode: the code of Delete for a
//   record without a server id; default 9.
// - static constexpr bool kDeletesAnyId: MakeDeleteRequest sends whatever
//   id it is given and Delete refuses only negative ids (record 0 is
//   deleted like any other); default false: both need an id above 0.
// - MakeGetRequest, MakePostRequest, MakeDeleteRequest, Create, Delete: the
//   other operations call these through T, so an own version is used by
//   Fetch, FetchList, CreateList and the retry.
//
// Record types with GET operations only derive from QelCatalogReadRecord.

#include <cstddef>
#include <memory>
#include <vector>

#include "common/caches/QelAppServerCache.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelStringUtil.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelAppServerResource.h"
#include "common/server/QelServerHttpMessage.h"

namespace quelmarin {

// What CreateList does when the web service answers the list with an error.
enum class QelCreateListMode {
    RetryOneByOne,  // send each record on its own through Create, then report 1
    ReportAtOnce,   // report 1 at once
};

// The requests of the catalogue records: built for the current server
// environment, JSON content, sent at once with the verbose flag off. The
// outcome of the send is not looked at; a request that got no answer shows as
// an empty answer text.
namespace QelCatalogRequests {

QelAppServerHttpMessage Send(const QelServerHttpMethod& method, const QelString& path, const QelString& body);
// resource, then "/" and the id in decimal when the id is above 0.
QelString ResourcePath(const QelString& resource, const int& id);
// The compact JSON text of a document.
QelString BodyText(const QelJsonValue& document);
// DELETE resource/id, sent at once whatever the id.
QelAppServerHttpMessage SendDelete(const QelString& resource, const int& id);

// Parses the answer of a request that changes records: 1 with the answer
// text when it is no JSON object (an empty answer included) or an error
// answer; otherwise 0, and the document holds the answer.
QelError ParseChangeAnswer(const QelString& answer, QelJsonDocument& document);
// The end of every Delete: the answer judged as above; on 0 the id
// becomes -1.
QelError ApplyDeleteAnswer(const QelAppServerHttpMessage& message, int& id);

// Reads a create's answer into its record: the first element of the array
// under listKey (5 for an empty array; a listKey member that is no array
// reads nothing), else, without that member, the object under singleKey.
// Otherwise 0; the code of the record's FromJson is dropped.
template <class R>
QelError ReadCreatedRecord(const QelJsonValue& answer, const QelString& listKey, const QelString& singleKey,
                           R& record) {
    const auto list = answer.FindMember(listKey.c_str());
    if (list != answer.MemberEnd()) {
        if (list->value.IsArray()) {
            if (list->value.Empty()) return QelError(5);
            record.FromJson(*list->value.Begin());
        }
        return QelError(0);
    }
    const auto single = answer.FindMember(singleKey.c_str());
    if (single != answer.MemberEnd() && single->value.IsObject()) record.FromJson(single->value);
    return QelError(0);
}

}  // namespace QelCatalogRequests

// Identity, comparison, names, JSON references and the GET operations.
template <class T>
class QelCatalogReadRecord {
public:
    using Ptr = std::shared_ptr<T>;
    using List = std::vector<T>;
    using SharedList = std::vector<std::shared_ptr<T>>;

    static constexpr QelCreateListMode kCreateListMode = QelCreateListMode::RetryOneByOne;
    static constexpr int kDeleteWithoutIdCode = 9;
    static constexpr bool kDeletesAnyId = false;

    int Id() const { return m_id; }
    void SetId(const int& id) { m_id = id; }

    // ----- Identity and comparison -----
    bool operator==(const T& other) const {
        const T& self = Self();
        if (self.Id() > 0 && other.Id() > 0) return self.Id() == other.Id();
        return KeyOf(self) == KeyOf(other);
    }
    bool operator!=(const T& other) const { return !(Self() == other); }
    bool operator<(const T& other) const {
        const T& self = Self();
        if (self.Id() > 0 && other.Id() > 0 && self.Id() != other.Id()) return self.Id() < other.Id();
        return KeyOf(self) < KeyOf(other);
    }
    bool IsValidRecord() const { return !Self().KeyText().empty(); }

    // ----- Null-safe statics -----
    static bool IsValid(const T* record) { return record != nullptr && record->IsValidRecord(); }
    static bool IsValid(const std::shared_ptr<T>& record) { return IsValid(record.get()); }
    static bool IsValid(std::nullptr_t) { return false; }
    static int GetId(const T* record) { return record != nullptr ? record->Id() : -1; }
    static int GetId(const std::shared_ptr<T>& record) { return GetId(record.get()); }
    static int GetId(std::nullptr_t) { return -1; }

    // ----- Resource names -----
    static const QelString& SingularKey() { return T::Resource().SingularKey(); }
    static const QelString& PluralKey() { return T::Resource().PluralKey(); }
    static const QelString& IdKey() { return T::Resource().IdKey(); }

    static QelString GetQuery() { return QelString(); }
    static const QelString& CreateAnswerKey() { return T::SingularKey(); }

    // The id of the record that another record's object refers to: the int
    // member IdKey (0 when null or no int), else the nested object under
    // SingularKey read whole (-1 without a usable id), else 0.
    static int ReadIdFromJson(const QelJsonValue& value);

    // ----- GET -----
    // GET PluralKey (with "/" and the id when above 0) and the query; sent.
    static QelAppServerHttpMessage MakeGetRequest(const int& id);
    // The record under SingularKey of the answer; a default record on any
    // failure (also for an id of 0 or below, which asks for the list).
    static T Fetch(const int& id);
    // The records under PluralKey of the answer; empty on any failure.
    static List FetchList();

protected:
    QelCatalogReadRecord() = default;
    QelCatalogReadRecord(const QelCatalogReadRecord&) = default;
    QelCatalogReadRecord& operator=(const QelCatalogReadRecord&) = default;
    ~QelCatalogReadRecord() = default;

    const T& Self() const { return static_cast<const T&>(*this); }
    T& Self() { return static_cast<T&>(*this); }
    static std::wstring KeyOf(const T& record) { return record.KeyText(); }

    int m_id = -1;
};

// All operations of the pattern: GET, POST of one record or of a list, DELETE.
template <class T>
class QelCatalogRecord : public QelCatalogReadRecord<T> {
public:
    using Base = QelCatalogReadRecord<T>;
    using typename Base::List;
    using typename Base::Ptr;
    using typename Base::SharedList;

    // POST PluralKey with {PluralKey: [ToJson of each record]}; sent.
    static QelAppServerHttpMessage MakePostRequest(const SharedList& records);
    // DELETE PluralKey/id when id > 0 (any id with kDeletesAnyId); an unsent
    // empty message otherwise.
    static QelAppServerHttpMessage MakeDeleteRequest(const int& id);

    // Posts a copy of this record and reads the answer into it: 1 with the
    // answer text for an error answer or an answer that is no object, 5 for
    // an empty answer list, else 0.
    QelError Create();
    // One POST for the list; each record takes the first equal answer record.
    // 3 for an empty list (nothing sent), 1 with the answer text for an error
    // answer (after the retry one by one where the record type does so) or an
    // answer that is no object, else 0.
    static QelError CreateList(const SharedList& records);
    // DELETE of this record: kDeleteWithoutIdCode without an id (id 0 or
    // below; below 0 with kDeletesAnyId) and nothing sent, 1 with the answer
    // text for an error answer or an answer that is no object; on 0 the id
    // becomes -1.
    QelError Delete();

protected:
    QelCatalogRecord() = default;
    QelCatalogRecord(const QelCatalogRecord&) = default;
    QelCatalogRecord& operator=(const QelCatalogRecord&) = default;
    ~QelCatalogRecord() = default;
};

// ---------------------------------------------------------------------------

template <class T>
int QelCatalogReadRecord<T>::ReadIdFromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return 0;
    if (QelValueJson::HasMember(value, T::IdKey())) {
        int id = 0;
        if (QelValueJson::GetValueInt(value, T::IdKey(), id).IsError()) return 0;
        return id;
    }
    const auto nested = value.FindMember(T::SingularKey().c_str());
    if (nested != value.MemberEnd() && nested->value.IsObject()) return T(nested->value).Id();
    return 0;
}

template <class T>
QelAppServerHttpMessage QelCatalogReadRecord<T>::MakeGetRequest(const int& id) {
    return QelCatalogRequests::Send(QelServerHttpMethod::GET,
                                    QelCatalogRequests::ResourcePath(T::PluralKey(), id) + T::GetQuery(),
                                    QelString());
}

template <class T>
T QelCatalogReadRecord<T>::Fetch(const int& id) {
    const QelAppServerHttpMessage message = T::MakeGetRequest(id);
    return QelAppServerCache<T>::ParseRecord(message.GetResponse(), T::SingularKey());
}

template <class T>
typename QelCatalogReadRecord<T>::List QelCatalogReadRecord<T>::FetchList() {
    const QelAppServerHttpMessage message = T::MakeGetRequest(-1);
    return QelAppServerCache<T>::ParseRecords(message.GetResponse(), T::PluralKey());
}

template <class T>
QelAppServerHttpMessage QelCatalogRecord<T>::MakePostRequest(const SharedList& records) {
    QelJsonDocument document;
    QelAppServerCache<T>::WriteSharedRecords(document, T::PluralKey(), records);
    return QelCatalogRequests::Send(QelServerHttpMethod::POST, T::PluralKey(),
                                    QelCatalogRequests::BodyText(document));
}

template <class T>
QelAppServerHttpMessage QelCatalogRecord<T>::MakeDeleteRequest(const int& id) {
    if (id <= 0 && !T::kDeletesAnyId) return QelAppServerHttpMessage();
    return QelCatalogRequests::SendDelete(T::PluralKey(), id);
}

template <class T>
QelError QelCatalogRecord<T>::Create() {
    T& self = this->Self();
    const QelAppServerHttpMessage message = T::MakePostRequest(SharedList{std::make_shared<T>(self)});
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    if (parsed.IsError()) return parsed;
    return QelCatalogRequests::ReadCreatedRecord(document, T::PluralKey(), T::CreateAnswerKey(), self);
}

template <class T>
QelError QelCatalogRecord<T>::CreateList(const SharedList& records) {
    if (records.empty()) return QelError(3);
    const QelAppServerHttpMessage message = T::MakePostRequest(records);
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    if (parsed.IsError()) {
        // An error answer (not an answer that is no object at all) may be
        // down to one record: each is offered on its own.
        if (document.IsObject() && T::kCreateListMode == QelCreateListMode::RetryOneByOne) {
            for (const Ptr& record : records) {
                if (record) record->Create();
            }
        }
        return parsed;
    }

    const auto list = document.FindMember(T::PluralKey().c_str());
    if (list == document.MemberEnd() || !list->value.IsArray()) return QelError(0);
    const List answered = QelAppServerCache<T>::ReadRecords(document, T::PluralKey());
    for (const Ptr& record : records) {
        if (!record) continue;
        for (const T& candidate : answered) {
            if (*record == candidate) {
                *record = candidate;
                break;
            }
        }
    }
    return QelError(0);
}

template <class T>
QelError QelCatalogRecord<T>::Delete() {
    T& self = this->Self();
    const int lowestId = T::kDeletesAnyId ? 0 : 1;
    if (self.Id() < lowestId) return QelError(T::kDeleteWithoutIdCode);
    int id = self.Id();
    const QelError result = QelCatalogRequests::ApplyDeleteAnswer(T::MakeDeleteRequest(id), id);
    self.SetId(id);
    return result;
}

}  // namespace quelmarin
