#include "common/foundation/QelStringUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/windows/WinCrt.h"
#include "platform/windows/WinText.h"

namespace quelmarin {

std::string QelStringUtil::ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    return platform::WideToUtf8(text);
}

std::string QelStringUtil::WideToUtf8(const std::wstring& text) { return ToUtf8(text); }

std::wstring QelStringUtil::FromUtf8(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    return platform::Utf8ToWide(utf8);
}

std::wstring QelStringUtil::Utf8ToWide(const std::string& utf8) { return FromUtf8(utf8); }

std::wstring QelStringUtil::Utf8ToWide(const char* data, std::size_t size) {
    if (data == nullptr || size == 0) return std::wstring();
    return platform::Utf8ToWide(data, size);
}

// A loop with one point of return to the last star: only the latest star ever
// needs to take more text, because a later star can absorb whatever an
// earlier one would. Same answers as the plain recursive definition:
// - a '*' that still has pattern behind it when the text is used up fails
//   ("**" does not match "", "a**" does not match "a");
// - a literal pattern character never matches a '*' in the text (only '?'
//   and '*' do).
bool QelStringUtil::WildcardMatch(const wchar_t* pattern, const wchar_t* text) {
    if (pattern == nullptr || text == nullptr) return false;
    const wchar_t* p = pattern;
    const wchar_t* t = text;
    const wchar_t* starP = nullptr;  // the last star taken
    const wchar_t* starT = nullptr;  // where its text began
    for (;;) {
        if (*p == L'\0' && *t == L'\0') return true;
        if (*p == L'*') {
            // With the text used up, a star matches only as the last pattern
            // character; no earlier star can help, as taking more text only
            // brings us back here.
            if (*t == L'\0') return p[1] == L'\0';
            starP = p;
            starT = t;
            ++p;  // the star stands for nothing first
            continue;
        }
        if (*t != L'\0' && (*p == L'?' || (*p == *t && *t != L'*'))) {
            ++p;
            ++t;
            continue;
        }
        if (starP == nullptr) return false;
        // The last star takes one more character (its text is not used up:
        // we only record a star while text remains).
        p = starP;
        t = starT + 1;
    }
}

QelString QelStringUtil::Join(const std::vector<QelString>& items, const QelString& separator) {
    QelString result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        result.std::wstring::append(items[i]);
        if (i + 1 < items.size() && !separator.empty()) result.std::wstring::append(separator);
    }
    return result;
}

QelString QelStringUtil::TrueFalseText(bool value) { return QelString(value ? L"true" : L"false"); }
QelString QelStringUtil::YesNoText(bool value) { return QelString(value ? L"yes" : L"no"); }
QelString QelStringUtil::PassFailText(bool value) { return QelString(value ? L"pass" : L"fail"); }

QelString QelStringUtil::ConcatUtf8Wide(const char* utf8, const std::wstring& text) {
    QelString result(utf8);
    result.std::wstring::append(text);
    return result;
}

QelString QelStringUtil::ConcatWideUtf8(const std::wstring& text, const char* utf8) {
    QelString result(text);
    result += utf8;
    return result;
}

std::size_t QelStringUtil::FindLastDot(const wchar_t* text) {
    if (text == nullptr) return std::wstring::npos;
    const wchar_t* dot = std::wcsrchr(text, L'.');
    return dot == nullptr ? std::wstring::npos : static_cast<std::size_t>(dot - text);
}

std::string QelStringUtil::DoubleToString(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return platform::CrtThreeDigitExponent(out.str());
}

QelCStringArray QelStringUtil::ToCStringArray(const std::vector<QelString>& items) {
    QelCStringArray array;
    if (items.empty()) return array;
    array.items = static_cast<char**>(std::calloc(items.size(), sizeof(char*)));
    if (array.items == nullptr) return array;
    array.count = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string utf8 = ToUtf8(items[i]);
        array.items[i] = static_cast<char*>(std::calloc(utf8.size() + 1, 1));
        if (array.items[i] != nullptr) std::memcpy(array.items[i], utf8.data(), utf8.size());
    }
    return array;
}

QelWideCStringArray QelStringUtil::ToWideCStringArray(const std::vector<QelString>& items) {
    QelWideCStringArray array;
    if (items.empty()) return array;
    std::size_t longest = 0;
    for (const QelString& item : items) longest = item.size() > longest ? item.size() : longest;
    array.items = static_cast<wchar_t**>(std::calloc(items.size(), sizeof(wchar_t*)));
    if (array.items == nullptr) return array;
    array.count = items.size();
    array.bufferSize = longest + 1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        array.items[i] = static_cast<wchar_t*>(std::calloc(array.bufferSize, sizeof(wchar_t)));
        if (array.items[i] != nullptr && !items[i].empty()) {
            std::wmemcpy(array.items[i], items[i].data(), items[i].size());
        }
    }
    return array;
}

void QelStringUtil::FreeCStringArray(QelCStringArray& array) {
    if (array.items != nullptr) {
        for (std::size_t i = 0; i < array.count; ++i) std::free(array.items[i]);
        std::free(array.items);
    }
    array.items = nullptr;
    array.count = 0;
}

void QelStringUtil::FreeWideCStringArray(QelWideCStringArray& array) {
    if (array.items != nullptr) {
        for (std::size_t i = 0; i < array.count; ++i) std::free(array.items[i]);
        std::free(array.items);
    }
    array.items = nullptr;
    array.count = 0;
    array.bufferSize = 0;
}

namespace {

// A QelString operand of the + operators takes part up to its first NUL.
const wchar_t* UpToNul(const QelString& text) { return text.c_str(); }

}  // namespace

QelString operator+(const char* left, const QelString& right) {
    QelString result(left);
    result += UpToNul(right);
    return result;
}

QelString operator+(const QelString& left, const char* right) {
    QelString result(UpToNul(left));
    result += right;
    return result;
}

QelString operator+(const std::string& left, const QelString& right) {
    QelString result(left);
    result += UpToNul(right);
    return result;
}

QelString operator+(const QelString& left, const std::string& right) {
    QelString result(UpToNul(left));
    result += right;
    return result;
}

QelString operator+(const QelString& left, const QelString& right) {
    QelString result(UpToNul(left));
    result += UpToNul(right);
    return result;
}

QelString operator+(const QelString& left, const std::wstring& right) {
    QelString result(UpToNul(left));
    result += right;
    return result;
}

QelString operator+(const std::wstring& left, const QelString& right) {
    QelString result(left);
    result += UpToNul(right);
    return result;
}

QelString operator+(const QelString& left, std::wstring&& right) {
    QelString result(UpToNul(left));
    result += right;
    return result;
}

QelString operator+(std::wstring&& left, const QelString& right) {
    QelString result(std::move(left));
    result += UpToNul(right);
    return result;
}

QelString operator+(const QelString& left, const wchar_t* right) {
    QelString result(UpToNul(left));
    result += right;
    return result;
}

QelString operator+(const wchar_t* left, const QelString& right) {
    QelString result(left);
    result += UpToNul(right);
    return result;
}

QelString operator+(const QelString& left, wchar_t right) {
    QelString result(UpToNul(left));
    result += right;
    return result;
}

}  // namespace quelmarin
