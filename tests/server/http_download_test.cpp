// Downloads: the answer goes into a file only when it arrived whole and
// without an error status; otherwise the file is left as it was.

#include <string>

#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::Route;
using testing::Stopwatch;

class HttpDownloadTest : public testing::ServerFixture {
protected:
    // Sends a GET with an empty body and writes the answer to the target; progress text goes to
    // out_.
    QelError Download(const std::string& url, const wchar_t* target) {
        QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(url), L"", QelServerHttpContentType::JSON);
        return message.Download(QelFile(target), false, out_);
    }

    FakeWebService service_;
    std::ostringstream out_;
};

TEST_F(HttpDownloadTest, WritesTheAnswerIntoANewFolder) {
    // The body mixes non-text bytes with 100000 letters, and it is compared whole after the
    // download, so any text translation or truncation would fail.
    std::string archive("PK\x03\x04", 4);
    archive += std::string("\0\r\n\x1A\xFF", 5) + std::string(100000, 'z');
    service_.Answer("GET", "/builds/app.zip", 200, archive, "application/zip");

    // The folder C:\data\new does not exist beforehand, so the download must create it.
    EXPECT_EQ(Download(service_.Url("builds/app.zip"), L"C:\\data\\new\\update.zip").GetCode(), 0);
    EXPECT_EQ(ReadBytes("data/new/update.zip"), archive);
    // No ".part" file is left after a successful download.
    EXPECT_FALSE(IsOnDisk("data/new/update.zip.part"));
    EXPECT_EQ(service_.LastRequest().method, "GET");

    // A second download replaces the file.
    service_.Answer("GET", "/builds/app.zip", 200, "v2", "application/zip");
    // The route's answer was replaced, and the existing file is overwritten with the new body.
    EXPECT_EQ(Download(service_.Url("builds/app.zip"), L"C:\\data\\new\\update.zip").GetCode(), 0);
    EXPECT_EQ(ReadBytes("data/new/update.zip"), "v2");
}

TEST_F(HttpDownloadTest, FailureLeavesTheFileAsItWas) {
    service_.Answer("GET", "/missing.zip", 404, "<html>Not Found</html>", "text/html");
    service_.Answer("GET", "/broken.zip", 500, "oops", "text/plain");
    Route stalled;
    stalled.stall = true;
    service_.SetRoute("GET", "/stalled.zip", stalled);
    // The tightened low-speed limit ends the stalled route quickly enough to stay under the
    // 4-second bound checked below.
    QelServerTransferPolicy::SetLowSpeedLimitForTests(1000, 1);
    // A port that was just free, so the connection is refused.
    const std::string closedUrl = RefusedBaseUrl() + "x.zip";

    const struct {
        const char* label;
        std::string url;
    } cases[] = {
        {"not found", service_.Url("missing.zip")},
        {"server error", service_.Url("broken.zip")},
        {"stalled transfer", service_.Url("stalled.zip")},
        {"nobody listening", closedUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Rewritten in each case, so every case starts from the same previous content.
        MakeFile("data/update.zip", "previous build");
        const Stopwatch watch;
        const QelError error = Download(c.url, L"C:\\data\\update.zip");
        EXPECT_EQ(error.GetCode(), 1);
        // The message starts with this prefix at position 0 and, as the next check shows, ends
        // with a newline.
        EXPECT_EQ(error.GetMessage().find(L"curl_easy_perform() failed: "), 0u) << error.GetMessage().GetUtf8();
        EXPECT_EQ(error.GetMessage().back(), L'\n');
        EXPECT_LT(watch.Seconds(), 4.0);
        EXPECT_EQ(ReadBytes("data/update.zip"), "previous build");
        EXPECT_FALSE(IsOnDisk("data/update.zip.part"));
    }
}

TEST_F(HttpDownloadTest, NothingToDownloadTouchesNoFile) {
    MakeFile("data/update.zip", "previous build");
    // A default message has no URL to fetch.
    QelServerHttpMessage message;
    const QelError error = message.Download(QelFile(L"C:\\data\\update.zip"), false, out_);
    // A failed download is always 1.
    EXPECT_EQ(error.GetCode(), 1);
    EXPECT_TRUE(error.HasMessage());
    EXPECT_EQ(ReadBytes("data/update.zip"), "previous build");

    // With an empty URL, no file is created and no request is sent.
    const QelServerHttpMessage built = QelServerHttpMessage::GetToFile(L"", QelFile(L"C:\\data\\fresh.zip"));
    EXPECT_FALSE(IsOnDisk("data/fresh.zip"));
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(HttpDownloadTest, UnwritableTargetIsReportedWithoutATransfer) {
    service_.Answer("GET", "/a.zip", 200, "data", "application/zip");
    // A file stands where the folder should be.
    MakeFile("blocked", "a file");
    const QelError error = Download(service_.Url("a.zip"), L"C:\\blocked\\a.zip");
    EXPECT_EQ(error.GetCode(), 1);
    EXPECT_EQ(error.GetMessage(), L"couldn't open buffer for libcurl file download\n");
    // No request reached the service, so the target is opened before any transfer, and the
    // blocking file keeps its content.
    EXPECT_EQ(service_.RequestCount(), 0u);
    EXPECT_EQ(ReadBytes("blocked"), "a file");
}

TEST_F(HttpDownloadTest, GetToFileDownloadsWithoutTouchingTheAnswer) {
    service_.Answer("GET", "/v.txt", 200, "1.4.0.12", "text/plain");
    const QelServerHttpMessage message =
        QelServerHttpMessage::GetToFile(QelString(service_.Url("v.txt")), QelFile(L"C:\\dl\\v.txt"));
    EXPECT_EQ(ReadBytes("dl/v.txt"), "1.4.0.12");
    // The body goes only into the file; the stored response stays empty and the total time stays
    // 0.0.
    EXPECT_TRUE(message.GetResponse().empty());
    EXPECT_EQ(message.GetTotalTime(), 0.0);
}

}  // namespace
}  // namespace quelmarin
