#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quelmarin {

// The program's text type: a wide string (whole code points per wchar_t) with
// UTF-8 at the edges. It adds no data of its own, so it passes freely wherever
// a std::wstring is expected and back.
//
// Character classes and case mapping follow the C library's default locale:
// digits '0'-'9', white space " \t\n\v\f\r", letters 'A'-'Z'/'a'-'z' only.
// Nothing above 127 belongs to a class or changes case, whatever locale the
// host process sets.
class QelString : public std::wstring {
public:
    QelString() = default;
    QelString(const QelString&) = default;
    QelString(QelString&&) noexcept = default;
    QelString& operator=(const QelString&) = default;
    QelString& operator=(QelString&&) noexcept = default;
    ~QelString() = default;

    QelString(const std::wstring& text);
    QelString(std::wstring&& text) noexcept;
    QelString(const std::wstring& text, size_type start, size_type count);
    QelString(const wchar_t* text);                    // null gives an empty text
    QelString(const wchar_t* text, size_type count);
    QelString(size_type count, wchar_t c);
    QelString(const std::string& utf8);
    QelString(const std::string& utf8, size_type start, size_type count);
    QelString(const char* utf8);                       // null gives an empty text
    QelString(const char* utf8, size_type byteCount);
    QelString(size_type count, char c);

    // Appending; narrow arguments are UTF-8.
    QelString& operator+=(const QelString& text);
    QelString& operator+=(const std::wstring& text);
    QelString& operator+=(const wchar_t* text);
    QelString& operator+=(wchar_t c);
    QelString& operator+=(const std::string& utf8);
    QelString& operator+=(const char* utf8);
    QelString& operator+=(char c);  // one byte decoded: 128 and above give U+FFFD
    // Becomes a copy of text when empty; otherwise appends text up to its first NUL.
    QelString& Append(const QelString& text);

    // Exact, case-sensitive comparison; narrow arguments are decoded first.
    bool operator==(const QelString& other) const;
    bool operator==(const std::wstring& other) const;
    bool operator==(const wchar_t* other) const;
    bool operator==(const std::string& utf8) const;
    bool operator==(const char* utf8) const;
    bool operator!=(const QelString& other) const { return !(*this == other); }
    bool operator!=(const std::wstring& other) const { return !(*this == other); }
    bool operator!=(const wchar_t* other) const { return !(*this == other); }
    bool operator!=(const std::string& utf8) const { return !(*this == utf8); }
    bool operator!=(const char* utf8) const { return !(*this == utf8); }
    bool EqualsIgnoreCase(const QelString& other) const;

    // Numbers and booleans.
    bool IsDigits() const;
    bool IsDecimal() const;
    bool IsNumber() const;
    bool IsBool() const;
    bool ToBool() const;
    int ToInt() const;        // 32-bit range; values beyond give the nearest limit
    double ToDouble() const;  // '.' as decimal point whatever the locale

    // Conversion out.
    std::string GetUtf8() const;
    std::wstring GetWString() const;
    QelString Substr(size_type start, size_type count = npos) const;

    // Searching.
    bool ContainsChar(char c) const;
    size_type CountChar(char c) const;
    bool ContainsWhitespace() const;
    size_type FindFirstDigit() const;
    size_type FindFirstNonDigit() const;
    // Position of the (n+1)-th occurrence at or after start; occurrences may overlap.
    size_type FindNth(const std::wstring& search, size_type n, size_type start = 0) const;
    size_type FindNth(const wchar_t* search, size_type n, size_type start = 0) const;
    size_type FindNth(const wchar_t* search, size_type count, size_type n, size_type start) const;
    size_type FindNth(wchar_t c, size_type n, size_type start = 0) const;
    // The same over the UTF-8 form; positions count bytes of that form.
    size_type FindNthUtf8(const std::string& search, size_type n, size_type start = 0) const;
    size_type FindNthUtf8(const char* search, size_type n, size_type start = 0) const;
    size_type FindNthUtf8(const char* search, size_type count, size_type n, size_type start) const;
    size_type FindNthUtf8(char c, size_type n, size_type start = 0) const;

    // Wildcards: '*' any run, '?' any one character; the pattern is the argument.
    bool MatchesWildcard(const char* utf8Pattern) const;
    bool MatchesWildcard(const wchar_t* pattern) const;
    bool MatchesWildcard(const QelString& pattern) const;
    bool MatchesWildcardIgnoreCase(const QelString& pattern) const;
    QelString WildcardContains() const;    // "*" + text + "*"
    QelString WildcardStartsWith() const;  // text + "*"
    QelString WildcardEndsWith() const;    // "*" + text

    // Case mapping.
    QelString MakeUpper() const;
    QelString MakeLower() const;
    QelString MakeTitleCase() const;     // a blank starts a new word
    QelString MakeSentenceCase() const;  // a '.' starts a new sentence
    void MakeUpperInPlace();
    void MakeLowerInPlace();
    void MakeTitleCaseInPlace();
    void MakeSentenceCaseInPlace();

    // Trimming and cleaning.
    QelString Trim() const;
    QelString TrimLeft() const;
    QelString TrimRight() const;
    QelString TrimLeftNonAscii() const;
    void TrimInPlace();
    void TrimLeftInPlace();
    void TrimRightInPlace();
    void TrimLeftNonAsciiInPlace();  // drops leading characters above 127 (a read UTF-8 signature)
    void CollapseRepeats(char c);    // every run of c becomes one c

    // Transformations.
    QelString Unquote() const;
    std::vector<QelString> Split(char delimiter, bool dropEmpty) const;
    QelString ReplaceAll(const QelString& search, const QelString& replacement) const;
    QelString UrlEncode() const;  // percent-encodes the UTF-8 bytes
    QelString ExpandEnvironment() const;
    QelString ToBoxDrawing() const;
    QelString FromBoxDrawing() const;

    // Orderings, usable as less-than predicates.
    static bool NumericLess(const QelString& a, const QelString& b);
    static bool NaturalCompare(const QelString& a, const QelString& b);
};

bool operator==(const char* utf8, const QelString& text);
bool operator!=(const char* utf8, const QelString& text);

// Writes the text as UTF-8 to a narrow stream.
std::ostream& operator<<(std::ostream& out, const QelString& text);
// Shows a text as quoted UTF-8 where test failures print values.
void PrintTo(const QelString& text, std::ostream* out);

}  // namespace quelmarin

namespace std {
template <>
struct hash<quelmarin::QelString> {
    size_t operator()(const quelmarin::QelString& text) const noexcept {
        return hash<wstring>()(text);
    }
};
}  // namespace std

// The + operators and the conversions live beside the class.
#include "common/foundation/QelStringUtil.h"
