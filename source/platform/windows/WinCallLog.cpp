/*
 * Keeps the recorded calls in one process-wide list behind one mutex: Store appends, the two Calls
 * copy out all calls or those of one service in the order recorded, and Clear empties it; Record
 * in the header reaches Store only while enabled_ is set.
 */
#include "platform/windows/WinCallLog.h"

#include <mutex>

namespace quelmarin {
namespace platform {

namespace {

std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}

std::vector<Call>& LogCalls() {
    static std::vector<Call> calls;
    return calls;
}

}  // namespace

std::atomic<bool> CallLog::enabled_{false};

void CallLog::Store(const wchar_t* service, const std::wstring& detail) {
    std::lock_guard<std::mutex> lock(LogMutex());
    LogCalls().push_back(Call{service, detail});
}

std::vector<Call> CallLog::Calls() {
    std::lock_guard<std::mutex> lock(LogMutex());
    // Returns a copy taken under the lock, so the caller reads it without holding the mutex while
    // other threads go on recording.
    return LogCalls();
}

std::vector<Call> CallLog::Calls(const std::wstring& service) {
    std::lock_guard<std::mutex> lock(LogMutex());
    std::vector<Call> found;
    for (const Call& call : LogCalls()) {
        if (call.service == service) found.push_back(call);
    }
    return found;
}

void CallLog::Clear() {
    std::lock_guard<std::mutex> lock(LogMutex());
    LogCalls().clear();
}

}  // namespace platform
}  // namespace quelmarin
