// The program-wide state: every member, the folders its local files are
// looked up in, and the steps of its construction.

#include <fstream>
#include <string>
#include <vector>

#include "common/files/QelDebugLog.h"
#include "common/foundation/QelSystem.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelSession.h"
#include "http_fixture.h"
#include "platform/windows/WinEnvironment.h"

namespace quelmarin {
namespace {

// Where the host installation's folder is, for a host started from
// C:\Program Files\Common Files\host\bin\xtop.exe.
const char kHostImage[] = "Program Files/Common Files/host/bin/xtop.exe";
// The same host image as a Windows path: SetUp makes it the module path, and the startup-folders
// test expects it back unchanged.
const wchar_t kHostImageW[] = L"C:\\Program Files\\Common Files\\host\\bin\\xtop.exe";
// The host installation's configuration folder, relative to the root of drive C:; it is searched
// second, after the product's own config folder.
const char kHostConfig[] = "Program Files/Common Files/apps/quelmarin/config";
// Made under C: and set as the current directory, so C:\work is the working folder whose local
// files must never be taken.
const char kWorkFolder[] = "work";

std::string ServerLines(const std::string& name, const std::string& base) {
    return "QUELMARIN_INSTALLATION_NAME = " + name + "\r\nQUELMARIN_API_URL = " + base +
           "api/v1/\r\nQUELMARIN_APP_URL = " + base + "\r\n";
}

class ProgramStateTest : public testing::ServerFixture {
protected:
    // The base SetUp maps drive C first, so the host image, the work folder and the directory
    // change below all land on the test's own drive.
    void SetUp() override {
        ServerFixture::SetUp();
        // Saved so TearDown can restore the log path after a test redirects the debug log into the
        // work folder.
        originalLog_ = QelDebugLog::GetLogPath();
        MakeFile(kHostImage, "host");
        platform::SetModulePath(kHostImageW);
        MakeFolder(kWorkFolder);
        // Asserted, because if the directory change failed, the files in the work folder would not
        // be in the working folder and the checks that ignore them would prove nothing.
        ASSERT_TRUE(platform::SetCurrentDirectory(L"C:\\work"));
    }

    void TearDown() override {
        // Debug mode is turned off before the log path is restored, so a test that enabled it does
        // not keep logging into the next test.
        if (QelDebugLog::IsDebugMode()) QelDebugLog::SetDebugMode(false);
        QelDebugLog::ResetForTesting(originalLog_);
        ServerFixture::TearDown();
    }

