// Login, the steps after a login, and logout, against a loopback fake that
// plays the web service, the analytics service and the public IP echo.

#include <string>
#include <vector>

#include "DebugLogCapture.h"
#include "common/analytics/QelAnalytics.h"
#include "common/caches/QelAppServerCacheManager.h"
#include "common/caches/QelMaterialGlobal.h"
#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelPipingBoltNutCodeGlobal.h"
#include "common/caches/QelPipingSizeGlobal.h"
#include "common/files/QelDebugLog.h"
#include "common/files/QelJson.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelSession.h"
#include "common/server/QelUserFile.h"
#include "http_fixture.h"
#include "platform/windows/WinMessageBox.h"

namespace quelmarin {
namespace {

using testing::RecordedRequest;

// Paths of the fake, which plays the web service under /api/v1 and the analytics service under
// /segment/v1.
const char kSessions[] = "/api/v1/sessions";
const char kSettings[] = "/api/v1/settings";
const char kProperties[] = "/api/v1/user_properties";
const char kIdentify[] = "/segment/v1/identify";
const char kTrack[] = "/segment/v1/track";

const char kEmail[] = "ann@example.com";
// The typed password, which the secrets test looks for in every log and output.
const char kPassword[] = "s3cret-Pa55";
const char kToken[] = "eyJ.new-session.sig";
// The token of the earlier session, which must neither be sent with a login nor appear in any
// output.
const char kOldToken[] = "eyJ.old-session.sig";

// A complete successful answer: user 42, active, no reset pending, organization 7, and kToken as
// its token.
const char kLoginAnswer[] =
    "{\"user\":{\"id\":42,\"email\":\"ann@example.com\",\"first_name\":\"Ann\",\"intercom_id\":\"ic-42\","
    "\"active_flag\":true,\"password_reset_required\":false,\"authentication_token\":\"eyJ.new-session.sig\","
    "\"organization\":{\"id\":7,\"name\":\"Acme\",\"domain\":\"acme.test\"}}}";
const char kLoginAnswerWithoutOrganization[] =
    "{\"user\":{\"id\":42,\"email\":\"ann@example.com\",\"active_flag\":true,"
    "\"authentication_token\":\"eyJ.new-session.sig\"}}";

// Two settings in this order; the post-login test checks that they are loaded in the same order.
const char kTwoSettings[] =
    "{\"settings\":[{\"id\":4,\"name\":\"Report Delimiter\",\"value\":\"COMMA\",\"value_type\":\"string\","
    "\"product\":\"Quarnish\"},{\"id\":2,\"name\":\"Force Mapkey Values\",\"value\":\"false\","
    "\"value_type\":\"bool\",\"product\":\"Quarnish\"}]}";

// An object an application keeps in a logout slot: notes when it goes.
class SlotObject : public QelSessionCacheObject {
public:
    // Holds a reference to the test's vector, so the vector must outlive the object; the fixture's
    // freed_ does.
    SlotObject(std::vector<int>& freed, int slot) : freed_(freed), slot_(slot) {}
    // Records its slot on deletion, so the test sees both which slots were freed and in what
    // order.
    ~SlotObject() override { freed_.push_back(slot_); }

private:
    std::vector<int>& freed_;
    int slot_;
};

class LoginTest : public testing::ServerFixture {
protected:
    // Message boxes are reset and answer IDOK, so a box the code opens returns at once and the
    // test can read it back.
    void SetUp() override {
        ServerFixture::SetUp();
        platform::ResetMessageBoxes();
        platform::SetMessageBoxDefaultAnswer(platform::IDOK);
        UseService(service_);
        // The analytics service and the IP echo are the same fake under other
        // paths; the analytics client acts as in Production, so it does send.
        SetPublicIpUrlForTests(QelString(service_.Url("ip")));
        // The analytics calls go to this fake under segment/, which gives the identify and track
        // paths above.
        SetAnalyticsServiceBaseForTests(service_.Url("segment/"));
        SetAnalyticsWriteKeyForTests("TestWriteKey");
        SetAnalyticsEnvironmentForTests(QelServerEnvironment::PRODUCTION);
        // Default answers for every service a login, its later steps and a logout use; single
        // tests replace some of them.
        service_.Answer("GET", "/ip", 200, "203.0.113.7", "text/plain");
        service_.Answer("POST", kIdentify, 200, "{\"success\":true}");
        service_.Answer("POST", kTrack, 200, "{\"success\":true}");
        service_.Answer("GET", kProperties, 200, "{\"user_properties\":[]}");
        service_.Answer("POST", kProperties, 201, "{\"user_properties\":[]}");
        service_.Answer("GET", kSettings, 200, kTwoSettings);
        service_.Answer("POST", kSessions, 201, kLoginAnswer);
        service_.Answer("DELETE", kSessions, 204, "");
    }

