/*
 * Reads and combines the web service's counts of a record's dependents. The JSON constructor and
 * ReadJson fill both maps through ReadCounts, which sets entries in an existing map rather than
 * clearing it first. AllCounts and CanDelete only look at the maps, so they reflect whatever the
 * reads left.
 */
#include "common/records/QelDeleteCounts.h"

namespace quelmarin {

QelDeleteCounts::QelDeleteCounts(const Counts& restrictCounts, const Counts& warnCounts)
    : m_restrict(restrictCounts), m_warn(warnCounts) {}

QelDeleteCounts::QelDeleteCounts(const QelJsonValue& value) { ReadJson(value); }

const QelString& QelDeleteCounts::RestrictKey() {
    static const QelString key(L"restrict_delete_counts");
    return key;
}

const QelString& QelDeleteCounts::WarnKey() {
    static const QelString key(L"warn_delete_counts");
    return key;
}

QelDeleteCounts::Counts QelDeleteCounts::AllCounts() const {
    Counts all = m_restrict;
    for (const auto& entry : m_warn) all.insert(entry);  // a name already there keeps its restrict count
    return all;
}

bool QelDeleteCounts::CanDelete() const {
    for (const auto& entry : m_restrict) {
        // Any count that is not 0 blocks, a negative one too; e.g. {a: 0, b: 2} gives false.
        if (entry.second != 0) return false;
    }
    return true;
}

QelError QelDeleteCounts::ReadJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // This read's code is dropped: an object without the restrict member still reads its warn
    // counts and can report 0.
    ReadCounts(value, RestrictKey(), m_restrict);
    return ReadCounts(value, WarnKey(), m_warn);
}

QelError QelDeleteCounts::ReadCounts(const QelJsonValue& value, const QelString& name, Counts& counts) {
    if (!value.IsObject()) return QelError(3);
    const auto member = value.FindMember(name.c_str());
    if (member == value.MemberEnd()) return QelError(6);
    // Names and counts come as an object; any other kind holds no entries.
    if (!member->value.IsObject()) return QelError(0);
    for (const auto& entry : member->value.GetObject()) {
        // The name is copied with its explicit length rather than up to a terminator.
        const QelString countName(std::wstring(entry.name.GetString(), entry.name.GetStringLength()));
        std::int64_t count = 0;
        // Int is tried before Int64. A value of any other kind gives 0, and an existing or
        // repeated name takes the last value read.
        if (entry.value.IsInt()) count = entry.value.GetInt();
        else if (entry.value.IsInt64()) count = entry.value.GetInt64();
        counts[countName] = count;
    }
    return QelError(0);
}

}  // namespace quelmarin
