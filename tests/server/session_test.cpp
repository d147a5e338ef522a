// The cached user file and the session restore at start-up, against a
// loopback web service.

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "DebugLogCapture.h"
#include "common/files/QelDebugLog.h"
#include "common/files/QelJson.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelSession.h"
#include "common/server/QelUserFile.h"
#include "http_fixture.h"
#include "platform/windows/WinFileSecurity.h"

namespace quelmarin {
namespace {

// Later checks compare the restored token against this exact text and search the log and the
// output for it.
const char kToken[] = "eyJ.session-token.sig";
// This is the single-line form written by hand. A restore that confirms the token must leave these
// bytes untouched.
const char kCachedWithToken[] = "{\"email\":\"ann@example.com\",\"authentication_token\":\"eyJ.session-token.sig\"}";
// These are the exact bytes Write produces for a user without a token: a two-space indent, CR LF
// line ends and no final newline.
const char kEmailOnlyOnDisk[] = "{\r\n  \"email\": \"ann@example.com\"\r\n}";

// The user nests an organization with id 7, which a confirmed restore must make current.
const char kMeWithOrganization[] =
    "{\"user\":{\"id\":42,\"email\":\"ann@example.com\",\"first_name\":\"Ann\",\"role\":\"admin\","
    "\"organization\":{\"id\":7,\"name\":\"Acme\",\"domain\":\"acme.test\"}}}";
// The same user without an organization key, so a restore must leave the current organization at
// -1.
const char kMeWithoutOrganization[] = "{\"user\":{\"id\":42,\"email\":\"ann@example.com\",\"first_name\":\"Ann\"}}";

class SessionTest : public testing::ServerFixture {
protected:
    // File security is reset before binding the loopback service. An owner-only failure switched
    // on by an earlier test therefore cannot reach this one.
    void SetUp() override {
        ServerFixture::SetUp();
        platform::ResetFileSecurity();
        UseService(service_);
    }

    void TearDown() override {
        // Stopping the service and resetting file security again undoes any
        // SetOwnerOnlyCreateFailure left on by the test.
        service_.Stop();
        platform::ResetFileSecurity();
        ServerFixture::TearDown();
    }

    // This path is relative to the fixture's product folder; it goes through OnDisk before any
    // system call.
    static std::string UserFile() { return std::string(kProductFolder) + "/cache/user.json"; }
    void WriteUserFile(const std::string& bytes) const { MakeFile(UserFile(), bytes); }

    // Names in the user file's folder other than the file itself: a write
    // must leave no temporary file behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        // If the cache folder does not exist, opendir fails and the list stays empty. Tests read
        // that as no leftovers.
        if (DIR* folder = ::opendir(OnDisk(std::string(kProductFolder) + "/cache").c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string name = entry->d_name;
                // The dot entries and the user file itself are skipped, so any other name, such as
                // a temporary from a write, is reported.
                if (name != "." && name != ".." && name != "user.json") names.push_back(name);
            }
            ::closedir(folder);
        }
        return names;
    }

    // This checks the path QelUserFile resolves, so it follows an installation-path change the
    // same way Path does.
    static bool UserFileIsOwnerOnly() { return platform::IsOwnerOnly(QelUserFile::Path()); }

    static QelUser& CurrentUser() { return QelGlobal::Instance().GetUser(); }
    static QelOrganization& CurrentOrganization() { return QelGlobal::Instance().GetOrganization(); }
    // The restore fills the global user and organization, the same objects the assertions then
    // read.
    static QelError Restore() { return RestoreSession(CurrentUser(), CurrentOrganization()); }

    testing::FakeWebService service_;
};

// ----- The cached user file -----

TEST_F(SessionTest, UserFileFollowsTheInstallationPathWhenItExists) {
    // With no installation path set, Path falls back to the per-user folder under AppData.
    const QelString productFile = L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\cache\\user.json";
    EXPECT_EQ(QelUserFile::Path(), productFile);

    // Only "Install" exists, so the "Missing" row checks that a setting naming an absent folder
    // falls back as well.
    MakeFolder("Install");
    const struct {
        const wchar_t* setting;
        QelString path;
    } cases[] = {
        {L"C:\\Install", L"C:\\Install\\cache\\user.json"},
        {L"C:\\Install\\", L"C:\\Install\\cache\\user.json"},
        {L"C:\\Missing\\", productFile},
        {L"", productFile},
    };
    // With or without a trailing backslash the setting gives the same path. An empty setting
    // behaves like a missing folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.setting).GetUtf8());
        // The setting is not reset between rows; each row overwrites the value left by the
        // previous one.
        QelGlobal::Instance().GetSettings().GetGeneral().GetInstallationPathSetting()->SetValue(QelValue(c.setting));
        EXPECT_EQ(QelUserFile::Path(), c.path);
    }
}

