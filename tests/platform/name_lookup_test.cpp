#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CallLogRecording.h"
#include "TempDir.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"

namespace pf = quelmarin::platform;

namespace {

using quelmarin::testing::Touch;

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Swaps two names of one folder in one step.
void Exchange(const std::string& a, const std::string& b) {
    ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << a << " <-> " << b;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

using quelmarin::testing::ReadAll;

bool WriteThroughLayer(const std::wstring& path, const char* text) {
    std::FILE* file = pf::OpenNarrow(path, "wb");
    if (file == nullptr) return false;
    std::fputs(text, file);
    return std::fclose(file) == 0;
}

// Drive C: is a fresh folder. Names are looked up in another case than they
// are stored, so every look-up has to find the name in its folder.
class NameLookup : public ::testing::Test {
protected:
    void SetUp() override {
        pf::ResetDriveRoots();
        c_ = temp_.Sub("c");
        ASSERT_EQ(::mkdir(c_.c_str(), 0777), 0);
        pf::SetDriveRoot(L'C', c_);
    }
    void TearDown() override { pf::ResetDriveRoots(); }

    quelmarin::testing::CallLogRecording recording_;
    quelmarin::testing::TempDir temp_{"qel-lookup"};
    std::string c_;
};

// Changes made behind the layer's back, with plain POSIX calls, after the
// folder's names were looked up: every later look-up sees them.
TEST_F(NameLookup, FollowsChangesMadeBehindItsBack) {
    struct Expect {
        const wchar_t* windows;  // looked up under C:
        std::string posix;       // under the drive root
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> change;
        std::vector<Expect> expect;
    };
    const std::vector<Case> cases = {
        {"file created", [](const std::string& f) { Touch(f + "/Beta.TXT"); },
         {{L"CASE\\beta.txt", "Case/Beta.TXT"}, {L"case\\ALPHA.TXT", "Case/Alpha.txt"}}},
        {"file removed", [](const std::string& f) { ::unlink((f + "/Alpha.txt").c_str()); },
         {{L"CASE\\ALPHA.TXT", "Case/ALPHA.TXT"}}},
        {"file renamed",
         [](const std::string& f) { ::rename((f + "/Alpha.txt").c_str(), (f + "/Gamma.txt").c_str()); },
         {{L"CASE\\alpha.TXT", "Case/alpha.TXT"}, {L"CASE\\GAMMA.TXT", "Case/Gamma.txt"}}},
        {"name written anew in another case",
         [](const std::string& f) {
             ::unlink((f + "/Alpha.txt").c_str());
             Touch(f + "/ALPHA.txt");
         },
         {{L"CASE\\alpha.TXT", "Case/ALPHA.txt"}}},
        {"second name differing only in case", [](const std::string& f) { Touch(f + "/ALPHA.TXT"); },
         {{L"CASE\\alpha.txt", "Case/ALPHA.TXT"}}},
        {"sub folder renamed", [](const std::string& f) { ::rename((f + "/Sub").c_str(), (f + "/Other").c_str()); },
         {{L"CASE\\OTHER\\x.txt", "Case/Other/x.txt"}, {L"CASE\\SUB\\x.txt", "Case/SUB/x.txt"}}},
        {"folder renamed and another made in its place",
         [](const std::string& f) {
             ::rename(f.c_str(), (f + "-Old").c_str());
             ::mkdir(f.c_str(), 0777);
             Touch(f + "/Delta.txt");
         },
         {{L"CASE\\alpha.txt", "Case/alpha.txt"},
          {L"CASE\\DELTA.TXT", "Case/Delta.txt"},
          {L"CASE-OLD\\ALPHA.TXT", "Case-Old/Alpha.txt"}}},
        {"file exchanged with a new one",
         [](const std::string& f) {
             Touch(f + "/a.txt");
             Exchange(f + "/a.txt", f + "/Alpha.txt");
         },
         {{L"CASE\\ALPHA.TXT", "Case/Alpha.txt"}, {L"CASE\\A.TXT", "Case/a.txt"}}},
        {"sub folder exchanged with a new one",
         [](const std::string& f) {
             ::mkdir((f + "/a").c_str(), 0777);
             Exchange(f + "/a", f + "/Sub");
         },
         {{L"CASE\\SUB\\x.txt", "Case/Sub/x.txt"}, {L"CASE\\A\\x.txt", "Case/a/x.txt"}}},
        {"folder removed and made again",
         [](const std::string& f) {
             quelmarin::testing::TempDir::RemoveTree(f);
             ::mkdir(f.c_str(), 0777);
             Touch(f + "/ALPHA.TXT");
         },
         {{L"CASE\\Alpha.txt", "Case/ALPHA.TXT"}, {L"CASE\\SUB", "Case/SUB"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c_ + "/Case";
        quelmarin::testing::TempDir::RemoveTree(folder);
        quelmarin::testing::TempDir::RemoveTree(folder + "-Old");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((folder + "/Sub").c_str(), 0777), 0);
        Touch(folder + "/Alpha.txt");
        // Looks names up in the drive root, the folder and its sub folder.
        ASSERT_EQ(pf::ToPosixPath(L"C:\\CASE\\ALPHA.TXT"), folder + "/Alpha.txt");
        ASSERT_EQ(pf::ToPosixPath(L"C:\\CASE\\SUB\\MISSING"), folder + "/Sub/MISSING");

        c.change(folder);
        for (const Expect& e : c.expect) {
            EXPECT_EQ(pf::ToPosixPath(std::wstring(L"C:\\") + e.windows), c_ + "/" + e.posix) << e.windows;
        }
    }
}

// Many new files in one folder through the layer: each is found again under
// any spelling after the layer made, moved and removed some of them.
TEST_F(NameLookup, FollowsTheLayersOwnChanges) {
    ASSERT_TRUE(pf::CreateDirectory(L"C:\\Many"));
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        std::FILE* file = pf::OpenNarrow(L"C:\\Many\\File-" + std::to_wstring(i) + L".dat", "wb");
        ASSERT_NE(file, nullptr) << i;
        std::fclose(file);
    }
    ASSERT_TRUE(pf::MoveFile(L"C:\\MANY\\FILE-0.DAT", L"C:\\many\\Renamed.dat"));
    ASSERT_TRUE(pf::DeleteFile(L"C:\\MANY\\file-1.DAT"));
    ASSERT_TRUE(pf::CreateDirectory(L"C:\\many\\Inner"));

    EXPECT_EQ(pf::ToPosixPath(L"C:\\many\\RENAMED.DAT"), c_ + "/Many/Renamed.dat");
    EXPECT_EQ(pf::ToPosixPath(L"C:\\many\\FILE-0.DAT"), c_ + "/Many/FILE-0.DAT");
    EXPECT_EQ(pf::ToPosixPath(L"C:\\many\\FILE-1.DAT"), c_ + "/Many/FILE-1.DAT");
    EXPECT_EQ(pf::ToPosixPath(L"C:\\many\\INNER\\x"), c_ + "/Many/Inner/x");
    for (int i = 2; i < count; ++i) {
        const std::wstring path = L"C:\\MANY\\file-" + std::to_wstring(i) + L".DAT";
        ASSERT_EQ(pf::ToPosixPath(path), c_ + "/Many/File-" + std::to_string(i) + ".dat") << i;
    }
}

// Two names swapped in one step (the kernel reports it as two moves each
// way) right after the layer made one of them: the existing spelling is
// still found, and writing under another spelling makes no second file.
TEST_F(NameLookup, ExchangedNamesKeepTheirSpelling) {
    ASSERT_TRUE(pf::CreateDirectory(L"C:\\B"));
    ASSERT_TRUE(WriteThroughLayer(L"C:\\B.txt", "old"));
    ASSERT_EQ(::mkdir((c_ + "/a").c_str(), 0777), 0);
    Touch(c_ + "/a.txt");
    ASSERT_EQ(pf::ToPosixPath(L"C:\\b"), c_ + "/B");
    ASSERT_EQ(pf::ToPosixPath(L"C:\\b.TXT"), c_ + "/B.txt");

    Exchange(c_ + "/a", c_ + "/B");
    Exchange(c_ + "/a.txt", c_ + "/B.txt");
    EXPECT_EQ(pf::ToPosixPath(L"C:\\b"), c_ + "/B");
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\b\\"), pf::FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(WriteThroughLayer(L"C:\\b.txt", "new"));
    EXPECT_EQ(ReadAll(c_ + "/B.txt"), "new");
    EXPECT_EQ(Names(c_), (std::set<std::string>{"B", "B.txt", "a", "a.txt"}));
}

// Another process (another machine, on a network share) creates a name
// that this one looked up a moment before and did not find: the next
// look-up finds it, and a write goes into it instead of beside it.
TEST_F(NameLookup, SeesNamesAnotherProcessCreated) {
    pf::SetNetworkRoot(temp_.Sub("unc"));
    const std::string share = temp_.Sub("unc/server/share0");
    ASSERT_EQ(::mkdir(temp_.Sub("unc").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(temp_.Sub("unc/server").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(share.c_str(), 0777), 0);
    const std::wstring config = L"\\\\SERVER\\SHARE0\\CONFIG.XML";
    ASSERT_EQ(pf::ToPosixPath(config), share + "/CONFIG.XML");
    EXPECT_EQ(pf::GetFileAttributes(config), pf::INVALID_FILE_ATTRIBUTES);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open((share + "/Config.xml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::_exit(fd >= 0 && ::write(fd, "theirs", 6) == 6 && ::close(fd) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(pf::ToPosixPath(config), share + "/Config.xml");
    EXPECT_NE(pf::GetFileAttributes(config), pf::INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(WriteThroughLayer(config, "ours"));
    EXPECT_EQ(ReadAll(share + "/Config.xml"), "ours");
    EXPECT_EQ(Names(share), (std::set<std::string>{"Config.xml"}));
}

// Many folders looked up, then all changed behind the layer's back: each
// look-up sees what its folder holds now.
TEST_F(NameLookup, ManyFoldersChangedBehindItsBack) {
    const int folders = 150;
    for (int i = 0; i < folders; ++i) {
        const std::string folder = c_ + "/F" + std::to_string(i);
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        Touch(folder + "/Early.txt");
        ASSERT_EQ(pf::ToPosixPath(L"C:\\F" + std::to_wstring(i) + L"\\EARLY.TXT"), folder + "/Early.txt");
    }
    for (int i = 0; i < folders; ++i) {
        const std::string folder = c_ + "/F" + std::to_string(i);
        ::unlink((folder + "/Early.txt").c_str());
        Touch(folder + "/Late.TXT");
    }
    for (int i = folders; i-- > 0;) {
        const std::string folder = c_ + "/F" + std::to_string(i);
        EXPECT_EQ(pf::ToPosixPath(L"C:\\F" + std::to_wstring(i) + L"\\late.txt"), folder + "/Late.TXT") << i;
        EXPECT_EQ(pf::ToPosixPath(L"C:\\F" + std::to_wstring(i) + L"\\EARLY.TXT"), folder + "/EARLY.TXT") << i;
    }
}

// A relative path is looked up in whatever the current directory is now.
TEST_F(NameLookup, RelativePathsFollowTheCurrentDirectory) {
    char saved[PATH_MAX];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::mkdir(temp_.Sub("a").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(temp_.Sub("b").c_str(), 0777), 0);
    Touch(temp_.Sub("a/Name.txt"));
    Touch(temp_.Sub("b/NAME.TXT"));
    ASSERT_EQ(::chdir(temp_.Sub("a").c_str()), 0);
    EXPECT_EQ(pf::ToPosixPath(L"name.txt"), "Name.txt");
    ASSERT_EQ(::chdir(temp_.Sub("b").c_str()), 0);
    EXPECT_EQ(pf::ToPosixPath(L"name.txt"), "NAME.TXT");
    ASSERT_EQ(::chdir(saved), 0);
}

// A child process looks names up as well as its parent, and leaves the
// parent's look-ups right.
TEST_F(NameLookup, ChildProcessAndParentBothFindNames) {
    const std::string folder = c_ + "/Shared";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(pf::ToPosixPath(L"C:\\Shared\\NEW.TXT"), folder + "/NEW.TXT");
    Touch(folder + "/New.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool found = pf::ToPosixPath(L"C:\\Shared\\NEW.TXT") == folder + "/New.txt";
        ::_exit(found ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(pf::ToPosixPath(L"C:\\Shared\\NEW.TXT"), folder + "/New.txt");
    EXPECT_TRUE(Exists(folder + "/New.txt"));
}

}  // namespace
