// HTTP messages: what Send puts on the wire, how it reads the answer, and
// how transfer failures become codes.

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DebugLogCapture.h"
#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinShell.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::RecordedRequest;
using testing::Route;
using testing::Stopwatch;

// libcurl's global state for the whole test program, as the launcher holds
// it from start-up to termination.
class CurlEnvironment : public ::testing::Environment {
public:
    // A nonzero result from the global libcurl setup fails the environment before any test in the
    // program runs.
    void SetUp() override { ASSERT_EQ(HttpGlobalInit(), 0); }
    void TearDown() override { HttpGlobalCleanup(); }
};
// The static initializer registers the environment before RUN_ALL_TESTS, so SetUp runs once before
// the first test and TearDown once after the last; googletest takes ownership of the object.
const ::testing::Environment* const g_curl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

// Shared by the message tests: each test gets a fresh fake web service and an output stream that
// it can search after a send.
class HttpMessageTest : public testing::ServerFixture {
protected:
    // Sends without verbose output, so the stream gets only what Send writes in that mode.
    QelError Send(QelServerHttpMessage& message) { return message.Send(false, out_); }

    FakeWebService service_;
    std::ostringstream out_;
};

// Method numbers 1 to 4 have texts and every other number gives an empty one. Both ToString forms
// must agree, and FromString ignores letter case, so "patch" gives 4, while an unknown or empty
// text gives 0.
TEST(HttpValueTypes, MethodAndContentTypeTexts) {
    const struct {
        int number;
        const wchar_t* text;
    } methods[] = {{0, L""}, {1, L"POST"}, {2, L"GET"}, {3, L"DELETE"}, {4, L"PATCH"}, {5, L""}, {-1, L""}};
    for (const auto& m : methods) {
        EXPECT_EQ(QelServerHttpMethod(m.number).ToString(), m.text) << m.number;
        EXPECT_EQ(QelServerHttpMethod::ToString(QelServerHttpMethod(m.number)), m.text);
    }
    EXPECT_EQ(QelServerHttpMethod::FromString(L"patch"), 4);
    EXPECT_EQ(QelServerHttpMethod::FromString(L"Get"), 2);
    EXPECT_EQ(QelServerHttpMethod::FromString(L"PUT"), 0);
    EXPECT_EQ(QelServerHttpMethod::FromString(L""), 0);
    // Building from a lower-case text must give the same method as building from the number.
    EXPECT_TRUE(QelServerHttpMethod(L"delete") == QelServerHttpMethod(QelServerHttpMethod::DELETE));
    EXPECT_FALSE(QelServerHttpMethod().IsSet());

    // Content types 1 to 3 have texts; 0 and the out-of-range 4 give an empty text.
    const struct {
        int number;
        const wchar_t* text;
    } types[] = {{0, L""},
                 {1, L"application/x-www-form-urlencoded"},
                 {2, L"application/xml"},
                 {3, L"application/json"},
                 {4, L""}};
    for (const auto& t : types) {
        EXPECT_EQ(QelServerHttpContentType(t.number).ToString(), t.text) << t.number;
        // Only non-empty texts are read back, because the empty text cannot tell 0 from 4.
        if (*t.text != L'\0') {
            EXPECT_EQ(QelServerHttpContentType::FromString(t.text), t.number);
        }
    }
    // FromString of a content type also ignores case; a type outside the three gives 0.
    EXPECT_EQ(QelServerHttpContentType::FromString(L"Application/JSON"), 3);
    EXPECT_EQ(QelServerHttpContentType::FromString(L"text/plain"), 0);
    EXPECT_TRUE(QelServerHttpContentType(3).IsJson());
    EXPECT_TRUE(QelServerHttpContentType(2).IsXml());
    EXPECT_TRUE(QelServerHttpContentType(1).IsFormUrlEncoded());
}

