// Replacing a file through a temporary one: access rights carried over, data
// on the disk before the rename, and temporaries of stopped writers cleared.

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files/QelFileReplace.h"
#include "path_fixture.h"
#include "platform/windows/WinProcessId.h"

namespace quelmarin {
namespace {

class FileReplaceTest : public testing::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        MakeFolder("data");
    }

    mode_t ModeOf(const std::string& relative) const {
        struct stat status {};
        EXPECT_EQ(::stat(OnDisk(relative).c_str(), &status), 0) << relative;
        return status.st_mode & 07777;
    }

    std::vector<std::string> SortedNames(const std::string& folder) const {
        std::vector<std::string> names = Names(folder);
        std::sort(names.begin(), names.end());
        return names;
    }
};

mode_t DefaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

TEST_F(FileReplaceTest, KeepsTheAccessRightsOfTheFileItReplaces) {
    const struct {
        mode_t before;
        QelNewFileAccess access;
        mode_t after;
    } cases[] = {
        {0600, QelNewFileAccess::Inherited, 0600},
        {0640, QelNewFileAccess::Inherited, 0640},
        {0666, QelNewFileAccess::Inherited, 0666},
        // A file that holds a secret is its owner's alone, whatever it was.
        {0644, QelNewFileAccess::OwnerOnly, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before));
        MakeFile("data/f.txt", "old");
        ASSERT_EQ(::chmod(OnDisk("data/f.txt").c_str(), c.before), 0);
        ASSERT_EQ(QelReplaceFile(L"C:\\data\\f.txt", "new", 14, c.access).GetCode(), 0);
        EXPECT_EQ(ReadBytes("data/f.txt"), "new");
        EXPECT_EQ(ModeOf("data/f.txt"), c.after);
    }

    // A new file gets what any new file of the user gets.
    ASSERT_EQ(QelReplaceFile(L"C:\\data\\new.txt", "new", 14).GetCode(), 0);
    EXPECT_EQ(ModeOf("data/new.txt"), DefaultFileMode());
    EXPECT_EQ(SortedNames("data"), (std::vector<std::string>{"f.txt", "new.txt"}));
}

TEST_F(FileReplaceTest, PutsTheDataOnTheDiskBeforeTheName) {
    MakeFile("data/f.txt", "old");
    ASSERT_EQ(QelReplaceFile(L"C:\\data\\f.txt", "new", 14).GetCode(), 0);

    const std::vector<platform::Call> calls = platform::CallLog::Calls();
    auto find = [&calls](const std::wstring& service) {
        return std::find_if(calls.begin(), calls.end(), [&](const platform::Call& call) { return call.service == service; });
    };
    const auto flush = find(L"FlushFileBuffers");
    const auto rename = find(L"MoveFile");
    const auto folder = find(L"FlushFolder");
    ASSERT_NE(flush, calls.end());
    ASSERT_NE(rename, calls.end());
    ASSERT_NE(folder, calls.end());
    EXPECT_LT(flush, rename);
    EXPECT_LT(rename, folder);

    // The flushed file is the temporary one, named after the target and this process.
    const std::wstring temporary = flush->detail;
    const std::wstring prefix = L"C:\\data\\f.txt." + std::to_wstring(platform::GetCurrentProcessId()) + L"-";
    EXPECT_EQ(temporary.rfind(prefix, 0), 0u) << std::string(temporary.begin(), temporary.end());
    EXPECT_EQ(rename->detail, temporary + L" -> C:\\data\\f.txt");
    EXPECT_EQ(folder->detail, L"C:\\data\\");
    EXPECT_EQ(ReadBytes("data/f.txt"), "new");
}

TEST_F(FileReplaceTest, RemovesTemporariesLeftByStoppedWriters) {
    // No process has these ids: they are beyond the largest id the system gives.
    const std::string dead = "999999999";
    const std::string live = std::to_string(platform::GetCurrentProcessId());
    const std::vector<std::string> stale = {
        "f.txt." + dead + "-1.tmp",
        "F.TXT." + dead + "-2.TMP",
        "f.txt.4294967295-7.tmp",
    };
    const std::vector<std::string> kept = {
        "f.txt." + live + "-77.tmp",    // this process may be writing it
        "f.txt.1-1.tmp",                // so may the first process
        "g.txt." + dead + "-1.tmp",     // another file's
        "xf.txt." + dead + "-1.tmp",
        "f.txt." + dead + "-1.tmp.bak",  // other names
        "f.txt." + dead + ".tmp",
        "f.txt.abc-1.tmp",
        "f.txt." + dead + "-1-2.tmp",
        "f.txt." + dead + "-.tmp",
        "f.txt.99999999999-1.tmp",
    };
    MakeFile("data/f.txt", "old");
    for (const std::string& name : stale) MakeFile("data/" + name);
    for (const std::string& name : kept) MakeFile("data/" + name);
    MakeFolder("data/f.txt." + dead + "-5.tmp");  // a folder is no temporary

    ASSERT_EQ(QelReplaceFile(L"C:\\data\\f.txt", "new", 14).GetCode(), 0);
    std::vector<std::string> expected = kept;
    expected.push_back("f.txt");
    expected.push_back("f.txt." + dead + "-5.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedNames("data"), expected);
    EXPECT_EQ(ReadBytes("data/f.txt"), "new");
}

TEST_F(FileReplaceTest, FailuresLeaveTheTargetAndNoTemporary) {
    MakeFile("data/locked.txt", "old");
    ASSERT_EQ(::chmod(OnDisk("data/locked.txt").c_str(), 0444), 0);
    EXPECT_EQ(QelReplaceFile(L"C:\\data\\locked.txt", "new", 14).GetCode(), 16);
    EXPECT_EQ(ReadBytes("data/locked.txt"), "old");
    EXPECT_EQ(QelReplaceFile(L"C:\\missing\\f.txt", "new", 14).GetCode(), 14);
    EXPECT_EQ(QelReplaceFile(L"C:\\data\\", "new", 20).GetCode(), 20);
    EXPECT_EQ(QelReplaceFile(L"", "new", 20).GetCode(), 20);
    EXPECT_EQ(SortedNames("data"), std::vector<std::string>{"locked.txt"});
    EXPECT_FALSE(IsOnDisk("missing"));
}

}  // namespace
}  // namespace quelmarin
