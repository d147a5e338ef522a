#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LocalTime.h"
#include "TempDir.h"
#include "common/files/QelFile.h"
#include "common/files/QelFile_log.h"
#include "common/foundation/QelValue.h"
#include "common/server/QelGlobal.h"
#include "common/settings/QelSetting.h"
#include "common/settings/QelSettings.h"
#include "common/settings/QelSettingsGeneral.h"
#include "platform/windows/WinCrt.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace {

using testing::LocalTime;
using testing::TempDir;

// Restores an environment variable as it was when the guard was made.
class EnvGuard {
public:
    explicit EnvGuard(const std::wstring& name) : name_(name) { wasSet_ = platform::GetEnv(name_, value_); }
    ~EnvGuard() {
        if (wasSet_) platform::SetEnv(name_, value_);
        else platform::UnsetEnv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::wstring name_;
    std::wstring value_;
    bool wasSet_ = false;
};

// A fresh program-wide state for every test, built while the working
// directory is T:\start, with LocalAppData on T: and the clock at
// 1 March 2024 16:02.
class AppLogFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char* cwd = ::getcwd(nullptr, 0);
        ASSERT_NE(nullptr, cwd);
        originalCwd_ = cwd;
        ::free(cwd);

        ::mkdir(tmp.Sub("t").c_str(), 0755);
        ::mkdir(tmp.Sub("c").c_str(), 0755);
        ::mkdir(tmp.Sub("t/start").c_str(), 0755);
        ::mkdir(tmp.Sub("t/elsewhere").c_str(), 0755);
        platform::SetDriveRoot(L'T', tmp.Sub("t"));
        // The state's constructor looks for local files on C: too.
        platform::SetDriveRoot(L'C', tmp.Sub("c"));
        platform::SetEnv(L"LocalAppData", L"T:\\appdata");
        platform::SetEnv(L"QEL_APPLOG_ROOT", L"T:\\expanded");
        ASSERT_TRUE(platform::SetCurrentDirectory(L"T:\\start"));
        platform::SetCrtClock(LocalTime(2024, 3, 1, 16, 2, 30));
        QelGlobal::ResetForTests();
    }
    void TearDown() override {
        QelGlobal::ResetForTests();
        platform::ResetCrtClock();
        ASSERT_EQ(0, ::chdir(originalCwd_.c_str()));
        platform::ResetDriveRoots();
    }

    static QelSettingsGeneral& General() { return QelGlobal::Instance().GetSettings().GetGeneral(); }

    // Gives the shared log-folder setting a new value, as a later change by
    // an application would (no expansion on the way in).
    static void SetLogFolderValue(const QelValue& value) {
        QelSetting::SetValue(General().GetApplicationLogFilePath(), value);
    }

    bool OnDisk(const std::string& relative) const {
        struct stat st;
        return ::stat(tmp.Sub(relative).c_str(), &st) == 0;
    }

    std::string Bytes(const std::string& relative) const {
        std::ifstream in(tmp.Sub(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDir tmp{"qelapplog"};
    EnvGuard localAppData_{L"LocalAppData"};
    EnvGuard logRoot_{L"QEL_APPLOG_ROOT"};
    std::string originalCwd_;
};

TEST_F(AppLogFactoryTest, DefaultSettingNamesTheRunLogInTheLocalLogsFolder) {
    const QelFile_log metrics = QelFile_log::FromName(QelString());
    EXPECT_EQ(QelString(L"T:\\appdata\\Quelmarin\\logs\\20240301_1602-metrics.log"), metrics.GetFullPath());
    EXPECT_EQ(QelString(L"T:\\appdata\\Quelmarin\\logs\\"), metrics.GetDirectory());
    EXPECT_EQ(QelString(L"log"), metrics.GetExtension());
    EXPECT_EQ(-1, metrics.GetVersionNumber());
    EXPECT_EQ(QelString(L"\t"), metrics.GetDelimiter());
    EXPECT_EQ(QelString(L"\r\n"), metrics.GetLineTerminator());
    EXPECT_EQ(0u, metrics.GetLineCount());

    const QelFile_log named = QelFile_log::FromName(QelString(L"abc"));
    EXPECT_EQ(QelString(L"T:\\appdata\\Quelmarin\\logs\\20240301_1602-abc.log"), named.GetFullPath());

    // Naming a log touches nothing on disk.
    EXPECT_FALSE(OnDisk("t/appdata"));
}

TEST_F(AppLogFactoryTest, SameNameWithinOneMinuteGivesTheSameFile) {
    const QelFile_log first = QelFile_log::FromName(QelString(L"run"));
    platform::SetCrtClock(LocalTime(2024, 3, 1, 16, 2, 59));
    EXPECT_EQ(first.GetFullPath(), QelFile_log::FromName(QelString(L"run")).GetFullPath());
    platform::SetCrtClock(LocalTime(2024, 3, 1, 16, 3, 0));
    EXPECT_EQ(QelString(L"T:\\appdata\\Quelmarin\\logs\\20240301_1603-run.log"),
              QelFile_log::FromName(QelString(L"run")).GetFullPath());
}

// Values that reach the setting after it was loaded still carry their
// environment references; the factory expands them and ensures the trailing
// separator of the folder.
TEST_F(AppLogFactoryTest, FolderValueIsExpandedAndNormalised) {
    struct Case {
        QelValue value;
        const wchar_t* expected;
    };
    const std::vector<Case> cases = {
        {QelValue(L"%QEL_APPLOG_ROOT%\\logs\\"), L"T:\\expanded\\logs\\20240301_1602-abc.log"},
        {QelValue(L"%qel_applog_root%\\logs"), L"T:\\expanded\\logs\\20240301_1602-abc.log"},
        {QelValue(L"$QEL_APPLOG_ROOT\\runs\\"), L"T:\\expanded\\runs\\20240301_1602-abc.log"},
        {QelValue(L"T:/forward/slashes/"), L"T:\\forward\\slashes\\20240301_1602-abc.log"},
        // An unknown reference stays as written, as Windows leaves it.
        {QelValue(L"T:\\%QEL_APPLOG_NOT_SET%\\"), L"T:\\%QEL_APPLOG_NOT_SET%\\20240301_1602-abc.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.ToString().GetUtf8());
        SetLogFolderValue(c.value);
        EXPECT_EQ(QelString(c.expected), QelFile_log::FromName(QelString(L"abc")).GetFullPath());
    }
}

TEST_F(AppLogFactoryTest, LoadedSettingChoosesTheFolder) {
    const QelSettingPtrList loaded = QelSetting::ToSharedList(
        {QelSetting(QelString(L"Application Log File Path"), QelString(L"where logs go"),
                    QelValue(L"%QEL_APPLOG_ROOT%\\server-logs\\"), QelString(L"General"))});
    ASSERT_EQ(0, QelGlobal::Instance().GetSettings().SetAll(loaded).GetCode());
    EXPECT_EQ(QelString(L"T:\\expanded\\server-logs\\20240301_1602-metrics.log"),
              QelFile_log::FromName(QelString()).GetFullPath());
}

// An empty folder setting falls back to the working directory of the
// start-up, not to the one the process has now.
TEST_F(AppLogFactoryTest, EmptySettingUsesTheStartupWorkingDirectory) {
    QelGlobal::Instance();  // built while the working directory is T:\start
    ASSERT_TRUE(platform::SetCurrentDirectory(L"T:\\elsewhere"));
    SetLogFolderValue(QelValue(L""));
    EXPECT_EQ(QelString(L"T:\\start\\20240301_1602-metrics.log"), QelFile_log::FromName(QelString()).GetFullPath());
    EXPECT_EQ(QelString(L"T:\\start\\20240301_1602-abc.log"), QelFile_log::FromName(QelString(L"abc")).GetFullPath());

    // A value of another kind that writes as no text is empty too.
    SetLogFolderValue(QelValue());
    EXPECT_EQ(QelString(L"T:\\start\\20240301_1602-abc.log"), QelFile_log::FromName(QelString(L"abc")).GetFullPath());
}

TEST_F(AppLogFactoryTest, NamedLogIsUsableOnceItsFolderExists) {
    const QelFile_log missingFolder = QelFile_log::FromName(QelString(L"abc"));
    QelFile_log log(missingFolder);
    // The factory leaves the folder to the caller.
    EXPECT_EQ(14, log.Create().GetCode());
    EXPECT_FALSE(OnDisk("t/appdata"));

    ASSERT_EQ(0, QelFile(QelString(L"T:\\appdata\\Quelmarin\\logs\\")).CreateDirectoryPath(true).GetCode());
    ASSERT_EQ(0, log.Create().GetCode());
    EXPECT_EQ(0, log.Log(QelString(L"started")).GetCode());
    const std::string rule(31, '-');
    EXPECT_EQ("----- Quelmarin Debug Log ----- \r\n" + rule + "\r\nLog Created    - 20240301_1602\r\n" + rule +
                  "\r\n20240301_1602 - started\r\n",
              Bytes("t/appdata/Quelmarin/logs/20240301_1602-abc.log"));
}

}  // namespace
}  // namespace quelmarin
