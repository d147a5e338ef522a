#pragma once

#include <cstddef>
#include <string>

namespace quelmarin {
namespace platform {

// UTF-8 <-> wide text (one whole code point per wchar_t). Conversions never
// fail: each ill-formed UTF-8 sequence (its maximal invalid part) becomes one
// U+FFFD; surrogates and values beyond U+10FFFF become U+FFFD on the way out.
// Embedded NULs are converted like any other character.
std::wstring Utf8ToWide(const char* data, std::size_t size);
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& text);

}  // namespace platform
}  // namespace quelmarin