    // Frees the cache manager and all four session slots, so no object a test left behind carries
    // into the next test. The analytics settings are then restored to empty values and -1.
    void TearDown() override {
        // No cache outlives a test, whatever it left.
        FreeCacheManagerSingleton();
        FreeSessionCacheSingleton1();
        FreeSessionCacheSingleton2();
        FreeSessionCacheSingleton3();
        FreeSessionCacheSingleton4();
        service_.Stop();
        SetAnalyticsServiceBaseForTests(std::string());
        SetAnalyticsWriteKeyForTests(std::string());
        SetAnalyticsEnvironmentForTests(-1);
        platform::ResetMessageBoxes();
        ServerFixture::TearDown();
    }

    static QelUser& CurrentUser() { return QelGlobal::Instance().GetUser(); }
    static QelOrganization& CurrentOrganization() { return QelGlobal::Instance().GetOrganization(); }

    // A parse failure is reported as a test failure, but the document is still returned, so the
    // caller goes on.
    static QelJsonDocument Parse(const std::wstring& text) {
        QelJsonDocument document;
        EXPECT_TRUE(QelJsonParse(document, text)) << QelString(text).GetUtf8();
        return document;
    }

    // The state an earlier session left: user 5 of organization 3 with its
    // token, and the credentials typed for the next login.
    static void EarlierSession() {
        // User 5 with the old token and organization 3. A login that fails must leave these, and a
        // login that succeeds must replace them.
        CurrentUser() = QelUser(Parse(L"{\"id\":5,\"first_name\":\"Old\",\"authentication_token\":\"eyJ.old-session.sig\"}"));
        CurrentUser().SetCredentials(QelString(kEmail), QelString(kPassword));
        CurrentOrganization() = QelOrganization(Parse(L"{\"id\":3,\"name\":\"Old Org\"}"));
    }

    // A logged-in state as a successful login leaves it.
    static void LoggedIn() {
        // The user comes from the answer's "user" member, so id 42, kToken and e-mail match what a
        // login would have taken.
        CurrentUser() = QelUser::GetFromJsonMember(Parse(QelString(kLoginAnswer)), QelUser::SingularKey());
        CurrentOrganization() = QelOrganization(Parse(L"{\"id\":7,\"name\":\"Acme\"}"));
    }

    // Keeps the order in which the requests were made, so at(0) is the first matching request.
    std::vector<RecordedRequest> RequestsTo(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : service_.Requests()) {
            if (request.method == method && request.path == path) found.push_back(request);
        }
        return found;
    }

    // One "METHOD path" line per request, so a whole sequence of requests can be compared in one
    // step.
    std::vector<std::string> RequestLines() const {
        std::vector<std::string> lines;
        for (const RecordedRequest& request : service_.Requests()) lines.push_back(request.method + " " + request.path);
        return lines;
    }

    static std::string UserFile() { return std::string(kProductFolder) + "/cache/user.json"; }

