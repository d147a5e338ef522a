#pragma once

#include <cstddef>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/foundation/QelString.h"

namespace quelmarin {

// An array of NUL-terminated narrow C strings, as given to C interfaces; it
// carries its own count so the free function knows what to release.
struct QelCStringArray {
    char** items = nullptr;
    std::size_t count = 0;
};

// The same with wide buffers, all of one size (the longest item plus one).
struct QelWideCStringArray {
    wchar_t** items = nullptr;
    std::size_t count = 0;
    std::size_t bufferSize = 0;  // in wide characters, the terminating NUL included
};

class QelStringUtil {
public:
    // UTF-8 conversion; never fails: bad input becomes U+FFFD, NULs are kept.
    static std::string ToUtf8(const std::wstring& text);
    static std::string WideToUtf8(const std::wstring& text);
    static std::wstring FromUtf8(const std::string& utf8);
    static std::wstring Utf8ToWide(const std::string& utf8);
    static std::wstring Utf8ToWide(const char* data, std::size_t size);

    // '*' any run, '?' any one character, all else exact; both read up to their first NUL.
    static bool WildcardMatch(const wchar_t* pattern, const wchar_t* text);

    static QelString Join(const std::vector<QelString>& items, const QelString& separator);

    static QelString TrueFalseText(bool value);
    static QelString YesNoText(bool value);
    static QelString PassFailText(bool value);

    static QelString ConcatUtf8Wide(const char* utf8, const std::wstring& text);
    static QelString ConcatWideUtf8(const std::wstring& text, const char* utf8);

    // Position of the last '.' of a NUL-terminated text, or npos.
    static std::size_t FindLastDot(const wchar_t* text);

    // Number to text as a default output stream writes it; doubles in the
    // general form with six significant digits and a three-digit exponent
    // ("1e+020"), infinities as "inf"/"-inf", not-a-number as "nan".
    template <typename T>
    static std::string ToString(const T& value) {
        static_assert(std::is_arithmetic<T>::value, "ToString takes numbers");
        if constexpr (std::is_floating_point<T>::value) {
            return DoubleToString(static_cast<double>(value));
        } else {
            std::ostringstream out;
            out.imbue(std::locale::classic());
            out << +value;
            return out.str();
        }
    }
    static std::string DoubleToString(double value);

    // C-string arrays; release them with the matching free function, which
    // also empties the array value.
    static QelCStringArray ToCStringArray(const std::vector<QelString>& items);
    static QelWideCStringArray ToWideCStringArray(const std::vector<QelString>& items);
    static void FreeCStringArray(QelCStringArray& array);
    static void FreeWideCStringArray(QelWideCStringArray& array);
};

// Joining texts; narrow operands are UTF-8. A QelString operand takes part up
// to its first NUL character.
QelString operator+(const char* left, const QelString& right);
QelString operator+(const QelString& left, const char* right);
QelString operator+(const std::string& left, const QelString& right);
QelString operator+(const QelString& left, const std::string& right);
QelString operator+(const QelString& left, const QelString& right);
QelString operator+(const QelString& left, const std::wstring& right);
QelString operator+(const std::wstring& left, const QelString& right);
// Temporaries (std::to_wstring(n), ...) would otherwise tie with the standard
// library's own rvalue operators.
QelString operator+(const QelString& left, std::wstring&& right);
QelString operator+(std::wstring&& left, const QelString& right);
QelString operator+(const QelString& left, const wchar_t* right);
QelString operator+(const wchar_t* left, const QelString& right);
QelString operator+(const QelString& left, wchar_t right);

}  // namespace quelmarin
