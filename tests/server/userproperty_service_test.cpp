// QelUserProperty's REST calls against a loopback fake of the web service:
// methods, paths, headers and bodies as sent, and the answers and error codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeWebService.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelUserProperty.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::RecordedRequest;

// The token SetUp puts on the global user; ErrorMessagesCarryNoCredentials also searches for it in
// messages.
const char* const kToken = "tok-SECRET-123";
// The list path on the loopback service. The single-property paths append the encoded key.
const char* const kList = "/api/v1/user_properties";

// SetUp routes requests to service_ and gives the global user a token, so every call under test
// sends that token.
class UserPropertyService : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        UseService(service_);
        QelGlobal::Instance().GetUser().SetToken(QelString(kToken));
    }

    // The one request the service received.
    RecordedRequest OnlyRequest() const {
        // A non-fatal check, so the last request is returned even when the count is wrong.
        EXPECT_EQ(1u, service_.RequestCount());
        return service_.LastRequest();
    }

    // Headers every call must send: the global token with the JWT scheme, the client name, and a
    // JSON content type even on GET and DELETE.
    static void ExpectWebServiceHeaders(const RecordedRequest& request) {
        EXPECT_EQ(std::string("JWT ") + kToken, request.Header("Authorization"));
        EXPECT_EQ("app", request.Header("X-Quelmarin-Client"));
        EXPECT_EQ("application/json", request.Header("Content-Type"));
    }

    FakeWebService service_;
};

// FetchList sends a GET to the list path with no query and no body, and drops the non-object
// element 3.
TEST_F(UserPropertyService, FetchListReadsTheArrayMember) {
    service_.Answer("GET", kList, 200,
                    R"({"user_properties": [{"name": "a", "value": "1"}, 3, {"name": "b", "value": "2"}]})");
    const std::vector<QelUserProperty> list = QelUserProperty::FetchList();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(QelString("a"), list[0].GetKey());
    EXPECT_EQ(QelString("2"), list[1].GetValue());

    const RecordedRequest request = OnlyRequest();
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ(kList, request.path);
    EXPECT_TRUE(request.query.empty());
    EXPECT_TRUE(request.body.empty());
    ExpectWebServiceHeaders(request);
}

// The fake answers under the decoded path, while the recorded path shows the key was sent encoded.
// The property's key comes from the answer.
TEST_F(UserPropertyService, FetchEncodesTheKeyAndReadsTheObjectMember) {
    service_.Answer("GET", "/api/v1/user_properties/seg/ment ids?", 200,
                    R"({"user_property": {"name": "seg/ment ids?", "value": "yes"}})");
    const QelUserProperty property = QelUserProperty::Fetch(L"seg/ment ids?");
    EXPECT_EQ(QelString("seg/ment ids?"), property.GetKey());
    EXPECT_EQ(QelString("yes"), property.GetValue());
    const RecordedRequest request = OnlyRequest();
    EXPECT_EQ("/api/v1/user_properties/seg%2Fment%20ids%3F", request.path);
    EXPECT_TRUE(request.query.empty());
}

// Each failure gives an empty property instead of an error. An empty key sends the request to the
// list path.
TEST_F(UserPropertyService, FetchGivesAnEmptyPropertyOnAnyFailure) {
    // An empty key asks for the list, which has no "user_property".
    service_.Answer("GET", kList, 200, R"({"user_properties": [{"name": "a", "value": "1"}]})");
    EXPECT_TRUE(QelUserProperty::Fetch(L"").GetKey().empty());
    EXPECT_EQ(kList, service_.LastRequest().path);

    // Unknown key: the service's 404 error answer.
    EXPECT_TRUE(QelUserProperty::Fetch(L"missing").GetKey().empty());
    // The earlier 404 leaves later calls unaffected: the list is still read with its one element.
    EXPECT_TRUE(QelUserProperty::FetchList().size() == 1u);

    // With the connection refused, Fetch and FetchList give only empty results.
    UseRefusedService();
    EXPECT_TRUE(QelUserProperty::Fetch(L"a").GetKey().empty());
    EXPECT_TRUE(QelUserProperty::FetchList().empty());
}

// CreateList posts the whole list under the plural key in UTF-8 and replaces the caller's list
// with the answer's objects. So "srv" replaces "café", and the element 9 is dropped.
TEST_F(UserPropertyService, CreateListPostsTheArrayAndTakesTheAnswer) {
    service_.Answer("POST", kList, 201,
                    R"({"user_properties": [{"name": "a", "value": "1"}, 9, {"name": "b", "value": "srv"}]})");
    std::vector<QelUserProperty> list{QelUserProperty(L"a", L"1"), QelUserProperty(L"b", L"caf\u00e9")};
    EXPECT_EQ(0, QelUserProperty::CreateList(list).GetCode());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(QelString("srv"), list[1].GetValue());

    const RecordedRequest request = OnlyRequest();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ(kList, request.path);
    EXPECT_EQ("{\"user_properties\":[{\"name\":\"a\",\"value\":\"1\"},{\"name\":\"b\",\"value\":\"caf\xC3\xA9\"}]}",
              request.body);
    ExpectWebServiceHeaders(request);
}