// A message built with no arguments has no URL and no method, a timeout of -1, no progress
// observer and a total time of zero.
TEST(HttpValueTypes, NewMessageState) {
    const QelServerHttpMessage empty;
    EXPECT_TRUE(empty.GetUrl().empty());
    EXPECT_FALSE(empty.IsSecure());
    EXPECT_EQ(empty.GetTimeout(), -1.0);
    EXPECT_FALSE(empty.GetMethod().IsSet());
    EXPECT_EQ(empty.GetProgress(), nullptr);
    EXPECT_EQ(empty.GetTotalTime(), 0.0);

    // Only the scheme decides the secure flag, letter case counting.
    const struct {
        const wchar_t* url;
        bool secure;
    } cases[] = {{L"https://127.0.0.1/", true}, {L"ftps://127.0.0.1/", true}, {L"http://127.0.0.1/", false},
                 {L"HTTPS://127.0.0.1/", false}, {L"", false}};
    for (const auto& c : cases) {
        // Only the URL varies here; method, body and content type stay fixed.
        const QelServerHttpMessage message(QelServerHttpMethod::GET, c.url, L"", QelServerHttpContentType::JSON);
        EXPECT_EQ(message.IsSecure(), c.secure) << QelString(c.url).GetUtf8();
    }
}

// The same path answers all four methods. Content-Type, Authorization, User-Agent and the two
// extra headers go out with every request, but the body goes out only for POST and PATCH, although
// each message is given one.
TEST_F(HttpMessageTest, SendsMethodHeadersAndBodyAsGiven) {
    service_.Answer("POST", "/x", 200, "{}");
    service_.Answer("GET", "/x", 200, "{}");
    service_.Answer("DELETE", "/x", 200, "{}");
    service_.Answer("PATCH", "/x", 200, "{}");
    // Non-ASCII UTF-8 bytes check that the body travels byte for byte, with no re-encoding from
    // the wide string.
    const std::string json = "{\"name\":\"caf\xC3\xA9\",\"n\":1}";
    const struct {
        int method;
        const char* text;
        bool bodySent;
    } cases[] = {{QelServerHttpMethod::POST, "POST", true},
                 {QelServerHttpMethod::GET, "GET", false},
                 {QelServerHttpMethod::DELETE, "DELETE", false},
                 {QelServerHttpMethod::PATCH, "PATCH", true},
                 // Without a method libcurl's own GET goes out, never an empty request line.
                 {QelServerHttpMethod::NONE, "GET", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QelServerHttpMessage message(c.method, QelString(service_.Url("x")), QelString(json),
                                     QelServerHttpContentType::JSON);
        // The whole header line is given, prefix included; the service records only the value
        // after the colon.
        message.SetAuthorization(L"Authorization: JWT token-1");
        message.AddHeader(L"X-First: 1");
        message.AddHeader(L"X-Second: 2");
        EXPECT_EQ(Send(message).GetCode(), 0);

        const RecordedRequest request = service_.LastRequest();
        EXPECT_EQ(request.method, c.text);
        EXPECT_EQ(request.body, c.bodySent ? json : std::string());
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.Header("Authorization"), "JWT token-1");
        EXPECT_EQ(request.Header("User-Agent"), "libcurl-agent/1.0");
        EXPECT_EQ(request.Header("X-First"), "1");
        EXPECT_EQ(request.Header("X-Second"), "2");
        // A GET or DELETE does not move its unsent body into the query string.
        EXPECT_TRUE(request.query.empty());
    }
}