    // The user's own "config" folder under the product data folder; it is searched first of all.
    std::string ProductConfig() const { return std::string(kProductFolder) + "/config"; }

private:
    QelFile originalLog_;
};

// The ids and the proxy port start at -1, and the installation path is the LocalAppData folder set
// by the fixture with "Quelmarin\" appended.
TEST_F(ProgramStateTest, MembersStartAsTheirDefaults) {
    QelGlobal& global = QelGlobal::Instance();
    EXPECT_TRUE(global.GetArguments().empty());
    EXPECT_EQ(global.GetUser().GetId(), -1);
    EXPECT_EQ(global.GetOrganization().GetId(), -1);
    EXPECT_TRUE(global.GetServerEnvironment().IsProduction());
    EXPECT_EQ(global.GetProxySettings().GetPort(), -1);
    EXPECT_EQ(global.GetApplicationInfo().GetCadSystem(), QelCadSystem(QelCadSystem::NONE));
    EXPECT_FALSE(global.GetApplicationInfo().HasProductArgument());
    EXPECT_FALSE(global.GetInstallationFlags().IsDevelopment());
    EXPECT_FALSE(global.GetSettings().HasSettings());
    EXPECT_EQ(global.GetSettings().GetGeneral().GetInstallationPath(),
              L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\");
    EXPECT_FALSE(global.GetGrabCadRecord().GetUserConfigPath().IsSet());
    EXPECT_TRUE(global.GetGrabCadRecord().GetProjects().empty());

    // The accessors give the members themselves.
    global.GetApplicationInfo().SetCadSystem(QelCadSystem::CREO);
    // Read again through Instance() to show that the change made through the returned reference
    // persists in the single program-wide object.
    EXPECT_EQ(QelGlobal::Instance().GetApplicationInfo().GetCadSystem(), QelCadSystem(QelCadSystem::CREO));
    // Changed through the setting object and read back through the derived getter, which must
    // report the new value.
    global.GetSettings().GetGeneral().GetInstallationPathSetting()->SetValue(QelValue(L"D:\\q\\"));
    EXPECT_EQ(QelGlobal::Instance().GetSettings().GetGeneral().GetInstallationPath(), L"D:\\q\\");
}

TEST_F(ProgramStateTest, LocalFilesAreLookedUpInProductThenHostFolderNeverTheWorkingFolder) {
    // The same two files in every folder; the first folder holding one wins,
    // for each file on its own. The working folder (often a project folder
    // others can write to) would route the user's token: its files are never
    // taken.
    const struct {
        std::string folder;
        std::string name;
    } folders[] = {
        {ProductConfig(), "Product"},
        {kHostConfig, "Host"},
        {kWorkFolder, "Work"},
    };
    // Each folder gets both files with contents naming that folder, so the name of the winning
    // environment and the proxy URL show which folder each file came from.
    for (const auto& f : folders) {
        MakeFile(f.folder + "/quelmarin-server.txt", ServerLines(f.name, "https://" + f.name + ".test/"));
        MakeFile(f.folder + "/quelmarin-proxy-info.txt", "PROXY_URL = http://" + f.name + ".proxy.example/\r\n");
    }

    // Removals accumulate over the steps. Step 2 drops the product server file, so the host's file
    // wins, while the product proxy file still wins. Step 3 drops the host server file and the
    // product proxy file: no server file is left outside the work folder, so the name is the
    // default "Production", and the host proxy wins. Step 4 drops the host proxy file, and the
    // empty URL shows that the work folder's proxy file is ignored.
    const struct {
        const char* removedServerFile;  // before this step
        const char* removedProxyFile;
        const wchar_t* name;
        const wchar_t* proxy;
    } steps[] = {
        {nullptr, nullptr, L"Product", L"http://Product.proxy.example/"},
        {"product", nullptr, L"Host", L"http://Product.proxy.example/"},
        {"host", "product", L"Production", L"http://Host.proxy.example/"},
        {nullptr, "host", L"Production", L""},
    };
    for (const auto& step : steps) {
        // Any label other than "product" or "host" maps to the work folder.
        const auto folderOf = [&](const std::string& which) {
            return which == "product" ? ProductConfig() : which == "host" ? std::string(kHostConfig) : kWorkFolder;
        };
        if (step.removedServerFile != nullptr) {
            ::unlink(OnDisk(folderOf(step.removedServerFile) + "/quelmarin-server.txt").c_str());
        }
        if (step.removedProxyFile != nullptr) {
            ::unlink(OnDisk(folderOf(step.removedProxyFile) + "/quelmarin-proxy-info.txt").c_str());
        }
        SCOPED_TRACE(QelString(step.name).GetUtf8());
        // The singleton is rebuilt so that the look-up runs again on the files left after this
        // step's removals.
        QelGlobal::ResetForTests();
        EXPECT_EQ(QelGlobal::Instance().GetServerEnvironment().GetName(), step.name);
        EXPECT_EQ(QelGlobal::Instance().GetProxySettings().GetUrl(), step.proxy);
    }
}

TEST_F(ProgramStateTest, FilesPlantedInTheWorkingFolderReceiveNoToken) {
    // The installation names its own service; someone who can write to the
    // project folder plants a server of theirs and a proxy of theirs there.
    testing::FakeWebService installed;
    testing::FakeWebService planted;
    testing::FakeProxy proxy;
    // Both services give the same answer, so only the request counts show which one was contacted.
    const char me[] = "{\"user\":{\"id\":42,\"email\":\"ann@example.com\"}}";
    installed.Answer("GET", "/api/v1/me", 200, me);
    planted.Answer("GET", "/api/v1/me", 200, me);
    MakeFile(std::string(kHostConfig) + "/quelmarin-server.txt", ServerLines("Installed", installed.BaseUrl()));
    const std::string plantedServer = ServerLines("Planted", planted.BaseUrl());
    const std::string plantedProxy =
        "PROXY_URL = http://127.0.0.1\r\nPROXY_PORT = " + std::to_string(proxy.Port()) + "\r\n";
    MakeFile(kWorkFolder + std::string("/quelmarin-server.txt"), plantedServer);
    MakeFile(kWorkFolder + std::string("/quelmarin-proxy-info.txt"), plantedProxy);
    // The cached user in the product data folder holds the token that RestoreSession sends.
    const std::string cached = "{\"email\":\"ann@example.com\",\"authentication_token\":\"eyJ.secret\"}";
    MakeFile(std::string(kProductFolder) + "/cache/user.json", cached);

    QelGlobal::ResetForTests();
    QelGlobal& global = QelGlobal::Instance();
    EXPECT_EQ(RestoreSession(global.GetUser(), global.GetOrganization()).GetCode(), 0);
    EXPECT_EQ(planted.RequestCount(), 0u);
    EXPECT_EQ(proxy.RequestCount(), 0u);
    // Exactly one request reaches the installed service, and it carries the cached token after
    // "JWT ".
    ASSERT_EQ(installed.RequestCount(), 1u);
    EXPECT_EQ(installed.LastRequest().Header("Authorization"), "JWT eyJ.secret");

    // The same files in the user's own "config" folder are the user's choice.
    installed.ClearRequests();
    // The product config folder comes before the host folder, so the same files here win over the
    // installed server file.
    MakeFile(ProductConfig() + "/quelmarin-server.txt", plantedServer);
    MakeFile(ProductConfig() + "/quelmarin-proxy-info.txt", plantedProxy);
    QelGlobal::ResetForTests();
    QelGlobal& again = QelGlobal::Instance();
    EXPECT_EQ(RestoreSession(again.GetUser(), again.GetOrganization()).GetCode(), 0);
    EXPECT_EQ(installed.RequestCount(), 0u);
    ASSERT_EQ(planted.RequestCount(), 1u);
    EXPECT_EQ(planted.LastRequest().Header("Authorization"), "JWT eyJ.secret");
    // The proxy sees one request whose target is the planted service's full URL, so the request
    // went through the proxy.
    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_EQ(proxy.LastRequest().target, planted.Url("api/v1/me"));
}

TEST_F(ProgramStateTest, HostFolderIsSearchedOnlyForTheHostExecutable) {
    MakeFile(std::string(kHostConfig) + "/quelmarin-server.txt", ServerLines("Host", "https://host.example/"));

    const struct {
        const wchar_t* image;
        const wchar_t* name;
    } cases[] = {
        {kHostImageW, L"Host"},
        // Another program in the same place: its image path names a file,
        // which is no folder to search.
        {L"C:\\Program Files\\Common Files\\host\\bin\\other.exe", L"Production"},
        // Letter case counts in both words.
        {L"C:\\Program Files\\common files\\host\\bin\\xtop.exe", L"Production"},
    };
    // The image path is read when the singleton is built, so each case sets it first and then
    // rebuilds.
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.image).GetUtf8());
        platform::SetModulePath(c.image);
        QelGlobal::ResetForTests();
        EXPECT_EQ(QelGlobal::Instance().GetServerEnvironment().GetName(), c.name);
    }
}