// Code 0 needs a 2xx status and no error member. An array in the answer then replaces the list,
// even an empty one. An answer without an array leaves the list as it was. An error status, an
// "error" or "errors" member, an array answer or non-JSON gives code 1, leaves the list untouched,
// and carries the raw answer as the message.
TEST_F(UserPropertyService, CreateListAnswers) {
    struct Case {
        int status;
        const char* answer;
        int code;
        size_t listSize;  // after the call; the list starts with one property
    };
    const Case cases[] = {
        {201, R"({"user_properties": []})", 0, 0},
        {201, R"({"user_properties": {"name": "a"}})", 0, 1},
        {201, R"({"created": true})", 0, 1},
        {422, R"({"errors": ["name taken"]})", 1, 1},
        {200, R"({"error": "bad"})", 1, 1},
        {200, R"([{"name": "a", "value": "1"}])", 1, 1},
        {200, "plain text", 1, 1},
        // An error status with an object that names no error made nothing.
        {500, R"({"user_properties": []})", 1, 1},
        {404, R"({"status": "not here"})", 1, 1},
        {302, R"({"user_properties": []})", 1, 1},
    };
    for (const Case& c : cases) {
        service_.Answer("POST", kList, c.status, c.answer);
        std::vector<QelUserProperty> list{QelUserProperty(L"k", L"v")};
        const QelError result = QelUserProperty::CreateList(list);
        EXPECT_EQ(c.code, result.GetCode()) << c.answer;
        EXPECT_EQ(c.listSize, list.size()) << c.answer;
        // A redirect's body is no answer at all: only the status is told.
        if (c.code != 0 && c.status != 302) {
            EXPECT_EQ(QelString(c.answer), result.GetMessage()) << c.answer;
        }
    }
    // Create is CreateList with one property.
    service_.ClearRequests();
    service_.Answer("POST", kList, 201, R"({"user_properties": [{"name": "k", "value": "v"}]})");
    EXPECT_EQ(0, QelUserProperty::Create(QelUserProperty(L"k", L"v")).GetCode());
    EXPECT_EQ(R"({"user_properties":[{"name":"k","value":"v"}]})", OnlyRequest().body);
}

// Update sends a PATCH to the encoded key's path. The body holds only the value, since the key is
// already in the path.
TEST_F(UserPropertyService, UpdatePatchesTheValue) {
    service_.Answer("PATCH", "/api/v1/user_properties/a b", 200,
                    R"({"user_property": {"name": "a b", "value": "2"}})");
    EXPECT_EQ(0, QelUserProperty::Update(QelUserProperty(L"a b", L"2")).GetCode());
    const RecordedRequest request = OnlyRequest();
    EXPECT_EQ("PATCH", request.method);
    EXPECT_EQ("/api/v1/user_properties/a%20b", request.path);
    EXPECT_EQ(R"({"value":"2"})", request.body);
    ExpectWebServiceHeaders(request);
}

// Delete sends the same headers as the other calls but an empty body.
TEST_F(UserPropertyService, DeleteSendsNoBody) {
    service_.Answer("DELETE", "/api/v1/user_properties/a", 200, R"({"user_property": {"name": "a"}})");
    EXPECT_EQ(0, QelUserProperty::Delete(L"a").GetCode());
    const RecordedRequest request = OnlyRequest();
    EXPECT_EQ("DELETE", request.method);
    EXPECT_EQ("/api/v1/user_properties/a", request.path);
    EXPECT_TRUE(request.body.empty());
    ExpectWebServiceHeaders(request);
}

// A 422 with an "errors" object gives code 1 for both calls, with the raw answer as the message.
TEST_F(UserPropertyService, UpdateAndDeleteReportErrorAnswers) {
    const char* const answer = R"({"errors": {"value": ["is too long"]}})";
    service_.Answer("PATCH", "/api/v1/user_properties/a", 422, answer);
    service_.Answer("DELETE", "/api/v1/user_properties/a", 422, answer);
    const QelError update = QelUserProperty::Update(QelUserProperty(L"a", L"x"));
    const QelError remove = QelUserProperty::Delete(L"a");
    for (const QelError& result : {update, remove}) {
        EXPECT_EQ(1, result.GetCode());
        EXPECT_EQ(QelString(answer), result.GetMessage());
    }
    // The fake's 404 for an unknown key is an error answer too.
    EXPECT_EQ(1, QelUserProperty::Delete(L"unknown").GetCode());
}

// With the connection refused, Update and Delete give CANT_ACCESS with no message. CreateList
// gives code 1, also with no message, and leaves the caller's list unchanged.
TEST_F(UserPropertyService, FailedTransfersAreFailures) {
    UseRefusedService();
    const QelError update = QelUserProperty::Update(QelUserProperty(L"a", L"x"));
    const QelError remove = QelUserProperty::Delete(L"a");
    for (const QelError& result : {update, remove}) {
        EXPECT_EQ(QelErrorCode::CANT_ACCESS, result.GetCode());
        EXPECT_FALSE(result.HasMessage());
    }
    std::vector<QelUserProperty> list{QelUserProperty(L"k", L"v")};
    const QelError create = QelUserProperty::CreateList(list);
    EXPECT_EQ(1, create.GetCode());
    EXPECT_FALSE(create.HasMessage());
    EXPECT_EQ(1u, list.size());
}