    testing::FakeWebService service_;
    // Filled by SlotObject destructors.
    std::vector<int> freed_;  // logout slots whose objects were deleted
};

// ----- Login -----

TEST_F(LoginTest, LoginSendsTheCredentialsWithoutTokenAndTakesTheServersUser) {
    // The earlier session holds a token; the checks below show that the login request leaves it
    // out.
    EarlierSession();
    EXPECT_EQ(Login().GetCode(), 0);

    // Exactly one request: a login sends nothing but the POST to the sessions path.
    ASSERT_EQ(service_.RequestCount(), 1u);
    const RecordedRequest request = service_.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kSessions);
    EXPECT_EQ(request.body, std::string("{\"email\":\"") + kEmail + "\",\"password\":\"" + kPassword + "\"}");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("X-Quelmarin-Client"), "app");
    EXPECT_FALSE(request.HasHeader("Authorization"));

    EXPECT_EQ(CurrentUser().GetId(), 42);
    EXPECT_EQ(CurrentUser().GetFirstName(), L"Ann");
    EXPECT_EQ(CurrentUser().GetEmail(), QelString(kEmail));
    EXPECT_EQ(CurrentUser().GetToken(), QelString(kToken));
    // Once the login succeeds the password is cleared; the e-mail and the server's token stay.
    EXPECT_TRUE(CurrentUser().GetPassword().empty());  // the typed password is not held on
    EXPECT_EQ(CurrentOrganization().GetId(), 7);
    EXPECT_EQ(CurrentOrganization().GetName(), L"Acme");
    // A login writes no cached user file, least of all one with the token.
    EXPECT_FALSE(IsOnDisk(UserFile()));
}

TEST_F(LoginTest, LoginRequestAsBuilt) {
    // An old token is set first, so the empty authorization below shows RequestLogin leaves it
    // out.
    CurrentUser().SetToken(QelString(kOldToken));
    const QelAppServerHttpMessage message = RequestLogin(QelString(kEmail), QelString(kPassword));
    EXPECT_EQ(message.GetUrl(), QelString(service_.Url("api/v1/sessions")));
    // A login gets a timeout of 30 and a body marked confidential.
    EXPECT_EQ(message.GetTimeout(), 30.0);
    EXPECT_TRUE(message.GetAuthorization().empty());
    EXPECT_TRUE(message.IsBodyConfidential());
    EXPECT_EQ(message.GetResponse(), QelString(kLoginAnswer));
    EXPECT_FALSE(service_.LastRequest().HasHeader("Authorization"));

    // Nothing is sent without an e-mail or a password.
    service_.ClearRequests();
    // Either credential empty gives a message with no URL and no answer, and nothing is sent.
    for (const auto& credentials : {std::make_pair("", kPassword), std::make_pair(kEmail, "")}) {
        const QelAppServerHttpMessage empty = RequestLogin(QelString(credentials.first), QelString(credentials.second));
        EXPECT_TRUE(empty.GetUrl().empty());
        EXPECT_TRUE(empty.GetResponse().empty());
        EXPECT_TRUE(empty.GetAuthorization().empty());
    }
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(LoginTest, LoginWithoutCredentialsSendsNothingButDropsTheToken) {
    const struct {
        const char* email;
        const char* password;
    } cases[] = {{kEmail, ""}, {"", kPassword}, {"", ""}};
    for (const auto& c : cases) {
        EarlierSession();
        CurrentUser().SetCredentials(QelString(c.email), QelString(c.password));
        // Code 3 for each case. The old token is dropped, but the rest of the earlier user, id 5,
        // stays.
        EXPECT_EQ(Login().GetCode(), 3);
        EXPECT_FALSE(CurrentUser().HasToken());
        EXPECT_EQ(CurrentUser().GetId(), 5);
    }
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(LoginTest, RefusedOrUnusableAnswersLeaveNoTokenAndTheSessionAsItWas) {
    const std::wstring reset =
        L"Your account has a pending required password reset.\n\nYou must reset your password before you can log in.";
    const std::wstring deactivated =
        L"Your account has been deactivated by your administrator.\n\n"
        L"Please contact your system administrator for more information.";
    const struct {
        const char* label;
        int status;
        const char* answer;
        int code;
        std::wstring message;
    } cases[] = {
        {"password refused", 401, "{\"error\":\"Invalid email or password.\"}", 6,
         L"Could not find user in the repsonse"},
        {"no JSON", 502, "<html>Bad Gateway</html>", 5, L"Could not parse POST response"},
        {"array", 200, "[{\"user\":{}}]", 5, L"Could not parse POST response"},
        {"reset required (and active)", 200,
         "{\"user\":{\"id\":42,\"active_flag\":true,\"password_reset_required\":true,"
         "\"authentication_token\":\"eyJ.new-session.sig\",\"organization\":{\"id\":7}}}",
         12, reset},
        {"reset required and deactivated", 200,
         "{\"user\":{\"id\":42,\"active_flag\":false,\"password_reset_required\":true}}", 12, reset},
        {"deactivated", 200,
         "{\"user\":{\"id\":42,\"active_flag\":false,\"authentication_token\":\"eyJ.new-session.sig\","
         "\"organization\":{\"id\":7}}}",
         15, deactivated},
        {"user not an object", 200, "{\"user\":\"ann\"}", 15, deactivated},
    };
    // The codes for the cases are 6, 5, 5, 12, 12, 15 and 15. A pending reset gives 12 even where
    // the user is also deactivated, and a "user" that is not an object gives the deactivated
    // answer, 15.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EarlierSession();
        service_.Answer("POST", kSessions, c.status, c.answer);
        const QelError result = Login();
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(result.GetMessage(), c.message);
        // Whatever the failure, the earlier session stays as it was except for its token, and no
        // box is shown.
        EXPECT_FALSE(CurrentUser().HasToken());
        EXPECT_EQ(CurrentUser().GetId(), 5);
        EXPECT_EQ(CurrentUser().GetEmail(), QelString(kEmail));
        EXPECT_EQ(CurrentOrganization().GetId(), 3);
    }
    EXPECT_TRUE(platform::MessageBoxesShown().empty());
}

TEST_F(LoginTest, UserWithoutTokenOrOrganizationIsTakenButFails) {
    const struct {
        const char* label;
        const char* answer;
        const wchar_t* message;
        bool token;
    } cases[] = {
        {"no token",
         "{\"user\":{\"id\":42,\"email\":\"ann@example.com\",\"active_flag\":true,\"organization\":{\"id\":7}}}",
         L"Could not find the authentication token", false},
        {"no organization", kLoginAnswerWithoutOrganization, L"Could not find organization in the repsonse", true},
        {"organization not an object",
         "{\"user\":{\"id\":42,\"active_flag\":true,\"authentication_token\":\"eyJ.new-session.sig\","
         "\"organization\":\"Acme\"}}",
         L"Could not find organization in the repsonse", true},
    };
    // The user is taken (id 42) and the password cleared, but the result is still code 6. The
    // token is kept where the answer had one, and the organization stays 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EarlierSession();
        service_.Answer("POST", kSessions, 200, c.answer);
        const QelError result = Login();
        EXPECT_EQ(result.GetCode(), 6);
        EXPECT_EQ(result.GetMessage(), c.message);
        EXPECT_EQ(CurrentUser().GetId(), 42);
        EXPECT_EQ(CurrentUser().GetToken(), c.token ? QelString(kToken) : QelString());
        EXPECT_TRUE(CurrentUser().GetPassword().empty());
        EXPECT_EQ(CurrentOrganization().GetId(), 3);  // unchanged
    }
}

