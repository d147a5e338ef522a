#pragma once
// The file-backed cache of one web-service resource, and the functions that
// move records of one type between JSON documents and record values.
//
// What the template needs of a record type T:
// - a default constructor, copy construction and copy assignment;
// - an explicit constructor from one JSON object: T(const QelJsonValue&);
// - QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const
//   (a record type whose cache and request form differs from its plain
//   ToJson specialises QelRecordJsonWriter<T>, below, and one whose cache
//   file keeps more than its requests carry specialises
//   QelRecordCacheWriter<T>, and reads that form back through a constructor
//   T(const QelJsonValue&, QelCacheForm));
// - static std::vector<T> FetchList() for Load;
// - for the global cache (QelAppServerCacheGlobal.h): operator==, and the
//   null-safe statics IsValid(const T*) and GetId(const T*);
// - for MergeDiffResults: GetId(const T*) and QelError FromJson(const
//   QelJsonValue&), which reads into the existing record.
// The catalogue record base (common/records/QelCatalogRecord.h) gives a
// record type everything but its fields, its JSON form and its constructors.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// How the JSON helpers write one record. The bolt-nut code specialises it so
// that its instances travel with it.
template <class T>
struct QelRecordJsonWriter {
    static QelError Write(const T& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        return record.ToJson(value, allocator);
    }
};

// How the cache file writes one record: as the JSON helpers do, unless the
// record type keeps more in its cache file than its requests carry (it then
// specialises this).
template <class T>
struct QelRecordCacheWriter : QelRecordJsonWriter<T> {};

// Tells the constructor of a record type that the object is one of its cache
// file: a record type whose cache form holds what its requests and answers
// never do reads it through T(const QelJsonValue&, QelCacheForm). Every other
// record type is read from its cache file as from an answer.
struct QelCacheForm {};

// The parts of the cache that do not depend on the record type.
namespace QelCacheFiles {

// The time-stamp form of the cache files' "updated_at" (UTC).
const QelString& TimeFormat();

// The folder, below the cache folder, of the current server's files: the API
// base URL without "http://" and "https://", ":" as "_", lower-cased; each
// segment between slashes is one nested folder. A segment is made safe to be
// a Windows folder name: characters no file name may hold become "_", and so
// do dots and blanks at its end, so ".." can never lead out of the cache
// folder. Empty segments are dropped.
QelString FolderFromApiUrl(const QelString& apiUrl);

// <product data folder>\cache\ followed by FolderFromApiUrl of the current
// API base URL.
QelString CacheFolder();

// The cache file of a resource text in the cache folder:
// <resource>_cache.json.
QelFile CacheFile(const QelString& endpoint);

// The current API base URL, as it is written into cache files.
QelString CurrentApiUrl();

// The header that a cache file carries before its list.
struct Header {
    QelString application;
    QelDateTime updatedAt = QelDateTime::Zero();
    int userId = -1;
    int organizationId = -1;
};

// Reads a cache file up to its records: the file must exist (3), be
// readable and not empty (5), be a JSON object (1 with the text), and name
// the current server (9). The header fields read are stored into header as
// they are read. Once the whole file has been checked and the header
// accepted, `start` is called with the number of elements of the list
// member listName, and then each element of that list goes, in order, to
// `element`; the list is never held whole. On 0 updatedAtCode holds the
// code of the "updated_at" read.
QelError ReadFile(const QelFile& file, const QelString& listName, Header& header, QelError& updatedAtCode,
                  const std::function<void(std::size_t listSize)>& start, const QelJsonElementFunction& element);

// The document of a new cache file: its header members for the current
// server, user and organization and the current time.
void WriteHeader(QelJsonDocument& document);

// Makes the file's folder and writes the document indented by two blanks.
QelError WriteDocument(const QelFile& file, const QelJsonDocument& document);

}  // namespace QelCacheFiles

template <class T>
class QelAppServerCache {
public:
    using Record = T;
    using RecordPtr = std::shared_ptr<T>;
    using RecordList = std::vector<T>;
    using SharedList = std::vector<std::shared_ptr<T>>;

    explicit QelAppServerCache(const QelString& endpoint) : endpoint(endpoint) {}
    explicit QelAppServerCache(const QelAppServerResource& resource) : endpoint(resource.PluralKey()) {}

    // The list from the cache file, or else from the web service (then the
    // file is written). 0 after a good read; after a failed read the code of
    // the write: 3 when the web service gave no record.
    virtual QelError Load(SharedList& out);

    QelFile CacheFilePath() const { return QelCacheFiles::CacheFile(endpoint); }
    // Never throws: a file whose records do not fit in memory gives 1 with
    // the reason and leaves records empty.
    QelError ReadCache(const QelFile& file, RecordList& records);
    // The same, each record made shared as it is read (what Load keeps).
    QelError ReadCache(const QelFile& file, SharedList& records);
    QelError WriteCache(const QelFile& file, const RecordList& records) const;
    static SharedList ToSharedList(const RecordList& records);

