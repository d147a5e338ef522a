#pragma once

#include <cstdint>
#include <string>

namespace quelmarin {
namespace platform {

// Show-window values.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// "Open with its default program" (verb "open", shown, no parameters).
// Nothing is opened here: the call is recorded and answers the result set
// for tests; a result above 32 means success (default 42).
std::intptr_t ShellOpen(const std::wstring& path);
// The general form: a verb on a file with parameters, a working folder and a
// show-window value. Recorded as "verb|file|parameters|directory|show".
std::intptr_t ShellExecute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                           const std::wstring& directory, int showCommand);

// Test controls.
void SetShellResult(std::intptr_t result);
void ResetShell();

}  // namespace platform
}  // namespace quelmarin
