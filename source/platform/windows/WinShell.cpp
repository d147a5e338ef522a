/*
 * Answers shell requests without opening anything. Each call is written to the call log while the
 * log records, then returns one shared atomic result that tests set and reset; it is 42 until
 * changed.
 */
#include "platform/windows/WinShell.h"

#include <atomic>

#include "platform/windows/WinCallLog.h"

namespace quelmarin {
namespace platform {

namespace {

constexpr std::intptr_t kDefaultShellResult = 42;

// A function-local static, so the result exists at its first use whatever the order in which
// statics are initialised.
std::atomic<std::intptr_t>& ShellResult() {
    static std::atomic<std::intptr_t> result{kDefaultShellResult};
    return result;
}

}  // namespace

std::intptr_t ShellOpen(const std::wstring& path) { return ShellExecute(L"open", path, L"", L"", SW_SHOW); }

std::intptr_t ShellExecute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                           const std::wstring& directory, int showCommand) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"ShellExecute",
                        verb + L"|" + file + L"|" + parameters + L"|" + directory + L"|" + std::to_wstring(showCommand));
    }
    return ShellResult().load();
}

void SetShellResult(std::intptr_t result) { ShellResult().store(result); }

void ResetShell() { ShellResult().store(kDefaultShellResult); }

}  // namespace platform
}  // namespace quelmarin