    const QelString& GetEndpoint() const { return endpoint; }
    const QelString& GetApplication() const { return application; }
    const QelDateTime& GetUpdatedAt() const { return updated_at; }
    int GetUserId() const { return user_id; }
    int GetOrganizationId() const { return organization_id; }

    // ----- Record-list JSON -----
    // 5 for a document that is no object, 6 without the member, 3 when the
    // member is no object; out is changed only on 0.
    static QelError ReadRecord(const QelJsonValue& document, const QelString& key, T& out);
    // One record per object element of the array member, in order; empty for
    // anything else.
    static RecordList ReadRecords(const QelJsonValue& document, const QelString& key);
    static QelError ParseRecordInto(const QelString& text, const QelString& key, T& out);
    static T ParseRecord(const QelString& text, const QelString& key);
    static RecordList ParseRecords(const QelString& text, const QelString& key);
    // The writers make the document an object when it is not one and append
    // the member (a second one when the key is already there). Always 0.
    static QelError WriteRecords(QelJsonDocument& document, const QelString& key, const RecordList& records);
    static QelError WriteSharedRecords(QelJsonDocument& document, const QelString& key,
                                       const SharedList& records);
    static QelError WriteRecord(QelJsonDocument& document, const QelString& key, const T& record);
    static QelError WriteRecordArray(QelJsonDocument& document, const QelString& key, const T& record);
    // The "created", "updated" and "destroyed" lists under the member; 3 when
    // the member is no object, 13 when all three are empty afterwards.
    static QelError ReadDiffResults(const QelJsonValue& document, const QelString& key, RecordList& created,
                                    RecordList& updated, RecordList& destroyed);
    // Applies the three lists to list: each "updated" object is read into
    // the listed record of its id (T::FromJson, so what the object leaves out
    // stays), the listed records of the "destroyed" objects' ids go, and each
    // "created" object is read the same way into the record it was created
    // from: the listed record of its id when there is one (the answer was
    // applied before), else the first unsaved listed record (id 0 or below)
    // equal to it (T's operator==, listed record on the left). Only a created
    // record that matches none is appended. The code of ReadDiffResults; on 3
    // and 13 list is unchanged.
    static QelError MergeDiffResults(const QelJsonValue& document, const QelString& key, RecordList& list);

protected:
    // Objects are destroyed as what they are (the final cache classes);
    // never through this base.
    ~QelAppServerCache() = default;
    QelAppServerCache(const QelAppServerCache&) = default;
    QelAppServerCache& operator=(const QelAppServerCache&) = default;

    QelString endpoint;
    QelString application;
    QelDateTime updated_at = QelDateTime::Zero();
    int user_id = -1;
    int organization_id = -1;

private:
    // Appends key with an array of the records, each written by Writer.
    template <class Writer>
    static void AddRecordArray(QelJsonDocument& document, const QelString& key, const RecordList& records);
    template <class Writer>
    static void WriteOne(const T& record, QelJsonValue& array, QelJsonAllocator& allocator);
    template <class List>
    QelError ReadCacheInto(const QelFile& file, List& records);
    // One record per object element of the array member, appended.
    template <class List>
    static void AppendRecords(const QelJsonValue& document, const QelString& key, List& records);
    template <class... Form>
    static void AppendRecord(RecordList& records, const QelJsonValue& element, Form... form) {
        records.emplace_back(element, form...);
    }
    template <class... Form>
    static void AppendRecord(SharedList& records, const QelJsonValue& element, Form... form) {
        records.push_back(std::make_shared<T>(element, form...));
    }
    // One record of a cache file, in the record type's cache form when it
    // has one.
    template <class List>
    static void AppendCacheRecord(List& records, const QelJsonValue& element) {
        if constexpr (std::is_constructible<T, const QelJsonValue&, QelCacheForm>::value) {
            AppendRecord(records, element, QelCacheForm());
        } else {
            AppendRecord(records, element);
        }
    }
};

// ---------------------------------------------------------------------------

template <class T>
QelError QelAppServerCache<T>::Load(SharedList& out) {
    const QelFile file = CacheFilePath();
    SharedList shared;
    QelError result = ReadCache(file, shared);
    if (result.IsError()) {
        const RecordList records = T::FetchList();
        result = WriteCache(file, records);
        shared = ToSharedList(records);
    }
    out = std::move(shared);
    return result;
}

template <class T>
QelError QelAppServerCache<T>::ReadCache(const QelFile& file, RecordList& records) {
    return ReadCacheInto(file, records);
}

template <class T>
QelError QelAppServerCache<T>::ReadCache(const QelFile& file, SharedList& records) {
    return ReadCacheInto(file, records);
}

