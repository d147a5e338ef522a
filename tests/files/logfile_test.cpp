/*
 * Checks QelFile_log against a temporary folder mapped as drive T:, with the CRT clock pinned, by
 * comparing the exact bytes each call leaves on disk. Create truncates the file and writes a
 * four-line header, and it also keeps that header as the held lines. Log and AppendLine append to
 * the file only, so the held lines stay as Create or AddLine left them. Read fills the held lines
 * from the file, and Clear empties both. SetUp must run before any T: path is used, and TearDown
 * resets the clock, the drive roots and the queued dialogs so no test sees another test's state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LocalTime.h"
#include "TempDir.h"
#include "common/files/QelFile.h"
#include "common/files/QelFile_log.h"
#include "platform/windows/WinCrt.h"
#include "platform/windows/WinDialogs.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace {

using testing::LocalTime;
using testing::TempDir;

// kRule is 31 dashes. kHeader0905 is the exact four-line header Create writes while the clock
// reads as set in SetUp. Each line ends in CR LF, and the stamp is year, month and day, an
// underscore, then hour and minute.
const std::string kRule(31, '-');
const std::string kHeader0905 =
    "----- Quelmarin Debug Log ----- \r\n" + kRule + "\r\nLog Created    - 20240131_0905\r\n" + kRule + "\r\n";

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDriveRoot(L'T', tmp.Path());
        platform::SetCrtClock(LocalTime(2024, 1, 31, 9, 5, 0));
    }
    void TearDown() override {
        platform::ResetCrtClock();
        platform::ResetDriveRoots();
        platform::ResetDialogs();
    }

    // Reads the whole file in binary mode so CR LF pairs arrive unchanged for byte comparison.
    std::string Bytes(const std::string& relative) const {
        std::ifstream in(tmp.Sub(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // True for any path stat can reach, so it finds folders as well as files.
    bool OnDisk(const std::string& relative) const {
        struct stat st;
        return ::stat(tmp.Sub(relative).c_str(), &st) == 0;
    }

    // The member is built before SetUp runs, so tmp.Path() is ready when T: is mapped to it.
    TempDir tmp{"qellog"};
};

TEST_F(LogFileTest, CreateWritesTheHeaderAndTruncates) {
    // The old content must be gone afterwards, which shows that Create truncates rather than
    // appends.
    std::ofstream(tmp.Sub("run.log")) << "old record\r\nanother\r\n";
    QelFile_log log(QelFile(QelString(L"T:\\run.log")));
    EXPECT_EQ(0, log.Create().GetCode());
    EXPECT_EQ(kHeader0905, Bytes("run.log"));
    ASSERT_EQ(4u, log.GetLineCount());
    EXPECT_EQ(QelString(L"Log Created    - 20240131_0905"), log.GetLines()[2]);
    // Create leaves in memory the same four lines that GetHeaderLines returns.
    EXPECT_EQ(log.GetLines(), QelFile_log::GetHeaderLines());
}

TEST_F(LogFileTest, LogAppendsTimeStampedRecords) {
    QelFile_log log(QelFile(QelString(L"T:\\run.log")));
    ASSERT_EQ(0, log.Create().GetCode());
    platform::SetCrtClock(LocalTime(2024, 1, 31, 14, 30, 5));
    EXPECT_EQ(0, log.Log(QelString(L"abc")).GetCode());
    // Seconds are not shown: a record later in the same minute has the same
    // stamp. A text with its own line break spans two lines.
    platform::SetCrtClock(LocalTime(2024, 1, 31, 14, 30, 55));
    // The embedded LF comes out as CR LF, and the text after it gets no stamp of its own.
    // AppendLine writes its text with no stamp.
    EXPECT_EQ(0, log.Log(QelString(L"two\nlines")).GetCode());
    EXPECT_EQ(0, log.AppendLine(QelString(L"plain")).GetCode());
    EXPECT_EQ(kHeader0905 + "20240131_1430 - abc\r\n20240131_1430 - two\r\nlines\r\nplain\r\n", Bytes("run.log"));
    EXPECT_EQ(4u, log.GetLineCount()) << "records go to the file only";
}

TEST_F(LogFileTest, LogWithoutFileCreatesItWithoutHeader) {
    QelFile_log log(QelFile(QelString(L"T:\\fresh.log")));
    // Log on a file that is not there creates it and writes only the record, with no header.
    EXPECT_EQ(0, log.Log(QelString(L"first")).GetCode());
    EXPECT_EQ("20240131_0905 - first\r\n", Bytes("fresh.log"));
}

TEST_F(LogFileTest, CharactersBeyondOneByteDoNotBreakRecords) {
    QelFile_log log(QelFile(QelString(L"T:\\wide.log")));
    // 0xE9 is written as one byte, 0x100 is dropped from its line, and the rest of that line and
    // the following lines come out intact.
    log.AppendLine(QelString(L"caf\u00E9"));
    log.AppendLine(QelString(L"a\u0100b"));
    log.AppendLine(QelString(L"next"));
    EXPECT_EQ("caf\xE9\r\nab\r\nnext\r\n", Bytes("wide.log"));
}

TEST_F(LogFileTest, FilesThatCannotBeWritten) {
    // A missing folder: Create reports 14, records are lost silently.
    QelFile_log missing(QelFile(QelString(L"T:\\nofolder\\run.log")));
    // Create reports 14 but still replaces the held lines with the header. Log then returns 0
    // although nothing is written, and no folder is created.
    EXPECT_EQ(14, missing.Create().GetCode());
    EXPECT_EQ(4u, missing.GetLineCount()) << "the lines were replaced all the same";
    EXPECT_EQ(0, missing.Log(QelString(L"lost")).GetCode());
    EXPECT_FALSE(OnDisk("nofolder"));

    // A path of another kind is empty: nothing is written anywhere.
    QelFile_log text(QelFile(QelString(L"T:\\notes.txt")));
    // A .txt path leaves the log unset. Log still returns 0 and Create returns 14, and no file
    // appears.
    EXPECT_FALSE(text.IsSet());
    EXPECT_EQ(0, text.Log(QelString(L"lost")).GetCode());
    EXPECT_EQ(14, text.Create().GetCode());
    EXPECT_FALSE(OnDisk("notes.txt"));
}

TEST_F(LogFileTest, ClearAndRead) {
    QelFile_log log(QelFile(QelString(L"T:\\run.log")));
    ASSERT_EQ(0, log.Create().GetCode());
    log.Log(QelString(L"abc"));
    QelFile_log reader(QelFile(QelString(L"T:\\run.log")));
    // A second object reading the same file sees the four header lines plus the one record, five
    // lines in all.
    EXPECT_EQ(0, reader.Read().GetCode());
    ASSERT_EQ(5u, reader.GetLineCount());
    EXPECT_EQ(QelString(L"20240131_0905 - abc"), reader.GetLines()[4]);

    // Clear empties both the held lines and the file. A later Read of the now empty file returns
    // 5, the code for nothing read.
    EXPECT_EQ(0, log.Clear().GetCode());
    EXPECT_EQ(0u, log.GetLineCount());
    EXPECT_EQ("", Bytes("run.log"));
    EXPECT_EQ(5, QelFile_log(QelFile(QelString(L"T:\\run.log"))).Read().GetCode());
}

TEST_F(LogFileTest, TypeCopiesAndSaveDialog) {
    const QelFileType type = QelFile_log::GetFileType();
    EXPECT_EQ(QelString(L"Log File"), type.GetLabel());
    EXPECT_EQ(std::vector<QelString>{QelString(L"log")}, type.GetExtensions());

    QelFile_log log(QelFile(QelString(L"T:\\Upper.LOG")));
    EXPECT_TRUE(log.IsSet());
    // Log files use a tab delimiter, and like text files they use CR LF.
    EXPECT_EQ(QelString(L"\t"), log.GetDelimiter());
    EXPECT_EQ(QelString(L"\r\n"), log.GetLineTerminator());
    log.AddLine(QelString(L"kept"));
    const QelFile_log copy(log);
    EXPECT_EQ(1u, copy.GetLineCount());
    QelFile_log assigned(QelFile(QelString(L"T:\\other.log")));
    // Assignment copies the path and the held lines from log.
    assigned = log;
    EXPECT_EQ(log.GetFullPath(), assigned.GetFullPath());
    EXPECT_EQ(1u, assigned.GetLineCount());

    platform::PushDialogCancel();
    // A cancel and a pick that is not .log both give 3 and leave the path and the single held line
    // alone.
    EXPECT_EQ(3, log.BrowseSave().GetCode());
    platform::PushDialogPick(L"T:\\picked.txt");
    EXPECT_EQ(3, log.BrowseSave().GetCode());
    EXPECT_EQ(QelString(L"T:\\Upper.LOG"), log.GetFullPath());
    EXPECT_EQ(1u, log.GetLineCount());

    // A picked log replaces the whole object, its lines too.
    platform::PushDialogPick(L"T:\\picked.log");
    // Unlike QelFile_txt, an accepted pick here leaves no held lines: the object is replaced by a
    // fresh one for the new path.
    EXPECT_EQ(0, log.BrowseSave().GetCode());
    EXPECT_EQ(QelString(L"T:\\picked.log"), log.GetFullPath());
    EXPECT_EQ(0u, log.GetLineCount());

    platform::PushDialogPick(L"T:\\opened.log");
    EXPECT_EQ(QelString(L"T:\\opened.log"), QelFile_log::FromOpenDialog().GetFullPath());
}

}  // namespace
}  // namespace quelmarin
