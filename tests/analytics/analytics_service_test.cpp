// The analytics client against loopback fakes of the analytics service, the
// web service and the public IP echo: what is posted where, with which
// headers and body, in which environments, and how answers are judged.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

#include <regex>
#include <string>
#include <vector>

#include "DebugLogCapture.h"
#include "common/analytics/QelAnalytics.h"
#include "common/files/QelDebugLog.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelUser.h"
#include "json_support.h"
#include "server/http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::RecordedRequest;

// The key given to the client in SetUp; the debug-log test searches the log for it verbatim, so it
// must be distinctive enough not to appear there by chance.
const char* const kWriteKey = "TestWriteKey0123456789abcdefABCD";
// substr(6) drops the six characters of the "Basic " prefix, leaving only the encoded credential,
// which is what the log and the header-less authorization are checked against.
const char* const kBasic = "Basic VGVzdFdyaXRlS2V5MDEyMzQ1Njc4OWFiY2RlZkFCQ0Q6";  // base64 of the key and ":"
const char* const kIdentifyPath = "/segment/v1/identify";
const char* const kTrackPath = "/segment/v1/track";
// Web-service path where being identified is stored as a user property: identify POSTs to it and
// AnalyticsIsIdentified GETs it.
const char* const kProperties = "/api/v1/user_properties";
// Address the fake echo returns; identify and track bodies must carry it as context.ip.
const char* const kIp = "203.0.113.7";

// Fragment spliced into whole-body expectations, so member order and spelling inside the posted
// JSON must match exactly.
const std::string kLibrary = R"("library":{"name":"segment-cpp","version":"1.0.1","api_version":"v1"})";
// The app context ends with the namespace constant, so these expectations follow whatever
// AnalyticsNamespace is built with.
const std::string kApp = std::string(R"("app":{"name":"quelmarin-c","version":"2.0.2.0","build":"2.0.2.0",)") +
                         R"("namespace":")" + AnalyticsNamespace + R"("})";

// One FakeWebService stands in for all three remote endpoints; the client's globals are pointed at
// it before each test and cleared after it.
class AnalyticsService : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // The web service (user properties) is the fake, as a custom environment;
        // the analytics service and the IP echo are the same fake under other paths.
        UseService(service_);
        // The echo is the fake's /ip path, which is why the Production identify sees it as its
        // first request.
        SetPublicIpUrlForTests(QelString(service_.Url("ip")));
        SetAnalyticsServiceBaseForTests(service_.Url("segment/"));
        SetAnalyticsWriteKeyForTests(kWriteKey);
        // -1 keeps the program's own environment, the custom one set up by UseService, which the
        // environment table shows sends nothing to analytics.
        SetAnalyticsEnvironmentForTests(-1);
        // Id 42 becomes the userId in Production, intercom_id ic-77 the userId elsewhere, and the
        // token is sent as "JWT tok-1" to the web service.
        QelGlobal::Instance().GetUser() = QelUser(testing::ParseJsonWide(
            LR"({"id": 42, "email": "ana@example.com", "first_name": "Ana", "last_name": "Lima",)"
            LR"( "phone_number": "555-0100", "intercom_id": "ic-77", "active_flag": true,)"
            LR"( "authentication_token": "tok-1"})"));
        // Default answers; tests override one by calling Answer again for the same method and path
        // before acting.
        service_.Answer("GET", "/ip", 200, kIp, "text/plain");
        service_.Answer("POST", kIdentifyPath, 200, R"({"success":true})");
        service_.Answer("POST", kTrackPath, 200, R"({"success":true})");
        service_.Answer("POST", kProperties, 201,
                        std::string(R"({"user_properties":[{"name":")") + AnalyticsNamespace + R"(","value":"x"}]})");
    }

    // Globals are restored so later tests do not inherit the fake base, the write key or a forced
    // environment.
    void TearDown() override {
        SetAnalyticsServiceBaseForTests(std::string());
        SetAnalyticsWriteKeyForTests(std::string());
        SetAnalyticsEnvironmentForTests(-1);
        ServerFixture::TearDown();
    }

    // Filters the fake's log by exact path and keeps request order.
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : service_.Requests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }

    // The body with its timestamp, after checking its form, replaced by "T".
    static std::string WithoutTimestamp(const std::string& body) {
        // Requires UTC to the second with a trailing Z; a body without it fails the expectation
        // but is still returned, and every match is replaced.
        static const std::regex stamp(R"("timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")");
        EXPECT_TRUE(std::regex_search(body, stamp)) << body;
        return std::regex_replace(body, stamp, R"("timestamp":"T")");
    }

    // Analytics calls carry Basic authorization of the write key and must not carry the web
    // service's client header.
    static void ExpectAnalyticsHeaders(const RecordedRequest& request) {
        EXPECT_EQ("POST", request.method);
        EXPECT_EQ("application/json", request.Header("Content-Type"));
        EXPECT_EQ(kBasic, request.Header("Authorization"));
        EXPECT_FALSE(request.HasHeader("X-Quelmarin-Client"));
    }

    // Built from a fresh context, so its userId follows the environment set before the call; empty
    // properties leave only the event in the body.
    static segment::SegmentApiTrack LoginTrack() {
        const QelAnalyticsContext context;
        return segment::SegmentApiTrack(context.GetUserId().GetUtf8(), "Loged In", context.GetContext(), {});
    }

    FakeWebService service_;
};