TEST_F(LoginTest, UnreachableServerGivesAnEmptyAnswer) {
    UseRefusedService();
    EarlierSession();

    ::testing::internal::CaptureStdout();
    const QelError result = Login();
    const std::string output = ::testing::internal::GetCapturedStdout();

    // A refused connection gives code 5 with no message; the line printed on standard output
    // carries no password.
    EXPECT_EQ(result.GetCode(), 5);
    EXPECT_FALSE(result.HasMessage());
    EXPECT_NE(output.find("Empty response returned from POST\n"), std::string::npos) << output;
    EXPECT_EQ(output.find(kPassword), std::string::npos) << output;
    EXPECT_FALSE(CurrentUser().HasToken());
    EXPECT_EQ(CurrentOrganization().GetId(), 3);
    EXPECT_TRUE(platform::MessageBoxesShown().empty());
}

TEST_F(LoginTest, UnsupportedProtocolIsShownInABox) {
    // A custom environment whose URLs use an unknown scheme, so the transfer itself fails.
    ASSERT_FALSE(QelGlobal::Instance()
                     .GetServerEnvironment()
                     .SetCustom(L"Odd", L"httpx://127.0.0.1:9/api/v1/", L"httpx://127.0.0.1:9/", QelString())
                     .IsError());
    EarlierSession();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Login().GetCode(), 5);
    ::testing::internal::GetCapturedStdout();

    // That failure shows one box, with "Unsupported Protocol" as both its title and its text.
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Unsupported Protocol");
    EXPECT_EQ(boxes[0].title, L"Unsupported Protocol");
}

