// What a request carries stays on the wire: header values cannot add header
// lines, and no secret of a request reaches the debug log, the verbose
// output, the error line on standard output or a QelError message.

#include <optional>
#include <sstream>
#include <string>

#include "DebugLogCapture.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelSession.h"
#include "common/server/QelUserProperty.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;

// A session token that each test places in a request, a cached user file or the current user, and
// then looks for in every output, where it must not appear.
const char kToken[] = "tok-SECRET-123";
// The debug-log test has answers echo this key, both inside JSON and in an HTML page, and expects
// it nowhere in the log.
const char kWriteKey[] = "TestWriteKey0123456789abcdefABCD";
// base64 of the write key and ":".
const char kBasicCredential[] = "VGJwwYspoPBeC1L9TTFxTdP5Sjb8HAZgN4GlDmKVB0N3";

// Every test gets its own fake service, which SetUp hands to UseService before the test body runs.
// Requests the product builds on its own, from QelAppServerHttpMessage and
// QelUserProperty::Update, then reach service_ as well.
class HttpSecretsTest : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        UseService(service_);
    }

    // The path goes without its leading slash, because Url joins it onto the base: Post("x", ...)
    // reaches the route answered as "/x".
    QelServerHttpMessage Post(const std::string& path, const QelString& body) const {
        return QelServerHttpMessage(QelServerHttpMethod::POST, QelString(service_.Url(path)), body,
                                    QelServerHttpContentType::JSON);
    }

    // The cached user file that RestoreSession reads; two tests write it with MakeFile before
    // restoring.
    static std::string UserFile() { return std::string(kProductFolder) + "/cache/user.json"; }

    FakeWebService service_;
    // Collects what Send and Download write for their caller; the verbose test checks it as well
    // as standard error.
    std::ostringstream out_;
};

TEST_F(HttpSecretsTest, HeaderValuesWithLineBreaksAreNeverSent) {
    service_.Answer("POST", "/x", 200, "{}");
    // Each case puts a line break into one header only, so a refusal cannot come from the other
    // header.
    const struct {
        const char* label;
        const wchar_t* authorization;
        const wchar_t* header;
    } cases[] = {
        {"CR LF in the token", L"Authorization: JWT t\r\nX-Injected: yes", L"X-Quelmarin-Client: app"},
        {"LF in an extra header", L"Authorization: JWT t", L"X-A: b\nX-Injected: yes"},
        {"CR alone", L"Authorization: JWT t\rX-Injected: yes", L"X-Quelmarin-Client: app"},
    };
    // RequestCount adds up over the loop, so a count of zero after each case also shows that no
    // earlier case reached the wire.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelServerHttpMessage message = Post("x", L"{}");
        message.SetAuthorization(c.authorization);
        message.AddHeader(c.header);
        // Expected to fail as BAD_INPUTS, with a message, before anything is sent, as the zero
        // request count that follows shows.
        const QelError result = message.Send(false, out_);
        EXPECT_EQ(result.GetCode(), QelErrorCode::BAD_INPUTS);
        EXPECT_TRUE(result.HasMessage());
        EXPECT_EQ(service_.RequestCount(), 0u);
    }

    // The current user's token goes into every web-service request.
    QelGlobal::Instance().GetUser().SetToken(L"t\r\nX-Injected: yes");
    // This message takes its Authorization from the current user's token just set, so the line
    // break reaches it without any SetAuthorization call.
    QelAppServerHttpMessage message(QelServerHttpMethod::GET, L"me", L"", QelServerHttpContentType::JSON);
    EXPECT_EQ(message.Send(false, out_).GetCode(), QelErrorCode::BAD_INPUTS);
    // A user-property update builds its request the same way and must be refused the same way.
    EXPECT_EQ(QelUserProperty::Update(QelUserProperty(L"a", L"x")).GetCode(), QelErrorCode::BAD_INPUTS);
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(HttpSecretsTest, ACachedTokenWithALineBreakIsNoToken) {
    // The JSON holds the escapes \r\n, which the reader turns into real CR and LF. RestoreSession
    // still succeeds and keeps the e-mail, but holds no token and sends nothing.
    MakeFile(UserFile(), "{\"email\":\"ann@example.com\",\"authentication_token\":\"t\\r\\nX-Injected: yes\"}");
    QelGlobal& global = QelGlobal::Instance();
    EXPECT_EQ(RestoreSession(global.GetUser(), global.GetOrganization()).GetCode(), 0);
    EXPECT_FALSE(global.GetUser().HasToken());
    EXPECT_EQ(global.GetUser().GetEmail(), L"ann@example.com");
    EXPECT_EQ(service_.RequestCount(), 0u);
}

// Verbose output may show the answer, but neither the token the service returned nor the one that
// was sent.
TEST_F(HttpSecretsTest, VerboseOutputHidesTheAnswersCredentials) {
    service_.Answer("POST", "/sessions", 200,
                    "{\"user\":{\"id\":4,\"authentication_token\":\"NEW-TOKEN-77\",\"seen\":\"" +
                        std::string(kToken) + "\"}}");
    QelServerHttpMessage message = Post("sessions", L"{\"email\":\"a@b.c\"}");
    // SetAuthorization takes the whole header line, name included, not only the credential.
    message.SetAuthorization(QelString(std::string("Authorization: JWT ") + kToken));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(message.Send(true, out_).GetCode(), 0);
    const std::string trace = ::testing::internal::GetCapturedStderr();

    // Both sinks are checked: out_ gets the shown answer and standard error gets the transfer
    // trace.
    for (const std::string& output : {out_.str(), trace}) {
        EXPECT_EQ(output.find("NEW-TOKEN-77"), std::string::npos) << output;
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
    }
    // The unmasked rest of the answer is still shown, so the check above passes because
    // credentials are masked, not because nothing was printed.
    EXPECT_NE(out_.str().find("\"id\":4"), std::string::npos) << out_.str();
    // The message itself keeps the answer for its caller.
    EXPECT_NE(message.GetResponse().find(L"NEW-TOKEN-77"), QelString::npos);
}

