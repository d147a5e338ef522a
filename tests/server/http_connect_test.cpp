// Connecting has a limit of its own: a server that accepts the connection
// and then never starts its TLS handshake, or a proxy that never answers
// CONNECT, does not hold the caller until the data-flow limit would apply.

#include <chrono>
#include <string>

#include "SilentServer.h"
#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::SilentServer;

class HttpConnectTest : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        QelServerTransferPolicy::SetConnectTimeoutForTests(std::chrono::seconds(1));
    }

    static QelServerHttpMessage Get(const std::string& url) {
        return QelServerHttpMessage(QelServerHttpMethod::GET, QelString(url), L"", QelServerHttpContentType::JSON);
    }

    // The silent server closes its connections long after the connect limit;
    // a transfer that waited for that would end with another code.
    SilentServer silent_;
    std::ostringstream out_;
};

TEST_F(HttpConnectTest, ASilentPeerEndsTheConnectPhase) {
    FakeWebService service;  // behind the silent proxy; never reached
    const struct {
        const char* label;
        std::string url;
        bool throughProxy;
    } cases[] = {
        {"server that never handshakes", "https://127.0.0.1:" + std::to_string(silent_.Port()) + "/me", false},
        {"proxy that never answers CONNECT", "https://127.0.0.1:" + std::to_string(service.Port()) + "/me", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.throughProxy) {
            UseProxyLines("PROXY_URL = http://127.0.0.1\r\nPROXY_PORT = " + std::to_string(silent_.Port()) + "\r\n");
        } else {
            QelGlobal::Instance().GetProxySettings() = QelProxySettings();
        }
        const int acceptedBefore = silent_.Accepted();

        QelServerHttpMessage message = Get(c.url);
        EXPECT_EQ(message.Send(false, out_).GetCode(), QelErrorCode::OPERATION_TIMED_OUT);
        EXPECT_EQ(message.GetResponseCode(), 0);

        QelServerHttpMessage download = Get(c.url);
        const QelError downloaded = download.Download(QelFile(L"C:\\dl\\app.zip"), false, out_);
        EXPECT_EQ(downloaded.GetCode(), 1);
        // libcurl's reason names the time-out.
        const QelString reason = downloaded.GetMessage().MakeLower();
        EXPECT_TRUE(reason.find(L"timeout") != QelString::npos || reason.find(L"timed out") != QelString::npos)
            << reason.GetUtf8();
        EXPECT_FALSE(IsOnDisk("dl/app.zip"));

        // Both really reached the silent peer.
        EXPECT_EQ(silent_.Accepted(), acceptedBefore + 2);
    }
    EXPECT_EQ(service.RequestCount(), 0u);
}

}  // namespace
}  // namespace quelmarin