// The order is lookup, identify, property: the property is recorded only after the identify call
// succeeded.
TEST_F(AnalyticsService, IdentifyPostsTheCallThenRecordsTheProperty) {
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
    EXPECT_EQ(0, AnalyticsIdentify().GetCode());

    const std::vector<RecordedRequest> requests = service_.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("/ip", requests[0].path);
    EXPECT_EQ(kIdentifyPath, requests[1].path);
    EXPECT_EQ(kProperties, requests[2].path);

    ExpectAnalyticsHeaders(requests[1]);
    // In Production both userId and traits.id are "42"; traits rename first_name, last_name and
    // phone_number and leave out intercom_id and active_flag.
    EXPECT_EQ(R"({"type":"identify","userId":"42","context":{)" + kApp + R"(,"ip":"203.0.113.7",)" + kLibrary +
                  R"(},"timestamp":"T","traits":{"id":"42","email":"ana@example.com","firstName":"Ana",)"
                  R"("lastName":"Lima","phone":"555-0100"}})",
              WithoutTimestamp(requests[1].body));

    // The property goes to the web service with its own credentials.
    EXPECT_EQ("POST", requests[2].method);
    // The property is recorded with the user's token, not the write key.
    EXPECT_EQ("JWT tok-1", requests[2].Header("Authorization"));
    const segment::JsonDocument property = testing::ParseJson(requests[2].body);
    ASSERT_TRUE(property["user_properties"].IsArray());
    EXPECT_EQ(std::string(AnalyticsNamespace), property["user_properties"][0]["name"].GetString());
    // The recorded value is the userId just sent, here "42".
    EXPECT_EQ(std::string("42"), property["user_properties"][0]["value"].GetString());
}

// In Staging the userId is the intercom id, and track records no property.
TEST_F(AnalyticsService, LoginTrackCallAsPosted) {
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::STAGING);
    EXPECT_EQ(0, AnalyticsTrack(LoginTrack()).GetCode());

    const std::vector<RecordedRequest> posts = RequestsTo(kTrackPath);
    ASSERT_EQ(1u, posts.size());
    ExpectAnalyticsHeaders(posts[0]);
    EXPECT_EQ(R"({"type":"track","userId":"ic-77","context":{)" + kApp + R"(,"ip":"203.0.113.7",)" + kLibrary +
                  R"(},"timestamp":"T","event":"Loged In"})",
              WithoutTimestamp(posts[0].body));
    // The public address is asked once and then served from the store.
    EXPECT_EQ(1u, RequestsTo("/ip").size());
    // Only identify records the property; track posts to the analytics service alone.
    EXPECT_TRUE(RequestsTo(kProperties).empty());
}

