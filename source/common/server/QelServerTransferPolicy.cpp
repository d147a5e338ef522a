/*
 * Holds every transfer bound as a process-wide global that starts at the policy's built-in
 * constant; the policy's static getters read these globals, and the environment and test setters
 * only change them. The start-up shortcut is two flags: SetSilentNetworkShortcut sets the first
 * and clears the second, NoteTransferEnd sets the second after a time-out, and only with both set
 * do the connect limit and the answer floor's window drop to the shorter of the silent and normal
 * values. QelTransferSpeedFloor keeps a sparse deque of samples of bytes moved and compares the
 * bytes over the last whole window with its rate times the seconds elapsed. Reason and IsReason
 * share one prefix, so a failure message can be recognised as the floor's.
 */
#include "common/server/QelServerTransferPolicy.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <type_traits>

#include "platform/windows/WinEnvironment.h"

namespace quelmarin {

namespace {

using Policy = QelServerTransferPolicy;

// TightenFromEnvironment only ever lowers these; the test setters may set any value, and
// ResetForTests restores the constants.
long g_connectTimeoutMs = Policy::kConnectTimeoutMs;
long g_stallBytesPerSecond = Policy::kStallBytesPerSecond;
long g_stallSeconds = Policy::kStallSeconds;
std::int64_t g_floorBytesPerSecond = Policy::kFloorBytesPerSecond;
long g_floorWindowMs = Policy::kFloorWindowMs;
long g_sendTimeLimit = Policy::kSendTimeLimitSeconds;
std::int64_t g_sendSizeLimit = Policy::kSendSizeLimitBytes;
long g_downloadTimeLimit = Policy::kDownloadTimeLimitSeconds;
std::int64_t g_downloadSizeLimit = Policy::kDownloadSizeLimitBytes;
long g_silentConnectTimeoutMs = Policy::kSilentConnectTimeoutMs;
long g_silentFloorWindowMs = Policy::kSilentFloorWindowMs;

// What a request's own time-out may not exceed either (tightened through
// the environment only).
long g_sendTimeCap = 0;

// The start-up shortcut: whether it is on, and whether a transfer has timed
// out since it was switched on.
bool g_silentShortcut = false;
bool g_silentNetworkSeen = false;

// Wide text, as platform::GetEnv reads the variable into a std::wstring.
const wchar_t* const kLimitsVariable = L"QEL_TRANSFER_LIMITS";
// Reason joins these three parts around the rate and the window; IsReason matches on the first
// alone, so any rate and window are recognised.
const char* const kTooSlow = "The connection is too slow: less than ";
const char* const kTooSlowRate = " bytes a second over ";
const char* const kTooSlowWindow = " seconds; the transfer was stopped.";

// Samples per window: the window looked at is at most this fraction longer.
constexpr int kSamplesPerWindow = 32;

// The short limit needs both flags: the shortcut on and a time-out noted since it was switched on.
bool ShortLimitInForce() { return g_silentShortcut && g_silentNetworkSeen; }

// The rate is read at each call, so a floor made before a test setter ran keeps the old rate.
QelTransferSpeedFloor FloorOf(long windowMs) {
    return QelTransferSpeedFloor(g_floorBytesPerSecond, std::chrono::milliseconds(windowMs));
}

// Seconds as text: whole seconds as such, else to the tenth.
std::string SecondsText(std::chrono::milliseconds window) {
    // Tenths are cut, not rounded: 5000 ms gives "5", 1250 ms gives "1.2", 60500 ms gives "60.5".
    const long long ms = window.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000);
    return std::to_string(ms / 1000) + "." + std::to_string((ms % 1000) / 100);
}

}  // namespace

// ----- QelTransferSpeedFloor -----

QelTransferSpeedFloor::QelTransferSpeedFloor(std::int64_t bytesPerSecond, std::chrono::milliseconds window)
    : m_bytesPerSecond(bytesPerSecond), m_window(window) {}

