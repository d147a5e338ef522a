/*
 * Brings the Windows C library's time and number printing to this POSIX C library: conversions
 * refuse times outside 0..CRT_MAX_TIME and fill failures with -1, strftime patterns are checked
 * field by field and rewritten, get_time writes back only the fields its pattern names, and
 * printed exponents widen to three digits. SetCrtClock fixes what CrtTime returns until
 * ResetCrtClock.
 */
#include "platform/windows/WinCrt.h"

#include <atomic>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace quelmarin {
namespace platform {

namespace {

// While g_clockFixed is set, CrtTime returns g_clockValue instead of the system time.
std::atomic<bool> g_clockFixed{false};
std::atomic<int64_t> g_clockValue{0};

// Clears the whole struct first, so fields beyond the nine set here keep no earlier value, then
// marks those nine -1 as the failed result.
void FillMinusOne(std::tm& out) {
    out = std::tm{};
    out.tm_sec = out.tm_min = out.tm_hour = -1;
    out.tm_mday = out.tm_mon = out.tm_year = -1;
    out.tm_wday = out.tm_yday = out.tm_isdst = -1;
}

// Negative times are refused, and with them the error value -1 from mktime and timegm.
bool Convertible(int64_t time) { return time >= 0 && time <= CRT_MAX_TIME; }

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Whether the fields that one conversion prints are within the ranges the
// Windows library accepts for it. Unknown conversions are refused too.
bool ConversionAccepted(char conversion, bool alternate, const std::tm& t) {
    const bool wday = InRange(t.tm_wday, 0, 6);
    const bool mon = InRange(t.tm_mon, 0, 11);
    const bool mday = InRange(t.tm_mday, 1, 31);
    // tm_year counts from 1900, so -1900..8099 allows calendar years 0 through 9999; seconds go to
    // 60 for a leap second.
    const bool year = InRange(t.tm_year, -1900, 8099);
    const bool hour = InRange(t.tm_hour, 0, 23);
    const bool min = InRange(t.tm_min, 0, 59);
    const bool sec = InRange(t.tm_sec, 0, 60);
    const bool yday = InRange(t.tm_yday, 0, 365);
    switch (conversion) {
        case 'a': case 'A': case 'u': case 'w': return wday;
        case 'b': case 'B': case 'h': case 'm': return mon;
        case 'd': case 'e': return mday;
        case 'H': case 'I': case 'p': return hour;
        case 'M': return min;
        case 'S': return sec;
        case 'j': return yday;
        case 'y': case 'Y': case 'C': return year;
        // Week numbers are worked out from the weekday and the day of the year; the ISO forms
        // below also need the year.
        case 'U': case 'W': return wday && yday;
        case 'g': case 'G': case 'V': return year && wday && yday;
        case 'D': case 'F': return mon && mday && year;
        case 'x': return mon && mday && year && (!alternate || wday);
        case 'T': case 'X': case 'r': return hour && min && sec;
        case 'R': return hour && min;
        case 'c': return mon && mday && year && hour && min && sec && (!alternate || wday);
        case 'n': case 't': case '%': case 'z': case 'Z': return true;
        default: return false;
    }
}

// The conversions whose '#' flag TranslatePattern turns into glibc's '-' flag, which drops leading
// zeros: %#d becomes %-d and prints day 5 as 5, not 05.
bool IsNumericConversion(char conversion) {
    switch (conversion) {
        case 'C': case 'd': case 'e': case 'g': case 'G': case 'H': case 'I': case 'j':
        case 'm': case 'M': case 'S': case 'u': case 'U': case 'V': case 'w': case 'W':
        case 'y': case 'Y':
            return true;
        default:
            return false;
    }
}

// Rewrites a Windows strftime pattern into this C library's form. False when
// the pattern is refused (unknown conversion, out-of-range field, a lone '%'
// at the end).
bool TranslatePattern(const char* format, const std::tm& t, std::string& out) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // p now points past the '%'; a '#' and then one E or O may come before the conversion
        // letter.
        ++p;
        bool alternate = false;
        if (*p == '#') {
            alternate = true;
            ++p;
        }
        if (*p == 'E' || *p == 'O') ++p;  // the modifiers change nothing here
        const char conversion = *p;
        if (conversion == '\0') return false;
        if (!ConversionAccepted(conversion, alternate, t)) return false;
        // %c, %x and %X are spelled out in fixed numeric forms, so the host locale never chooses
        // them; the alternate forms print weekday and month names and an unpadded day.
        switch (conversion) {
            case 'c':
                out += alternate ? "%A, %B %-d, %Y, %H:%M:%S" : "%m/%d/%y %H:%M:%S";
                break;
            case 'x':
                out += alternate ? "%A, %B %-d, %Y" : "%m/%d/%y";
                break;
            case 'X':
                out += "%H:%M:%S";
                break;
            default:
                out += '%';
                if (alternate && IsNumericConversion(conversion)) out += '-';
                out += conversion;
                break;
        }
    }
    return true;
}