template <class T>
template <class List>
QelError QelAppServerCache<T>::ReadCacheInto(const QelFile& file, List& records) {
    QelCacheFiles::Header header;
    header.application = application;
    header.updatedAt = updated_at;
    header.userId = user_id;
    header.organizationId = organization_id;
    const auto keepHeader = [&]() {
        application = header.application;
        updated_at = header.updatedAt;
        user_id = header.userId;
        organization_id = header.organizationId;
    };
    // Nothing is reserved ahead: the list's length counts elements of any
    // kind, and a file may hold millions that are no records.
    const auto start = [&](std::size_t) {
        keepHeader();
        records.clear();
    };
    // Each record is built as its element is read, and only from objects.
    const auto element = [&](const QelJsonValue& value) {
        if (value.IsObject()) AppendCacheRecord(records, value);
    };
    QelError updatedAtCode;
    QelError result;
    try {
        result = QelCacheFiles::ReadFile(file, endpoint, header, updatedAtCode, start, element);
    } catch (const std::bad_alloc&) {
        records = List();
        result = QelError(1, L"The cache file does not fit in memory.");
    } catch (...) {
        records = List();
        result = QelError(1, L"The cache file could not be read.");
    }
    keepHeader();
    if (result.IsError()) return result;
    if (records.empty()) return QelError(6);
    return updatedAtCode;
}

template <class T>
QelError QelAppServerCache<T>::WriteCache(const QelFile& file, const RecordList& records) const {
    if (!file.IsSet() || records.empty()) return QelError(3);
    QelJsonDocument document;
    QelCacheFiles::WriteHeader(document);
    AddRecordArray<QelRecordCacheWriter<T>>(document, endpoint, records);
    return QelCacheFiles::WriteDocument(file, document);
}

template <class T>
typename QelAppServerCache<T>::SharedList QelAppServerCache<T>::ToSharedList(const RecordList& records) {
    SharedList shared;
    shared.reserve(records.size());
    for (const T& record : records) shared.push_back(std::make_shared<T>(record));
    return shared;
}

template <class T>
QelError QelAppServerCache<T>::ReadRecord(const QelJsonValue& document, const QelString& key, T& out) {
    if (!document.IsObject()) return QelError(5);
    const auto member = document.FindMember(key.c_str());
    if (member == document.MemberEnd()) return QelError(6);
    if (!member->value.IsObject()) return QelError(3);
    out = T(member->value);
    return QelError(0);
}

template <class T>
typename QelAppServerCache<T>::RecordList QelAppServerCache<T>::ReadRecords(const QelJsonValue& document,
                                                                          const QelString& key) {
    RecordList records;
    AppendRecords(document, key, records);
    return records;
}

template <class T>
template <class List>
void QelAppServerCache<T>::AppendRecords(const QelJsonValue& document, const QelString& key, List& records) {
    if (!document.IsObject()) return;
    const auto member = document.FindMember(key.c_str());
    if (member == document.MemberEnd() || !member->value.IsArray()) return;
    // Room for the objects only: the other elements make no record.
    std::size_t objects = 0;
    for (const QelJsonValue& element : member->value.GetArray()) {
        if (element.IsObject()) ++objects;
    }
    records.reserve(records.size() + objects);
    for (const QelJsonValue& element : member->value.GetArray()) {
        if (element.IsObject()) AppendRecord(records, element);
    }
}

template <class T>
QelError QelAppServerCache<T>::ParseRecordInto(const QelString& text, const QelString& key, T& out) {
    QelJsonDocument document;
    QelJsonParse(document, text);
    return ReadRecord(document, key, out);
}

template <class T>
T QelAppServerCache<T>::ParseRecord(const QelString& text, const QelString& key) {
    T record;
    ParseRecordInto(text, key, record);
    return record;
}

template <class T>
typename QelAppServerCache<T>::RecordList QelAppServerCache<T>::ParseRecords(const QelString& text,
                                                                           const QelString& key) {
    QelJsonDocument document;
    QelJsonParse(document, text);
    return ReadRecords(document, key);
}

template <class T>
template <class Writer>
void QelAppServerCache<T>::WriteOne(const T& record, QelJsonValue& array, QelJsonAllocator& allocator) {
    QelJsonValue value(rapidjson::kObjectType);
    Writer::Write(record, value, allocator);
    array.PushBack(value, allocator);
}

template <class T>
template <class Writer>
void QelAppServerCache<T>::AddRecordArray(QelJsonDocument& document, const QelString& key,
                                          const RecordList& records) {
    if (!document.IsObject()) document.SetObject();
    QelJsonAllocator& allocator = document.GetAllocator();
    QelJsonValue array(rapidjson::kArrayType);
    for (const T& record : records) WriteOne<Writer>(record, array, allocator);
    document.AddMember(QelValueJson::MakeString(key, allocator), array, allocator);
}

