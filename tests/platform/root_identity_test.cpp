// A root is told by what it is on disk, not by the text that leads to it: the
// folder of drives seen through a second mount of its file system (a bind
// mount), or reached from the roots' own folders through a link on another
// file system, holds the same roots, and no call removes, moves or replaces
// them there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "DriveTest.h"
#include "ScopedMount.h"
#include "TempDir.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinTreeRemoval.h"

namespace pf = quelmarin::platform;
using quelmarin::testing::TempDir;

namespace {

//   <temp>/c, d, e, unc/server/share    drives C:, D: (not empty), E: (empty)
//                                       and the network root, as set below
//   <other>                             another place on disk
//   C:\up                               a link to where the drives are seen
class RootIdentity : public quelmarin::testing::DriveTest {
protected:
    RootIdentity() : DriveTest("qel-root-identity"), other_("qel-root-identity-other") {}

    void SetUp() override { ASSERT_NE(::getcwd(saved_, sizeof saved_), nullptr); }
    void TearDown() override {
        EXPECT_EQ(::chdir(saved_), 0);
        pf::ResetDriveRoots();
    }

    // The drives as laid out above, afresh, their roots set below rootsBase
    // (the folder of drives as some text reaches it).
    void MakeDrives(const std::string& rootsBase, const std::string& up) {
        pf::ResetDriveRoots();
        for (const char* drive : {"c", "d", "e"}) ::mkdir(drive_.Sub(drive).c_str(), 0755);
        pf::SetDriveRoot(L'C', rootsBase + "/c");
        pf::SetDriveRoot(L'D', rootsBase + "/d");
        pf::SetDriveRoot(L'E', rootsBase + "/e");
        pf::SetNetworkRoot(rootsBase + "/unc");
        MakeFile("x.txt", "in");
        MakeFile("../d/keep.txt", "d");
        MakeFile("../unc/server/share/keep.txt", "share");
        ::unlink(OnDisk("up").c_str());
        ASSERT_EQ(::symlink(up.c_str(), OnDisk("up").c_str()), 0);
    }

    // Every root reached through C:\up is refused by every call that
    // removes, moves or replaces, and all stays; what lies below a root
    // still goes.
    void ExpectRootsRefusedThroughUp(const std::string& rootsBase, const std::string& up);

    TempDir other_;
    char saved_[4096];
};

void RootIdentity::ExpectRootsRefusedThroughUp(const std::string& rootsBase, const std::string& up) {
    using Call = std::function<bool(const std::wstring&)>;
    const std::pair<const char*, Call> calls[] = {
        {"RemoveTree", [](const std::wstring& p) { return pf::RemoveTree(p); }},
        {"RemoveDirectory", [](const std::wstring& p) { return pf::RemoveDirectory(p); }},
        {"MoveFileEx from", [](const std::wstring& p) { return pf::MoveFileEx(p, L"C:\\moved", 0); }},
        {"MoveFileEx onto",
         [](const std::wstring& p) { return pf::MoveFileEx(L"C:\\x.txt", p, pf::MOVEFILE_REPLACE_EXISTING); }},
    };
    const wchar_t* const roots[] = {
        L"C:\\up\\d",
        L"C:\\up\\e",
        L"C:\\up\\c",  // the call's own drive
        L"C:\\up\\unc",
        L"C:\\up\\unc\\server",
        L"C:\\up\\unc\\server\\share",
        L"C:\\up\\d\\..\\unc\\.\\server\\share\\",
    };
    for (const auto& call : calls) {
        for (const wchar_t* root : roots) {
            SCOPED_TRACE(std::string(call.first) + " " + pf::WideToUtf8(root));
            MakeDrives(rootsBase, up);
            pf::SetLastError(0);
            EXPECT_FALSE(call.second(root));
            EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
            EXPECT_EQ(ReadBytes("x.txt"), "in");
            EXPECT_EQ(ReadBytes("../d/keep.txt"), "d");
            EXPECT_TRUE(IsFolderOnDisk("../e"));
            EXPECT_EQ(ReadBytes("../unc/server/share/keep.txt"), "share");
            EXPECT_FALSE(IsOnDisk("moved"));
        }
    }

    MakeDrives(rootsBase, up);
    MakeFile("../d/sub/f.txt", "f");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\up\\d\\sub"));
    EXPECT_FALSE(IsOnDisk("../d/sub"));
    EXPECT_EQ(ReadBytes("../d/keep.txt"), "d");
}

// <other> is the folder of drives mounted a second time; the roots are set
// in the folder itself.
TEST_F(RootIdentity, RootsSeenThroughASecondMountAreNeverRemovedMovedOrReplaced) {
    const std::string unavailable = quelmarin::testing::MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << "no second mount of the folder of drives: " << unavailable;
    quelmarin::testing::ScopedMount mount;
    ASSERT_TRUE(mount.Bind(drive_.Path(), other_.Path())) << mount.Reason();

    ExpectRootsRefusedThroughUp(drive_.Path(), other_.Path());

    // A current folder entered there outside the layer lies on its drive.
    MakeDrives(drive_.Path(), other_.Path());
    MakeFolder("sub");
    ASSERT_EQ(::chdir((other_.Path() + "/c/sub").c_str()), 0);
    EXPECT_EQ(pf::GetCurrentDirectory(), L"C:\\sub");
}

// The roots are set through a link on another file system (a home folder
// that is a mount of its own, say, holding a link to the folder of drives):
// <other> is a fresh file system holding "drives", a link to the folder.
// The path C:\up\d passes that file system too (C:'s root is set through
// it), so the roots are followed there.
TEST_F(RootIdentity, RootsSetThroughALinkOnAnotherFileSystemAreNeverRemovedMovedOrReplaced) {
    const std::string unavailable = quelmarin::testing::MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << "no second file system for the link: " << unavailable;
    quelmarin::testing::ScopedMount mount;
    ASSERT_TRUE(mount.Tmpfs(other_.Path())) << mount.Reason();
    ASSERT_EQ(::symlink(drive_.Path().c_str(), other_.Sub("drives").c_str()), 0);

    ExpectRootsRefusedThroughUp(other_.Sub("drives"), drive_.Path());
}

}  // namespace