// The fields that the conversions of a reading pattern fill.
enum FieldBit : unsigned {
    F_SEC = 1u << 0, F_MIN = 1u << 1, F_HOUR = 1u << 2, F_MDAY = 1u << 3, F_MON = 1u << 4,
    F_YEAR = 1u << 5, F_WDAY = 1u << 6, F_YDAY = 1u << 7
};

// Skips E, O and # modifiers; in '%%S' the second '%' is taken as the conversion and names
// nothing, so the S counts as plain text.
unsigned NamedFields(const std::string& format) {
    unsigned named = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        while (i < format.size() && (format[i] == 'E' || format[i] == 'O' || format[i] == '#')) ++i;
        if (i >= format.size()) break;
        switch (format[i]) {
            case 'S': named |= F_SEC; break;
            case 'M': named |= F_MIN; break;
            case 'H': case 'I': case 'p': named |= F_HOUR; break;
            case 'd': case 'e': named |= F_MDAY; break;
            case 'm': case 'b': case 'B': case 'h': named |= F_MON; break;
            case 'y': case 'Y': case 'C': case 'G': case 'g': named |= F_YEAR; break;
            case 'a': case 'A': case 'u': case 'w': named |= F_WDAY; break;
            case 'j': named |= F_YDAY; break;
            case 'T': case 'X': named |= F_HOUR | F_MIN | F_SEC; break;
            case 'R': named |= F_HOUR | F_MIN; break;
            case 'r': named |= F_HOUR | F_MIN | F_SEC; break;
            case 'D': case 'F': case 'x': named |= F_YEAR | F_MON | F_MDAY; break;
            case 'c': named |= F_YEAR | F_MON | F_MDAY | F_HOUR | F_MIN | F_SEC | F_WDAY; break;
            default: break;
        }
    }
    return named;
}

// For 1.5e+07 the 'e' follows '5', the sign is copied, and two digits need one zero, giving
// 1.5e+007; e+100 is left as it is.
template <typename Char>
std::basic_string<Char> WidenExponents(const std::basic_string<Char>& number) {
    auto isDigit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
    std::basic_string<Char> out;
    out.reserve(number.size() + 2);
    std::size_t i = 0;
    while (i < number.size()) {
        const Char c = number[i];
        out += c;
        ++i;
        // An exponent follows a mantissa digit or its point.
        if ((c != Char('e') && c != Char('E')) || out.size() < 2) continue;
        // An e at the start, or after anything but a digit or '.', as in text around the number,
        // stays as it is.
        const Char before = out[out.size() - 2];
        if (!isDigit(before) && before != Char('.')) continue;
        std::size_t j = i;
        if (j < number.size() && (number[j] == Char('+') || number[j] == Char('-'))) ++j;
        std::size_t digitsEnd = j;
        while (digitsEnd < number.size() && isDigit(number[digitsEnd])) ++digitsEnd;
        const std::size_t digits = digitsEnd - j;
        if (digits == 0) continue;
        out.append(number, i, j - i);  // the sign
        if (digits < 3) out.append(3 - digits, Char('0'));
        out.append(number, j, digits);
        i = digitsEnd;
    }
    return out;
}

}  // namespace

int64_t CrtTime() {
    if (g_clockFixed.load()) return g_clockValue.load();
    return static_cast<int64_t>(std::time(nullptr));
}

// Range is checked before localtime_r; on either failure out holds -1 fields and the result is
// false, and out is written only on success.
bool CrtLocalTime(int64_t time, std::tm& out) {
    if (!Convertible(time)) {
        FillMinusOne(out);
        return false;
    }
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm result{};
    if (localtime_r(&value, &result) == nullptr) {
        FillMinusOne(out);
        return false;
    }
    out = result;
    return true;
}

