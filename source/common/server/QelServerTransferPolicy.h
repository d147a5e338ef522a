#pragma once
// The bounds every transfer keeps, in time, in size and in speed, and the
// start-up shortcut that shortens them once the network has shown itself
// silent. The HTTP message applies them to each transfer; nothing here
// touches the network.

#include <chrono>
#include <cstdint>
#include <deque>

#include "common/foundation/QelString.h"

namespace quelmarin {

// The speed floor of one transfer: once it has run for a whole window since
// it connected, the bytes it moved (sent and received) over the last window
// must average at least the floor's rate. No working link falls below it; a
// transfer that does is stopped as too slow. Samples are kept sparsely, so
// the window looked at is at most a thirty-second of it longer.
class QelTransferSpeedFloor {
public:
    using Clock = std::chrono::steady_clock;

    // A rate or a window of 0 or less never stops a transfer.
    QelTransferSpeedFloor(std::int64_t bytesPerSecond, std::chrono::milliseconds window);

    // Told the bytes moved so far at a moment after the transfer connected;
    // true once the last whole window moved fewer than the floor asks.
    bool IsTooSlow(Clock::time_point now, std::int64_t moved);

    // "The connection is too slow: less than <rate> bytes a second over
    // <window> seconds; the transfer was stopped."
    QelString Reason() const;
    // Whether a transfer's failure message is that reason.
    static bool IsReason(const QelString& message);

private:
    struct Sample {
        Clock::time_point at;
        std::int64_t moved;
    };

    std::int64_t m_bytesPerSecond;
    std::chrono::milliseconds m_window;
    std::deque<Sample> m_samples;
};

// The transfer bounds in force, process-wide, on the host's thread.
//
// Every transfer:
// - connecting (TCP, a proxy's tunnel, the TLS handshake) may take 30 s;
// - the stall rule: below 30 bytes a second for 30 s, it is given up;
// - the speed floor: below 1 KB a second (1,024 bytes) over 60 s, it is
//   stopped as too slow (see QelTransferSpeedFloor).
// A text answer (Send) may take 120 s in all, or the request's own time-out,
// and hold at most 64 MiB; a download may take 30 minutes and hold at most
// 2 GiB.
//
// The start-up shortcut. The host's start-up runs several requests in a row,
// and a silent network must not hold it for each of them. While the shortcut
// is on, once any transfer ends in a time-out (connecting, the TLS
// handshake, an answer that never comes, the stall rule, an overall or own
// time-out, the speed floor), every following transfer gets the short limit
// until the shortcut is switched off:
// - 3 s to connect, and
// - a text answer keeps the floor's rate over 5 s instead of 60 s: a
//   service that accepts and never answers, or answers at a few bytes a
//   second, is cut short after 5 s.
// A download keeps the floor's full window: at start-up a build archive is
// only fetched right after the storage has delivered its version list, so
// the storage is known to answer, and a working download whose link
// stalls for a few seconds must not be lost. So the start-up waits out a
// silent network once (30 s) and then at most about 5 s more.
class QelServerTransferPolicy {
public:
    static constexpr long kConnectTimeoutMs = 30 * 1000;
    static constexpr long kStallBytesPerSecond = 30;
    static constexpr long kStallSeconds = 30;
    static constexpr std::int64_t kFloorBytesPerSecond = 1024;
    static constexpr long kFloorWindowMs = 60 * 1000;
    static constexpr long kSendTimeLimitSeconds = 120;
    static constexpr std::int64_t kSendSizeLimitBytes = 64LL * 1024 * 1024;
    static constexpr long kDownloadTimeLimitSeconds = 30 * 60;
    static constexpr std::int64_t kDownloadSizeLimitBytes = 2LL * 1024 * 1024 * 1024;
    // The short limit of the start-up shortcut.
    static constexpr long kSilentConnectTimeoutMs = 3 * 1000;
    static constexpr long kSilentFloorWindowMs = 5 * 1000;

    // The connect limit in force, in milliseconds.
    static long ConnectTimeoutMs();
    // The stall rule: bytes per second, seconds.
    static long StallBytesPerSecond();
    static long StallSeconds();
    // The speed floor of a text answer and of a download.
    static QelTransferSpeedFloor AnswerFloor();
    static QelTransferSpeedFloor DownloadFloor();
    // The whole-transfer limit of Send in seconds: the request's own time-out
    // when it sets one (above 0; under a second counts as one), else the
    // overall limit; never above a cap set through the environment.
    static long SendSeconds(double ownTimeout);
    static std::int64_t SendSizeLimit();
    static long DownloadSeconds();
    static std::int64_t DownloadSizeLimit();

    // Switches the start-up shortcut on or off; either way it forgets any
    // time-out seen. Off by default.
    static void SetSilentNetworkShortcut(bool enabled);
    // Told how each transfer ended: a time-out of any kind (the speed floor
    // included) arms the short limit while the shortcut is on.
    static void NoteTransferEnd(bool timedOut);

    // Trials of the whole program (the host with the launcher, as the tests
    // run it) shorten the bounds through the environment variable
    // QEL_TRANSFER_LIMITS, a comma-separated list of name=number with the
    // names connect-ms, silent-connect-ms, stall (seconds of the stall rule),
    // floor-window-ms, silent-floor-window-ms, send (seconds; it also caps a
    // request's own time-out), send-bytes, download (seconds) and
    // download-bytes. A value only ever tightens its bound; anything else is
    // ignored. The launcher reads it once at start-up.
    static void TightenFromEnvironment();

    // For tests only: the stall rule; the connect limit; the overall bounds
    // of Send (seconds when the request sets no time-out of its own, answer
    // bytes) and of Download (seconds, file bytes); the short connect limit
    // in milliseconds; the speed floor (bytes a second, its window and its
    // window under the short limit).
    static void SetLowSpeedLimitForTests(long bytesPerSecond, long seconds);
    static void SetConnectTimeoutForTests(std::chrono::milliseconds limit);
    static void SetTransferLimitsForTests(long sendSeconds, std::int64_t sendBytes, long downloadSeconds,
                                          std::int64_t downloadBytes);
    static void SetSilentConnectTimeoutForTests(long milliseconds);
    static void SetSpeedFloorForTests(std::int64_t bytesPerSecond, std::chrono::milliseconds window,
                                      std::chrono::milliseconds silentWindow);
    // For tests only: every bound back to its built-in value, the shortcut off.
    static void ResetForTests();
};

}  // namespace quelmarin
