/*
 * Implements the wide text type whose narrow inputs and outputs go through UTF-8. Constructors,
 * appends and comparisons decode narrow arguments with QelStringUtil before touching the wide
 * data, and GetUtf8 encodes back. Character tests and case mapping use the ASCII-only helpers in
 * the anonymous namespace rather than the host locale, and number parsing uses a cached "C"
 * locale, so results do not shift with the process locale. Each copying case or trim method copies
 * the text and runs its InPlace counterpart on the copy, leaving the original unchanged. Every
 * FindNth and FindNthUtf8 overload shares one repeat-search helper, over either the wide text or a
 * fresh UTF-8 copy.
 */
#include "common/foundation/QelString.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

#include "platform/windows/WinEnvironment.h"

namespace quelmarin {

namespace {

// The C library's default-locale classes, applied to a wide character's code.
bool IsDigitChar(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsSpaceChar(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}
bool IsUpperChar(wchar_t c) { return c >= L'A' && c <= L'Z'; }
bool IsLowerChar(wchar_t c) { return c >= L'a' && c <= L'z'; }
bool IsLetterChar(wchar_t c) { return IsUpperChar(c) || IsLowerChar(c); }
bool IsAlnumChar(wchar_t c) { return IsLetterChar(c) || IsDigitChar(c); }
// Shifts by the fixed distance between the ASCII cases, so 'q' (0x71) becomes 'Q' (0x51). Anything
// outside 'a'-'z' passes through unchanged.
wchar_t ToUpperChar(wchar_t c) { return IsLowerChar(c) ? static_cast<wchar_t>(c - L'a' + L'A') : c; }
wchar_t ToLowerChar(wchar_t c) { return IsUpperChar(c) ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// A narrow character argument stands for the code of its byte.
wchar_t Widen(char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); }

// Numbers read with '.' as decimal point whatever locale the host sets.
locale_t ClassicLocale() {
    // Built on the first call and kept for the life of the process; static initialisation runs
    // that first call once even with several threads.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Repeats a search from one past each find, n times. Serves the wide and the
// UTF-8 searches alike: both report "not found" as the same npos.
static_assert(std::string::npos == std::wstring::npos, "one npos for both searches");
// n counts finds after the first, so n = 0 returns the first hit from start. Each retry starts one
// past the last hit, so overlapping hits count: in "aaaa" searching "aa" with n = 1, find(0) gives
// 0, find(1) gives 1, and 1 is returned. A miss at any step ends the loop and npos comes back
// whatever n remains.
template <typename Finder>
std::size_t FindNthWith(Finder find, std::size_t n, std::size_t start) {
    std::size_t pos = find(start);
    while (n > 0 && pos != std::wstring::npos) {
        pos = find(pos + 1);
        --n;
    }
    return pos;
}

// Upper-cases the text's first letter and the first letter after each startChar, and lower-cases
// every other letter. Characters that are neither letters nor startChar leave the flag alone. With
// a blank, "hello wORLD-x" becomes "Hello World-x", since the '-' starts no word. With '.', "a. b"
// gives "A. B", since the blank after the dot does not clear the flag.
void MapCase(std::wstring& text, wchar_t startChar) {
    bool start = true;
    for (wchar_t& c : text) {
        if (IsLetterChar(c)) {
            c = start ? ToUpperChar(c) : ToLowerChar(c);
            start = false;
        } else if (c == startChar) {
            start = true;
        }
    }
}

}  // namespace

QelString::QelString(const std::wstring& text) : std::wstring(text) {}
QelString::QelString(std::wstring&& text) noexcept : std::wstring(std::move(text)) {}
QelString::QelString(const std::wstring& text, size_type start, size_type count)
    : std::wstring(text, start, count) {}
QelString::QelString(const wchar_t* text) : std::wstring(text != nullptr ? text : L"") {}
QelString::QelString(const wchar_t* text, size_type count) : std::wstring(text, count) {}
QelString::QelString(size_type count, wchar_t c) : std::wstring(count, c) {}
QelString::QelString(const std::string& utf8) : std::wstring(QelStringUtil::Utf8ToWide(utf8)) {}
// start and count index bytes of the UTF-8 input, and the slice is cut before decoding; a start
// past its end throws std::out_of_range from substr.
QelString::QelString(const std::string& utf8, size_type start, size_type count)
    : std::wstring(QelStringUtil::Utf8ToWide(utf8.substr(start, count))) {}
QelString::QelString(const char* utf8)
    : std::wstring(utf8 != nullptr ? QelStringUtil::Utf8ToWide(std::string(utf8)) : std::wstring()) {}
QelString::QelString(const char* utf8, size_type byteCount)
    : std::wstring(QelStringUtil::Utf8ToWide(utf8, byteCount)) {}
// The repeated bytes are decoded as UTF-8 together rather than widened one by one.
QelString::QelString(size_type count, char c)
    : std::wstring(QelStringUtil::Utf8ToWide(std::string(count, c))) {}

QelString& QelString::operator+=(const QelString& text) { append(text); return *this; }
QelString& QelString::operator+=(const std::wstring& text) { append(text); return *this; }
QelString& QelString::operator+=(const wchar_t* text) { append(text); return *this; }
QelString& QelString::operator+=(wchar_t c) { push_back(c); return *this; }
QelString& QelString::operator+=(const std::string& utf8) {
    append(QelStringUtil::Utf8ToWide(utf8));
    return *this;
}
QelString& QelString::operator+=(const char* utf8) {
    append(QelStringUtil::Utf8ToWide(std::string(utf8)));
    return *this;
}
QelString& QelString::operator+=(char c) {
    append(QelStringUtil::Utf8ToWide(&c, 1));
    return *this;
}

QelString& QelString::Append(const QelString& text) {
    if (empty()) {
        assign(text);
    } else {
        append(text.c_str());
    }
    return *this;
}

bool QelString::operator==(const QelString& other) const {
    // The casts select std::wstring's comparison, so the call does not recurse into this overload.
    return static_cast<const std::wstring&>(*this) == static_cast<const std::wstring&>(other);
}
bool QelString::operator==(const std::wstring& other) const {
    return static_cast<const std::wstring&>(*this) == other;
}
bool QelString::operator==(const wchar_t* other) const {
    return compare(other) == 0;
}
bool QelString::operator==(const std::string& utf8) const {
    // Decodes the argument on every call; equality is then an exact comparison of code points.
    return static_cast<const std::wstring&>(*this) == QelStringUtil::Utf8ToWide(utf8);
}
bool QelString::operator==(const char* utf8) const {
    return static_cast<const std::wstring&>(*this) == QelStringUtil::Utf8ToWide(std::string(utf8));
}

// Let a narrow literal stand on the left; both delegate to the member forms, so the literal is
// decoded as UTF-8.
bool operator==(const char* utf8, const QelString& text) { return text == utf8; }
bool operator!=(const char* utf8, const QelString& text) { return text != utf8; }

std::ostream& operator<<(std::ostream& out, const QelString& text) { return out << text.GetUtf8(); }

void PrintTo(const QelString& text, std::ostream* out) { *out << '"' << text.GetUtf8() << '"'; }

bool QelString::EqualsIgnoreCase(const QelString& other) const {
    // Builds an upper-case copy of each side and compares the copies exactly.
    return MakeUpper() == other.MakeUpper();
}

// An empty text has no non-digit, so it counts as digits and, through IsNumber, as a number.
bool QelString::IsDigits() const {
    for (wchar_t c : *this) {
        if (!IsDigitChar(c)) return false;
    }
    return true;
}

// Needs exactly one '.' among digits: "1.5" and ".5" pass, while "15", "1.2.3" and "-1.5" fail,
// the sign not being a digit.
bool QelString::IsDecimal() const {
    size_type dots = 0;
    for (wchar_t c : *this) {
        if (c == L'.') {
            ++dots;
        } else if (!IsDigitChar(c)) {
            return false;
        }
    }
    return dots == 1;
}

bool QelString::IsNumber() const { return IsDigits() || IsDecimal(); }

bool QelString::IsBool() const {
    // Ignores case, so "Yes", "pass" and "FALSE" all qualify; surrounding blanks are not trimmed,
    // so " true" fails.
    const QelString upper = MakeUpper();
    return upper == L"TRUE" || upper == L"FALSE" || upper == L"YES" || upper == L"NO" ||
           upper == L"PASS" || upper == L"FAIL";
}

bool QelString::ToBool() const {
    const QelString upper = MakeUpper();
    // Any text outside the three true words gives false, including text that IsBool rejects.
    return upper == L"TRUE" || upper == L"YES" || upper == L"PASS";
}

int QelString::ToInt() const {
    const std::string utf8 = GetUtf8();
    // long is 64 bits here; the Windows library's long is 32, so its limits
    // are applied by hand.
    const long long value = strtoll_l(utf8.c_str(), nullptr, 10, ClassicLocale());
    // strtoll_l reads a leading number and stops at the first character that cannot continue it.
    // "12ab" gives 12, while "" and "abc" give 0. "9999999999" comes back as INT_MAX from this
    // clamp.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double QelString::ToDouble() const {
    const std::string utf8 = GetUtf8();
    // Reads the leading number only: "3.5kg" gives 3.5 and "abc" gives 0.0.
    return strtod_l(utf8.c_str(), nullptr, ClassicLocale());
}

std::string QelString::GetUtf8() const { return QelStringUtil::ToUtf8(*this); }

std::wstring QelString::GetWString() const { return std::wstring(*this); }

QelString QelString::Substr(size_type start, size_type count) const {
    // substr throws std::out_of_range when start exceeds the size; count is clipped to what
    // remains.
    return QelString(substr(start, count));
}

// Widen makes a byte above 127 match the code point of equal value, so a char holding 0xE9 matches
// U+00E9.
bool QelString::ContainsChar(char c) const { return find(Widen(c)) != npos; }

QelString::size_type QelString::CountChar(char c) const {
    size_type count = 0;
    for (wchar_t ch : *this) {
        if (ch == Widen(c)) ++count;
    }
    return count;
}

bool QelString::ContainsWhitespace() const {
    for (wchar_t c : *this) {
        if (IsSpaceChar(c)) return true;
    }
    return false;
}

QelString::size_type QelString::FindFirstDigit() const { return find_first_of(L"0123456789"); }

// Returns npos when the text is empty or all digits; NaturalCompare relies on that to recognise a
// text that is only a number.
QelString::size_type QelString::FindFirstNonDigit() const { return find_first_not_of(L"0123456789"); }

QelString::size_type QelString::FindNth(const std::wstring& search, size_type n, size_type start) const {
    return FindNthWith([&](size_type from) { return find(search, from); }, n, start);
}

QelString::size_type QelString::FindNth(const wchar_t* search, size_type n, size_type start) const {
    return FindNthWith([&](size_type from) { return find(search, from); }, n, start);
}

QelString::size_type QelString::FindNth(const wchar_t* search, size_type count, size_type n,
                                        size_type start) const {
    return FindNthWith([&](size_type from) { return find(search, from, count); }, n, start);
}

QelString::size_type QelString::FindNth(wchar_t c, size_type n, size_type start) const {
    return FindNthWith([&](size_type from) { return find(c, from); }, n, start);
}

QelString::size_type QelString::FindNthUtf8(const std::string& search, size_type n, size_type start) const {
    // The UTF-8 copy is made once per call and captured by reference. Every repeated find runs
    // over it, so start and the result are byte offsets.
    const std::string utf8 = GetUtf8();
    return FindNthWith([&](size_type from) { return utf8.find(search, from); }, n, start);
}

QelString::size_type QelString::FindNthUtf8(const char* search, size_type n, size_type start) const {
    const std::string utf8 = GetUtf8();
    return FindNthWith([&](size_type from) { return utf8.find(search, from); }, n, start);
}

QelString::size_type QelString::FindNthUtf8(const char* search, size_type count, size_type n,
                                            size_type start) const {
    const std::string utf8 = GetUtf8();
    return FindNthWith([&](size_type from) { return utf8.find(search, from, count); }, n, start);
}

QelString::size_type QelString::FindNthUtf8(char c, size_type n, size_type start) const {
    const std::string utf8 = GetUtf8();
    return FindNthWith([&](size_type from) { return utf8.find(c, from); }, n, start);
}

bool QelString::MatchesWildcard(const char* utf8Pattern) const {
    // The pattern is decoded from UTF-8 first, so it is matched against the same wide characters
    // as the other overloads.
    return MatchesWildcard(QelString(utf8Pattern));
}

bool QelString::MatchesWildcard(const wchar_t* pattern) const {
    // WildcardMatch takes the pattern first and the text second.
    return QelStringUtil::WildcardMatch(pattern, c_str());
}

bool QelString::MatchesWildcard(const QelString& pattern) const {
    return QelStringUtil::WildcardMatch(pattern.c_str(), c_str());
}

bool QelString::MatchesWildcardIgnoreCase(const QelString& pattern) const {
    // Upper-casing both sides before matching leaves '*' and '?' untouched, since they are not
    // letters.
    return MakeUpper().MatchesWildcard(pattern.MakeUpper());
}

QelString QelString::WildcardContains() const { return QelString(L"*" + *this + L"*"); }
QelString QelString::WildcardStartsWith() const { return QelString(*this + L"*"); }
QelString QelString::WildcardEndsWith() const { return QelString(L"*" + *this); }

QelString QelString::MakeUpper() const { QelString copy(*this); copy.MakeUpperInPlace(); return copy; }
QelString QelString::MakeLower() const { QelString copy(*this); copy.MakeLowerInPlace(); return copy; }
QelString QelString::MakeTitleCase() const { QelString copy(*this); copy.MakeTitleCaseInPlace(); return copy; }
QelString QelString::MakeSentenceCase() const {
    QelString copy(*this);
    copy.MakeSentenceCaseInPlace();
    return copy;
}

void QelString::MakeUpperInPlace() {
    for (wchar_t& c : *this) c = ToUpperChar(c);
}

void QelString::MakeLowerInPlace() {
    for (wchar_t& c : *this) c = ToLowerChar(c);
}

void QelString::MakeTitleCaseInPlace() { MapCase(*this, L' '); }

void QelString::MakeSentenceCaseInPlace() { MapCase(*this, L'.'); }

QelString QelString::Trim() const { QelString copy(*this); copy.TrimInPlace(); return copy; }
QelString QelString::TrimLeft() const { QelString copy(*this); copy.TrimLeftInPlace(); return copy; }
QelString QelString::TrimRight() const { QelString copy(*this); copy.TrimRightInPlace(); return copy; }
QelString QelString::TrimLeftNonAscii() const {
    QelString copy(*this);
    copy.TrimLeftNonAsciiInPlace();
    return copy;
}

void QelString::TrimInPlace() {
    TrimLeftInPlace();
    TrimRightInPlace();
}

void QelString::TrimLeftInPlace() {
    size_type first = 0;
    while (first < size() && IsSpaceChar((*this)[first])) ++first;
    erase(0, first);
}

void QelString::TrimRightInPlace() {
    size_type end = size();
    while (end > 0 && IsSpaceChar((*this)[end - 1])) --end;
    erase(end);
}

void QelString::TrimLeftNonAsciiInPlace() {
    size_type first = 0;
    while (first < size() && static_cast<std::uint32_t>((*this)[first]) > 127) ++first;
    erase(0, first);
}

void QelString::CollapseRepeats(char c) {
    const wchar_t repeated = Widen(c);
    std::wstring result;
    result.reserve(size());
    for (wchar_t ch : *this) {
        // Comparing with the last character written, not the last one read, collapses a run of any
        // length: with '/', "a//b///c" becomes "a/b/c".
        if (ch == repeated && !result.empty() && result.back() == repeated) continue;
        result.push_back(ch);
    }
    assign(result);
}

QelString QelString::Unquote() const {
    // Rebuilding from c_str() cuts the text at its first NUL before the quote test.
    const QelString text(c_str());
    // A lone double quote is not a pair: it stays.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
        // Removes exactly one quote at each end: ""x"" yields "x" still wrapped in one pair of
        // quotes.
        return text.Substr(1, text.size() - 2);
    }
    return text;
}

std::vector<QelString> QelString::Split(char delimiter, bool dropEmpty) const {
    std::vector<QelString> pieces;
    const wchar_t delim = Widen(delimiter);
    size_type pos = 0;
    // The loop runs while unread text remains, so an empty text gives no pieces and a trailing
    // delimiter adds no empty last piece. For example, "a,,b," with dropEmpty false gives "a", ""
    // and "b".
    while (pos < size()) {
        const size_type found = find(delim, pos);
        const size_type end = found == npos ? size() : found;
        QelString piece = Substr(pos, end - pos);
        pos = found == npos ? size() : found + 1;
        // dropEmpty only filters what is kept; pos advances the same way either way.
        if (!piece.empty() || !dropEmpty) pieces.push_back(std::move(piece));
    }
    return pieces;
}

QelString QelString::ReplaceAll(const QelString& search, const QelString& replacement) const {
    if (search.empty()) return *this;  // nothing to find; avoids an endless loop
    // The search goes on behind each match, so a replacement is never searched
    // again. A first pass counts the matches, so that the result is made in
    // one piece and the second pass only copies.
    size_type matches = 0;
    for (size_type found = find(search); found != npos; found = find(search, found + search.size())) ++matches;
    if (matches == 0) return *this;
    QelString result;
    // Sets the exact final size. For example, 10 characters with 3 matches of a 2-character
    // search, each replaced by 5 characters, gives 10 - 6 + 15 = 19.
    result.reserve(size() - matches * search.size() + matches * replacement.size());
    size_type pos = 0;
    // Takes the same non-overlapping steps as the counting pass, resuming just after each match.
    for (size_type found = find(search); found != npos; found = find(search, pos)) {
        result.append(*this, pos, found - pos);
        result.append(replacement);
        pos = found + search.size();
    }
    // Copies whatever follows the last match.
    result.append(*this, pos, npos);
    return result;
}

QelString QelString::UrlEncode() const {
    static const wchar_t hex[] = L"0123456789ABCDEF";
    // Encodes the UTF-8 bytes rather than the wide characters, so each byte of a character above
    // 127 becomes its own %XX.
    const std::string utf8 = GetUtf8();
    QelString result;
    result.reserve(utf8.size());
    for (char byte : utf8) {
        const unsigned char b = static_cast<unsigned char>(byte);
        const wchar_t wc = static_cast<wchar_t>(b);
        // IsAlnumChar accepts only ASCII, so every byte of 128 or more is escaped.
        if (IsAlnumChar(wc) || wc == L'-' || wc == L'_' || wc == L'.' || wc == L'~') {
            result.push_back(wc);
        } else {
            result.push_back(L'%');
            // Writes the high nibble, then the low one: a blank, 0x20, gives "%20".
            result.push_back(hex[b >> 4]);
            result.push_back(hex[b & 0x0F]);
        }
    }
    return result;
}

QelString QelString::ExpandEnvironment() const {
    std::wstring work(*this);
    // A first "$NAME" reference, ended by a backslash or else a slash, reads
    // as "%NAME%". One with no such end, or with an empty name, is left as
    // written: its name has no end that could take the closing '%'.
    const size_type dollar = work.find(L'$');
    // Example: "$HOME/logs" has no backslash, so end is the slash at 5. The text becomes
    // "$HOME%/logs" and then "%HOME%/logs". The insert lies after the '$', so dollar stays a valid
    // index. A backslash anywhere after the '$' wins over a nearer slash.
    if (dollar != npos) {
        size_type end = work.find(L'\\', dollar);
        if (end == npos) end = work.find(L'/', dollar);
        if (end != npos && end > dollar + 1) {
            work.insert(end, 1, L'%');
            work[dollar] = L'%';
        }
    }
    return QelString(platform::ExpandEnvironmentStrings(work));
}

QelString QelString::ToBoxDrawing() const {
    QelString result(*this);
    for (wchar_t& c : result) {
        if (c == L'-') c = 0x2500;
        else if (c == L'=') c = 0x2550;
        else if (c == L'+') c = 0x253C;
    }
    return result;
}

QelString QelString::FromBoxDrawing() const {
    QelString result(*this);
    for (wchar_t& c : result) {
        // Reverses ToBoxDrawing, though a text that already held these three code points before
        // ToBoxDrawing also comes back with '-', '=' and '+'.
        if (c == 0x2500) c = L'-';
        else if (c == 0x2550) c = L'=';
        else if (c == 0x253C) c = L'+';
    }
    return result;
}

bool QelString::NumericLess(const QelString& a, const QelString& b) {
    // Values are compared only when both sides are digits or decimals. "10" < "9" is false by
    // value, but "10" < "9a" is true by code-unit order, since '1' precedes '9'.
    if (a.IsNumber() && b.IsNumber()) return a.ToDouble() < b.ToDouble();
    return static_cast<const std::wstring&>(a) < static_cast<const std::wstring&>(b);
}

bool QelString::NaturalCompare(const QelString& a, const QelString& b) {
    if (a.IsNumber() && b.IsNumber()) return a.ToDouble() < b.ToDouble();
    // i and j mark where each leading digit run ends; npos means the whole text is digits.
    const size_type i = a.FindFirstNonDigit();
    const size_type j = b.FindFirstNonDigit();
    const std::wstring& wa = a;
    const std::wstring& wb = b;
    if (i == 0 && j == 0) return wa < wb;
    // A side with no leading digits parses as 0 from its empty prefix, so "x" sorts before "2x".
    // Leading runs order by value, so "9a" precedes "10a", unlike plain code-unit order.
    const int na = a.Substr(0, i).ToInt();
    const int nb = b.Substr(0, j).ToInt();
    if (na < nb) return true;
    if (na > nb) return false;
    // With equal leading numbers, a side made only of digits comes first, so "12" precedes "12b".
    // Otherwise the tails after the digits decide.
    if (i == npos) return true;
    if (j == npos) return false;
    return wa.substr(i) < wb.substr(j);
}

}  // namespace quelmarin