// Each row starts from a deleted file and a fresh user, then checks Read's code and what it set.
TEST_F(SessionTest, UserFileReadsEachForm) {
    const struct {
        const char* label;
        const char* content;  // null: no file
        int code;
        const wchar_t* email;
        const wchar_t* token;
    } cases[] = {
        {"no file", nullptr, 17, L"", L""},
        {"empty file", "", 3, L"", L""},
        {"no JSON", "email=ann@example.com", 3, L"", L""},
        {"array", "[{\"email\":\"ann@example.com\"}]", 3, L"", L""},
        {"e-mail only", "{\"email\":\"ann@example.com\"}", 0, L"ann@example.com", L""},
        {"blanks around the e-mail", "{\"email\":\"  ann@example.com \\t\"}", 0, L"ann@example.com", L""},
        {"e-mail and token", kCachedWithToken, 0, L"ann@example.com", L"eyJ.session-token.sig"},
        {"as written, indented with CR LF", kEmailOnlyOnDisk, 0, L"ann@example.com", L""},
        {"no '@'", "{\"email\":\"ann.example.com\",\"authentication_token\":\"t\"}", 5, L"", L"t"},
        {"e-mail not a text", "{\"email\":5}", 5, L"", L""},
        {"token not a text", "{\"email\":\"ann@example.com\",\"authentication_token\":null}", 0,
         L"ann@example.com", L""},
        {"token only", "{\"authentication_token\":\"t\"}", 5, L"", L"t"},
    };
    // A bad e-mail gives code 5, yet a text token is still taken, as the "no '@'" and "token only"
    // rows show. A token that is not text is left empty with code 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(OnDisk(UserFile()).c_str());
        // A null content leaves the file absent rather than empty, which separates code 17 from
        // code 3.
        if (c.content != nullptr) WriteUserFile(c.content);
        QelUser user;
        EXPECT_EQ(QelUserFile::Read(user).GetCode(), c.code);
        EXPECT_EQ(user.GetEmail(), c.email);
        EXPECT_EQ(user.GetToken(), c.token);
    }

    // An e-mail the file cannot give leaves the one the user had.
    WriteUserFile("{\"email\":\"nobody\"}");
    QelUser user;
    user.SetCredentials(L"bob@example.com", L"pw");
    // "nobody" has no '@'. The rejected e-mail does not make the read count as IsError.
    EXPECT_FALSE(QelUserFile::Read(user).IsError());
    EXPECT_EQ(user.GetEmail(), L"bob@example.com");
    // When the file's e-mail is rejected, neither the e-mail nor the password is touched.
    EXPECT_EQ(user.GetPassword(), L"pw");

    // A write cut short can leave the file padded with NULs: the text before
    // them still reads.
    WriteUserFile(kEmailOnlyOnDisk + std::string(512, '\0'));
    QelUser padded;
    EXPECT_EQ(QelUserFile::Read(padded).GetCode(), 0);
    EXPECT_EQ(padded.GetEmail(), L"ann@example.com");
    // Text after the NULs is ignored too, even when it is not JSON.
    WriteUserFile(kCachedWithToken + std::string(3, '\0') + "garbage");
    EXPECT_EQ(QelUserFile::Read(padded).GetCode(), 0);
    EXPECT_EQ(padded.GetToken(), QelString(kToken));
}

