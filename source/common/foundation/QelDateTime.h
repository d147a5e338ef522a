#pragma once

#include <cstdint>
#include <ctime>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// A broken-down calendar time: the nine fields of the standard tm, with no
// zone of its own; each operation says whether it reads the fields as local
// time or as UTC. A value with all fields 0 is the zero time (invalid).
//
// Time stamps in the form "%Y-%m-%dT%H:%M:%SZ" are UTC: write them with
// FormatIso (which converts from local time) and read them with ParseIso
// (which converts back to local time). Format itself never converts.
class QelDateTime {
public:
    // The zero time.
    QelDateTime() = default;
    QelDateTime(const QelDateTime&) = default;
    QelDateTime& operator=(const QelDateTime&) = default;
    // A time value (seconds since 1970-01-01 00:00 UTC) broken down as local
    // time or as UTC; a value that cannot be converted (negative, beyond the
    // year 3000) leaves every field -1.
    QelDateTime(int64_t time, bool local);
    // Parse(text, format, local).
    QelDateTime(const QelString& text, const QelString& format, bool local);
    // The nine fields of a tm, as they are.
    explicit QelDateTime(const std::tm& fields);

    // The current local time.
    static QelDateTime Now();
    static QelDateTime Zero();
    // Reads the text with a strftime-like pattern. Local true keeps the
    // fields as read (weekday, day of year and daylight flag stay 0); false
    // reads them as UTC and turns them into local time (every field -1 when
    // that fails). An empty text or format gives the zero time.
    static QelDateTime Parse(const QelString& text, const QelString& format, bool local);
    // A "%Y-%m-%dT%H:%M:%SZ" stamp (UTC, fractional seconds allowed) as local time.
    static QelDateTime ParseIso(const QelString& text);

    // 0 when the current local time is valid, 1 when it is not.
    QelError SetToNow();
    void Clear();
    // No negative field among seconds to day of year (year and daylight flag
    // excepted), and at least one field above 0.
    bool IsValid() const;
    std::tm ToTm() const;
    // 0 for an invalid value; else the local-time conversion of a copy
    // (-1 when the system cannot convert it, e.g. before 1970).
    int64_t ToTimeT() const;

    // strftime of the fields as they are; empty for an invalid value, a
    // pattern or field the formatter refuses, or a result above 99 bytes.
    QelString Format(const QelString& format) const;
    // The value read as local time, converted to UTC, then formatted; empty
    // when the value is invalid or cannot be converted.
    QelString FormatUtc(const QelString& format) const;
    // FormatUtc with "%Y-%m-%dT%H:%M:%SZ": the time-stamp form.
    QelString FormatIso() const;

    // Seconds between the two values read as local time; 0 when either side
    // cannot be converted, so such values compare equal to everything.
    double operator-(const QelDateTime& other) const;
    bool operator<(const QelDateTime& other) const { return (*this - other) < 0; }
    bool operator>(const QelDateTime& other) const { return (*this - other) > 0; }
    bool operator==(const QelDateTime& other) const { return (*this - other) == 0; }

private:
    void Assign(const std::tm& fields);

    int sec_ = 0;
    int min_ = 0;
    int hour_ = 0;
    int mday_ = 0;
    int mon_ = 0;
    int year_ = 0;
    int wday_ = 0;
    int yday_ = 0;
    int isdst_ = 0;
};

}  // namespace quelmarin
