// Every transfer is bounded in time and in size, and only a 2xx answer is
// data: a slow link, an endless or oversized answer and a redirect end in a
// clear failure, without the answer text or the downloaded file.

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"
#include "streaming_server.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::Route;
using testing::Stopwatch;
using testing::StreamingServer;

constexpr std::int64_t kMiB = 1024 * 1024;

class HttpLimitsTest : public testing::ServerFixture {
protected:
    static QelServerHttpMessage Get(const std::string& url) {
        return QelServerHttpMessage(QelServerHttpMethod::GET, QelString(url), L"", QelServerHttpContentType::JSON);
    }

    QelError Download(const std::string& url) {
        QelServerHttpMessage message = Get(url);
        return message.Download(QelFile(L"C:\\data\\update.zip"), false, out_);
    }

    // What a failed download must leave: the previous file and nothing else.
    void ExpectPreviousBuildAlone() const {
        EXPECT_EQ(ReadBytes("data/update.zip"), "previous build");
        EXPECT_EQ(Names("data"), std::vector<std::string>{"update.zip"});
    }

    StreamingServer streaming_;
    FakeWebService service_;
    std::ostringstream out_;
};

TEST_F(HttpLimitsTest, SendWithoutItsOwnTimeOutEndsAtTheOverallLimit) {
    QelServerTransferPolicy::SetTransferLimitsForTests(1, kMiB, 60, kMiB);

    QelServerHttpMessage message = Get(streaming_.Url("paced"));
    const Stopwatch watch;
    EXPECT_EQ(message.Send(false, out_).GetCode(), QelErrorCode::OPERATION_TIMED_OUT);
    EXPECT_LT(watch.Seconds(), StreamingServer::kPacedSeconds - 2.0);
    EXPECT_TRUE(message.GetResponse().empty());

    // A request's own time-out stands in place of the overall limit.
    QelServerHttpMessage own = Get(streaming_.Url("paced"));
    own.SetTimeout(2.0);
    const Stopwatch ownWatch;
    EXPECT_EQ(own.Send(false, out_).GetCode(), QelErrorCode::OPERATION_TIMED_OUT);
    EXPECT_GE(ownWatch.Seconds(), 1.8);
}