// An answer without a body is judged by its status alone: a 2xx made the
// change, any other status did not.
TEST_F(UserPropertyService, AnAnswerWithoutABodyIsJudgedByItsStatus) {
    // Each status is tried with an empty body. A failure's message must contain the status number,
    // and a 302 counts as a failure.
    for (int status : {200, 204, 403, 404, 500, 302}) {
        SCOPED_TRACE(status);
        const bool success = status < 300;
        service_.Answer("PATCH", "/api/v1/user_properties/a", status, "");
        service_.Answer("DELETE", "/api/v1/user_properties/a", status, "");
        const QelError update = QelUserProperty::Update(QelUserProperty(L"a", L"x"));
        const QelError remove = QelUserProperty::Delete(L"a");
        for (const QelError& result : {update, remove}) {
            EXPECT_EQ(success ? 0 : 1, result.GetCode());
            if (success) {
                EXPECT_FALSE(result.HasMessage());
            } else {
                EXPECT_NE(result.GetMessage().find(QelString(std::to_string(status))), QelString::npos)
                    << result.GetMessage().GetUtf8();
            }
        }
    }
}

// An empty key would change or delete the whole list, "." and ".." the list
// or the level above it.
TEST_F(UserPropertyService, KeysThatAddressNoPropertyAreRefusedBeforeSending) {
    // "", "." and ".." are refused with BAD_INPUTS and a message. Fetch is skipped for the empty
    // key, which asks for the list. RequestDelete returns a message whose URL is empty.
    for (const wchar_t* key : {L"", L".", L".."}) {
        SCOPED_TRACE(QelString(key).GetUtf8());
        const QelError update = QelUserProperty::Update(QelUserProperty(key, L"x"));
        const QelError remove = QelUserProperty::Delete(key);
        for (const QelError& result : {update, remove}) {
            EXPECT_EQ(QelErrorCode::BAD_INPUTS, result.GetCode());
            EXPECT_TRUE(result.HasMessage());
        }
        // Reading with an empty key reads the list, as FetchList does.
        if (*key != L'\0') {
            EXPECT_TRUE(QelUserProperty::Fetch(key).GetKey().empty());
        }
        EXPECT_TRUE(QelUserProperty::RequestDelete(key).GetUrl().empty());
    }
    // None of the refused keys reached the service.
    EXPECT_EQ(0u, service_.RequestCount());

    // Dots within a key are an ordinary key.
    service_.Answer("DELETE", "/api/v1/user_properties/...", 204, "");
    // Three dots are an ordinary segment and are sent unchanged.
    EXPECT_EQ(0, QelUserProperty::Delete(L"...").GetCode());
    EXPECT_EQ("/api/v1/user_properties/...", OnlyRequest().path);
}

// The answer embeds the token twice. The message must drop it but keep the rest of the error text,
// such as "expired".
TEST_F(UserPropertyService, ErrorMessagesCarryNoCredentials) {
    service_.Answer("PATCH", "/api/v1/user_properties/a", 401,
                    std::string(R"({"error": "token )") + kToken + R"( expired", "authentication_token": ")" +
                        kToken + R"("})");
    const QelError result = QelUserProperty::Update(QelUserProperty(L"a", L"x"));
    EXPECT_EQ(1, result.GetCode());
    EXPECT_EQ(std::string::npos, result.GetMessage().GetUtf8().find(kToken)) << result.GetMessage().GetUtf8();
    EXPECT_NE(std::string::npos, result.GetMessage().GetUtf8().find("expired"));
}

// The Request functions return the message object: RequestList with a key returns the URL and the
// raw answer. RequestUpdate's body holds only the value. RequestDelete uses DELETE, and
// RequestCreate uses POST even for an empty list.
TEST_F(UserPropertyService, RequestOperationsReturnThePerformedMessage) {
    service_.Answer("GET", "/api/v1/user_properties/k", 200, R"({"user_property": {"name": "k", "value": "v"}})");
    const QelAppServerHttpMessage message = QelUserProperty::RequestList(L"k");
    // The message holds the full URL built from the service's base, unlike the bare path the
    // service records.
    EXPECT_EQ(QelString(service_.Url("api/v1/user_properties/k")), message.GetUrl());
    EXPECT_EQ(QelString(R"({"user_property": {"name": "k", "value": "v"}})"), message.GetResponse());
    EXPECT_EQ(QelString(R"({"value":"v"})"), QelUserProperty::RequestUpdate(QelUserProperty(L"k", L"v")).GetBody());
    EXPECT_EQ(QelServerHttpMethod(QelServerHttpMethod::DELETE), QelUserProperty::RequestDelete(L"k").GetMethod());
    EXPECT_EQ(QelServerHttpMethod(QelServerHttpMethod::POST), QelUserProperty::RequestCreate({}).GetMethod());
}

}  // namespace
}  // namespace quelmarin