TEST_F(HttpSecretsTest, DebugRecordsHideEchoedSecrets) {
    testing::DebugLogCapture capture(QelFile(L"C:\\logs\\quelmarin-debug.log"));
    const std::string basicLine = std::string("Authorization: Basic ") + kBasicCredential;
    const struct {
        const char* label;
        std::string authorization;
        std::wstring body;
        std::string answer;
    } cases[] = {
        {"Basic credential without its prefix", basicLine, L"{\"a\":1}",
         std::string("{\"error\":\"bad credential ") + kBasicCredential + "\"}"},
        {"the key inside the Basic credential", basicLine, L"{\"a\":1}",
         std::string("{\"error\":\"unknown write key ") + kWriteKey + "\"}"},
        {"the login password, JSON-escaped", "",
         L"{\"email\":\"a@b.c\",\"password\":\"hun\\\"ter/2&\"}",
         "{\"error\":\"wrong password hun\\\"ter\\/2\\u0026\"}"},
        {"an answer that is no JSON", basicLine, L"{\"a\":1}",
         std::string("<html>key ") + kWriteKey + " refused</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a 401 whose body echoes a secret. Send then ends with code 1, which puts
        // the answer on the error path that writes to the debug log.
        service_.Answer("POST", "/calls", 401, c.answer);
        QelServerHttpMessage message = Post("calls", QelString(c.body));
        message.SetAuthorization(QelString(c.authorization));
        EXPECT_EQ(message.Send(false, out_).GetCode(), 1);
        // The credential really went out.
        if (!c.authorization.empty()) {
            // substr(15) drops the 15 characters of "Authorization: ", so what the service
            // received is the credential line as it went out.
            EXPECT_EQ(service_.LastRequest().Header("Authorization"), c.authorization.substr(15));
        }
    }
    const std::string log = ReadBytes("logs/quelmarin-debug.log");
    // The password is looked for in its raw form, in its JSON-escaped form with the slash escaped,
    // and in its form with the slash left plain, so no encoding of it slips through.
    for (const char* secret : {kWriteKey, kBasicCredential, "hun\\\"ter", "ter/2", "ter\\/2"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
    }
    // The masked answer is still logged, and the non-JSON answer keeps its text around the masked
    // key.
    EXPECT_NE(log.find("bad credential [hidden]"), std::string::npos) << log;
    EXPECT_NE(log.find("refused</html>"), std::string::npos) << log;
}

TEST_F(HttpSecretsTest, ProxyCredentialsStayOutOfTheStartUpOutput) {
    // A password with a blank and an unencoded "@": libcurl cannot parse the
    // address and quotes it in its error text.
    UseProxyLines("PROXY_URL = http://proxyuser:p@ss word@127.0.0.1\r\nPROXY_PORT = 3128\r\n");
    // A cached user file with a token makes RestoreSession go out through the proxy, whose address
    // libcurl cannot parse.
    MakeFile(UserFile(), std::string("{\"email\":\"ann@example.com\",\"authentication_token\":\"") + kToken + "\"}");

    ::testing::internal::CaptureStdout();
    QelGlobal& global = QelGlobal::Instance();
    EXPECT_EQ(RestoreSession(global.GetUser(), global.GetOrganization()).GetCode(), 0);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // Something must have been printed; otherwise the absence checks below would prove nothing.
    EXPECT_FALSE(output.empty());
    for (const char* secret : {"proxyuser", "p@ss", "ss word"}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << output;
    }

    QelServerHttpMessage download(QelServerHttpMethod::GET, QelString(service_.Url("app.zip")), L"",
                                  QelServerHttpContentType::JSON);
    // A download through the same proxy fails with code 1. Its error message, not only the printed
    // output, must leave out the proxy user and password.
    const QelError downloaded = download.Download(QelFile(L"C:\\dl\\app.zip"), false, out_);
    EXPECT_EQ(downloaded.GetCode(), 1);
    for (const char* secret : {"proxyuser", "p@ss", "ss word"}) {
        EXPECT_EQ(downloaded.GetMessage().GetUtf8().find(secret), std::string::npos)
            << downloaded.GetMessage().GetUtf8();
    }
}

TEST_F(HttpSecretsTest, DeeplyNestedErrorAnswerIsHandled) {
    // 50,000 opening brackets followed by 50,000 closing ones: 100,000 characters of valid but
    // deeply nested JSON, given to both a plain POST and the user-property update.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    service_.Answer("POST", "/deep", 500, deep);
    service_.Answer("PATCH", "/api/v1/user_properties/a", 500, deep);
    // The update sends the current user's token, so a token is set before it runs.
    QelGlobal::Instance().GetUser().SetToken(QelString(kToken));
    testing::DebugLogCapture capture(QelFile(L"C:\\logs\\quelmarin-debug.log"));

    QelServerHttpMessage message = Post("deep", L"{}");
    EXPECT_EQ(message.Send(false, out_).GetCode(), 1);
    const QelError update = QelUserProperty::Update(QelUserProperty(L"a", L"x"));
    EXPECT_EQ(update.GetCode(), 1);
    // The update's error message carries the whole 100,000-character answer, so the deep nesting
    // was neither cut off nor replaced.
    EXPECT_EQ(update.GetMessage().size(), deep.size());
}

}  // namespace
}  // namespace quelmarin
