/*
 * Checks the debug log on a drive T: that is mapped onto a temporary folder. A switch file in the
 * product's config folder, found through LocalAppData, decides whether debug mode is on; while it
 * is on, the log holds a header followed by stamped lines. The fixture pins LocalAppData, the
 * drive mapping and the runtime clock, then points the log at a fixed path, and TearDown puts each
 * of these back. Tests call QelDebugLog's static methods and then inspect the files through their
 * host paths under the temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "LocalTime.h"
#include "TempDir.h"
#include "common/files/QelDebugLog.h"
#include "common/files/QelFile.h"
#include "platform/windows/WinCrt.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace {

using testing::TempDir;

// Thirty-one dashes, the rule that Header places above and below the creation line.
const std::string kRule(31, '-');

// The product data folder is T:\AppData\Quelmarin\ and the debug log
// T:\work\quelmarin-debug.log, both inside a fresh temporary folder.
class DebugLogTest : public ::testing::Test {
protected:
    // The current log path and LocalAppData are saved before anything changes, so TearDown can
    // restore them. The log path is set last, after drive T: and the variable are in place.
    void SetUp() override {
        original_ = QelDebugLog::GetLogPath();
        // The returned flag separates an unset variable from an empty one, so TearDown can unset
        // it instead of leaving it empty.
        hadLocalAppData_ = platform::GetEnv(L"LocalAppData", localAppData_);
        platform::SetDriveRoot(L'T', tmp.Path());
        platform::SetEnv(L"LocalAppData", L"T:\\AppData");
        // A fixed clock makes the header stamp and every line stamp the same known text.
        platform::SetCrtClock(testing::LocalTime(2024, 1, 31, 14, 30, 0));
        QelDebugLog::ResetForTesting(QelFile(QelString(L"T:\\work\\quelmarin-debug.log")));
    }
    // Undoes SetUp, restoring the saved log path before the environment, clock and drive roots.
    void TearDown() override {
        QelDebugLog::ResetForTesting(original_);
        if (hadLocalAppData_) {
            platform::SetEnv(L"LocalAppData", localAppData_);
        } else {
            platform::UnsetEnv(L"LocalAppData");
        }
        platform::ResetCrtClock();
        platform::ResetDriveRoots();
    }

    // Host path behind T:\AppData\Quelmarin\config\quelmarin-debug.txt, the place GetSwitchFile
    // reports.
    std::string SwitchFile() const { return tmp.Sub("AppData/Quelmarin/config/quelmarin-debug.txt"); }
    std::string LogFile() const { return tmp.Sub("work/quelmarin-debug.log"); }

    // Creates each folder between the temporary root and the last slash, then writes the bytes.
    // For "…/AppData/Quelmarin/config/x.txt" it makes AppData, AppData/Quelmarin and
    // AppData/Quelmarin/config; mkdir errors on existing folders are ignored.
    void WriteFile(const std::string& path, const std::string& bytes) const {
        const size_t slash = path.rfind('/');
        for (size_t at = tmp.Path().size() + 1; at <= slash; ++at) {
            if (path[at] == '/') ::mkdir(path.substr(0, at).c_str(), 0755);
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // True for any existing path, whether a file or a folder.
    static bool OnDisk(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    // The bytes a fresh log starts with: CRLF line ends, a title line with a trailing space, and
    // the fixed clock's stamp between two rules.
    static std::string Header() {
        return "----- Quelmarin Debug Log ----- \r\n" + kRule + "\r\nLog Created    - 20240131_1430\r\n" + kRule +
               "\r\n";
    }

    TempDir tmp{"qeldebug"};

private:
    QelFile original_;
    bool hadLocalAppData_ = false;
    std::wstring localAppData_;
};

// The switch path comes from LocalAppData plus Quelmarin\config; only the log's file name is
// checked.
TEST_F(DebugLogTest, PathsOfTheSwitchAndTheLog) {
    EXPECT_EQ(QelString(L"T:\\AppData\\Quelmarin\\config\\quelmarin-debug.txt"),
              QelDebugLog::GetSwitchFile().GetFullPath());
    EXPECT_EQ(QelString(L"quelmarin-debug.log"), QelDebugLog::GetLogFile().GetFileName());
}

// With no switch file, debug mode stays off and WriteLine still returns 0, yet it creates no log
// and no switch.
TEST_F(DebugLogTest, WithoutSwitchFileNothingIsWritten) {
    QelDebugLog::Initialize();
    EXPECT_FALSE(QelDebugLog::IsDebugMode());
    EXPECT_EQ(0, QelDebugLog::WriteLine(QelString(L"abc")).GetCode());
    EXPECT_FALSE(OnDisk(LogFile()));
    EXPECT_FALSE(OnDisk(SwitchFile()));

    // A second Initialize does nothing, even with the switch file there now.
    WriteFile(SwitchFile(), "");
    // Initialize acts only once, so the switch file written after the first call is not read.
    QelDebugLog::Initialize();
    EXPECT_FALSE(QelDebugLog::IsDebugMode());
}

// With a switch present, Initialize turns debug mode on, rewrites the switch to a bare CRLF and
// replaces the old log with a new header.
TEST_F(DebugLogTest, SwitchFileStartsAFreshLog) {
    WriteFile(SwitchFile(), "anything");
    WriteFile(LogFile(), "old log\r\n");
    QelDebugLog::Initialize();
    EXPECT_TRUE(QelDebugLog::IsDebugMode());
    EXPECT_EQ("\r\n", Bytes(SwitchFile())) << "the switch file is rewritten";
    EXPECT_EQ(Header(), Bytes(LogFile()));

    EXPECT_EQ(0, QelDebugLog::WriteLine(QelString(L"abc")).GetCode());
    EXPECT_EQ(Header() + "20240131_1430 - abc\r\n", Bytes(LogFile()));

    // A log removed meanwhile comes back with its header first.
    ::unlink(LogFile().c_str());
    EXPECT_EQ(0, QelDebugLog::WriteLine(QelString(L"def")).GetCode());
    EXPECT_EQ(Header() + "20240131_1430 - def\r\n", Bytes(LogFile()));
}

// Turning the mode on creates the missing folders, the switch and the log header. Turning it off
// deletes only the switch, and later lines are dropped with code 0.
TEST_F(DebugLogTest, SetDebugModeOnAndOff) {
    EXPECT_EQ(0, QelDebugLog::SetDebugMode(true).GetCode());
    EXPECT_TRUE(QelDebugLog::IsDebugMode());
    EXPECT_EQ("\r\n", Bytes(SwitchFile())) << "the config folder was made";
    EXPECT_EQ(Header(), Bytes(LogFile()));
    QelDebugLog::WriteLine(QelString(L"on"));

    EXPECT_EQ(0, QelDebugLog::SetDebugMode(false).GetCode());
    EXPECT_FALSE(QelDebugLog::IsDebugMode());
    EXPECT_FALSE(OnDisk(SwitchFile()));
    EXPECT_EQ(0, QelDebugLog::WriteLine(QelString(L"off")).GetCode());
    EXPECT_EQ(Header() + "20240131_1430 - on\r\n", Bytes(LogFile())) << "the log stays as it was";
}

// SetDebugMode returns 0 even when the switch cannot be written, but IsDebugMode follows whether
// the switch file exists, so the mode stays off and no log is started.
TEST_F(DebugLogTest, ModeFollowsTheSwitchFileNotTheWish) {
    // A file where the product folder should be: the switch cannot be written.
    WriteFile(tmp.Sub("AppData/Quelmarin"), "in the way");
    EXPECT_EQ(0, QelDebugLog::SetDebugMode(true).GetCode());
    EXPECT_FALSE(QelDebugLog::IsDebugMode());
    EXPECT_FALSE(OnDisk(LogFile()));
}

// The mode is on, yet the log's folder is a file, so WriteLine fails and returns 14 instead of 0.
TEST_F(DebugLogTest, LogThatCannotBeCreatedLosesTheRecord) {
    WriteFile(tmp.Sub("blocker"), "a file, not a folder");
    QelDebugLog::ResetForTesting(QelFile(QelString(L"T:\\blocker\\quelmarin-debug.log")));
    EXPECT_EQ(0, QelDebugLog::SetDebugMode(true).GetCode());
    EXPECT_TRUE(QelDebugLog::IsDebugMode());
    EXPECT_EQ(14, QelDebugLog::WriteLine(QelString(L"abc")).GetCode());
}

TEST_F(DebugLogTest, CloseDeletesTheLog) {
    // Closing when there is no log file gives 6; with a log present, Close deletes it and returns
    // 0.
    EXPECT_EQ(6, QelDebugLog::Close().GetCode());
    WriteFile(LogFile(), "log");
    EXPECT_EQ(0, QelDebugLog::Close().GetCode());
    EXPECT_FALSE(OnDisk(LogFile()));
}

// After the working directory changes, GetLogFile returns a different file than GetLogPath, yet
// lines still go to the log's first location and nothing appears in the new directory.
TEST_F(DebugLogTest, TheLogStaysWhereItWasWhenTheWorkingDirectoryChanges) {
    QelDebugLog::SetDebugMode(true);
    const QelFile before = QelDebugLog::GetLogPath();
    // With a null buffer, getcwd allocates the path, which is freed after the directory is
    // restored.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_NE(nullptr, previous);
    ASSERT_EQ(0, ::mkdir(tmp.Sub("elsewhere").c_str(), 0755));
    ASSERT_EQ(0, ::chdir(tmp.Sub("elsewhere").c_str()));
    QelDebugLog::WriteLine(QelString(L"moved"));
    const QelFile now = QelDebugLog::GetLogFile();
    // The directory is restored before any expectation runs, so a failure cannot leave the process
    // in the temporary folder.
    ASSERT_EQ(0, ::chdir(previous));
    std::free(previous);

    EXPECT_EQ(before, QelDebugLog::GetLogPath());
    EXPECT_NE(before, now);
    EXPECT_EQ(Header() + "20240131_1430 - moved\r\n", Bytes(LogFile()));
    EXPECT_FALSE(OnDisk(tmp.Sub("elsewhere/quelmarin-debug.log")));
}

}  // namespace
}  // namespace quelmarin
