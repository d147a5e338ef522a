#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// One call made to a stand-in: which service was asked and with what.
struct Call {
    std::wstring service;
    std::wstring detail;
};

// The shared recorder of the stand-ins, so tests can check what the code
// asked of the system. Safe to use from several threads.
//
// Recording is off unless a test turns it on: the list only grows, so a
// program that ran with it on would keep every call it ever made. While it is
// off Record does nothing, and callers that build a detail text check
// Enabled() first so that they build nothing either.
class CallLog {
public:
    static void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
    static bool Enabled() { return enabled_.load(std::memory_order_relaxed); }

    static void Record(const wchar_t* service, const std::wstring& detail) {
        if (Enabled()) Store(service, detail);
    }
    static std::vector<Call> Calls();
    // Only the calls made to one service, in order.
    static std::vector<Call> Calls(const std::wstring& service);
    static void Clear();

private:
    static void Store(const wchar_t* service, const std::wstring& detail);

    static std::atomic<bool> enabled_;
};

}  // namespace platform
}  // namespace quelmarin