// The content type decides what becomes of the body: valid JSON goes out unchanged, invalid JSON
// is percent-encoded ("a b" becomes "a%20b"), form text goes out as UTF-8, XML sends no body but
// keeps its header, and no type sends the text as it is without a Content-Type header.
TEST_F(HttpMessageTest, BodyEncodingFollowsContentType) {
    service_.Answer("POST", "/x", 200, "{}");
    const struct {
        const char* label;
        int contentType;
        QelString body;
        std::string sent;
        std::string contentTypeHeader;
    } cases[] = {
        {"valid JSON byte for byte", QelServerHttpContentType::JSON, QelString("{\"a\": [1, 2], \"t\": \"\xE2\x82\xAC\"}"),
         "{\"a\": [1, 2], \"t\": \"\xE2\x82\xAC\"}", "application/json"},
        {"invalid JSON percent-encoded", QelServerHttpContentType::JSON, QelString("a b"), "a%20b", "application/json"},
        {"form text in UTF-8", QelServerHttpContentType::FORM_URLENCODED, QelString("a=1&b=\xC3\xA9"),
         "a=1&b=\xC3\xA9", "application/x-www-form-urlencoded"},
        {"XML never sent", QelServerHttpContentType::XML, QelString("<a/>"), "", "application/xml"},
        // An empty "Content-Type: " line makes libcurl send no such header.
        {"no content type", QelServerHttpContentType::NONE, QelString("plain"), "plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // POST in every case, so that any dropped body is caused by the content type and not by
        // the method.
        QelServerHttpMessage message(QelServerHttpMethod::POST, QelString(service_.Url("x")), c.body, c.contentType);
        // The result code is ignored; only what reached the service is checked.
        Send(message);
        const RecordedRequest request = service_.LastRequest();
        EXPECT_EQ(request.body, c.sent);
        EXPECT_EQ(request.Header("Content-Type"), c.contentTypeHeader);
        // No authorization line, no authorization header.
        EXPECT_FALSE(request.HasHeader("Authorization"));
    }
}

// Code 0 needs a 2xx status and a JSON object. A 404 with an object still fails but keeps its body
// with HasError false. Plain text, a JSON array and the 422 answer with errors set HasError. An
// empty 200 answer fails and stores nothing.
TEST_F(HttpMessageTest, AnswersAndTheirCodes) {
    const struct {
        const char* label;
        int status;
        std::string body;
        int code;
        bool stored;
        bool errorAnswer;
    } cases[] = {
        {"JSON object", 200, "{\"id\":7}", 0, true, false},
        {"created", 201, "{\"id\":7}", 0, true, false},
        // An error status fails whatever the body, which is kept for the caller.
        {"error status with an object", 404, "{\"id\":7}", 1, true, false},
        {"plain text", 200, "1.2.3", 1, true, true},
        {"error answer", 422, "{\"errors\":{\"email\":[\"taken\"]}}", 1, true, true},
        {"JSON array", 200, "[1,2]", 1, true, true},
        {"empty answer", 200, "", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case answers the same path with its own status and body; the content type is plain
        // text on purpose, since the message must report it as received.
        service_.Answer("GET", "/answer", c.status, c.body, "text/plain; charset=utf-8");
        QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service_.Url("answer")), L"",
                                     QelServerHttpContentType::JSON);
        EXPECT_EQ(Send(message).GetCode(), c.code);
        EXPECT_EQ(message.GetResponse().GetUtf8(), c.stored ? c.body : std::string());
        if (c.stored) {
            EXPECT_EQ(message.GetResponseContentType(), L"text/plain; charset=utf-8");
            EXPECT_EQ(message.GetBytesDownloaded(), static_cast<double>(c.body.size()));
            // The byte count and end time are checked only when an answer was stored.
            EXPECT_TRUE(message.GetEndTime().IsValid());
        }
        // The start time is set even when the answer is empty and nothing is stored.
        EXPECT_TRUE(message.GetStartTime().IsValid());
        EXPECT_EQ(message.HasError(), c.errorAnswer);
    }
}

// Sending the same message three times: an empty answer fails with code 1 and leaves the earlier
// answer in place, while a new non-empty answer replaces it.
TEST_F(HttpMessageTest, ReusedMessageKeepsItsAnswerUntilANewOneArrives) {
    service_.Answer("GET", "/r", 200, "{\"v\":1}");
    QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service_.Url("r")), L"",
                                 QelServerHttpContentType::JSON);
    ASSERT_EQ(Send(message).GetCode(), 0);
    service_.Answer("GET", "/r", 200, "");
    EXPECT_EQ(Send(message).GetCode(), 1);
    EXPECT_EQ(message.GetResponse(), L"{\"v\":1}");
    service_.Answer("GET", "/r", 200, "{\"v\":2}");
    EXPECT_EQ(Send(message).GetCode(), 0);
    EXPECT_EQ(message.GetResponse(), L"{\"v\":2}");
    // Only ClearResponse empties a stored answer.
    message.ClearResponse();
    EXPECT_TRUE(message.GetResponse().empty());
}