bool QelTransferSpeedFloor::IsTooSlow(Clock::time_point now, std::int64_t moved) {
    if (m_bytesPerSecond <= 0 || m_window.count() <= 0) return false;
    // For a 60 s window the step is 1875 ms; the 1 ms minimum keeps a tiny window from sampling on
    // every call.
    const Clock::duration step = std::max<Clock::duration>(m_window / kSamplesPerWindow, std::chrono::milliseconds(1));
    // A sample is added only once a step has passed, and the loop below drops samples older than
    // the newest one at or before the window's start, so the deque stays at about 33 samples.
    if (m_samples.empty() || now - m_samples.back().at >= step) m_samples.push_back(Sample{now, moved});
    // The base of the window: the newest sample at least a window old.
    const Clock::time_point windowStart = now - m_window;
    while (m_samples.size() >= 2 && m_samples[1].at <= windowStart) m_samples.pop_front();
    const Sample& base = m_samples.front();
    // The first call's own sample is at now, so nothing is judged until a whole window has passed
    // since then.
    if (base.at > windowStart) return false;  // not yet a whole window
    const double seconds = std::chrono::duration<double>(now - base.at).count();
    // Worked example: rate 1024, base 61.8 s old at 10,000 bytes, 70,000 moved now; 60,000 is
    // below 1024 × 61.8 = 63,283, so the transfer is too slow.
    return static_cast<double>(moved - base.moved) < static_cast<double>(m_bytesPerSecond) * seconds;
}

QelString QelTransferSpeedFloor::Reason() const {
    return QelString(kTooSlow + std::to_string(m_bytesPerSecond) + kTooSlowRate + SecondsText(m_window) +
                     kTooSlowWindow);
}

bool QelTransferSpeedFloor::IsReason(const QelString& message) {
    const QelString prefix(kTooSlow);
    return message.compare(0, prefix.size(), prefix) == 0;
}

// ----- QelServerTransferPolicy -----

long QelServerTransferPolicy::ConnectTimeoutMs() {
    // The minimum keeps a connect limit set below 3 s through the environment or a test.
    return ShortLimitInForce() ? std::min(g_silentConnectTimeoutMs, g_connectTimeoutMs) : g_connectTimeoutMs;
}

long QelServerTransferPolicy::StallBytesPerSecond() { return g_stallBytesPerSecond; }

long QelServerTransferPolicy::StallSeconds() { return g_stallSeconds; }

QelTransferSpeedFloor QelServerTransferPolicy::AnswerFloor() {
    return FloorOf(ShortLimitInForce() ? std::min(g_silentFloorWindowMs, g_floorWindowMs) : g_floorWindowMs);
}

// Never shortened: a download keeps the full window even under the short limit.
QelTransferSpeedFloor QelServerTransferPolicy::DownloadFloor() { return FloorOf(g_floorWindowMs); }

long QelServerTransferPolicy::SendSeconds(double ownTimeout) {
    // libcurl counts whole seconds and takes 0 as none.
    long seconds = ownTimeout > 0 ? (ownTimeout < 1.0 ? 1L : static_cast<long>(ownTimeout)) : g_sendTimeLimit;
    // With send=10 in the environment, an own time-out of 30 gives 10.
    if (g_sendTimeCap > 0) seconds = std::min(seconds, g_sendTimeCap);
    return seconds;
}

std::int64_t QelServerTransferPolicy::SendSizeLimit() { return g_sendSizeLimit; }

long QelServerTransferPolicy::DownloadSeconds() { return g_downloadTimeLimit; }

std::int64_t QelServerTransferPolicy::DownloadSizeLimit() { return g_downloadSizeLimit; }

void QelServerTransferPolicy::SetSilentNetworkShortcut(bool enabled) {
    g_silentShortcut = enabled;
    g_silentNetworkSeen = false;
}

// Ignored while the shortcut is off, so a time-out before it is switched on arms nothing.
void QelServerTransferPolicy::NoteTransferEnd(bool timedOut) {
    // Once seen, the silence is kept for the rest of the start-up: a request
    // that succeeds in between (another server, or the same one answering
    // what it can) says nothing of the next one.
    if (g_silentShortcut && timedOut) g_silentNetworkSeen = true;
}

