// Web-service requests: the address from the server environment, the client
// header and the current user's token.

#include <string>

#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelGlobal.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::RecordedRequest;

class RequestTest : public testing::ServerFixture {
protected:
    FakeWebService service_;
    std::ostringstream out_;
};

TEST_F(RequestTest, CarriesClientHeaderAndToken) {
    UseService(service_);
    service_.Answer("GET", "/api/v1/me", 200, "{\"user\":{\"id\":1}}");
    const struct {
        const char* label;
        const wchar_t* token;
        std::string authorization;
    } cases[] = {
        // "Authorization: JWT " with nothing after it is still sent.
        {"no user", L"", "JWT"},
        {"signed in", L"tok-123", "JWT tok-123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelGlobal::Instance().GetUser().SetToken(c.token);
        QelAppServerHttpMessage message(QelServerHttpMethod::GET, L"me", L"", QelServerHttpContentType::JSON);
        EXPECT_EQ(message.GetAuthorization(), QelString(L"Authorization: JWT ") + c.token);
        EXPECT_EQ(message.GetHeaders(), (std::vector<QelString>{L"X-Quelmarin-Client: app"}));
        EXPECT_EQ(message.Send(false, out_).GetCode(), 0);

        const RecordedRequest request = service_.LastRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/api/v1/me");
        EXPECT_EQ(request.Header("Authorization"), c.authorization);
        EXPECT_EQ(request.Header("X-Quelmarin-Client"), "app");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
    }

    // On the wire: content type, authorization, client line, in that order
    // (the verbose trace shows the lines as sent, the token hidden).
    QelGlobal::Instance().GetUser().SetToken(L"tok-123");
    QelAppServerHttpMessage traced(QelServerHttpMethod::GET, L"me", L"", QelServerHttpContentType::JSON);
    ::testing::internal::CaptureStderr();
    traced.Send(true, out_);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    const size_t contentType = trace.find("> Content-Type: application/json");
    const size_t authorization = trace.find("> Authorization: [hidden]");
    const size_t client = trace.find("> X-Quelmarin-Client: app");
    ASSERT_NE(client, std::string::npos) << trace;
    EXPECT_LT(contentType, authorization);
    EXPECT_LT(authorization, client);
    EXPECT_EQ(trace.find("tok-123"), std::string::npos);

    // A caller may drop the authorization line (as the login does).
    QelGlobal::Instance().GetUser().SetToken(L"tok-123");
    QelAppServerHttpMessage login(QelServerHttpMethod::POST, L"sessions", L"{\"email\":\"a@b.c\"}",
                                  QelServerHttpContentType::JSON);
    login.SetAuthorization(L"");
    service_.Answer("POST", "/api/v1/sessions", 200, "{}");
    login.Send(false, out_);
    EXPECT_FALSE(service_.LastRequest().HasHeader("Authorization"));
    EXPECT_EQ(service_.LastRequest().body, "{\"email\":\"a@b.c\"}");
}

TEST_F(RequestTest, AddressComesFromTheEnvironment) {
    const struct {
        const char* label;
        QelServerEnvironment environment;
        const wchar_t* path;
        const wchar_t* url;
        bool secure;
    } cases[] = {
        {"Local", QelServerEnvironment(1), L"me", L"http://127.0.0.1:3000/api/v1/me", false},
        {"leading slash", QelServerEnvironment(1), L"/me", L"http://127.0.0.1:3000/api/v1//me", false},
        {"none", QelServerEnvironment(), L"me", L"me", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelAppServerHttpMessage message(QelServerHttpMethod::GET, c.environment, c.path, L"",
                                        QelServerHttpContentType::JSON);
        EXPECT_EQ(message.GetPath(), c.path);
        EXPECT_EQ(message.GetEnvironment().GetEnvironment(), c.environment.GetEnvironment());
        EXPECT_EQ(message.GetUrl(), c.url);
        EXPECT_EQ(message.IsSecure(), c.secure);
    }
    QelAppServerHttpMessage production(QelServerHttpMethod::GET, QelServerEnvironment(3), L"users/7", L"",
                                       QelServerHttpContentType::JSON);
    EXPECT_EQ(production.GetUrl(), QelString(QEL_PRODUCTION_API_URL) + L"users/7");
    EXPECT_EQ(production.IsSecure(), QelString(QEL_PRODUCTION_API_URL).MakeLower().MatchesWildcard("https://*"));

    // The secure test is made on the lower-cased address.
    MakeFile("cfg/caps.txt",
             "QUELMARIN_INSTALLATION_NAME = Caps\r\nQUELMARIN_API_URL = HTTPS://ACME.TEST/API/V1/\r\n"
             "QUELMARIN_APP_URL = HTTPS://ACME.TEST/\r\n");
    const QelServerEnvironment capitals(QelFile(L"C:\\cfg\\caps.txt"));
    ASSERT_TRUE(capitals.IsCustom());
    const QelAppServerHttpMessage secure(QelServerHttpMethod::GET, capitals, L"me", L"",
                                         QelServerHttpContentType::JSON);
    EXPECT_TRUE(secure.IsSecure());
}

TEST_F(RequestTest, CapturesEnvironmentAndTokenWhenBuilt) {
    UseService(service_);
    service_.Answer("GET", "/api/v1/me", 200, "{}");
    QelGlobal::Instance().GetUser().SetToken(L"first");
    QelAppServerHttpMessage message(QelServerHttpMethod::GET, L"me", L"", QelServerHttpContentType::JSON);

    QelGlobal::Instance().GetUser().SetToken(L"second");
    QelGlobal::Instance().GetServerEnvironment() = QelServerEnvironment(1);
    EXPECT_EQ(message.Send(false, out_).GetCode(), 0);
    EXPECT_EQ(service_.LastRequest().Header("Authorization"), "JWT first");

    // Copies carry everything and add no header; a new path keeps the address.
    QelAppServerHttpMessage copy(message);
    EXPECT_EQ(copy.GetHeaders().size(), 1u);
    EXPECT_EQ(copy.GetUrl(), message.GetUrl());
    copy.SetPath(L"users");
    EXPECT_EQ(copy.GetPath(), L"users");
    EXPECT_EQ(copy.GetUrl(), message.GetUrl());
    // Each call adds the client line again.
    copy.AddHeaders();
    EXPECT_EQ(copy.GetHeaders().size(), 2u);
    EXPECT_EQ(copy.GetAuthorization(), L"Authorization: JWT second");
}

TEST_F(RequestTest, DefaultMessageSendsNothing) {
    QelGlobal::Instance().GetUser().SetToken(L"t");
    QelAppServerHttpMessage message;
    EXPECT_TRUE(message.GetUrl().empty());
    EXPECT_EQ(message.GetEnvironment().GetEnvironment(), 0);
    EXPECT_EQ(message.GetHeaders().size(), 1u);
    EXPECT_EQ(message.GetAuthorization(), L"Authorization: JWT t");
    EXPECT_EQ(message.Send(false, out_).GetCode(), 5);
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(RequestTest, KeysInPathsArePercentEncoded) {
    UseService(service_);
    EXPECT_EQ(QelAppServerHttpMessage::PathWithKey(L"materials", L"A 106/B?x=1&y#z"),
              L"materials/A%20106%2FB%3Fx%3D1%26y%23z");
    EXPECT_EQ(QelAppServerHttpMessage::EncodePathSegment(L"caf\u00E9"), L"caf%C3%A9");
    EXPECT_EQ(QelAppServerHttpMessage::EncodePathSegment(L"plain-key_1.0~"), L"plain-key_1.0~");

    service_.Answer("GET", "/api/v1/materials/A 106/B?x=1&y#z", 200, "{\"material\":{}}");
    QelAppServerHttpMessage message(QelServerHttpMethod::GET,
                                    QelAppServerHttpMessage::PathWithKey(L"materials", L"A 106/B?x=1&y#z"), L"",
                                    QelServerHttpContentType::JSON);
    EXPECT_EQ(message.Send(false, out_).GetCode(), 0);
    const RecordedRequest request = service_.LastRequest();
    // One path segment, no query: the key cannot reach another resource.
    EXPECT_EQ(request.path, "/api/v1/materials/A%20106%2FB%3Fx%3D1%26y%23z");
    EXPECT_TRUE(request.query.empty());
}

TEST(RequestPaths, SegmentsThatANormalisedPathWouldDropAreRefused) {
    for (const wchar_t* text : {L"", L".", L".."}) {
        const QelError result = QelAppServerHttpMessage::CheckPathSegment(text);
        EXPECT_EQ(result.GetCode(), QelErrorCode::BAD_INPUTS) << QelString(text).GetUtf8();
        EXPECT_TRUE(result.HasMessage());
    }
    for (const wchar_t* text : {L"...", L".a", L"a.", L" .", L"%2E", L"7"}) {
        EXPECT_FALSE(QelAppServerHttpMessage::CheckPathSegment(text).IsError()) << QelString(text).GetUtf8();
    }
}

}  // namespace
}  // namespace quelmarin