// Each libcurl failure becomes a fixed number: 15 when nothing listens, 11 for an unknown scheme,
// 1 for an address that cannot be parsed. None of them carries a message or leaves an answer
// behind.
TEST_F(HttpMessageTest, TransferFailuresMapToFixedCodes) {
    // A port that was just free: nothing listens there any more.
    const std::string closedUrl = RefusedBaseUrl() + "x";
    const struct {
        const char* label;
        std::string url;
        int code;
    } cases[] = {
        {"cannot connect", closedUrl, 15},
        {"unsupported protocol", "qelnope://127.0.0.1/x", 11},
        {"malformed address", "http://[127.0.0.1/x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The stream is emptied for each case, so its text must come from that case alone.
        out_.str("");
        QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(c.url), L"", QelServerHttpContentType::JSON);
        const QelError error = Send(message);
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_FALSE(error.HasMessage());
        EXPECT_TRUE(message.GetResponse().empty());
        // libcurl's reason goes to the stream even when not verbose.
        EXPECT_FALSE(out_.str().empty());
    }

    // A message without a URL fails with 5 before any request leaves, so the service records no
    // request.
    QelServerHttpMessage noUrl;
    EXPECT_EQ(Send(noUrl).GetCode(), 5);
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(HttpMessageTest, TimeOutEndsASlowAnswer) {
    Route slow;
    slow.body = "{}";
    slow.delay = std::chrono::milliseconds(5000);
    service_.SetRoute("GET", "/slow", slow);

    // Half a second is held to the one second libcurl can count.
    QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service_.Url("slow")), L"",
                                 QelServerHttpContentType::JSON);
    // A 5-second delay against a 0.5-second limit.
    message.SetTimeout(0.5);
    const Stopwatch watch;
    // A time-out gives code 25. At least 0.9 seconds shows the limit was rounded up to one second
    // and not cut to zero; under 3 seconds shows the delay was not waited out.
    EXPECT_EQ(Send(message).GetCode(), 25);
    EXPECT_GE(watch.Seconds(), 0.9);
    EXPECT_LT(watch.Seconds(), 3.0);
}

TEST_F(HttpMessageTest, StalledAnswerIsAbandoned) {
    Route stalled;
    stalled.stall = true;
    service_.SetRoute("GET", "/stall", stalled);
    // A server that sends nothing must trip the low-speed limit of 1000 bytes a second over 1
    // second, so the transfer ends well before any overall limit.
    QelServerTransferPolicy::SetLowSpeedLimitForTests(1000, 1);

    QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service_.Url("stall")), L"",
                                 QelServerHttpContentType::JSON);
    const Stopwatch watch;
    EXPECT_EQ(Send(message).GetCode(), 25);
    EXPECT_LT(watch.Seconds(), 4.0);
    EXPECT_TRUE(message.GetResponse().empty());
}

// Get, Post and Delete send at once and return the message holding its answer. Get sends JSON as
// its content type, and Delete sends no body even when one is given.
TEST_F(HttpMessageTest, StaticBuilders) {
    service_.Answer("GET", "/b", 200, "{\"got\":true}");
    service_.Answer("POST", "/b", 200, "{\"posted\":true}");
    service_.Answer("DELETE", "/b", 200, "{\"deleted\":true}");

    const QelServerHttpMessage got = QelServerHttpMessage::Get(QelString(service_.Url("b")));
    EXPECT_EQ(got.GetResponse(), L"{\"got\":true}");
    EXPECT_EQ(service_.LastRequest().Header("Content-Type"), "application/json");

    const QelServerHttpMessage posted = QelServerHttpMessage::Post(QelString(service_.Url("b")), L"{\"k\":1}");
    EXPECT_EQ(posted.GetResponse(), L"{\"posted\":true}");
    EXPECT_EQ(service_.LastRequest().body, "{\"k\":1}");

    const QelServerHttpMessage deleted = QelServerHttpMessage::Delete(QelString(service_.Url("b")), L"{\"k\":1}");
    EXPECT_EQ(deleted.GetResponse(), L"{\"deleted\":true}");
    EXPECT_EQ(service_.LastRequest().method, "DELETE");
    EXPECT_TRUE(service_.LastRequest().body.empty());

    service_.ClearRequests();
    // With an empty URL each builder returns a message with no URL and no method and sends
    // nothing; GetToFile also creates no file.
    for (const QelServerHttpMessage& none :
         {QelServerHttpMessage::Get(L""), QelServerHttpMessage::Post(L"", L"{}"),
          QelServerHttpMessage::Delete(L"", L"{}"), QelServerHttpMessage::GetToFile(L"", QelFile(L"C:\\f.bin"))}) {
        EXPECT_TRUE(none.GetUrl().empty());
        EXPECT_FALSE(none.GetMethod().IsSet());
    }
    EXPECT_EQ(service_.RequestCount(), 0u);
    // The fixture maps "C:\f.bin" to "f.bin" under its test folder.
    EXPECT_FALSE(IsOnDisk("f.bin"));
}

