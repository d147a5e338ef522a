// A call on drive C: never asks another drive's file system anything: drive
// N: (or the network root) is a mount whose server has gone, or a folder
// inside one (however deep, however reached), stood in for by a file system
// whose every request waits and is counted.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