TEST_F(SessionTest, UserFileIsWrittenIndentedForItsOwnerOnly) {
    QelUser user;
    // A password is set only to show that Write never stores it.
    user.SetCredentials(L"ann@example.com", L"never written");
    user.SetToken(QelString(kToken));

    // The folders are made on the way.
    ASSERT_FALSE(IsOnDisk(std::string(kProductFolder) + "/cache"));
    // The second argument asks for the token to be written; false, further down, leaves it out.
    EXPECT_EQ(QelUserFile::Write(user, true).GetCode(), 0);
    EXPECT_EQ(ReadBytes(UserFile()),
              "{\r\n  \"email\": \"ann@example.com\",\r\n  \"authentication_token\": \"eyJ.session-token.sig\"\r\n}");
    EXPECT_TRUE(UserFileIsOwnerOnly());

    QelUser readBack;
    EXPECT_EQ(QelUserFile::Read(readBack).GetCode(), 0);
    EXPECT_EQ(readBack.GetEmail(), L"ann@example.com");
    EXPECT_EQ(readBack.GetToken(), QelString(kToken));
    // Nothing was stored for the password, so the read-back user has none.
    EXPECT_TRUE(readBack.GetPassword().empty());

    // A file others could read (an older one, say) is replaced by an owner-only one.
    ::chmod(OnDisk(UserFile()).c_str(), 0644);
    // The file was made 0644 first, so this write must leave it owner-only again and no temporary
    // file behind.
    EXPECT_EQ(QelUserFile::Write(user, false).GetCode(), 0);
    EXPECT_EQ(ReadBytes(UserFile()), kEmailOnlyOnDisk);
    EXPECT_TRUE(UserFileIsOwnerOnly());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SessionTest, FailedUserFileWriteKeepsTheOldFile) {
    WriteUserFile(kCachedWithToken);
    // This forces the owner-only create to fail, so Write cannot produce its new file.
    platform::SetOwnerOnlyCreateFailure(true);
    QelUser user;
    user.SetCredentials(L"bob@example.com", L"");
    // Write reports code 14. The earlier file keeps every byte, and no temporary is left beside
    // it.
    EXPECT_EQ(QelUserFile::Write(user, false).GetCode(), 14);
    EXPECT_EQ(ReadBytes(UserFile()), kCachedWithToken);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SessionTest, UserFileDelete) {
    // Delete gives code 17 when there is nothing to delete: before any file exists, and again
    // after a successful delete.
    EXPECT_EQ(QelUserFile::Delete().GetCode(), 17);
    WriteUserFile(kCachedWithToken);
    EXPECT_EQ(QelUserFile::Delete().GetCode(), 0);
    EXPECT_FALSE(IsOnDisk(UserFile()));
    EXPECT_EQ(QelUserFile::Delete().GetCode(), 17);
}

// ----- Session restore -----

TEST_F(SessionTest, RestoreWithoutFileChangesNothing) {
    // Credentials set before the restore must survive when no file exists.
    CurrentUser().SetCredentials(L"bob@example.com", L"pw");
    EXPECT_EQ(Restore().GetCode(), 0);
    EXPECT_EQ(CurrentUser().GetEmail(), L"bob@example.com");
    EXPECT_EQ(CurrentUser().GetPassword(), L"pw");
    EXPECT_FALSE(CurrentUser().HasToken());
    // Without a file no request is sent and no file is created.
    EXPECT_EQ(service_.RequestCount(), 0u);
    EXPECT_FALSE(IsOnDisk(UserFile()));
}

TEST_F(SessionTest, RestoreWithEmailOnlyAsksNothing) {
    // The blanks around the e-mail are trimmed on restore, while the file itself keeps them.
    const std::string content = "{\"email\":\" ann@example.com \"}";
    WriteUserFile(content);
    CurrentUser().SetCredentials(L"bob@example.com", L"pw");

    EXPECT_EQ(Restore().GetCode(), 0);
    EXPECT_EQ(CurrentUser().GetEmail(), L"ann@example.com");
    // The cached e-mail replaces the one set before, and the password is cleared along with it.
    EXPECT_TRUE(CurrentUser().GetPassword().empty());
    EXPECT_FALSE(CurrentUser().HasToken());
    EXPECT_EQ(CurrentUser().GetId(), -1);
    // Without a token nothing is asked of the service, and the id stays -1.
    EXPECT_EQ(service_.RequestCount(), 0u);
    EXPECT_EQ(ReadBytes(UserFile()), content);
}