TEST_F(ProgramStateTest, ServerFileOfTheLocalAddressesGivesTheLocalEnvironment) {
    MakeFile(ProductConfig() + "/quelmarin-server.txt",
             "QUELMARIN_INSTALLATION_NAME = \"My desk\"\r\nQUELMARIN_API_URL = http://127.0.0.1:3000/api/v1/\r\n"
             "QUELMARIN_APP_URL = http://127.0.0.1:3001/\r\n");
    // Only the product config folder holds a server file. The quotes around the name are dropped,
    // and the loopback addresses make the environment local.
    const QelServerEnvironment& environment = QelGlobal::Instance().GetServerEnvironment();
    EXPECT_TRUE(environment.IsLocal());
    EXPECT_EQ(environment.GetName(), L"My desk");
    EXPECT_EQ(environment.GetApiUrl(), L"http://127.0.0.1:3000/api/v1/");
}

TEST_F(ProgramStateTest, ConstructionRunsOnceAndLogsItself) {
    MakeFolder(kWorkFolder + std::string("/log"));
    // The log is redirected into the work folder, whose "log" subfolder was just made, so the test
    // can read the log back.
    QelDebugLog::ResetForTesting(QelFile(L"C:\\work\\log\\quelmarin-debug.log"));
    QelDebugLog::SetDebugMode(true);

    QelGlobal& first = QelGlobal::Instance();
    // A second call returns the same object and must not construct it again, as the count of log
    // lines below checks.
    EXPECT_EQ(&first, &QelGlobal::Instance());

    const std::string log = ReadBytes(kWorkFolder + std::string("/log/quelmarin-debug.log"));
    size_t count = 0;
    // Each search starts one past the previous match, so the same occurrence is never counted
    // twice.
    for (size_t at = log.find("Constructing QelGlobal"); at != std::string::npos;
         at = log.find("Constructing QelGlobal", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << log;
    // The file look-ups run after the log line, once each.
    const size_t constructing = log.find("Constructing QelGlobal");
    const size_t lookup = log.find("Looking for local file \"quelmarin-server.txt\"");
    ASSERT_NE(lookup, std::string::npos) << log;
    EXPECT_LT(constructing, lookup);
    // A second look-up for the server file would show that the construction searched twice.
    EXPECT_EQ(log.find("Looking for local file \"quelmarin-server.txt\"", lookup + 1), std::string::npos);
    EXPECT_NE(log.find("Looking for local file \"quelmarin-proxy-info.txt\""), std::string::npos);
}

TEST_F(ProgramStateTest, StartupFoldersAreThoseOfTheFirstCall) {
    // Called before the directory and module path change, so the startup folders are captured from
    // the state set up by the fixture.
    QelGlobal& global = QelGlobal::Instance();
    MakeFolder("elsewhere");
    ASSERT_TRUE(platform::SetCurrentDirectory(L"C:\\elsewhere"));
    platform::SetModulePath(L"C:\\other\\bin\\xtop.exe");

    EXPECT_EQ(global.GetStartupFolders().GetCurrentDirectory().GetFullPath(), L"C:\\work\\");
    // It is still the host image from SetUp, not the path set after the first call.
    EXPECT_EQ(global.GetStartupFolders().GetImagePath().GetFullPath(), kHostImageW);
}

TEST_F(ProgramStateTest, GrabCadClientFilesAreReadWhenBuilt) {
    // The client data folder lies under the current user name, relative to the root of the test
    // drive.
    const std::string data = "Users/" + QelSystem::UserName().GetUtf8() + "/AppData/Local/GrabCAD/Data";
    MakeFile(data + "/user.config",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<configuration><userSettings>"
             "<GrabCADDesktopClient.Properties.Settings>"
             "<setting name=\"LastEmail\" serializeAs=\"String\"><value>ann@example.com</value></setting>"
             "</GrabCADDesktopClient.Properties.Settings></userSettings></configuration>\r\n");

    const QelGrabCadDesktop& record = QelGlobal::Instance().GetGrabCadRecord();
    EXPECT_EQ(record.GetLastEmail(), L"ann@example.com");
    EXPECT_TRUE(record.GetUserConfigPath().IsSet());

    // Read once: a later change of the file does not reach the record.
    MakeFile(data + "/user.config", "<broken");
    // The record still holds the email read at construction, although the file is now broken.
    EXPECT_EQ(QelGlobal::Instance().GetGrabCadRecord().GetLastEmail(), L"ann@example.com");

    // A damaged file does not stop the construction.
    QelGlobal::ResetForTests();
    // A rebuild reads the broken file, leaves the email empty, and still reaches the default
    // production environment.
    EXPECT_TRUE(QelGlobal::Instance().GetGrabCadRecord().GetLastEmail().empty());
    EXPECT_TRUE(QelGlobal::Instance().GetServerEnvironment().IsProduction());
}

TEST_F(ProgramStateTest, ArgumentsAreReplacedWhole) {
    const char* arguments[] = {"xtop.exe", "+quelmarin"};
    QelGlobal& global = QelGlobal::Instance();
    // The count of 2 takes both entries, and the second entry is recognised as the product
    // argument.
    global.SetArguments(2, arguments);
    EXPECT_TRUE(QelApplicationInfo::IsProductArgument(global.GetArguments()));
    // A count of 1 replaces the whole list with just the first entry, rather than keeping the
    // earlier second entry.
    global.SetArguments(1, arguments);
    EXPECT_EQ(global.GetArguments(), std::vector<QelString>{L"xtop.exe"});
    EXPECT_FALSE(QelApplicationInfo::IsProductArgument(global.GetArguments()));
    // A null array with a non-zero count leaves the list empty.
    global.SetArguments(2, nullptr);
    EXPECT_TRUE(global.GetArguments().empty());
}

}  // namespace
}  // namespace quelmarin