TEST_F(LoginTest, PendingMigrationAnswerIsShownInABox) {
    service_.Answer("POST", kSessions, 500,
                    "{\"status\":500,\"error\":\"Internal Server Error\","
                    "\"exception\":\"#<ActiveRecord::PendingMigrationError: Migrations are pending.>\"}");
    EarlierSession();
    // A 500 whose JSON names a pending migration gives code 6 and a box titled with the answer's
    // "error" value, its text quoting the exception.
    EXPECT_EQ(Login().GetCode(), 6);
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"Internal Server Error");
    EXPECT_NE(boxes[0].text.find(L"PendingMigrationError"), std::wstring::npos);
}

// ----- After the login -----

TEST_F(LoginTest, PostLoginStepsFetchSettingsIdentifyOnceAndTrackTheLogin) {
    // A user property in the analytics namespace whose value matches user 42 marks the user as
    // identified already.
    const std::string identified =
        std::string("{\"user_properties\":[{\"name\":\"") + AnalyticsNamespace + "\",\"value\":\"42\"}]}";
    const struct {
        const char* label;
        const char* settings;
        bool alreadyIdentified;
        size_t settingsSet;
    } cases[] = {
        {"first login", kTwoSettings, false, 2},
        {"identified before, no settings", "{\"settings\":[]}", true, 0},
        {"settings unreadable", "<html></html>", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The globals and the stored public IP are reset for each case. Otherwise the address
        // stored in the first case would keep GET /ip out of the later ones.
        QelGlobal::ResetForTests();
        ResetPublicIpForTests();
        // The reset drops the service set in SetUp, so the fake is named again.
        UseService(service_);
        LoggedIn();
        service_.ClearRequests();
        service_.Answer("GET", kSettings, 200, c.settings);
        service_.Answer("GET", kProperties, 200, c.alreadyIdentified ? identified : "{\"user_properties\":[]}");

        EXPECT_EQ(PostLoginSteps().GetCode(), 0);

        // Settings and user properties come first. A user not yet identified then gets the IP
        // lookup, identify and a recorded property; an identified one only the IP lookup. Track
        // comes last in both cases.
        std::vector<std::string> expected = {"GET /api/v1/settings", "GET /api/v1/user_properties"};
        if (!c.alreadyIdentified) {
            expected.insert(expected.end(),
                            {"GET /ip", "POST /segment/v1/identify", "POST /api/v1/user_properties"});
        } else {
            expected.push_back("GET /ip");
        }
        expected.push_back("POST /segment/v1/track");
        EXPECT_EQ(RequestLines(), expected);

        // The web service is asked with the session's token, the analytics
        // service with its write key.
        EXPECT_EQ(RequestsTo("GET", kSettings).at(0).Header("Authorization"), std::string("JWT ") + kToken);
        const RecordedRequest track = RequestsTo("POST", kTrack).at(0);
        // rfind with position 0 checks only that the header starts with "Basic ".
        EXPECT_EQ(track.Header("Authorization").rfind("Basic ", 0), 0u);
        // The event name is compared as the code sends it. The track body must carry the user id,
        // but no properties and no token.
        EXPECT_NE(track.body.find("\"event\":\"Loged In\""), std::string::npos) << track.body;
        EXPECT_NE(track.body.find("\"userId\":\"42\""), std::string::npos) << track.body;
        EXPECT_EQ(track.body.find("\"properties\""), std::string::npos) << track.body;
        EXPECT_EQ(track.body.find(kToken), std::string::npos) << track.body;
        if (!c.alreadyIdentified) {
            const RecordedRequest identify = RequestsTo("POST", kIdentify).at(0);
            EXPECT_NE(identify.body.find("\"email\":\"ann@example.com\""), std::string::npos) << identify.body;
        }

        const QelSettingPtrList loaded = QelGlobal::Instance().GetSettings().GetAll();
        // Empty or unreadable settings load none, and PostLoginSteps still returns 0.
        ASSERT_EQ(loaded.size(), c.settingsSet);
        if (c.settingsSet > 0) {
            EXPECT_EQ(loaded[0]->GetName(), L"Report Delimiter");
            EXPECT_EQ(loaded[1]->GetName(), L"Force Mapkey Values");
        }
    }
}

TEST_F(LoginTest, LoginThenPostLoginStepsAgainstTheServices) {
    CurrentUser().SetCredentials(QelString(kEmail), QelString(kPassword));
    ASSERT_EQ(Login().GetCode(), 0);
    EXPECT_EQ(PostLoginSteps().GetCode(), 0);
    EXPECT_EQ(RequestsTo("POST", kSessions).size(), 1u);
    EXPECT_EQ(RequestsTo("POST", kIdentify).size(), 1u);
    EXPECT_EQ(RequestsTo("POST", kTrack).size(), 1u);
    // The user property that records the identification, for the new user.
    const std::vector<RecordedRequest> recorded = RequestsTo("POST", kProperties);
    // One property is recorded, sent with the new session's token, showing the identification was
    // stored for the user just logged in.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Header("Authorization"), std::string("JWT ") + kToken);
    EXPECT_NE(recorded[0].body.find(AnalyticsNamespace), std::string::npos);
}

TEST_F(LoginTest, PostLoginStepsWithServicesDownStillSucceed) {
    LoggedIn();
    // Every service is stopped. The steps still succeed, load no settings and leave the session's
    // token in place.
    service_.Stop();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(PostLoginSteps().GetCode(), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(QelGlobal::Instance().GetSettings().HasSettings());
    EXPECT_EQ(CurrentUser().GetToken(), QelString(kToken));
}

// ----- Secrets -----

TEST_F(LoginTest, PasswordAndTokenReachNoLogAndNoOutput) {
    // The folder that the log path names must exist before the capture starts.
    MakeFolder("log");
    const quelmarin::testing::DebugLogCapture capture(QelFile(L"C:\\log\\quelmarin-debug.log"));

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A refused login (an error answer is logged), a good one, the steps after
    // it and the logout.
    EarlierSession();
    // The refused answer echoes the password, so the logged error answer would carry it unless it
    // is masked.
    service_.Answer("POST", kSessions, 401,
                    std::string("{\"error\":\"Invalid password\",\"password\":\"") + kPassword + "\"}");
    Login();
    service_.Answer("POST", kSessions, 201, kLoginAnswer);
    // The credentials are set again before the second login, which must succeed.
    CurrentUser().SetCredentials(QelString(kEmail), QelString(kPassword));
    Login();
    PostLoginSteps();
    service_.Answer("DELETE", kSessions, 401, "{\"error\":\"Not Authenticated\"}");
    Logout();
    const std::string output = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    const std::string log = ReadBytes("log/quelmarin-debug.log");

    // The log must show the login and the later steps; otherwise the secret checks below would
    // pass on an empty log.
    EXPECT_NE(log.find("/api/v1/sessions"), std::string::npos) << log;  // the log was written
    EXPECT_NE(log.find("Performing Post-Login Steps"), std::string::npos) << log;
    for (const char* secret : {kPassword, kToken, kOldToken}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << "\n" << output;
    }
}

// ----- Logout -----

TEST_F(LoginTest, LogoutEndsTheSessionWhateverTheServiceAnswers) {
    // A cached user file with CRLF line ends, compared byte for byte after the logout.
    const std::string cached = "{\r\n  \"email\": \"ann@example.com\"\r\n}";

    const struct {
        const char* label;
        int status;
        const char* answer;  // null: the service cannot be reached
    } cases[] = {
        {"ended", 204, ""},
        {"token refused", 401, "{\"error\":\"Not Authenticated\"}"},
        {"service unreachable", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelGlobal::ResetForTests();
        // A null answer stands for a service that refuses the connection; the other cases route
        // the DELETE to the fake with the given status.
        if (c.answer == nullptr) {
            UseRefusedService();
        } else {
            UseService(service_);
            service_.Answer("DELETE", kSessions, c.status, c.answer);
        }
        // Requests are cleared, so the count below holds only the logout.
        service_.ClearRequests();
        MakeFile(UserFile(), cached);
        LoggedIn();
        QelGlobal::Instance().GetSettings().SetAll(QelSetting::ToSharedList(QelSetting::ParseList(
            QelString(kTwoSettings), QelSetting::PluralKey())));

        ::testing::internal::CaptureStdout();
        // Logout returns 0 whether the service ends the session, refuses the token or cannot be
        // reached.
        EXPECT_EQ(Logout().GetCode(), 0);
        ::testing::internal::GetCapturedStdout();

        if (c.answer != nullptr) {
            ASSERT_EQ(service_.RequestCount(), 1u);
            const RecordedRequest request = service_.LastRequest();
            EXPECT_EQ(request.method, "DELETE");
            EXPECT_EQ(request.path, kSessions);
            EXPECT_TRUE(request.body.empty());
            EXPECT_EQ(request.Header("Authorization"), std::string("JWT ") + kToken);
            EXPECT_EQ(request.Header("X-Quelmarin-Client"), "app");
            EXPECT_EQ(request.Header("Content-Type"), "application/json");
        }
        // No session is left, but the e-mail is, for the next login.
        EXPECT_EQ(CurrentUser().GetId(), -1);
        EXPECT_FALSE(CurrentUser().HasToken());
        EXPECT_TRUE(CurrentUser().GetFirstName().empty());
        EXPECT_EQ(CurrentUser().GetEmail(), QelString(kEmail));
        EXPECT_EQ(CurrentOrganization().GetId(), -1);
        EXPECT_FALSE(CurrentOrganization().HasName());
        // The cached user file is not touched.
        EXPECT_EQ(ReadBytes(UserFile()), cached);
    }
}

TEST_F(LoginTest, LogoutFreesTheSessionsCaches) {
    LoggedIn();
    // The units route is answered before the manager is built; the checks that follow show that
    // building it brings up the unit and piping-size globals.
    service_.Answer("GET", "/api/v1/units", 200, "{\"units\":[{\"id\":1,\"name\":\"mm\"}]}");
    // The object is not deleted here; Logout has to free it, and afterwards GetInstance is null.
    new QelAppServerCacheManager();  // registers itself; the session owns it
    ASSERT_NE(QelAppServerCacheManager::GetInstance(), nullptr);
    ASSERT_TRUE(QelModelUnitGlobal::HasInstance());
    ASSERT_TRUE(QelPipingSizeGlobal::HasInstance());
    // One SlotObject in each of the four slots; each notes its slot in freed_ when deleted.
    for (int slot = 1; slot <= 4; ++slot) SetSessionCacheSingleton(slot, new SlotObject(freed_, slot));

    service_.ClearRequests();
    EXPECT_EQ(Logout().GetCode(), 0);
    // Only the logout went out: nothing was fetched again on the way.
    EXPECT_EQ(RequestLines(), std::vector<std::string>{"DELETE /api/v1/sessions"});
    EXPECT_EQ(QelAppServerCacheManager::GetInstance(), nullptr);
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());
    EXPECT_FALSE(QelPipingSizeGlobal::HasInstance());
    EXPECT_FALSE(QelMaterialGlobal::HasInstance());
    EXPECT_FALSE(QelPipingBoltNutCodeGlobal::HasInstance());
    // The slots are freed in order 1 to 4, and each slot reads null afterwards.
    EXPECT_EQ(freed_, (std::vector<int>{1, 2, 3, 4}));
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(GetSessionCacheSingleton(slot), nullptr);

    // Without a manager or slot objects there is nothing to free.
    EXPECT_EQ(ResetSessionGlobals().GetCode(), 0);
    EXPECT_EQ(freed_.size(), 4u);
}

TEST_F(LoginTest, AfterLogoutALoginNeedsOnlyThePassword) {
    LoggedIn();
    ::testing::internal::CaptureStdout();
    Logout();
    ::testing::internal::GetCapturedStdout();
    service_.ClearRequests();

    // After logout the e-mail survives, so typing only the password gives a login body with both
    // credentials and a new token.
    CurrentUser().SetCredentials(CurrentUser().GetEmail(), QelString(kPassword));
    EXPECT_EQ(Login().GetCode(), 0);
    EXPECT_EQ(service_.LastRequest().body,
              std::string("{\"email\":\"") + kEmail + "\",\"password\":\"" + kPassword + "\"}");
    EXPECT_EQ(CurrentUser().GetToken(), QelString(kToken));
}

}  // namespace
}  // namespace quelmarin