TEST_F(SessionTest, RestoreWithConfirmedTokenTakesTheServersUser) {
    const struct {
        const char* label;
        const char* answer;
        int organizationId;
    } cases[] = {
        {"with organization", kMeWithOrganization, 7},
        {"without organization", kMeWithoutOrganization, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from reset globals, rebinds the service and clears recorded requests, so
        // the single-request check counts only this row.
        QelGlobal::ResetForTests();
        UseService(service_);
        service_.ClearRequests();
        service_.Answer("GET", "/api/v1/me", 200, c.answer);
        WriteUserFile(kCachedWithToken);
        // An organization from before: replaced even when the answer holds none.
        QelJsonDocument old;
        ASSERT_TRUE(QelJsonParse(old, L"{\"id\":3,\"name\":\"Old\"}"));
        // An organization with id 3 is set before the restore; both rows expect it replaced, by -1
        // when the answer holds none.
        CurrentOrganization() = QelOrganization(old);

        EXPECT_EQ(Restore().GetCode(), 0);
        EXPECT_EQ(CurrentUser().GetId(), 42);
        EXPECT_EQ(CurrentUser().GetFirstName(), L"Ann");
        EXPECT_EQ(CurrentUser().GetEmail(), L"ann@example.com");
        // The user keeps the token that was sent; the answer carries none.
        EXPECT_EQ(CurrentUser().GetToken(), QelString(kToken));  // the one sent
        EXPECT_EQ(CurrentOrganization().GetId(), c.organizationId);

        ASSERT_EQ(service_.RequestCount(), 1u);
        const testing::RecordedRequest request = service_.LastRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/api/v1/me");
        // The header is "JWT " plus the token. The GET has no body but still sends a JSON content
        // type.
        EXPECT_EQ(request.Header("Authorization"), std::string("JWT ") + kToken);
        EXPECT_EQ(request.Header("X-Quelmarin-Client"), "app");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_TRUE(request.body.empty());
        // A confirmed token stays in the file.
        EXPECT_EQ(ReadBytes(UserFile()), kCachedWithToken);
    }
    // The last row has no organization, so -1 remains after the loop.
    EXPECT_EQ(CurrentOrganization().GetId(), -1);
}

// Each row counts as refusing the token: a 401, a 403, or a 200 with no usable user (not JSON, no
// user, a non-object user, or id 0).
TEST_F(SessionTest, RestoreWithRefusedTokenForgetsItOnDiskOnly) {
    const struct {
        const char* label;
        int status;
        const char* answer;
    } cases[] = {
        {"token refused", 401, "{\"error\":\"Not Authenticated\"}"},
        {"token forbidden", 403, "{\"error\":\"Forbidden\"}"},
        {"answer no JSON", 200, "<html>maintenance</html>"},
        {"answer without user", 200, "{\"me\":{}}"},
        {"user without id", 200, "{\"user\":{\"id\":0,\"email\":\"ann@example.com\"}}"},
        {"user not an object", 200, "{\"user\":\"ann\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelGlobal::ResetForTests();
        UseService(service_);
        service_.Answer("GET", "/api/v1/me", c.status, c.answer);
        WriteUserFile(kCachedWithToken);
        ::chmod(OnDisk(UserFile()).c_str(), 0644);

        // Restore still returns 0 on a refusal.
        EXPECT_EQ(Restore().GetCode(), 0);
        // The e-mail survives for the next login; the token is off the disk...
        EXPECT_EQ(ReadBytes(UserFile()), kEmailOnlyOnDisk);
        EXPECT_TRUE(UserFileIsOwnerOnly());
        EXPECT_TRUE(Leftovers().empty());
        // ...but kept for this run.
        EXPECT_EQ(CurrentUser().GetEmail(), L"ann@example.com");
        // The token stays in memory for this run, but no id and no organization are taken.
        EXPECT_EQ(CurrentUser().GetToken(), QelString(kToken));
        EXPECT_EQ(CurrentUser().GetId(), -1);
        EXPECT_EQ(CurrentOrganization().GetId(), -1);
    }
}

// A transport failure or a status other than 2xx, 401 or 403 gives no verdict; a 500 carrying a
// valid user is no confirmation either.
TEST_F(SessionTest, RestoreWithoutVerdictOnTheTokenKeepsTheFileAsItIs) {
    // Offline, or an answer that says nothing about the token: the user must
    // not have to log in again once the service is back.
    const std::string onDisk =
        "{\r\n    \"email\": \"ann@example.com\" ,\r\n    \"authentication_token\": \"eyJ.session-token.sig\"\r\n}\r\n";

    const struct {
        const char* label;
        int status;
        const char* answer;  // null: the port is closed, no answer comes
    } cases[] = {
        {"port closed", 0, nullptr},
        {"server error", 500, "{\"error\":\"Internal Server Error\",\"status\":500}"},
        {"unavailable", 503, "<html>maintenance</html>"},
        {"redirection", 302, ""},
        {"not found", 404, "{\"error\":\"Not Found\"}"},
        // A user in an error answer is no confirmation.
        {"server error with a user", 500, kMeWithOrganization},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelGlobal::ResetForTests();
        if (c.answer == nullptr) {
            // The client is pointed at a closed port, so service_ records no request and the
            // expected count is 0.
            UseRefusedService();
        } else {
            UseService(service_);
            service_.Answer("GET", "/api/v1/me", c.status, c.answer);
        }
        WriteUserFile(onDisk);
        ::chmod(OnDisk(UserFile()).c_str(), 0644);
        // Requests are cleared after the answers are set, so the count covers only the restore.
        service_.ClearRequests();

        EXPECT_EQ(Restore().GetCode(), 0);
        EXPECT_EQ(service_.RequestCount(), c.answer == nullptr ? 0u : 1u);
        EXPECT_EQ(ReadBytes(UserFile()), onDisk);
        // The 0644 permissions survive, which shows the file was not rewritten at all.
        EXPECT_FALSE(UserFileIsOwnerOnly());  // not even written again
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(CurrentUser().GetEmail(), L"ann@example.com");
        EXPECT_EQ(CurrentUser().GetToken(), QelString(kToken));
        EXPECT_EQ(CurrentUser().GetId(), -1);
        EXPECT_EQ(CurrentOrganization().GetId(), -1);
    }
}

// With the owner-only create failing, the rewrite after a 401 fails. Restore still returns 0, and
// the file keeps its token.
TEST_F(SessionTest, FailedRewriteAfterRefusalKeepsTheCachedFile) {
    service_.Answer("GET", "/api/v1/me", 401, "{\"error\":\"Not Authenticated\"}");
    WriteUserFile(kCachedWithToken);
    platform::SetOwnerOnlyCreateFailure(true);

    EXPECT_EQ(Restore().GetCode(), 0);
    EXPECT_EQ(ReadBytes(UserFile()), kCachedWithToken);
    EXPECT_EQ(CurrentUser().GetEmail(), L"ann@example.com");
}

TEST_F(SessionTest, TokenReachesNoLogAndNoOutput) {
    MakeFolder("log");
    // The debug log goes to a file the test reads back afterwards.
    const quelmarin::testing::DebugLogCapture capture(QelFile(L"C:\\log\\quelmarin-debug.log"));
    service_.Answer("GET", "/api/v1/me", 401, "{\"error\":\"Not Authenticated\"}");
    WriteUserFile(kCachedWithToken);

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The result is ignored; only what reached the log and the two output streams is checked.
    Restore();
    const std::string output = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    const std::string log = ReadBytes("log/quelmarin-debug.log");

    // Finding the request path shows that the log was written, so the absence of the token below
    // is meaningful.
    EXPECT_NE(log.find("/api/v1/me"), std::string::npos) << log;  // the log was written
    EXPECT_EQ(log.find(kToken), std::string::npos) << log;
    EXPECT_EQ(output.find(kToken), std::string::npos) << output;
}

// RefreshSession sends the global user's token, not that of the user it fills, and takes a user
// only when it has a positive id.
TEST_F(SessionTest, RefreshSendsTheCurrentTokenAndNeedsAUserWithAnId) {
    CurrentUser().SetToken(L"current");
    QelUser user;
    QelOrganization organization;

    service_.Answer("GET", "/api/v1/me", 200, "not json");
    // A body that is not JSON, or a JSON array, gives code 24.
    EXPECT_EQ(RefreshSession(user, organization).GetCode(), 24);
    service_.Answer("GET", "/api/v1/me", 200, "[1]");
    EXPECT_EQ(RefreshSession(user, organization).GetCode(), 24);

    service_.Answer("GET", "/api/v1/me", 200, "{\"user\":{\"id\":-5,\"email\":\"x@example.com\"}}");
    // With id -5 the code is 0 but nothing is taken, not even the e-mail.
    EXPECT_EQ(RefreshSession(user, organization).GetCode(), 0);
    EXPECT_FALSE(user.HasEmail());  // nothing taken

    // The organization is read inside the user; an unusable one leaves the given one.
    service_.Answer("GET", "/api/v1/me", 200,
                    "{\"user\":{\"id\":9,\"organization\":\"Acme\"},\"organization\":{\"id\":8}}");
    EXPECT_EQ(RefreshSession(user, organization).GetCode(), 0);
    EXPECT_EQ(user.GetId(), 9);
    // The filled user receives the global token, not one from the answer.
    EXPECT_EQ(user.GetToken(), L"current");
    EXPECT_EQ(organization.GetId(), -1);

    service_.Answer("GET", "/api/v1/me", 200, kMeWithOrganization);
    EXPECT_EQ(RefreshSession(user, organization).GetCode(), 0);
    EXPECT_EQ(organization.GetId(), 7);
    EXPECT_EQ(organization.GetName(), L"Acme");
    EXPECT_EQ(service_.LastRequest().Header("Authorization"), "JWT current");

    // Without a token the request still goes, with an empty authorization.
    CurrentUser().ClearToken();
    // With the token cleared, the header ends right after "JWT ", and the URL is the service's
    // base plus api/v1/me.
    const QelAppServerHttpMessage message = RequestMe();
    EXPECT_EQ(message.GetAuthorization(), L"Authorization: JWT ");
    EXPECT_EQ(message.GetUrl(), QelString(service_.Url("api/v1/me")));
    EXPECT_EQ(service_.LastRequest().Header("X-Quelmarin-Client"), "app");
}

}  // namespace
}  // namespace quelmarin