// Only Production uses the numeric id; Local and custom post nothing to the analytics service yet
// still record the property each round.
TEST_F(AnalyticsService, EnvironmentDecidesSendingAndUserId) {
    struct Case {
        const char* name;
        int environment;  // -1: the program's own, the custom one of the fixture
        bool sends;
        const char* userId;
    };
    const Case cases[] = {
        {"none", QelServerEnvironment::NONE, true, "ic-77"},
        {"Local", QelServerEnvironment::LOCAL, false, "ic-77"},
        {"Staging", QelServerEnvironment::STAGING, true, "ic-77"},
        {"Production", QelServerEnvironment::PRODUCTION, true, "42"},
        {"custom", -1, false, "ic-77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAnalyticsEnvironmentForTests(c.environment);
        service_.ClearRequests();
        // A fresh context reads the environment just set.
        EXPECT_EQ(QelString(c.userId), QelAnalyticsContext().GetUserId());

        EXPECT_EQ(0, AnalyticsIdentify().GetCode());
        EXPECT_EQ(c.sends ? 1u : 0u, RequestsTo(kIdentifyPath).size());
        // Recorded also where nothing is sent.
        const std::vector<RecordedRequest> created = RequestsTo(kProperties);
        ASSERT_EQ(1u, created.size());
        // The recorded value follows the environment, e.g. "42" in Production and "ic-77" in
        // Staging.
        EXPECT_NE(created[0].body.find(std::string(R"("value":")") + c.userId + "\""), std::string::npos);

        EXPECT_EQ(0, AnalyticsTrack(LoginTrack()).GetCode());
        EXPECT_EQ(c.sends ? 1u : 0u, RequestsTo(kTrackPath).size());
    }
}

// Without intercom_id the Staging call has an empty anonymousId instead of a userId, and an empty
// echo answer puts "direct":true where context.ip would be.
TEST_F(AnalyticsService, AnonymousWithoutIntercomIdAndDirectWithoutAddress) {
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::STAGING);
    QelGlobal::Instance().GetUser() = QelUser(testing::ParseJsonWide(LR"({"id": 42, "email": "a@b.c"})"));
    service_.Answer("GET", "/ip", 200, "", "text/plain");  // the echo knows nothing

    EXPECT_EQ(0, AnalyticsIdentify().GetCode());
    const std::vector<RecordedRequest> posts = RequestsTo(kIdentifyPath);
    ASSERT_EQ(1u, posts.size());
    // An anonymous identify has no traits object at all, unlike the Production one.
    EXPECT_EQ(R"({"type":"identify","anonymousId":"","context":{)" + kApp + R"(,"direct":true,)" + kLibrary +
                  R"(},"timestamp":"T"})",
              WithoutTimestamp(posts[0].body));

    // Nobody logged in: the id in Production is -1.
    QelGlobal::Instance().GetUser() = QelUser();
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
    // A default user yields "-1" as the Production userId.
    EXPECT_EQ(QelString(L"-1"), QelAnalyticsContext().GetUserId());
}

// Code 0 needs a 2xx status with an empty body or a JSON object without error or errors; a non-2xx
// status, an array or plain text gives 1, so 500 with "{}" is still 1.
TEST_F(AnalyticsService, AnswersDecideTheResult) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* contentType;
        int expected;
    };
    const Case cases[] = {
        {"object", 200, R"({"success":true})", "application/json", 0},
        {"empty object", 200, "{}", "application/json", 0},
        {"empty answer", 200, "", "application/json", 0},
        {"error member", 400, R"({"error":"bad write key"})", "application/json", 1},
        {"errors member", 400, R"({"errors":["no"]})", "application/json", 1},
        {"plain text", 200, "OK", "text/plain", 1},
        {"array", 200, "[]", "application/json", 1},
        {"unauthorized, no body", 401, "", "application/json", 1},
        {"server error, no body", 500, "", "text/plain", 1},
        {"unavailable, no body", 503, "", "text/html", 1},
        {"error status, object body", 500, "{}", "application/json", 1},
    };
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both endpoints are re-answered per case, relying on Answer replacing the earlier answer
        // for the same method and path.
        service_.Answer("POST", kIdentifyPath, c.status, c.body, c.contentType);
        service_.Answer("POST", kTrackPath, c.status, c.body, c.contentType);
        service_.ClearRequests();
        EXPECT_EQ(c.expected, AnalyticsIdentify().GetCode());
        // A refused identify is not recorded, so the next login tries again.
        EXPECT_EQ(c.expected == 0 ? 1u : 0u, RequestsTo(kProperties).size());
        EXPECT_EQ(c.expected, AnalyticsTrack(LoginTrack()).GetCode());
    }
}

