// The start-up shortcut: once a request of the start-up has timed out, in
// whatever way, the requests after it get the short limit, so a silent
// network holds the host once and not once per request. A silent server here
// closes each connection after a few seconds: a request that waits it out
// ends with another code than one the short limit cut short.

#include <chrono>
#include <sstream>
#include <string>

#include "SilentServer.h"
#include "common/server/QelServerHttpMessage.h"
#include "common/server/QelServerTransferPolicy.h"
#include "http_fixture.h"
#include "streaming_server.h"

namespace quelmarin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakeWebService;
using testing::Route;
using testing::SilentServer;
using testing::StreamingServer;
using Policy = QelServerTransferPolicy;

constexpr std::int64_t kFloor = 1000;
// A text answer that comes only after this long is a working one under the
// normal limits and is cut short under the short limit.
constexpr milliseconds kLateAnswer{2000};

class StartupShortcutTest : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        NormalLimits();
        Policy::SetSilentConnectTimeoutForTests(150);
        Route late;
        late.body = "{\"late\":true}";
        late.delay = kLateAnswer;
        service_.SetRoute("GET", "/late", late);
        late.body = std::string(2 * 1024 * 1024, 'z');
        late.contentType = "application/zip";
        service_.SetRoute("GET", "/late.zip", late);
        service_.Answer("GET", "/me", 200, "{}");
    }

    // The built-in limits, except a short window of the floor under the
    // short limit (the built-in one would outlast the silent server).
    static void NormalLimits() {
        Policy::SetConnectTimeoutForTests(milliseconds(Policy::kConnectTimeoutMs));
        Policy::SetLowSpeedLimitForTests(Policy::kStallBytesPerSecond, Policy::kStallSeconds);
        Policy::SetSpeedFloorForTests(kFloor, milliseconds(Policy::kFloorWindowMs), milliseconds(300));
    }

    QelError Send(const std::string& url, double ownTimeout = -1.0) {
        QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(url), L"", QelServerHttpContentType::JSON);
        message.SetTimeout(ownTimeout);
        return message.Send(false, out_);
    }

    QelError Download(const std::string& url) {
        QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(url), L"", QelServerHttpContentType::JSON);
        return message.Download(QelFile(L"C:\\data\\update.zip"), false, out_);
    }

    std::string Silent(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(silent_.Port()) + "/me";
    }

    static bool SaysTooSlow(const QelError& error) {
        return error.GetMessage().find(L"The connection is too slow") != QelString::npos;
    }

    // The shortcut on, and armed by a request whose connect phase timed out.
    void Arm() {
        Policy::SetSilentNetworkShortcut(true);
        Policy::SetConnectTimeoutForTests(milliseconds(300));
        ASSERT_EQ(Send(Silent("https")).GetCode(), QelErrorCode::OPERATION_TIMED_OUT);
        NormalLimits();
    }

    SilentServer silent_{milliseconds(2500)};
    StreamingServer streaming_;
    FakeWebService service_;
    std::ostringstream out_;
};

// Each way of timing out arms it: the connect phase (a TLS handshake that
// never starts), an answer that never comes (the stall rule), a paced answer
// (the speed floor) and the request's own time-out, whether a text answer or
// a download timed out. Failures of another kind leave it as it is.
TEST_F(StartupShortcutTest, AnyTimeOutArmsTheShortLimit) {
    const std::string refused = RefusedBaseUrl() + "me";
    const struct {
        const char* label;
        void (*limits)();
        std::string url;
        double ownTimeout;
        bool download;
        bool arms;
    } cases[] = {
        {"connect phase", [] { Policy::SetConnectTimeoutForTests(milliseconds(300)); }, Silent("https"), -1.0,
         false, true},
        {"connect phase of a download", [] { Policy::SetConnectTimeoutForTests(milliseconds(300)); },
         Silent("https"), -1.0, true, true},
        {"no answer, stall rule", [] { Policy::SetLowSpeedLimitForTests(30, 1); }, Silent("http"), -1.0, false,
         true},
        {"paced answer, speed floor", [] { Policy::SetSpeedFloorForTests(kFloor, seconds(1), milliseconds(300)); },
         streaming_.Url("paced"), -1.0, false, true},
        {"own time-out", [] {}, Silent("http"), 1.0, false, true},
        {"refused", [] {}, refused, -1.0, false, false},
        {"error status", [] {}, service_.Url("missing"), -1.0, false, false},
        {"error status of a download", [] {}, service_.Url("missing"), -1.0, true, false},
        {"answered", [] {}, service_.Url("me"), -1.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Policy::SetSilentNetworkShortcut(true);
        c.limits();
        const QelError error = c.download ? Download(c.url) : Send(c.url, c.ownTimeout);
        if (c.arms) {
            EXPECT_EQ(error.GetCode(), c.download ? 1 : QelErrorCode::OPERATION_TIMED_OUT);
        }
        NormalLimits();
        EXPECT_EQ(Policy::ConnectTimeoutMs(), c.arms ? 150 : 30000);
    }
}

// Armed, it cuts short whatever holds a text answer: a silent service, a
// TLS handshake that never starts, a paced answer, a late one; a request that
// succeeds meanwhile does not disarm it. A build archive is no text answer:
// it keeps the full window of the floor, so a working download is not lost.
TEST_F(StartupShortcutTest, TheShortLimitCutsTextAnswersShortButKeepsAWorkingDownload) {
    Arm();
    const struct {
        const char* label;
        std::string url;
        bool tooSlow;  // else the connect phase timed out
    } cases[] = {
        {"accepts and never answers", Silent("http"), true},
        {"never starts TLS", Silent("https"), false},
        {"paced answer", streaming_.Url("paced"), true},
        {"late answer", service_.Url("late"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QelError error = Send(c.url);
        EXPECT_EQ(error.GetCode(), QelErrorCode::OPERATION_TIMED_OUT);
        EXPECT_EQ(SaysTooSlow(error), c.tooSlow) << error.GetMessage().GetUtf8();
        EXPECT_EQ(Send(service_.Url("me")).GetCode(), 0);
    }

    EXPECT_EQ(Download(service_.Url("late.zip")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("data/update.zip").size(), 2u * 1024 * 1024);
    // A storage that never starts TLS fails the download at the short
    // connect limit.
    const QelError silent = Download(Silent("https"));
    EXPECT_EQ(silent.GetCode(), 1);
    const QelString reason = silent.GetMessage().MakeLower();
    EXPECT_TRUE(reason.find(L"timeout") != QelString::npos || reason.find(L"timed out") != QelString::npos)
        << reason.GetUtf8();
}

}  // namespace
}  // namespace quelmarin
