// The proxy of the proxy file: every request and download goes through it,
// except to the hosts of its bypass list.

#include <string>

#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeProxy;
using testing::FakeWebService;

// Every test starts with a web service answering a JSON request and a file, plus a fake proxy that
// counts what passes through it; UseProxyLines writes the proxy file the messages read.
class HttpProxyTest : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        service_.Answer("GET", "/api/v1/me", 200, "{\"id\":1}");
        service_.Answer("GET", "/file.bin", 200, "bytes", "application/octet-stream");
    }

    // Builds a proxy file naming the fake proxy at its own port, with CRLF line ends, followed by
    // the bypass lines given.
    std::string ProxyLines(const std::string& noProxyLines) const {
        return "PROXY_URL = http://127.0.0.1\r\nPROXY_PORT = " + std::to_string(proxy_.Port()) + "\r\n" +
               noProxyLines;
    }

    QelError Get(QelServerHttpMessage& message) { return message.Send(false, out_); }
    QelServerHttpMessage MeMessage() const {
        return QelServerHttpMessage(QelServerHttpMethod::GET, QelString(service_.Url("api/v1/me")), L"",
                                    QelServerHttpContentType::JSON);
    }

    FakeWebService service_;
    FakeProxy proxy_;
    std::ostringstream out_;
};

// With no proxy file the one request goes straight to the service.
TEST_F(HttpProxyTest, WithoutProxyFileRequestsGoDirect) {
    QelServerHttpMessage message = MeMessage();
    EXPECT_EQ(Get(message).GetCode(), 0);
    EXPECT_EQ(service_.RequestCount(), 1u);
    EXPECT_EQ(proxy_.RequestCount(), 0u);

    // Bypass entries without a proxy address change nothing.
    UseProxyLines("NOPROXY = \"127.0.0.1\"\r\n");
    QelServerHttpMessage again = MeMessage();
    EXPECT_EQ(Get(again).GetCode(), 0);
    EXPECT_EQ(proxy_.RequestCount(), 0u);
}

// Through the proxy, the target is the full service URL, and the body and the Authorization value
// pass unchanged; the service still gets the body.
TEST_F(HttpProxyTest, RequestsAndDownloadsGoThroughTheProxy) {
    UseProxyLines(ProxyLines(""));
    QelServerHttpMessage message(QelServerHttpMethod::POST, QelString(service_.Url("api/v1/me")), L"{\"a\":1}",
                                 QelServerHttpContentType::JSON);
    message.SetAuthorization(L"Authorization: JWT t");
    service_.Answer("POST", "/api/v1/me", 200, "{\"posted\":1}");
    EXPECT_EQ(Get(message).GetCode(), 0);
    EXPECT_EQ(message.GetResponse(), L"{\"posted\":1}");
    ASSERT_EQ(proxy_.RequestCount(), 1u);
    EXPECT_EQ(proxy_.LastRequest().target, service_.Url("api/v1/me"));
    EXPECT_EQ(proxy_.LastRequest().body, "{\"a\":1}");
    EXPECT_EQ(proxy_.LastRequest().Header("Authorization"), "JWT t");
    // What the proxy passed on arrived.
    EXPECT_EQ(service_.LastRequest().body, "{\"a\":1}");

    QelServerHttpMessage download(QelServerHttpMethod::GET, QelString(service_.Url("file.bin")), L"",
                                  QelServerHttpContentType::JSON);
    // A download takes the same route, raising the proxy count to 2.
    EXPECT_EQ(download.Download(QelFile(L"C:\\dl\\file.bin"), false, out_).GetCode(), 0);
    EXPECT_EQ(ReadBytes("dl/file.bin"), "bytes");
    EXPECT_EQ(proxy_.RequestCount(), 2u);
    EXPECT_EQ(proxy_.LastRequest().target, service_.Url("file.bin"));
}

// Bypass entries count whether quoted or not and in any position: the loopback host in any entry
// keeps both the request and the download off the proxy.
TEST_F(HttpProxyTest, EveryBypassEntryApplies) {
    const struct {
        const char* label;
        std::string noProxyLines;
        bool proxied;
    } cases[] = {
        {"loopback first", "NOPROXY = \"127.0.0.1\"\r\nNOPROXY = \"updates.quelmarin.invalid\"\r\n", false},
        {"loopback last", "NOPROXY = \"updates.quelmarin.invalid\"\r\nNOPROXY = \"127.0.0.1\"\r\n", false},
        {"loopback among three",
         "NOPROXY = a.invalid\r\nNOPROXY = 127.0.0.1\r\nNOPROXY = b.invalid\r\n", false},
        {"other hosts only", "NOPROXY = \"updates.quelmarin.invalid\"\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The proxy file is rewritten and the proxy count reset for each case, so counts of 1 and
        // 2 belong to this case alone.
        UseProxyLines(ProxyLines(c.noProxyLines));
        proxy_.ClearRequests();
        QelServerHttpMessage message = MeMessage();
        EXPECT_EQ(Get(message).GetCode(), 0);
        EXPECT_EQ(proxy_.RequestCount(), c.proxied ? 1u : 0u);

        QelServerHttpMessage download(QelServerHttpMethod::GET, QelString(service_.Url("file.bin")), L"",
                                      QelServerHttpContentType::JSON);
        EXPECT_EQ(download.Download(QelFile(L"C:\\dl\\file.bin"), false, out_).GetCode(), 0);
        EXPECT_EQ(proxy_.RequestCount(), c.proxied ? 2u : 0u);
    }
}

TEST_F(HttpProxyTest, UnreachableProxyFailsTheRequest) {
    std::string closedPort;
    {
        FakeProxy gone;
        closedPort = std::to_string(gone.Port());
    }
    UseProxyLines("PROXY_URL = http://127.0.0.1\r\nPROXY_PORT = " + closedPort + "\r\n");
    QelServerHttpMessage message = MeMessage();
    // A proxy that cannot be reached gives the same code 15 as a refused direct connection, and
    // the service is never reached.
    EXPECT_EQ(Get(message).GetCode(), 15);
    EXPECT_EQ(service_.RequestCount(), 0u);
}

}  // namespace
}  // namespace quelmarin
