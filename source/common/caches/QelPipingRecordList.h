#pragma once
// A process-wide list of one kind of record that no other record refers to by
// id (end-type compatibilities, pipe instance dimensions): the organization's
// records as shared objects, fetched once and merged on a later fetch, found
// by value or id, extended by the caller, and the unsaved ones posted in one
// request. It keeps no cache file.
//
// The final class derives with itself and its record type R and states its
// variation point as a static:
//     static bool IsPostable(const R& record);  // an unsaved record CreateNew posts
// An unsaved record that is not postable is one PruneNew removes, so a prune
// followed by CreateNew keeps and posts exactly the complete new records.
// R needs FetchList, CreateList, operator==, GetId and IsValid of the
// catalogue record pattern.
//
// Everything runs on the host's one thread; nothing is locked.

#include <cstddef>
#include <memory>
#include <vector>

#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelError.h"

namespace quelmarin {

template <class Final, class R>
class QelPipingRecordList : public QelCacheSingleton<Final> {
public:
    using Record = R;
    using RecordPtr = std::shared_ptr<R>;
    using SharedList = std::vector<RecordPtr>;

    QelPipingRecordList(const QelPipingRecordList&) = delete;
    QelPipingRecordList& operator=(const QelPipingRecordList&) = delete;

    // Fetches the whole list while not loaded: into an empty list as it
    // comes, else merged into the equal listed records (fetched records equal
    // to none are dropped). Loaded afterwards, also when the fetch failed.
    SharedList& Refresh();
    // Empties the list; the next Refresh fetches again.
    void Reset();

    // Appends a shared copy. Always 0.
    QelError Add(const R& record);
    // Appends the pointer itself (a null one is ignored). Always 0.
    QelError Add(const RecordPtr& record);
    // Appends shared copies of the saved records (id above 0). 3 for an
    // empty vector, else 0.
    QelError AddList(const std::vector<R>& records);
    // Appends the pointers of the saved records. 3 for an empty vector,
    // else 0.
    QelError AddList(const SharedList& records);

    // The first listed record equal to the given one (listed record on the
    // left); a new default record (not added) when none is. No refresh.
    RecordPtr Find(const R& record) const;
    // The first listed record with the id (above 0); else a new default one.
    RecordPtr FindById(const int& id) const;
    // A new default record for an invalid record; else the equal listed
    // record, or a listed new copy.
    RecordPtr FindOrAdd(const R& record);

    // Removes the unsaved records that are not postable. 0.
    QelError PruneNew();
    // Posts the unsaved postable records (the listed objects themselves) in
    // one request, so they take their server ids in place; the code of the
    // record type's CreateList (3 when there is nothing to post).
    QelError CreateNew();

    bool IsEmpty() const { return m_records.empty(); }
    std::size_t Size() const { return m_records.size(); }
    bool IsLoaded() const { return m_loaded; }
    const SharedList& Records() const { return m_records; }

    static RecordPtr NewDefault() { return std::make_shared<R>(); }

protected:
    // Fetches at once.
    QelPipingRecordList() { Refresh(); }
    ~QelPipingRecordList() = default;

    static bool IsSaved(const R& record) { return R::GetId(&record) > 0; }

    SharedList m_records;
    bool m_loaded = false;
};

// ---------------------------------------------------------------------------

template <class Final, class R>
typename QelPipingRecordList<Final, R>::SharedList& QelPipingRecordList<Final, R>::Refresh() {
    if (m_loaded) return m_records;
    const std::vector<R> fetched = R::FetchList();
    if (m_records.empty()) {
        for (const R& record : fetched) m_records.push_back(std::make_shared<R>(record));
    } else {
        for (const R& record : fetched) {
            for (const RecordPtr& listed : m_records) {
                if (*listed == record) {
                    *listed = record;
                    break;
                }
            }
        }
    }
    m_loaded = true;
    return m_records;
}

template <class Final, class R>
void QelPipingRecordList<Final, R>::Reset() {
    m_records.clear();
    m_loaded = false;
}

template <class Final, class R>
QelError QelPipingRecordList<Final, R>::Add(const R& record) {
    m_records.push_back(std::make_shared<R>(record));
    return QelError(0);
}

template <class Final, class R>
QelError QelPipingRecordList<Final, R>::Add(const RecordPtr& record) {
    // The list never holds null: every finder and merge dereferences.
    if (record) m_records.push_back(record);
    return QelError(0);
}

template <class Final, class R>
QelError QelPipingRecordList<Final, R>::AddList(const std::vector<R>& records) {
    if (records.empty()) return QelError(3);
    for (const R& record : records) {
        if (IsSaved(record)) m_records.push_back(std::make_shared<R>(record));
    }
    return QelError(0);
}

template <class Final, class R>
QelError QelPipingRecordList<Final, R>::AddList(const SharedList& records) {
    if (records.empty()) return QelError(3);
    for (const RecordPtr& record : records) {
        if (record && IsSaved(*record)) m_records.push_back(record);
    }
    return QelError(0);
}

template <class Final, class R>
typename QelPipingRecordList<Final, R>::RecordPtr QelPipingRecordList<Final, R>::Find(const R& record) const {
    for (const RecordPtr& listed : m_records) {
        if (*listed == record) return listed;
    }
    return NewDefault();
}

template <class Final, class R>
typename QelPipingRecordList<Final, R>::RecordPtr QelPipingRecordList<Final, R>::FindById(const int& id) const {
    if (id > 0) {
        for (const RecordPtr& listed : m_records) {
            if (R::GetId(listed.get()) == id) return listed;
        }
    }
    return NewDefault();
}

template <class Final, class R>
typename QelPipingRecordList<Final, R>::RecordPtr QelPipingRecordList<Final, R>::FindOrAdd(const R& record) {
    if (!R::IsValid(&record)) return NewDefault();
    RecordPtr found = Find(record);
    if (R::IsValid(found.get())) return found;
    RecordPtr added = std::make_shared<R>(record);
    m_records.push_back(added);
    return added;
}

template <class Final, class R>
QelError QelPipingRecordList<Final, R>::PruneNew() {
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (!IsSaved(**it) && !Final::IsPostable(**it)) {
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
    return QelError(0);
}

template <class Final, class R>
QelError QelPipingRecordList<Final, R>::CreateNew() {
    SharedList unsaved;
    for (const RecordPtr& listed : m_records) {
        if (!IsSaved(*listed) && Final::IsPostable(*listed)) unsaved.push_back(listed);
    }
    return R::CreateList(unsaved);
}

}  // namespace quelmarin