bool CrtGmTime(int64_t time, std::tm& out) {
    if (!Convertible(time)) {
        FillMinusOne(out);
        return false;
    }
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm result{};
    if (gmtime_r(&value, &result) == nullptr) {
        FillMinusOne(out);
        return false;
    }
    out = result;
    return true;
}

// mktime normalises a copy, and time receives it only when the result is within 0..CRT_MAX_TIME;
// otherwise -1 comes back and time is unchanged.
int64_t CrtMkTime(std::tm& time) {
    std::tm work = time;
    work.tm_gmtoff = 0;
    work.tm_zone = nullptr;
    const std::time_t result = std::mktime(&work);
    if (!Convertible(static_cast<int64_t>(result))) return -1;
    time = work;
    return static_cast<int64_t>(result);
}

int64_t CrtMkGmTime(std::tm& time) {
    std::tm work = time;
    work.tm_gmtoff = 0;
    work.tm_zone = nullptr;
    const std::time_t result = timegm(&work);
    if (!Convertible(static_cast<int64_t>(result))) return -1;
    time = work;
    return static_cast<int64_t>(result);
}

std::size_t CrtStrFTime(char* buffer, std::size_t size, const char* format, const std::tm& time) {
    // Returns 0 with an empty buffer when the pattern is refused or empty; a null or zero-size
    // buffer is left untouched.
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    if (format == nullptr) return 0;
    std::string pattern;
    if (!TranslatePattern(format, time, pattern)) return 0;
    if (pattern.empty()) return 0;
    // The Windows library prints the zone of the system for the daylight flag
    // given, not one carried by the fields.
    std::tm work = time;
    tzset();
    const bool summer = time.tm_isdst > 0;
    // timezone is seconds west of UTC, so a zone one hour east (timezone -3600) in summer with
    // daylight rules gives tm_gmtoff 7200.
    work.tm_gmtoff = -timezone + (summer && daylight ? 3600 : 0);
    work.tm_zone = tzname[summer && daylight ? 1 : 0];
    const std::size_t written = std::strftime(buffer, size, pattern.c_str(), &work);
    // strftime leaves the buffer's contents unspecified when the text does not fit, so it is made
    // empty again.
    if (written == 0) buffer[0] = '\0';
    return written;
}

bool CrtGetTime(const std::string& text, const std::string& format, std::tm& time) {
    // get_time reads into a copy, and only the fields the pattern names go back into time,
    // whatever matched says; the classic locale fixes the month and weekday names it reads.
    std::tm work = time;
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> std::get_time(&work, format.c_str());
    const bool matched = !stream.fail();
    const unsigned named = NamedFields(format);
    if (named & F_SEC) time.tm_sec = work.tm_sec;
    if (named & F_MIN) time.tm_min = work.tm_min;
    if (named & F_HOUR) time.tm_hour = work.tm_hour;
    if (named & F_MDAY) time.tm_mday = work.tm_mday;
    if (named & F_MON) time.tm_mon = work.tm_mon;
    if (named & F_YEAR) time.tm_year = work.tm_year;
    if (named & F_WDAY) time.tm_wday = work.tm_wday;
    if (named & F_YDAY) time.tm_yday = work.tm_yday;
    return matched;
}

std::string CrtThreeDigitExponent(const std::string& number) { return WidenExponents(number); }

std::wstring CrtThreeDigitExponent(const std::wstring& number) { return WidenExponents(number); }

std::string CrtFormatDouble(const char* format, double value) {
    if (format == nullptr) return std::string();
    // A first snprintf with no buffer gives the length; needed <= 0 covers an encoding error and
    // empty output.
    const int needed = std::snprintf(nullptr, 0, format, value);
    if (needed <= 0) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return CrtThreeDigitExponent(std::string(buffer.data(), static_cast<std::size_t>(needed)));
}

// The value is stored before the flag, so a CrtTime that sees the flag set reads this value;
// ResetCrtClock clears the flag first.
void SetCrtClock(int64_t time) {
    g_clockValue.store(time);
    g_clockFixed.store(true);
}

void ResetCrtClock() {
    g_clockFixed.store(false);
    g_clockValue.store(0);
}

}  // namespace platform
}  // namespace quelmarin