// Counts calls and keeps the last download figures, then asks every time to abort, to show that
// the answer is not acted on.
class CountingObserver : public QelServerHttpMessageProgress {
public:
    // Only the first two figures are kept; the last two are ignored.
    QelError Progress(std::int64_t downloadTotal, std::int64_t downloaded, std::int64_t, std::int64_t) override {
        ++calls;
        lastTotal = downloadTotal;
        lastDownloaded = downloaded;
        // Asking to stop has no effect: the transfer goes on.
        return QelError(QelErrorCode::USER_ABORT);
    }
    int calls = 0;
    std::int64_t lastTotal = 0;
    std::int64_t lastDownloaded = 0;
};

// The body is a 200000-character JSON string: 200002 bytes with its quotes, large enough to draw
// progress calls.
TEST_F(HttpMessageTest, ProgressObserverIsToldButCannotStop) {
    const std::string big(200000, 'x');
    service_.Answer("GET", "/big", 200, "\"" + big + "\"");
    CountingObserver observer;
    QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service_.Url("big")), L"",
                                 QelServerHttpContentType::JSON);
    message.SetProgress(&observer);
    // A copied message keeps the same observer pointer, not a copy of the observer.
    const QelServerHttpMessage copy(message);
    EXPECT_EQ(copy.GetProgress(), &observer);

    Send(message);
    EXPECT_EQ(message.GetResponse().size(), big.size() + 2);
    EXPECT_GT(observer.calls, 0);
    // The last call saw every byte, so the transfer ran to its end despite the abort request.
    EXPECT_EQ(observer.lastDownloaded, static_cast<std::int64_t>(big.size() + 2));
    EXPECT_NE(observer.GetTransfer(), nullptr);
}

// Throws from every call, to check that the exception is stopped inside the message.
class ThrowingObserver : public QelServerHttpMessageProgress {
public:
    QelError Progress(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {
        throw std::runtime_error("observer failed");
    }
};

// An exception must not cross libcurl, nor leave Send or Download into the
// host: a throwing observer is ignored like its result.
TEST_F(HttpMessageTest, ThrowingObserverStopsNothing) {
    service_.Answer("GET", "/o", 200, "{\"ok\":true}");
    ThrowingObserver observer;
    QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service_.Url("o")), L"",
                                 QelServerHttpContentType::JSON);
    message.SetProgress(&observer);
    EXPECT_EQ(Send(message).GetCode(), 0);
    EXPECT_EQ(message.GetResponse(), L"{\"ok\":true}");
    // The download writes its file in full, read back from its path without the drive.
    EXPECT_EQ(message.Download(QelFile(L"C:\\dl\\o.json"), false, out_).GetCode(), 0);
    EXPECT_EQ(ReadBytes("dl/o.json"), "{\"ok\":true}");
}

