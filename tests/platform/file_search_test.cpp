/*
 * Checks the Windows-style wildcard matcher and the folder listing built on it, against a
 * temporary folder mapped as drive C:. The pattern test runs a table of name and pattern pairs
 * straight through MatchesFilePattern. The FileSearch fixture builds folder f with six files and a
 * subfolder, then lists it through FindFiles and checks names, order, attributes, the last error
 * left behind and the call log entry. SetUp and TearDown both reset the drive roots and clear the
 * call log, so each test starts from the same mapping and an empty log.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace pf = quelmarin::platform;

namespace {

TEST(FilePattern, FollowsTheWindowsWildcardRules) {
    struct Case {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    };
    // Besides the commented rows: an exact name needs the whole name ("file.tx" fails), the
    // leading "." and ".." entries match "*" and "*.*", case folding also covers accented letters,
    // and an empty pattern matches nothing.
    const Case cases[] = {
        {L"report.txt", L"*.*", true},
        {L"README", L"*.*", true},  // "*.*" also takes names without a dot
        {L"README", L"*", true},
        {L"README", L"*.", true},  // "*." takes only names without extension
        {L"a.txt", L"*.", false},
        {L"Report.TXT", L"*.txt", true},  // letter case does not count
        {L"a.txt.bak", L"*.txt", false},
        {L"part.prt.1", L"*.prt*", true},
        {L"part.prt.12", L"*.prt*", true},
        {L"part.prt", L"*.prt*", true},
        {L"part.asm", L"*.prt*", false},
        {L"a.txt", L"a?.txt", true},  // '?' takes nothing before a dot
        {L"ab.txt", L"a?.txt", true},
        {L"abc.txt", L"a?.txt", false},
        {L"a.c", L"a?c", false},  // ... and never the dot itself
        {L"a", L"a??", true},
        {L"abc", L"a??", true},
        {L"abcd", L"a??", false},
        {L"abc", L"abc.*", true},
        {L"abc.d", L"abc.*", true},
        {L"abcd", L"abc.*", false},
        {L".", L"*", true},
        {L"..", L"*.*", true},
        {L"data.0", L"*.0", true},
        {L"\u00e9lan.txt", L"\u00c9LAN.*", true},
        {L"file.txt", L"file.txt", true},
        {L"file.txt", L"file.tx", false},
        {L"x", L"", false},
    };
    for (const Case& c : cases) {
        // The name and the pattern go into the failure message, so a failing row can be told apart
        // from the others.
        EXPECT_EQ(pf::MatchesFilePattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

class FileSearch : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    void SetUp() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
        // The folder must not exist yet, since the mkdir below is asserted to succeed.
        c_ = temp_.Sub("c");
        ASSERT_EQ(::mkdir(c_.c_str(), 0777), 0);
        pf::SetDriveRoot(L'C', c_);
        ASSERT_EQ(::mkdir((c_ + "/f").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((c_ + "/f/sub").c_str(), 0777), 0);
        // Each file holds its own name as content, so "a.txt" is 5 bytes long, the size the
        // listing test expects for it.
        for (const char* name : {"B.txt", "a.txt", "c.TXT", ".hidden", "noext", "part.prt.2"}) {
            std::ofstream(c_ + "/f/" + name) << name;
        }
    }
    void TearDown() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
    }

    // Keeps only the names, in listing order, so a whole listing can be compared as one vector.
    static std::vector<std::wstring> Names(const std::vector<pf::FindEntry>& entries) {
        std::vector<std::wstring> names;
        for (const pf::FindEntry& entry : entries) names.push_back(entry.name);
        return names;
    }

    quelmarin::testing::TempDir temp_{"qel-search"};
    std::string c_;
};

TEST_F(FileSearch, ListsAFolderSortedAsNtfsDoes) {
    // The folder is written "F" while it exists as "f" on disk; the lookup ignores letter case.
    const std::vector<pf::FindEntry> all = pf::FindFiles(L"C:\\F\\*");
    // Letter case is ignored in the order too: "B.txt" sorts between "a.txt" and "c.TXT", and the
    // dot entries and ".hidden" come first.
    EXPECT_EQ(Names(all), (std::vector<std::wstring>{L".", L"..", L".hidden", L"a.txt", L"B.txt", L"c.TXT", L"noext",
                                                      L"part.prt.2", L"sub"}));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_TRUE(all[8].isDirectory);
    EXPECT_EQ(all[8].attributes, pf::FILE_ATTRIBUTE_DIRECTORY);
    // Entry 2 is ".hidden"; a name that begins with a dot reads as hidden.
    EXPECT_EQ(all[2].attributes, pf::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(all[3].isDirectory);
    // "a.txt" holds its five-letter name, so its size is 5.
    EXPECT_EQ(all[3].size, 5u);
    // A listing that ran to its end leaves ERROR_NO_MORE_FILES as the last error.
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_NO_MORE_FILES);

    EXPECT_EQ(Names(pf::FindFiles(L"C:\\f\\*.txt")), (std::vector<std::wstring>{L"a.txt", L"B.txt", L"c.TXT"}));
    // With the pattern passed on its own, "*." keeps only names without a dot: both dot entries,
    // "noext" and the folder "sub".
    EXPECT_EQ(Names(pf::FindFiles(L"C:\\f", L"*.")), (std::vector<std::wstring>{L".", L"..", L"noext", L"sub"}));
    EXPECT_EQ(Names(pf::FindFiles(L"C:\\f\\", L"*.prt*")), (std::vector<std::wstring>{L"part.prt.2"}));
    ASSERT_FALSE(pf::CallLog::Calls(L"FindFiles").empty());
    // The first call is logged as the folder with its trailing backslash, a bar, then the pattern:
    // "C:\F\*" was split at its last backslash.
    EXPECT_EQ(pf::CallLog::Calls(L"FindFiles")[0].detail, L"C:\\F\\|*");
}

TEST_F(FileSearch, DriveRootHasNoDotEntries) {
    // The drive root lists no "." or "..", and "C:*" without a backslash also lists the root.
    EXPECT_EQ(Names(pf::FindFiles(L"C:\\*")), (std::vector<std::wstring>{L"f"}));
    EXPECT_EQ(Names(pf::FindFiles(L"C:*")), (std::vector<std::wstring>{L"f"}));
}

TEST_F(FileSearch, ReportsMissingFoldersAndNoMatch) {
    // A folder that does not exist sets ERROR_PATH_NOT_FOUND, while an existing folder with no
    // match sets ERROR_FILE_NOT_FOUND.
    EXPECT_TRUE(pf::FindFiles(L"C:\\nowhere\\*").empty());
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(pf::FindFiles(L"C:\\f\\*.xyz").empty());
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(pf::FindFiles(L"C:\\f\\").empty());  // no pattern
    // A file used as if it were a folder counts as a missing path.
    EXPECT_TRUE(pf::FindFiles(L"C:\\f\\a.txt\\*").empty());
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_PATH_NOT_FOUND);
}

}  // namespace