// Only a call the service answered with 2xx identifies the user: otherwise
// nothing is recorded and the next login tries again. Nothing goes to the
// host's output.
TEST_F(AnalyticsService, IdentifyNotAnsweredIsNotRecorded) {
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
    const struct {
        const char* label;
        std::string base;
        int status;
    } cases[] = {
        {"port refused", RefusedBaseUrl(), 0},
        {"redirect without a body", service_.Url("segment/"), 302},
        {"redirect with a body", service_.Url("segment/"), 301},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetAnalyticsServiceBaseForTests(c.base);
        // 301 gets a text body and 302 none; neither is 2xx, so both must end with a non-zero
        // code.
        service_.Answer("POST", kIdentifyPath, c.status, c.status == 301 ? "Moved." : "", "text/plain");
        service_.ClearRequests();
        ::testing::internal::CaptureStdout();
        const QelError identified = AnalyticsIdentify();
        EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
        // Unlike track, a refused port makes identify report a non-zero code.
        EXPECT_NE(0, identified.GetCode());
        EXPECT_TRUE(RequestsTo(kProperties).empty());
    }

    // A property that cannot be recorded does not change the outcome.
    SetAnalyticsServiceBaseForTests(service_.Url("segment/"));
    service_.Answer("POST", kIdentifyPath, 200, R"({"success":true})");
    // The property creation is refused with 422 while the identify itself is accepted.
    service_.Answer("POST", kProperties, 422, R"({"errors":{"name":["taken"]}})");
    EXPECT_EQ(0, AnalyticsIdentify().GetCode());
}

TEST_F(AnalyticsService, TrackWritesNothingToTheHostOutput) {
    // Contrast with identify, where the same refused port yields a non-zero code.
    SetAnalyticsServiceBaseForTests(RefusedBaseUrl());
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
    const segment::SegmentApiTrack call = LoginTrack();
    ::testing::internal::CaptureStdout();
    const QelError tracked = AnalyticsTrack(call);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    // A transfer that got no answer is no refusal of the call.
    EXPECT_EQ(0, tracked.GetCode());
}

// With nothing answering (the IP echo, the analytics service and the web
// service all refuse), no analytics call writes to the host's output: not
// the address lookup, not the property list, not the property made.
TEST_F(AnalyticsService, NothingReachesTheHostOutputWhenNoServiceAnswers) {
    // Every base points at a refused port, so the fake's request count must stay zero across both
    // rounds.
    SetPublicIpUrlForTests(QelString(RefusedBaseUrl() + "ip"));
    SetAnalyticsServiceBaseForTests(RefusedBaseUrl() + "segment/");
    UseRefusedService();
    // Production sends to all services; Local skips the analytics posts but still looks up and
    // records the property.
    for (const int environment : {QelServerEnvironment::PRODUCTION, QelServerEnvironment::LOCAL}) {
        SCOPED_TRACE(environment);
        SetAnalyticsEnvironmentForTests(environment);
        // Clears the stored address so each round performs the lookup again instead of serving it
        // from the store.
        ResetPublicIpForTests();
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(AnalyticsIsIdentified());
        AnalyticsIdentify();
        AnalyticsTrack(LoginTrack());
        // Flushed so anything buffered is in the capture before it is read.
        std::cout.flush();
        EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    }
    EXPECT_EQ(0u, service_.RequestCount());
}

// The name must equal the key exactly, with letter case, anywhere in the list; an error status
// counts as not identified.
TEST_F(AnalyticsService, IdentifiedWhenAPropertyHasTheExactKey) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool expected;
    };
    const std::string key = AnalyticsNamespace;
    // The same key with its letters upper-cased, to show the name comparison is case-sensitive.
    const std::string upper = QelString(key).MakeUpper().GetUtf8();
    const Case cases[] = {
        {"present", 200,
         R"({"user_properties":[{"name":"other","value":"1"},{"name":")" + key + R"(","value":"42"}]})", true},
        {"letter case differs", 200, R"({"user_properties":[{"name":")" + upper + R"(","value":"42"}]})", false},
        {"empty list", 200, R"({"user_properties":[]})", false},
        {"error answer", 500, R"({"error":"down"})", false},
    };
    for (const Case& c : cases) {
        service_.Answer("GET", kProperties, c.status, c.body);
        service_.ClearRequests();
        EXPECT_EQ(c.expected, AnalyticsIsIdentified()) << c.name;
        const std::vector<RecordedRequest> requests = service_.Requests();
        // Each check is one GET authorized with the user's token.
        ASSERT_EQ(1u, requests.size()) << c.name;
        EXPECT_EQ("GET", requests[0].method);
        EXPECT_EQ("JWT tok-1", requests[0].Header("Authorization"));
    }
}

