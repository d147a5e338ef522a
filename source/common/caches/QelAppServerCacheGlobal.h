#pragma once
// The in-memory cache of one record type: the organization's records as
// shared objects, fetched once from the web service and merged on later
// fetches, with look-ups that never answer null (a miss is a new default
// record, id -1, which is not added).
//
// Refresh fetches from the web service and never touches the cache file;
// Reload and GetAll go through Load (file first) and replace the list.

#include <memory>
#include <vector>

#include "common/caches/QelAppServerCache.h"

namespace quelmarin {

template <class T>
class QelAppServerCacheGlobal : public QelAppServerCache<T> {
public:
    using Base = QelAppServerCache<T>;
    using typename Base::RecordList;
    using typename Base::RecordPtr;
    using typename Base::SharedList;

    // With loadNow the list is fetched before the constructor returns.
    QelAppServerCacheGlobal(const QelString& endpoint, const bool& loadNow);
    QelAppServerCacheGlobal(const QelAppServerResource& resource, const bool& loadNow);
    // Not virtual: the final cache classes are destroyed as what they are.
    ~QelAppServerCacheGlobal() = default;
    QelAppServerCacheGlobal(const QelAppServerCacheGlobal&) = delete;
    QelAppServerCacheGlobal& operator=(const QelAppServerCacheGlobal&) = delete;

    // Reload with a new list; its code is dropped.
    virtual SharedList GetAll();
    // Load, then the list becomes what Load gave (also an empty list).
    virtual QelError Reload(SharedList& out);

    // Fetches and merges when a fetch is due, then gives the list.
    SharedList& Refresh();
    // Empties the list; the next Refresh fetches again.
    void Reset();
    bool IsEmpty() const { return items.empty(); }
    bool IsPending() const { return pending; }
    // The list as it is now, without a fetch.
    const SharedList& Items() const { return items; }

    // The first listed record with this id (above 0).
    RecordPtr FindById(const int& id) const;
    // The first listed record equal to this one (listed record on the left).
    RecordPtr Find(const T& record) const;
    // Find; a valid record that is not listed is added as a shared copy.
    RecordPtr FindOrAdd(const T& record);

    static RecordPtr NewDefault() { return std::make_shared<T>(); }

protected:
    // The find-by-key members of the final classes: after a Refresh, the
    // first record whose key (keyOf(record), a QelString) equals the given
    // one exactly; a new default record for an empty key (no refresh) or a
    // miss.
    template <class KeyOf>
    RecordPtr FindByKey(const QelString& key, KeyOf keyOf);

    SharedList items;
    bool pending;
};

// ---------------------------------------------------------------------------

template <class T>
QelAppServerCacheGlobal<T>::QelAppServerCacheGlobal(const QelString& endpoint, const bool& loadNow)
    : Base(endpoint), pending(loadNow) {
    if (loadNow) Refresh();
}

template <class T>
QelAppServerCacheGlobal<T>::QelAppServerCacheGlobal(const QelAppServerResource& resource, const bool& loadNow)
    : Base(resource), pending(loadNow) {
    if (loadNow) Refresh();
}

template <class T>
typename QelAppServerCacheGlobal<T>::SharedList QelAppServerCacheGlobal<T>::GetAll() {
    SharedList list;
    Reload(list);
    return list;
}

template <class T>
QelError QelAppServerCacheGlobal<T>::Reload(SharedList& out) {
    const QelError result = this->Load(out);
    items = out;
    return result;
}

template <class T>
typename QelAppServerCacheGlobal<T>::SharedList& QelAppServerCacheGlobal<T>::Refresh() {
    if (!pending) return items;
    const RecordList fetched = T::FetchList();
    if (items.empty()) {
        for (const T& record : fetched) items.push_back(std::make_shared<T>(record));
    } else {
        for (const T& record : fetched) {
            for (const RecordPtr& cached : items) {
                if (*cached == record) {
                    *cached = record;
                    break;
                }
            }
        }
    }
    pending = false;
    return items;
}

template <class T>
void QelAppServerCacheGlobal<T>::Reset() {
    items.clear();
    pending = true;
}

template <class T>
typename QelAppServerCacheGlobal<T>::RecordPtr QelAppServerCacheGlobal<T>::FindById(const int& id) const {
    if (id > 0) {
        for (const RecordPtr& cached : items) {
            if (T::GetId(cached.get()) == id) return cached;
        }
    }
    return NewDefault();
}

template <class T>
typename QelAppServerCacheGlobal<T>::RecordPtr QelAppServerCacheGlobal<T>::Find(const T& record) const {
    for (const RecordPtr& cached : items) {
        if (*cached == record) return cached;
    }
    return NewDefault();
}

template <class T>
typename QelAppServerCacheGlobal<T>::RecordPtr QelAppServerCacheGlobal<T>::FindOrAdd(const T& record) {
    if (!T::IsValid(&record)) return NewDefault();
    RecordPtr found = Find(record);
    if (T::IsValid(found.get())) return found;
    RecordPtr added = std::make_shared<T>(record);
    items.push_back(added);
    return added;
}

template <class T>
template <class KeyOf>
typename QelAppServerCacheGlobal<T>::RecordPtr QelAppServerCacheGlobal<T>::FindByKey(const QelString& key,
                                                                                   KeyOf keyOf) {
    if (key.empty()) return NewDefault();
    for (const RecordPtr& cached : Refresh()) {
        if (static_cast<const std::wstring&>(keyOf(*cached)) == static_cast<const std::wstring&>(key)) {
            return cached;
        }
    }
    return NewDefault();
}

}  // namespace quelmarin