// The login sends a password in its body and a token in its header, and answers 401, so the
// verbose path runs for a failed request.
TEST_F(HttpMessageTest, VerboseOutputHidesSecrets) {
    service_.Answer("POST", "/sessions", 401, "{\"error\":\"Invalid email or password\"}");
    QelServerHttpMessage login(QelServerHttpMethod::POST, QelString(service_.Url("sessions")),
                               L"{\"email\":\"a@b.c\",\"password\":\"hunter2\"}", QelServerHttpContentType::JSON);
    login.SetAuthorization(L"Authorization: JWT secret-token");
    // The body is confidential from its password field alone, without SetBodyConfidential.
    EXPECT_TRUE(login.IsBodyConfidential());

    ::testing::internal::CaptureStderr();
    std::ostringstream out;
    EXPECT_EQ(login.Send(true, out).GetCode(), 1);
    const std::string trace = ::testing::internal::GetCapturedStderr();

    // The request really carried both secrets...
    EXPECT_EQ(service_.LastRequest().Header("Authorization"), "JWT secret-token");
    EXPECT_NE(service_.LastRequest().body.find("hunter2"), std::string::npos);
    // ...but neither the trace nor the verbose output shows them.
    EXPECT_NE(trace.find("Authorization: [hidden]"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("secret-token"), std::string::npos);
    EXPECT_EQ(out.str().find("hunter2"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("HTTP POST to "), std::string::npos);
    EXPECT_NE(out.str().find("Invalid email or password"), std::string::npos);

    // A body is confidential when marked, or when it carries a password.
    QelServerHttpMessage plain(QelServerHttpMethod::POST, L"http://127.0.0.1/", L"{\"email\":\"a@b.c\"}",
                               QelServerHttpContentType::JSON);
    EXPECT_FALSE(plain.IsBodyConfidential());
    plain.SetBodyConfidential(true);
    EXPECT_TRUE(plain.IsBodyConfidential());
}

// OpenUrl hands the address to ShellExecute with the "open" verb; the call log records it as
// fields joined by "|". A shell result of 28 becomes code 25. The shell and the log are reset at
// both ends, so no other test sees this state.
TEST(HttpValueTypes, OpenUrlUsesTheShell) {
    platform::ResetShell();
    platform::CallLog::Clear();
    EXPECT_EQ(OpenUrl(L"https://support.quelmarin.example/").GetCode(), 0);
    const std::vector<platform::Call> calls = platform::CallLog::Calls(L"ShellExecute");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].detail.find(L"open|https://support.quelmarin.example/|"), 0u);
    platform::SetShellResult(28);
    EXPECT_EQ(OpenUrl(L"https://support.quelmarin.example/").GetCode(), 25);
    platform::ResetShell();
    platform::CallLog::Clear();
}

// Runs the message tests with the debug log captured to a file; the assertion makes sure the
// capture turned debug mode on.
class HttpDebugLogTest : public HttpMessageTest {
protected:
    void SetUp() override {
        HttpMessageTest::SetUp();
        // The optional lets the capture start after the base SetUp and not when the fixture is
        // built.
        capture_.emplace(QelFile(L"C:\\logs\\quelmarin-debug.log"));
        ASSERT_TRUE(QelDebugLog::IsDebugMode());
    }
    void TearDown() override {
        // The capture ends before the base TearDown, the reverse of the order in SetUp.
        capture_.reset();
        HttpMessageTest::TearDown();
    }
    std::optional<quelmarin::testing::DebugLogCapture> capture_;
    std::string Log() const { return ReadBytes("logs/quelmarin-debug.log"); }
};

// Two failed requests carry the same token. The login body has a password, and the second answer
// echoes the token, so the log must hide credentials in both the request and the answer while
// keeping the rest.
TEST_F(HttpDebugLogTest, ErrorAnswerIsLoggedWithoutCredentials) {
    service_.Answer("POST", "/sessions", 401, "{\"error\":\"Invalid email or password\"}");
    // This answer echoes the token it was sent.
    service_.Answer("POST", "/things", 422,
                    "{\"errors\":{\"name\":[\"blank\"]},\"seen\":\"Authorization: JWT secret-token\"}");

    QelServerHttpMessage login(QelServerHttpMethod::POST, QelString(service_.Url("sessions")),
                               L"{\"email\":\"a@b.c\",\"password\":\"hunter2\"}", QelServerHttpContentType::JSON);
    login.SetAuthorization(L"Authorization: JWT secret-token");
    EXPECT_EQ(Send(login).GetCode(), 1);

    QelServerHttpMessage other(QelServerHttpMethod::POST, QelString(service_.Url("things")), L"{\"name\":\"\"}",
                               QelServerHttpContentType::JSON);
    other.SetAuthorization(L"Authorization: JWT secret-token");
    EXPECT_EQ(Send(other).GetCode(), 1);

    const std::string log = Log();
    EXPECT_NE(log.find(" - HTTP POST to " + service_.Url("sessions")), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid email or password"), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_EQ(log.find("secret-token"), std::string::npos);
    // Other bodies are kept, for the record of what was refused.
    EXPECT_NE(log.find("{\"name\":\"\"}"), std::string::npos);
    EXPECT_NE(log.find("blank"), std::string::npos);
}

}  // namespace
}  // namespace quelmarin