// An empty URL or empty body sends nothing and returns a message whose URL is empty.
TEST_F(AnalyticsService, SendNeedsAnAddressAndABody) {
    const QelString url(service_.Url("segment/v1/track"));
    EXPECT_TRUE(AnalyticsSend(QelString(), L"{}").GetUrl().empty());
    EXPECT_TRUE(AnalyticsSend(url, QelString()).GetUrl().empty());
    EXPECT_EQ(0u, service_.RequestCount());

    const QelServerHttpMessage message = AnalyticsSend(url, L"{\"a\":1}");
    EXPECT_EQ(QelString(R"({"success":true})"), message.GetResponse());
    EXPECT_FALSE(message.HasError());
    EXPECT_LE(message.GetTimeout(), 0.0);  // only the low-speed abort applies
    EXPECT_EQ("{\"a\":1}", service_.LastRequest().body);
}

TEST_F(AnalyticsService, EndpointAddresses) {
    // An endpoint is the base followed by "v1/" and the name, with no separator added, so the base
    // must end in a slash.
    SetAnalyticsServiceBaseForTests("https://analytics.example/");
    EXPECT_EQ("https://analytics.example/v1/identify", AnalyticsEndpointUrl("identify"));
    EXPECT_EQ("https://analytics.example/v1/track", AnalyticsTrackUrl());
    SetAnalyticsServiceBaseForTests(std::string());
    // The built-in base is the build setting.
    EXPECT_STREQ(QEL_ANALYTICS_URL, AnalyticsServiceBase);
    EXPECT_EQ(std::string(AnalyticsServiceBase) + "v1/track", AnalyticsTrackUrl());
}

// Turns on debug logging into a captured file for each test; the capture is dropped before the
// parent TearDown.
class AnalyticsDebugLog : public AnalyticsService {
protected:
    void SetUp() override {
        AnalyticsService::SetUp();
        // The log is read back through the relative path logs/quelmarin-debug.log.
        capture_.emplace(QelFile(L"C:\\logs\\quelmarin-debug.log"));
        // Without debug mode the log would be empty and the negative checks below would pass for
        // nothing.
        ASSERT_TRUE(QelDebugLog::IsDebugMode());
    }
    void TearDown() override {
        capture_.reset();
        AnalyticsService::TearDown();
    }
    std::optional<quelmarin::testing::DebugLogCapture> capture_;
};

TEST_F(AnalyticsDebugLog, WriteKeyNeverReachesTheLog) {
    SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
    // The 401 makes the client log the failed call: the URL must appear, but neither the key nor
    // its encoded form.
    service_.Answer("POST", kTrackPath, 401, R"({"error":"unauthorized"})");
    EXPECT_EQ(1, AnalyticsTrack(LoginTrack()).GetCode());
    const std::string log = ReadBytes("logs/quelmarin-debug.log");
    EXPECT_NE(log.find("segment/v1/track"), std::string::npos) << log;
    EXPECT_EQ(log.find(kWriteKey), std::string::npos);
    EXPECT_EQ(log.find(std::string(kBasic).substr(6)), std::string::npos);
}

// Standard alphabet with padding: one byte gives two characters and "==", two give three and "=",
// three give four; both overloads must agree, the embedded zero byte must be encoded, and the last
// two cases exercise '/' and '+'.
TEST(AnalyticsBase64, EncodesWithPadding) {
    struct Case {
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
        {std::string("\xFB\xFF", 2), "+/8="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Base64Encode(c.bytes)) << c.expected;
        EXPECT_EQ(c.expected, Base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()));
    }
    // A null pointer with a non-zero length yields an empty string.
    EXPECT_EQ("", Base64Encode(nullptr, 3));
    // Long input: no line breaks.
    EXPECT_EQ(std::string::npos, Base64Encode(std::string(200, 'x')).find('\n'));
}

TEST(AnalyticsBase64, BasicAuthorizationOfTheWriteKey) {
    // The credential is the key followed by ":" with an empty password; true adds the header name,
    // and an empty key encodes ":" alone.
    EXPECT_EQ(std::string(kBasic).substr(6), AnalyticsBasicAuthorization(kWriteKey, false));
    EXPECT_EQ(std::string("Authorization: ") + kBasic, AnalyticsBasicAuthorization(kWriteKey, true));
    EXPECT_EQ("Og==", AnalyticsBasicAuthorization("", false));
}

}  // namespace
}  // namespace quelmarin
