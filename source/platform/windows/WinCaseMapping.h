#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// The upper-case form of a character, as Windows compares names: one fixed
// table (the simple upper-case mapping of Unicode), the same whatever the
// host's locale. A character beyond ASCII never becomes an ASCII one (dotless
// i and long s stay themselves), so such names stay apart from ASCII names.
wchar_t FoldCase(wchar_t c);

// Every character of the text through FoldCase.
std::wstring FoldCase(const std::wstring& text);

// Whether two names are the same when letter case is ignored.
bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b);

}  // namespace platform
}  // namespace quelmarin