template <class T>
QelError QelAppServerCache<T>::WriteRecords(QelJsonDocument& document, const QelString& key,
                                            const RecordList& records) {
    AddRecordArray<QelRecordJsonWriter<T>>(document, key, records);
    return QelError(0);
}

template <class T>
QelError QelAppServerCache<T>::WriteSharedRecords(QelJsonDocument& document, const QelString& key,
                                                  const SharedList& records) {
    if (!document.IsObject()) document.SetObject();
    QelJsonAllocator& allocator = document.GetAllocator();
    QelJsonValue array(rapidjson::kArrayType);
    for (const RecordPtr& record : records) {
        // A list handed to a request never holds null; should one slip in,
        // it is left out rather than dereferenced.
        if (record) WriteOne<QelRecordJsonWriter<T>>(*record, array, allocator);
    }
    document.AddMember(QelValueJson::MakeString(key, allocator), array, allocator);
    return QelError(0);
}

template <class T>
QelError QelAppServerCache<T>::WriteRecord(QelJsonDocument& document, const QelString& key, const T& record) {
    if (!document.IsObject()) document.SetObject();
    QelJsonAllocator& allocator = document.GetAllocator();
    QelJsonValue value(rapidjson::kObjectType);
    QelRecordJsonWriter<T>::Write(record, value, allocator);
    document.AddMember(QelValueJson::MakeString(key, allocator), value, allocator);
    return QelError(0);
}

template <class T>
QelError QelAppServerCache<T>::WriteRecordArray(QelJsonDocument& document, const QelString& key,
                                                const T& record) {
    return WriteRecords(document, key, RecordList{record});
}

template <class T>
QelError QelAppServerCache<T>::ReadDiffResults(const QelJsonValue& document, const QelString& key,
                                               RecordList& created, RecordList& updated, RecordList& destroyed) {
    if (!document.IsObject()) return QelError(3);
    const auto member = document.FindMember(key.c_str());
    if (member == document.MemberEnd() || !member->value.IsObject()) return QelError(3);
    const QelJsonValue& diff = member->value;
    const struct {
        const wchar_t* name;
        RecordList* list;
    } parts[] = {{L"created", &created}, {L"updated", &updated}, {L"destroyed", &destroyed}};
    for (const auto& part : parts) {
        const auto found = diff.FindMember(part.name);
        if (found != diff.MemberEnd() && found->value.IsArray()) *part.list = ReadRecords(diff, part.name);
    }
    if (created.empty() && updated.empty() && destroyed.empty()) return QelError(13);
    return QelError(0);
}

template <class T>
QelError QelAppServerCache<T>::MergeDiffResults(const QelJsonValue& document, const QelString& key,
                                                RecordList& list) {
    RecordList created;
    RecordList updated;
    RecordList destroyed;
    const QelError result = ReadDiffResults(document, key, created, updated, destroyed);
    if (result.GetCode() != 0) return result;

    const QelJsonValue& diff = document.FindMember(key.c_str())->value;
    const auto changes = diff.FindMember(L"updated");
    if (changes != diff.MemberEnd() && changes->value.IsArray()) {
        for (const QelJsonValue& change : changes->value.GetArray()) {
            int id = -1;
            if (!change.IsObject() || QelValueJson::GetValueInt(change, L"id", id).IsError() || id <= 0) continue;
            for (T& listed : list) {
                if (T::GetId(&listed) == id) listed.FromJson(change);
            }
        }
    }
    for (const T& gone : destroyed) {
        const int id = T::GetId(&gone);
        if (id <= 0) continue;
        list.erase(std::remove_if(list.begin(), list.end(), [id](const T& listed) { return T::GetId(&listed) == id; }),
                   list.end());
    }
    // The created records come in the order of the object elements of
    // "created", so each is read from its own object.
    const auto additions = diff.FindMember(L"created");
    if (additions != diff.MemberEnd() && additions->value.IsArray()) {
        std::size_t index = 0;
        for (const QelJsonValue& addition : additions->value.GetArray()) {
            if (!addition.IsObject() || index >= created.size()) continue;
            const T& record = created[index++];
            const int id = T::GetId(&record);
            auto origin = list.end();
            if (id > 0) {
                origin = std::find_if(list.begin(), list.end(),
                                      [id](const T& listed) { return T::GetId(&listed) == id; });
            }
            if (origin == list.end()) {
                origin = std::find_if(list.begin(), list.end(), [&record](const T& listed) {
                    return T::GetId(&listed) <= 0 && listed == record;
                });
            }
            if (origin != list.end()) {
                origin->FromJson(addition);
            } else {
                list.push_back(record);
            }
        }
    }
    return result;
}

}  // namespace quelmarin
