#pragma once

#include <cstdint>
#include <map>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The web service's counts of the records that depend on a catalogue record:
// a restrict count that is not 0 forbids deleting it, warn counts only warn.
// Read from the record's own JSON object, never written.
class QelDeleteCounts {
public:
    using Counts = std::map<QelString, std::int64_t>;

    QelDeleteCounts() = default;
    QelDeleteCounts(const Counts& restrictCounts, const Counts& warnCounts);
    // Empty maps, then ReadJson (its code dropped).
    explicit QelDeleteCounts(const QelJsonValue& value);

    const Counts& RestrictDeleteCounts() const { return m_restrict; }
    const Counts& WarnDeleteCounts() const { return m_warn; }
    // The restrict counts, with the warn counts whose names are not among them.
    Counts AllCounts() const;
    // Every restrict count is 0 (also when there is none).
    bool CanDelete() const;

    // 3 for a value that is no object; then "restrict_delete_counts" and
    // "warn_delete_counts", the code being that of the second (6 when it is
    // missing).
    QelError ReadJson(const QelJsonValue& value);
    // Every member of the named object sets its entry: its int value, 0 for
    // any other value. 3 for a value that is no object, 6 without the member
    // (map unchanged).
    static QelError ReadCounts(const QelJsonValue& value, const QelString& name, Counts& counts);

    static const QelString& RestrictKey();
    static const QelString& WarnKey();

private:
    Counts m_restrict;
    Counts m_warn;
};

}  // namespace quelmarin
