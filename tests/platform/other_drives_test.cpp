// A call on drive C: never asks another drive's file system anything: drive
// N: (or the network root) is a mount whose server has gone, or a folder
// inside one (however deep, however reached), stood in for by a file system
// whose every request waits and is counted.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DriveTest.h"
#include "StallingFileSystem.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinTreeRemoval.h"

namespace pf = quelmarin::platform;
using quelmarin::testing::StallingFileSystem;

namespace {

// Each request the stand-in gets waits this long, as on a dead server (where
// it waits for ever).
constexpr int kStallMs = 1000;

//   <temp>/mnt          the stalled mount
//   <temp>/to-mnt       a link to it
//   <temp>/to-share     a link to the folder "share" inside it
//   <temp>/n1 -> n2 -> to-mnt/share/sub    a chain of links into it
//   <temp>/c, c-link    drive C:, and a link to it
class OtherDrives : public quelmarin::testing::DriveTest {
protected:
    OtherDrives() : DriveTest("qel-other-drives") {}

    void SetUp() override {
        ASSERT_NE(::getcwd(saved_, sizeof saved_), nullptr);
        ASSERT_EQ(::mkdir(drive_.Sub("mnt").c_str(), 0700), 0);
        ASSERT_EQ(::symlink(drive_.Sub("mnt").c_str(), drive_.Sub("to-mnt").c_str()), 0);
        ASSERT_EQ(::symlink(drive_.Sub("mnt/share").c_str(), drive_.Sub("to-share").c_str()), 0);
        ASSERT_EQ(::symlink("n2", drive_.Sub("n1").c_str()), 0);
        ASSERT_EQ(::symlink("to-mnt/share/sub", drive_.Sub("n2").c_str()), 0);
        ASSERT_EQ(::symlink("c", drive_.Sub("c-link").c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(saved_), 0);
        pf::ResetDriveRoots();
    }

    // The Windows text of a POSIX path on no drive: "\\tmp\\x".
    static std::wstring PosixName(const std::string& posix) {
        std::wstring name = pf::Utf8ToWide(posix);
        for (wchar_t& c : name) c = c == L'/' ? L'\\' : c;
        return name;
    }

    char saved_[4096];
};

TEST_F(OtherDrives, CallsOnDriveCNeverReachAStalledDrive) {
    StallingFileSystem stalled(drive_.Sub("mnt"), kStallMs);
    if (!stalled.Unavailable().empty()) GTEST_SKIP() << stalled.Unavailable();

    struct Stalled {
        const char* what;
        std::function<void()> set;
    };
    const Stalled settings[] = {
        {"N: is a link to the mount", [&] { pf::SetDriveRoot(L'N', drive_.Sub("to-mnt")); }},
        {"N: is the mount", [&] { pf::SetDriveRoot(L'N', drive_.Sub("mnt")); }},
        {"the network root is a link to the mount", [&] { pf::SetNetworkRoot(drive_.Sub("to-mnt")); }},
        // A drive mapped to a folder of a share: its last name lies on the mount.
        {"N: is a folder inside the mount", [&] { pf::SetDriveRoot(L'N', drive_.Sub("mnt/share")); }},
        {"N: is a link to a folder inside the mount", [&] { pf::SetDriveRoot(L'N', drive_.Sub("to-share")); }},
        {"N: is a folder several levels down", [&] { pf::SetDriveRoot(L'N', drive_.Sub("to-mnt/a/b/c")); }},
        {"N: is reached through a chain of links", [&] { pf::SetDriveRoot(L'N', drive_.Sub("n1")); }},
        {"the network root is a folder inside the mount", [&] { pf::SetNetworkRoot(drive_.Sub("to-share/unc")); }},
    };
    struct Call {
        const char* what;
        std::function<bool()> call;
        std::vector<std::string> gone;  // below C:\ afterwards
        bool cThroughLink = false;
    };
    const Call calls[] = {
        {"RemoveTree", [] { return pf::RemoveTree(L"C:\\work"); }, {"work"}},
        {"MoveFileEx", [] { return pf::MoveFileEx(L"C:\\a", L"C:\\b", 0); }, {"a"}},
        {"MoveFileEx of a folder", [] { return pf::MoveFileEx(L"C:\\work", L"C:\\b", 0); }, {"work"}},
        {"RemoveDirectory", [] { return pf::RemoveDirectory(L"C:\\empty"); }, {"empty"}},
        {"DeleteFile", [] { return pf::DeleteFile(L"C:\\a"); }, {"a"}},
        {"the root refused",
         [] { return !pf::RemoveTree(L"C:\\") && pf::GetLastError() == pf::ERROR_ACCESS_DENIED; },
         {}},
        {"RemoveTree from the current folder",
         [] { return pf::SetCurrentDirectory(L"C:\\work") && pf::RemoveTree(L"sub"); },
         {"work/sub"}},
        {"MoveFileEx from the current folder",
         [] { return pf::SetCurrentDirectory(L"C:\\work") && pf::MoveFileEx(L"sub", L"..\\b", 0); },
         {"work/sub"}},
        // The system gives the current directory by its place on disk, past
        // the link that C: is set through.
        {"RemoveTree from a current folder entered outside the layer",
         [this] { return ::chdir(OnDisk("work").c_str()) == 0 && pf::RemoveTree(L"sub"); },
         {"work/sub"},
         true},
        {"GetCurrentDirectory of a current folder entered outside the layer",
         [this] { return ::chdir(OnDisk("work").c_str()) == 0 && pf::GetCurrentDirectory() == L"C:\\work"; },
         {},
         true},
        // A current folder on no drive is named by its POSIX path, and a
        // relative path starts there.
        {"GetCurrentDirectory of a current folder outside the drives",
         [this] {
             return ::chdir(drive_.Path().c_str()) == 0 && pf::GetCurrentDirectory() == PosixName(drive_.Path());
         },
         {}},
        {"RemoveTree of a relative path from a current folder outside the drives",
         [this] { return ::chdir(drive_.Path().c_str()) == 0 && pf::RemoveTree(L"c\\work"); },
         {"work"}},
        {"MoveFileEx of relative paths from a current folder outside the drives",
         [this] { return ::chdir(drive_.Path().c_str()) == 0 && pf::MoveFileEx(L"c\\work", L"c\\b", 0); },
         {"work"}},
    };
    for (const Stalled& setting : settings) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(setting.what) + ": " + call.what);
            // Back where the test started (and no Windows name kept for the
            // current folder).
            ASSERT_TRUE(pf::SetCurrentDirectory(pf::Utf8ToWide(saved_)));
            pf::ResetDriveRoots();
            MapDriveC();
            if (call.cThroughLink) pf::SetDriveRoot(L'C', drive_.Sub("c-link"));
            setting.set();
            MakeFile("a", "a");
            MakeFile("work/sub/f.txt", "f");
            MakeFolder("empty");
            quelmarin::testing::TempDir::RemoveTree(OnDisk("b"));
            const size_t before = stalled.Requests().size();

