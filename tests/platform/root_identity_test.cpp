// A root is told by what it is on disk, not by the text that leads to it: the
// folder of drives seen through a second mount of its file system (a bind
// mount) holds the same roots, and no call removes, moves or replaces them
// there.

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
//                                       and the network root
//   <bindbase>                          <temp> mounted a second time
//   C:\up                               a link to <bindbase>
class SecondMountOfTheDrives : public quelmarin::testing::DriveTest {
protected:
    SecondMountOfTheDrives() : DriveTest("qel-root-identity"), bindbase_("qel-bindbase") {}

    void SetUp() override { ASSERT_NE(::getcwd(saved_, sizeof saved_), nullptr); }
    void TearDown() override {
        EXPECT_EQ(::chdir(saved_), 0);
        pf::ResetDriveRoots();
    }

    // The drives as laid out above, afresh.
    void MakeDrives() {
        pf::ResetDriveRoots();
        MapDriveC();
        for (const char* drive : {"d", "e"}) ::mkdir(drive_.Sub(drive).c_str(), 0755);
        pf::SetDriveRoot(L'D', drive_.Sub("d"));
        pf::SetDriveRoot(L'E', drive_.Sub("e"));
        pf::SetNetworkRoot(drive_.Sub("unc"));
        MakeFile("x.txt", "in");
        MakeFile("../d/keep.txt", "d");
        MakeFile("../unc/server/share/keep.txt", "share");
        ::unlink(OnDisk("up").c_str());
        ASSERT_EQ(::symlink(bindbase_.Path().c_str(), OnDisk("up").c_str()), 0);
    }

    TempDir bindbase_;
    char saved_[4096];
};

TEST_F(SecondMountOfTheDrives, RootsSeenThroughItAreNeverRemovedMovedOrReplaced) {
    const std::string unavailable = quelmarin::testing::MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << "no second mount of the folder of drives: " << unavailable;
    quelmarin::testing::ScopedMount mount;
    ASSERT_TRUE(mount.Bind(drive_.Path(), bindbase_.Path())) << mount.Reason();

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
            MakeDrives();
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

    // What lies below a root there still goes.
    MakeDrives();
    MakeFile("../d/sub/f.txt", "f");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\up\\d\\sub"));
    EXPECT_FALSE(IsOnDisk("../d/sub"));
    EXPECT_EQ(ReadBytes("../d/keep.txt"), "d");

    // A current folder entered there outside the layer lies on its drive.
    MakeFolder("sub");
    ASSERT_EQ(::chdir((bindbase_.Path() + "/c/sub").c_str()), 0);
    EXPECT_EQ(pf::GetCurrentDirectory(), L"C:\\sub");
}

}  // namespace