void QelServerTransferPolicy::TightenFromEnvironment() {
    std::wstring text;
    if (!platform::GetEnv(kLimitsVariable, text)) return;
    for (const QelString& item : QelString(text).Split(',', true)) {
        const size_t equals = item.find(L'=');
        if (equals == QelString::npos) continue;
        const std::wstring name = item.Substr(0, equals).Trim();
        const std::wstring number = item.Substr(equals + 1).Trim();
        wchar_t* end = nullptr;
        // Base 10; an empty number gives 0 and is skipped below.
        const long long value = number.empty() ? 0 : std::wcstoll(number.c_str(), &end, 10);
        // The whole text must be a positive number: "30s" or "-5" is skipped.
        if (value <= 0 || end == nullptr || *end != L'\0') continue;
        // Only ever tighter: a value above the bound in force is ignored.
        const auto tighten = [value](auto& bound) {
            using Bound = std::remove_reference_t<decltype(bound)>;
            // Compared as long long before the cast, so a value too large for a long bound is
            // rejected rather than wrapped.
            if (value < static_cast<long long>(bound)) bound = static_cast<Bound>(value);
        };
        // A repeated name tightens again, so the smallest of its values stands; an unknown name
        // matches none. "stall" changes only the stall seconds, never its rate.
        if (name == L"connect-ms") tighten(g_connectTimeoutMs);
        if (name == L"silent-connect-ms") tighten(g_silentConnectTimeoutMs);
        if (name == L"stall") tighten(g_stallSeconds);
        if (name == L"floor-window-ms") tighten(g_floorWindowMs);
        if (name == L"silent-floor-window-ms") tighten(g_silentFloorWindowMs);
        if (name == L"send-bytes") tighten(g_sendSizeLimit);
        if (name == L"download") tighten(g_downloadTimeLimit);
        if (name == L"download-bytes") tighten(g_downloadSizeLimit);
        if (name == L"send") {
            tighten(g_sendTimeLimit);
            // Set even when the value was ignored: send=500 leaves the limit at 120 yet caps an
            // own time-out of 300 to 120.
            g_sendTimeCap = g_sendTimeLimit;
        }
    }
}

// The test setters skip the only-tighter rule and may loosen any bound.
void QelServerTransferPolicy::SetLowSpeedLimitForTests(long bytesPerSecond, long seconds) {
    g_stallBytesPerSecond = bytesPerSecond;
    g_stallSeconds = seconds;
}

void QelServerTransferPolicy::SetConnectTimeoutForTests(std::chrono::milliseconds limit) {
    g_connectTimeoutMs = static_cast<long>(limit.count());
}

void QelServerTransferPolicy::SetTransferLimitsForTests(long sendSeconds, std::int64_t sendBytes,
                                                        long downloadSeconds, std::int64_t downloadBytes) {
    g_sendTimeLimit = sendSeconds;
    g_sendSizeLimit = sendBytes;
    g_downloadTimeLimit = downloadSeconds;
    g_downloadSizeLimit = downloadBytes;
}

void QelServerTransferPolicy::SetSilentConnectTimeoutForTests(long milliseconds) {
    g_silentConnectTimeoutMs = milliseconds;
}

void QelServerTransferPolicy::SetSpeedFloorForTests(std::int64_t bytesPerSecond, std::chrono::milliseconds window,
                                                    std::chrono::milliseconds silentWindow) {
    g_floorBytesPerSecond = bytesPerSecond;
    g_floorWindowMs = static_cast<long>(window.count());
    g_silentFloorWindowMs = static_cast<long>(silentWindow.count());
}

void QelServerTransferPolicy::ResetForTests() {
    g_connectTimeoutMs = kConnectTimeoutMs;
    g_stallBytesPerSecond = kStallBytesPerSecond;
    g_stallSeconds = kStallSeconds;
    g_floorBytesPerSecond = kFloorBytesPerSecond;
    g_floorWindowMs = kFloorWindowMs;
    g_sendTimeLimit = kSendTimeLimitSeconds;
    g_sendSizeLimit = kSendSizeLimitBytes;
    g_downloadTimeLimit = kDownloadTimeLimitSeconds;
    g_downloadSizeLimit = kDownloadSizeLimitBytes;
    g_silentConnectTimeoutMs = kSilentConnectTimeoutMs;
    g_silentFloorWindowMs = kSilentFloorWindowMs;
    g_sendTimeCap = 0;
    // Also clears the time-out seen, so no short limit stays armed.
    SetSilentNetworkShortcut(false);
}

}  // namespace quelmarin