            EXPECT_TRUE(call.call());

            const std::vector<std::string> requests = stalled.Requests();
            EXPECT_EQ(requests.size(), before) << "first: " << (requests.size() > before ? requests[before] : "");
            for (const std::string& name : call.gone) EXPECT_FALSE(IsOnDisk(name)) << name;
            quelmarin::testing::TempDir::RemoveTree(OnDisk("work"));
        }
    }

    // The stand-in does count: a look at the mount reaches it.
    const size_t before = stalled.Requests().size();
    struct stat status {};
    EXPECT_EQ(::stat(drive_.Sub("to-mnt").c_str(), &status), 0);
    EXPECT_GT(stalled.Requests().size(), before);
}

// The process's current folder lies on the stalled drive (the folder a
// shell was left in, say): a call on C: with full paths still asks it
// nothing, though the folder being removed or moved is compared with it.
TEST_F(OtherDrives, CallsOnDriveCWaitNotForACurrentFolderOnAStalledDrive) {
    StallingFileSystem stalled(drive_.Sub("mnt"), kStallMs);
    if (!stalled.Unavailable().empty()) GTEST_SKIP() << stalled.Unavailable();
    MapDriveC();
    pf::SetDriveRoot(L'N', drive_.Sub("mnt"));
    ASSERT_TRUE(pf::SetCurrentDirectory(pf::Utf8ToWide(saved_)));
    MakeFile("a", "a");
    MakeFile("work/sub/f.txt", "f");
    MakeFolder("empty");
    ASSERT_EQ(::chdir(drive_.Sub("mnt").c_str()), 0);
    const size_t before = stalled.Requests().size();

    EXPECT_TRUE(pf::MoveFileEx(L"C:\\work", L"C:\\moved", 0));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\moved\\sub"));
    EXPECT_TRUE(pf::RemoveDirectory(L"C:\\empty"));
    EXPECT_TRUE(pf::DeleteFile(L"C:\\a"));
    EXPECT_FALSE(pf::RemoveTree(L"C:\\"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);

    const std::vector<std::string> requests = stalled.Requests();
    EXPECT_EQ(requests.size(), before) << "first: " << (requests.size() > before ? requests[before] : "");
    EXPECT_EQ(Names(""), std::vector<std::string>{"moved"});
    EXPECT_TRUE(Names("moved").empty());
    EXPECT_EQ(::chdir(saved_), 0);
}

// The current folder lies on the stalled drive, however it came there. A
// path that names drive C: without its root ("C:a", "C:", "C:..\a") starts
// at C:\, as the current folder lies elsewhere, and finding that out asks
// the stalled drive nothing; nor does a full path, a share's or a POSIX one.
TEST_F(OtherDrives, PathsNamingDriveCWaitNotForACurrentFolderOnAStalledDrive) {
    StallingFileSystem stalled(drive_.Sub("mnt"), kStallMs);
    if (!stalled.Unavailable().empty()) GTEST_SKIP() << stalled.Unavailable();
    // A share on the stalled mount: \\srv\share; another on drive C's file
    // system: \\srv\docs.
    ASSERT_EQ(::mkdir(drive_.Sub("unc").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(drive_.Sub("unc/srv").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(drive_.Sub("unc/srv/docs").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("../../mnt", drive_.Sub("unc/srv/share").c_str()), 0);

    struct Placing {
        const char* what;
        std::function<bool()> enter;
    };
    const Placing placings[] = {
        {"entered as N:\\, N: the mount",
         [&] {
             pf::SetDriveRoot(L'N', drive_.Sub("mnt"));
             return pf::SetCurrentDirectory(L"N:\\");
         }},
        {"entered as N:\\, N: a link to the mount",
         [&] {
             pf::SetDriveRoot(L'N', drive_.Sub("to-mnt"));
             return pf::SetCurrentDirectory(L"N:\\");
         }},
        {"entered as the share \\\\srv\\share", [&] { return pf::SetCurrentDirectory(L"\\\\srv\\share"); }},
        // The system names the folder by its place on disk, which is the
        // root of no drive by its text.
        {"entered outside the layer, N: a link to the mount",
         [&] {
             pf::SetDriveRoot(L'N', drive_.Sub("to-mnt"));
             return ::chdir(drive_.Sub("mnt").c_str()) == 0;
         }},
        {"entered outside the layer, on no drive", [&] { return ::chdir(drive_.Sub("mnt").c_str()) == 0; }},
        // The name C:\work is kept, but no longer leads to the current folder.
        {"entered as C:\\work, then left outside the layer",
         [&] { return pf::SetCurrentDirectory(L"C:\\work") && ::chdir(drive_.Sub("mnt").c_str()) == 0; }},
    };
    struct Call {
        const char* what;
        std::function<bool()> call;
        std::vector<std::string> gone;  // below C:\ afterwards
        std::vector<std::string> made;
    };
    const unsigned long kFile = pf::FILE_ATTRIBUTE_NORMAL;
    const Call calls[] = {
        {"GetFileAttributes", [&] { return pf::GetFileAttributes(L"C:a") == kFile; }, {}, {}},
        {"GetFileAttributes of C:",
         [] { return (pf::GetFileAttributes(L"C:") & pf::FILE_ATTRIBUTE_DIRECTORY) != 0; },
         {},
         {}},
        {"GetFileAttributes through ..",
         [] { return pf::GetFileAttributes(L"C:..\\work\\sub") == pf::FILE_ATTRIBUTE_DIRECTORY; },
         {},
         {}},
        {"GetFileAttributes of a missing name",
         [] {
             return pf::GetFileAttributes(L"C:missing") == pf::INVALID_FILE_ATTRIBUTES &&
                    pf::GetLastError() == pf::ERROR_FILE_NOT_FOUND;
         },
         {},
         {}},
        {"SetFileAttributes", [] { return pf::SetFileAttributes(L"C:a", pf::FILE_ATTRIBUTE_READONLY); }, {}, {}},
        {"GetFileSize",
         [] {
             std::uint64_t size = 0;
             return pf::GetFileSize(L"C:a", size) && size == 1;
         },
         {},
         {}},
        {"GetFileTimes",
         [] {
             pf::FileTimes times;
             return pf::GetFileTimes(L"C:a", times) && times.lastWrite > 0;
         },
         {},
         {}},
        {"CreateDirectory", [] { return pf::CreateDirectory(L"C:made"); }, {}, {"made"}},
        {"CreateDirectoryTree",
         [] { return pf::CreateDirectoryTree(L"C:tree\\deep") == static_cast<int>(pf::ERROR_SUCCESS); },
         {},
         {"tree/deep"}},
        {"OpenNarrow to write",
         [] {
             std::FILE* file = pf::OpenNarrow(L"C:new.txt", "wb");
             return file != nullptr && std::fclose(file) == 0;
         },
         {},
         {"new.txt"}},
        {"TextFileReader",
         [] {
             pf::TextFileReader reader(L"C:work\\sub\\f.txt");
             std::wstring text;
             return reader.ReadAll(text) && text == L"f";
         },
         {},
         {}},
        {"CopyFile", [] { return pf::CopyFile(L"C:a", L"C:copy", true); }, {}, {"copy"}},
        {"MoveFileEx", [] { return pf::MoveFileEx(L"C:a", L"C:b", 0); }, {"a"}, {"b"}},
        {"MoveFileEx of a folder", [] { return pf::MoveFileEx(L"C:work", L"C:..\\b", 0); }, {"work"}, {"b/sub"}},
        {"DeleteFile", [] { return pf::DeleteFile(L"C:a"); }, {"a"}, {}},
        {"RemoveDirectory", [] { return pf::RemoveDirectory(L"C:empty"); }, {"empty"}, {}},
        {"RemoveTree", [] { return pf::RemoveTree(L"C:work"); }, {"work"}, {}},
        {"RemoveTree of C: refused",
         [] { return !pf::RemoveTree(L"C:") && pf::GetLastError() == pf::ERROR_ACCESS_DENIED; },
         {},
         {}},
        {"FindFiles in a folder",
         [] {
             const std::vector<pf::FindEntry> found = pf::FindFiles(L"C:work", L"s*");
             return found.size() == 1 && found[0].name == L"sub";
         },
         {},
         {}},
        {"FindFiles of a search text",
         [] {
             const std::vector<pf::FindEntry> found = pf::FindFiles(L"C:*.");
             return found.size() == 3;  // a, empty, work
         },
         {},
         {}},
        // Full paths, a share's and a POSIX one.
        {"GetFileAttributes of a full path", [&] { return pf::GetFileAttributes(L"C:\\a") == kFile; }, {}, {}},
        {"RemoveTree of a full path", [] { return pf::RemoveTree(L"C:\\work"); }, {"work"}, {}},
        {"a share on C's file system",
         [&] {
             std::FILE* file = pf::OpenNarrow(L"\\\\srv\\docs\\x.txt", "wb");
             return file != nullptr && std::fclose(file) == 0 && pf::DeleteFile(L"\\\\srv\\docs\\x.txt") &&
                    pf::RemoveTree(L"\\\\srv\\docs\\..\\docs\\old");
         },
         {},
         {}},
        {"a POSIX path",
         [&] { return pf::GetFileAttributes(PosixName(OnDisk("a"))) == kFile && pf::DeleteFile(PosixName(OnDisk("a"))); },
         {"a"},
         {}},
    };
    for (const Placing& placing : placings) {
        SCOPED_TRACE(placing.what);
        ASSERT_TRUE(pf::SetCurrentDirectory(pf::Utf8ToWide(saved_)));
        pf::ResetDriveRoots();
        MapDriveC();
        pf::SetNetworkRoot(drive_.Sub("unc"));
        MakeFolder("work");
        ASSERT_TRUE(placing.enter());
        for (const Call& call : calls) {
            SCOPED_TRACE(call.what);
            for (const char* name : {"a", "b", "copy", "new.txt", "made", "tree", "work", "empty"}) {
                ::chmod(OnDisk(name).c_str(), 0700);
                quelmarin::testing::TempDir::RemoveTree(OnDisk(name));
            }
            quelmarin::testing::TempDir::RemoveTree(drive_.Sub("unc/srv/docs/old"));
            ASSERT_EQ(::mkdir(drive_.Sub("unc/srv/docs/old").c_str(), 0700), 0);
            MakeFile("a", "a");
            MakeFile("work/sub/f.txt", "f");
            MakeFolder("empty");
            const size_t before = stalled.Requests().size();

            EXPECT_TRUE(call.call());

            const std::vector<std::string> requests = stalled.Requests();
            EXPECT_EQ(requests.size(), before) << "first: " << (requests.size() > before ? requests[before] : "");
            for (const std::string& name : call.gone) EXPECT_FALSE(IsOnDisk(name)) << name;
            for (const std::string& name : call.made) EXPECT_TRUE(IsOnDisk(name)) << name;
        }
    }
    EXPECT_EQ(::chdir(saved_), 0);
}

}  // namespace
