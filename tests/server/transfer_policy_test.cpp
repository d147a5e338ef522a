// The transfer policy on its own: the speed floor judged on a made-up clock,
// and the bounds the environment may tighten.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/server/QelServerTransferPolicy.h"
#include "platform/windows/WinEnvironment.h"

namespace quelmarin {
namespace {

using std::chrono::milliseconds;
using Clock = QelTransferSpeedFloor::Clock;
using Policy = QelServerTransferPolicy;

// The first moment (ms after connecting) at which the floor stops a transfer
// that has moved bytes(ms) by then, told every stepMs up to endMs; -1 when
// it never does.
long FirstStop(QelTransferSpeedFloor floor, const std::function<std::int64_t(long)>& bytes, long stepMs,
               long endMs) {
    const Clock::time_point start = Clock::now();
    for (long ms = 0; ms <= endMs; ms += stepMs) {
        if (floor.IsTooSlow(start + milliseconds(ms), bytes(ms))) return ms;
    }
    return -1;
}

TEST(TransferSpeedFloor, StopsOnlyWhatStaysBelowItForAWholeWindow) {
    // 1,000 bytes a second over 10 s.
    const QelTransferSpeedFloor floor(1000, milliseconds(10000));
    const struct {
        const char* label;
        std::function<std::int64_t(long)> bytes;
        long expected;
    } cases[] = {
        {"steadily above", [](long ms) { return ms * 11 / 10; }, -1},
        {"exactly at the floor", [](long ms) { return ms; }, -1},
        {"steadily below", [](long ms) { return ms * 9 / 10; }, 10000},
        {"nothing at all", [](long) { return 0; }, 10000},
        // The window counts only what it holds: a fast start does not
        // carry a stall that follows it.
        {"fast, then stalled", [](long ms) { return std::min<long>(ms, 20000) * 100; }, 30000},
        {"bursts that average above", [](long ms) { return (ms / 5000) * 6000; }, -1},
        {"bursts that average below", [](long ms) { return (ms / 5000) * 4000; }, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const long step : {250L, 1000L}) {
            EXPECT_EQ(FirstStop(floor, c.bytes, step, 40000), c.expected) << "every " << step << " ms";
        }
    }
}

TEST(TransferSpeedFloor, ATransferShorterThanTheWindowIsNeverStopped) {
    EXPECT_EQ(FirstStop(QelTransferSpeedFloor(1000, milliseconds(10000)), [](long) { return 0; }, 250, 9750), -1);
    // No rate or no window: no floor.
    EXPECT_EQ(FirstStop(QelTransferSpeedFloor(0, milliseconds(10000)), [](long) { return 0; }, 1000, 40000), -1);
    EXPECT_EQ(FirstStop(QelTransferSpeedFloor(1000, milliseconds(0)), [](long) { return 0; }, 1000, 40000), -1);
}

TEST(TransferSpeedFloor, TheReasonNamesTheFloor) {
    EXPECT_EQ(QelTransferSpeedFloor(1024, milliseconds(60000)).Reason().GetUtf8(),
              "The connection is too slow: less than 1024 bytes a second over 60 seconds; the transfer was stopped.");
    EXPECT_EQ(QelTransferSpeedFloor(1000, milliseconds(1500)).Reason().GetUtf8(),
              "The connection is too slow: less than 1000 bytes a second over 1.5 seconds; the transfer was "
              "stopped.");
}

class TransferPolicyTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::UnsetEnv(L"QEL_TRANSFER_LIMITS");
        Policy::ResetForTests();
    }

    static void Tighten(const wchar_t* limits) {
        platform::SetEnv(L"QEL_TRANSFER_LIMITS", limits);
        Policy::TightenFromEnvironment();
    }
};

TEST_F(TransferPolicyTest, BuiltInBounds) {
    EXPECT_EQ(Policy::ConnectTimeoutMs(), 30000);
    EXPECT_EQ(Policy::StallBytesPerSecond(), 30);
    EXPECT_EQ(Policy::StallSeconds(), 30);
    EXPECT_EQ(Policy::AnswerFloor().Reason(), QelTransferSpeedFloor(1024, milliseconds(60000)).Reason());
    EXPECT_EQ(Policy::DownloadFloor().Reason(), Policy::AnswerFloor().Reason());
    EXPECT_EQ(Policy::SendSeconds(-1.0), 120);
    EXPECT_EQ(Policy::SendSeconds(0.5), 1);
    EXPECT_EQ(Policy::SendSeconds(20.0), 20);
    EXPECT_EQ(Policy::DownloadSeconds(), 30 * 60);
}

// Armed by a time-out while it is on, the shortcut shortens the connect
// limit of every transfer and the floor's window of a text answer (a
// download keeps its window) until it is switched off.
TEST_F(TransferPolicyTest, TheShortLimitOfTheStartUpShortcut) {
    const QelString fullWindow = QelTransferSpeedFloor(1024, milliseconds(60000)).Reason();
    const QelString shortWindow = QelTransferSpeedFloor(1024, milliseconds(5000)).Reason();
    const struct {
        const char* step;
        void (*act)();
        bool armed;
    } steps[] = {
        {"switched on", [] { Policy::SetSilentNetworkShortcut(true); }, false},
        {"a transfer without a time-out", [] { Policy::NoteTransferEnd(false); }, false},
        {"a time-out", [] { Policy::NoteTransferEnd(true); }, true},
        {"a success afterwards", [] { Policy::NoteTransferEnd(false); }, true},
        {"switched off", [] { Policy::SetSilentNetworkShortcut(false); }, false},
        {"a time-out while off", [] { Policy::NoteTransferEnd(true); }, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(Policy::ConnectTimeoutMs(), s.armed ? 3000 : 30000);
        EXPECT_EQ(Policy::AnswerFloor().Reason(), s.armed ? shortWindow : fullWindow);
        EXPECT_EQ(Policy::DownloadFloor().Reason(), fullWindow);
    }
}

TEST_F(TransferPolicyTest, TheEnvironmentOnlyTightens) {
    Tighten(L"connect-ms=2000, stall=4,floor-window-ms=9000,silent-floor-window-ms=700,send=7,"
            L"silent-connect-ms=99999,download=x,unknown=1,floor-window-ms");
    EXPECT_EQ(Policy::ConnectTimeoutMs(), 2000);
    EXPECT_EQ(Policy::StallSeconds(), 4);
    EXPECT_EQ(Policy::AnswerFloor().Reason(), QelTransferSpeedFloor(1024, milliseconds(9000)).Reason());
    // A request's own time-out is capped too.
    EXPECT_EQ(Policy::SendSeconds(-1.0), 7);
    EXPECT_EQ(Policy::SendSeconds(20.0), 7);
    EXPECT_EQ(Policy::DownloadSeconds(), 30 * 60);

    Policy::SetSilentNetworkShortcut(true);
    Policy::NoteTransferEnd(true);
    EXPECT_EQ(Policy::ConnectTimeoutMs(), 2000);  // the short limit never exceeds the normal one
    EXPECT_EQ(Policy::AnswerFloor().Reason(), QelTransferSpeedFloor(1024, milliseconds(700)).Reason());

    // A larger value leaves the bound as it is.
    Tighten(L"stall=60,floor-window-ms=120000");
    EXPECT_EQ(Policy::StallSeconds(), 4);
    EXPECT_EQ(Policy::DownloadFloor().Reason(), QelTransferSpeedFloor(1024, milliseconds(9000)).Reason());
}

}  // namespace
}  // namespace quelmarin
