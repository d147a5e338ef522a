/*
 * Implements QelDateTime as a plain copy of the nine tm fields, with all conversion and formatting
 * handed to the platform CRT wrappers. Parsing fills a zeroed tm, with two extra steps for the ISO
 * patterns: the seconds fraction is dropped beforehand, and a short-pattern read that leaves no
 * day is retried with the long pattern. UTC stamps become local fields on reading and go back to
 * UTC on formatting, through a time value each way. Validity is judged from the fields alone, and
 * subtraction and comparison go through the local-time conversion.
 */
#include "common/foundation/QelDateTime.h"

#include <string>

#include "common/foundation/QelSharedConstants.h"
#include "platform/windows/WinCrt.h"

namespace quelmarin {

namespace {

const char* const kIsoPattern = QelSharedConstants::DATE_TIME_STAMP;
const char* const kIsoShortPattern = QelSharedConstants::DATE_ISO_SHORT;

// Drops the fraction of the seconds ("07.123Z" -> "07Z") so the pattern's
// "%S" and "Z" match. A fraction at the very end loses only its point.
QelString DropFraction(const QelString& text) {
    // Only the first point is looked at: "12:30:07.5Z" becomes "12:30:07Z", while "12:30:07.5"
    // becomes "12:30:075".
    const QelString::size_type dot = text.find(L'.');
    if (dot == QelString::npos) return text;
    QelString result = text.Substr(0, dot);
    const QelString after = text.Substr(dot + 1);
    const QelString::size_type rest = after.find_first_not_of(L"0123456789");
    if (rest == QelString::npos) {
        result += after;
    } else {
        result += after.Substr(rest);
    }
    return result;
}

}  // namespace

QelDateTime::QelDateTime(int64_t time, bool local) {
    std::tm fields{};
    if (local) {
        platform::CrtLocalTime(time, fields);
    } else {
        platform::CrtGmTime(time, fields);
    }
    Assign(fields);
}

QelDateTime::QelDateTime(const QelString& text, const QelString& format, bool local) {
    *this = Parse(text, format, local);
}

QelDateTime::QelDateTime(const std::tm& fields) { Assign(fields); }

QelDateTime QelDateTime::Now() {
    QelDateTime now;
    now.SetToNow();
    return now;
}

QelDateTime QelDateTime::Zero() { return QelDateTime(); }

QelDateTime QelDateTime::Parse(const QelString& text, const QelString& format, bool local) {
    if (text.empty() || format.empty()) return Zero();

    QelString working = text;
    // The fraction is dropped only for the two ISO patterns; with any other pattern the text is
    // read as it stands.
    const bool isoPattern = format == kIsoPattern || format == kIsoShortPattern;
    if (isoPattern) working = DropFraction(working);

    // Fields the pattern does not set stay 0, so a date-only pattern gives midnight.
    std::tm fields = Zero().ToTm();
    const std::string workingUtf8 = working.GetUtf8();
    platform::CrtGetTime(workingUtf8, format.GetUtf8(), fields);
    // The short form is not understood by every reader: try the long one.
    if (fields.tm_mday <= 0 && format == kIsoShortPattern) {
        platform::CrtGetTime(workingUtf8, kIsoPattern, fields);
    }

    if (!local) {
        // Read as UTC, shown as local time; -1 everywhere when it cannot be.
        std::tm utc = fields;
        const int64_t time = platform::CrtMkGmTime(utc);
        platform::CrtLocalTime(time, fields);
    }
    return QelDateTime(fields);
}

QelDateTime QelDateTime::ParseIso(const QelString& text) { return Parse(text, QelString(kIsoPattern), false); }

QelError QelDateTime::SetToNow() {
    std::tm fields{};
    platform::CrtLocalTime(platform::CrtTime(), fields);
    Assign(fields);
    return IsValid() ? QelError(QelErrorCode::NO_ERROR) : QelError(QelErrorCode::GENERAL_ERROR);
}

void QelDateTime::Clear() { *this = QelDateTime(); }

bool QelDateTime::IsValid() const {
    // A value from a failed conversion (-1 everywhere) is refused by the first test, and the zero
    // time by the second. Year and daylight flag may be negative, for example a year before 1900.
    if (sec_ < 0 || min_ < 0 || hour_ < 0 || mday_ < 0 || mon_ < 0 || wday_ < 0 || yday_ < 0) return false;
    return sec_ > 0 || min_ > 0 || hour_ > 0 || mday_ > 0 || mon_ > 0 || year_ > 0 || wday_ > 0 || yday_ > 0 ||
           isdst_ > 0;
}

std::tm QelDateTime::ToTm() const {
    std::tm fields{};
    fields.tm_sec = sec_;
    fields.tm_min = min_;
    fields.tm_hour = hour_;
    fields.tm_mday = mday_;
    fields.tm_mon = mon_;
    fields.tm_year = year_;
    fields.tm_wday = wday_;
    fields.tm_yday = yday_;
    fields.tm_isdst = isdst_;
    return fields;
}

int64_t QelDateTime::ToTimeT() const {
    if (!IsValid()) return 0;
    std::tm copy = ToTm();
    return platform::CrtMkTime(copy);
}

QelString QelDateTime::Format(const QelString& format) const {
    if (!IsValid()) return QelString();
    char buffer[100];
    const std::tm fields = ToTm();
    // A result that does not fit the 100 bytes, or that formats to nothing, gives 0 or an empty
    // buffer; either gives the empty text.
    const std::size_t written = platform::CrtStrFTime(buffer, sizeof buffer, format.GetUtf8().c_str(), fields);
    if (written == 0 || buffer[0] == '\0') return QelString();
    return QelString(buffer, written);
}

QelString QelDateTime::FormatUtc(const QelString& format) const {
    if (!IsValid()) return QelString();
    std::tm local = ToTm();
    const int64_t time = platform::CrtMkTime(local);
    // This catches -1, the conversion's failure value, along with every earlier time. The time
    // value is then broken down as UTC, not local time.
    if (time < 0) return QelString();
    return QelDateTime(time, false).Format(format);
}

QelString QelDateTime::FormatIso() const { return FormatUtc(QelString(kIsoPattern)); }

double QelDateTime::operator-(const QelDateTime& other) const {
    std::tm mine = ToTm();
    std::tm theirs = other.ToTm();
    const int64_t left = platform::CrtMkTime(mine);
    const int64_t right = platform::CrtMkTime(theirs);
    // A value whose time is exactly -1, one second before 1970 UTC, is treated the same as one
    // that failed to convert.
    if (left == -1 || right == -1) return 0.0;
    return static_cast<double>(left - right);
}

// Copies the fields without checks or normalisation, so out-of-range fields are kept as given.
void QelDateTime::Assign(const std::tm& fields) {
    sec_ = fields.tm_sec;
    min_ = fields.tm_min;
    hour_ = fields.tm_hour;
    mday_ = fields.tm_mday;
    mon_ = fields.tm_mon;
    year_ = fields.tm_year;
    wday_ = fields.tm_wday;
    yday_ = fields.tm_yday;
    isdst_ = fields.tm_isdst;
}

}  // namespace quelmarin