TEST_F(HttpLimitsTest, SendRefusesAnAnswerLargerThanTheLimit) {
    const std::int64_t limit = kMiB;
    QelServerTransferPolicy::SetTransferLimitsForTests(60, limit, 60, kMiB);
    const std::string exact = "{\"a\":\"" + std::string(limit - 8, 'e') + "\"}";
    service_.Answer("GET", "/exact", 200, exact);

    const struct {
        const char* label;
        std::string url;
        bool fits;
    } cases[] = {
        {"exactly the limit", service_.Url("exact"), true},
        {"announced above the limit", streaming_.Url("large"), false},
        {"endless body", streaming_.Url("endless"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        out_.str("");
        QelServerHttpMessage message = Get(c.url);
        const QelError error = message.Send(false, out_);
        if (c.fits) {
            EXPECT_EQ(error.GetCode(), 0);
            EXPECT_EQ(message.GetResponse().size(), static_cast<size_t>(limit));
            continue;
        }
        EXPECT_EQ(error.GetCode(), QelErrorCode::GENERAL_ERROR);
        EXPECT_NE(error.GetMessage().find(L"1048576 bytes"), QelString::npos) << error.GetMessage().GetUtf8();
        EXPECT_NE(out_.str().find("1048576 bytes"), std::string::npos) << out_.str();
        // Nothing of the partial answer is kept.
        EXPECT_TRUE(message.GetResponse().empty());
    }
}

TEST_F(HttpLimitsTest, DownloadEndsAtItsTimeAndSizeLimits) {
    const std::int64_t limit = kMiB;
    QelServerTransferPolicy::SetTransferLimitsForTests(60, kMiB, 1, limit);

    const struct {
        const char* label;
        std::string url;
        const wchar_t* reason;
    } cases[] = {
        {"slow link", streaming_.Url("paced"), L"timed out"},
        {"announced above the limit", streaming_.Url("large"), L"1048576 bytes"},
        {"endless body", streaming_.Url("endless"), L"1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MakeFile("data/update.zip", "previous build");
        const Stopwatch watch;
        const QelError error = Download(c.url);
        EXPECT_EQ(error.GetCode(), QelErrorCode::GENERAL_ERROR);
        EXPECT_NE(error.GetMessage().find(c.reason), QelString::npos) << error.GetMessage().GetUtf8();
        EXPECT_LT(watch.Seconds(), StreamingServer::kPacedSeconds - 2.0);
        ExpectPreviousBuildAlone();
    }

    // A file of exactly the limit is a whole download.
    const std::string exact(limit, 'e');
    service_.Answer("GET", "/exact.zip", 200, exact, "application/zip");
    EXPECT_EQ(Download(service_.Url("exact.zip")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("data/update.zip"), exact);
}

// A link below the speed floor ends the transfer as too slow, long before
// its overall bound: the paced answer (50 bytes a second) would otherwise
// arrive whole. A fast transfer, and one that ends within the window, are
// not stopped.
TEST_F(HttpLimitsTest, ATransferBelowTheSpeedFloorEndsAsTooSlow) {
    QelServerTransferPolicy::SetTransferLimitsForTests(60, 16 * kMiB, 60, 16 * kMiB);
    QelServerTransferPolicy::SetSpeedFloorForTests(1000, std::chrono::seconds(1), std::chrono::seconds(1));
    const char* const tooSlow = "The connection is too slow: less than 1000 bytes a second over 1 seconds";

    QelServerHttpMessage message = Get(streaming_.Url("paced"));
    const QelError sent = message.Send(false, out_);
    EXPECT_EQ(sent.GetCode(), QelErrorCode::OPERATION_TIMED_OUT);
    EXPECT_NE(sent.GetMessage().GetUtf8().find(tooSlow), std::string::npos) << sent.GetMessage().GetUtf8();
    EXPECT_NE(out_.str().find(tooSlow), std::string::npos) << out_.str();
    EXPECT_TRUE(message.GetResponse().empty());

    MakeFile("data/update.zip", "previous build");
    const QelError downloaded = Download(streaming_.Url("paced"));
    EXPECT_EQ(downloaded.GetCode(), QelErrorCode::GENERAL_ERROR);
    EXPECT_EQ(downloaded.GetMessage().find(QelString(tooSlow)), 0u) << downloaded.GetMessage().GetUtf8();
    ExpectPreviousBuildAlone();

    EXPECT_EQ(Download(streaming_.Url("endless")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("data/update.zip").size(), StreamingServer::kEndlessBytes);
    Route late;
    late.body = "{}";
    late.delay = std::chrono::milliseconds(300);
    service_.SetRoute("GET", "/late", late);
    QelServerHttpMessage small = Get(service_.Url("late"));
    EXPECT_EQ(small.Send(false, out_).GetCode(), 0);
}

TEST_F(HttpLimitsTest, OnlyA2xxAnswerIsData) {
    service_.Answer("GET", "/moved", 302, "Redirecting.", "text/plain");
    service_.Answer("GET", "/moved-empty", 301, "", "text/plain");
    service_.Answer("GET", "/created", 201, "{\"id\":1}");
    service_.Answer("GET", "/failed", 500, "{}");

    const struct {
        const char* label;
        std::string path;
        int code;
        const char* kept;  // the answer text afterwards
    } cases[] = {
        // A redirect is neither data nor an error answer: no answer text.
        {"redirect with a body", "moved", 1, ""},
        {"redirect without a body", "moved-empty", 1, ""},
        {"created", "created", 0, "{\"id\":1}"},
        // An error status keeps its answer: callers read error answers.
        {"error status with an object", "failed", 1, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelServerHttpMessage message = Get(service_.Url(c.path));
        EXPECT_EQ(message.Send(false, out_).GetCode(), c.code);
        EXPECT_EQ(message.GetResponse().GetUtf8(), c.kept);

        // A download replaces its target only for a 2xx answer.
        MakeFile("data/update.zip", "previous build");
        const QelError downloaded = Download(service_.Url(c.path));
        if (c.code == 0) {
            EXPECT_EQ(downloaded.GetCode(), 0);
            EXPECT_EQ(ReadBytes("data/update.zip"), "{\"id\":1}");
        } else {
            EXPECT_EQ(downloaded.GetCode(), 1);
            EXPECT_TRUE(downloaded.HasMessage());
            ExpectPreviousBuildAlone();
        }
    }
}

}  // namespace
}  // namespace quelmarin
