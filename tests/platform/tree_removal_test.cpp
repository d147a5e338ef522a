// Removing a folder tree: only the path given is read the Windows way; the
// names below it are the disk's own, whatever Windows would make of them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DriveTest.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinTreeRemoval.h"

namespace pf = quelmarin::platform;

namespace {

class TreeRemovalTest : public quelmarin::testing::DriveTest {
protected:
    TreeRemovalTest() : DriveTest("qel-tree") {
        pf::ResetDriveRoots();
        MapDriveC();
        MakeFile("Local/victimdir/precious.txt", "keep");
        MakeFile("Local/outside/kept.txt", "keep");
        MakeFolder("Local/Quelmarin/leftover");
    }
    ~TreeRemovalTest() override { pf::ResetDriveRoots(); }

    static constexpr const wchar_t* Leftover = L"C:\\Local\\Quelmarin\\leftover";
    static std::string InLeftover(const std::string& name) { return "Local/Quelmarin/leftover/" + name; }

    void Link(const std::string& target, const std::string& relative) const {
        ASSERT_EQ(::symlink(target.c_str(), OnDisk(relative).c_str()), 0) << relative;
    }

    // The things a removal must leave alone, beside and above the tree.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(ReadBytes("Local/victimdir/precious.txt"), "keep");
        EXPECT_EQ(ReadBytes("Local/outside/kept.txt"), "keep");
        EXPECT_TRUE(IsFolderOnDisk("Local/Quelmarin"));
    }
};

TEST_F(TreeRemovalTest, NamesWindowsCannotHoldAreRemovedAsThemselves) {
    // Each of these, read again as a Windows path, names something else: the
    // folder itself, its parent, a place two levels up, or a cut-short name.
    for (const char* name : {"...", "..\\..\\victimdir", "a\\b", "x.", "x ", "..\\outside", ".hidden", "CON"}) {
        MakeFile(InLeftover(name));
        MakeFile(InLeftover(std::string("sub/") + name));
    }
    MakeFile(InLeftover("deep/.../..\\..\\..\\victimdir/y.txt"));
    ::chmod(OnDisk(InLeftover("x.")).c_str(), 0444);

    EXPECT_TRUE(pf::RemoveTree(Leftover));

    EXPECT_FALSE(IsOnDisk(InLeftover("")));
    ExpectOutsideUntouched();
}

TEST_F(TreeRemovalTest, LinksAreRemovedNeverFollowed) {
    MakeFile(InLeftover("bin/app.dll"));
    Link(OnDisk("Local/outside"), InLeftover("to-folder"));
    Link(OnDisk("Local/outside/kept.txt"), InLeftover("bin/to-file"));
    Link(OnDisk("Local/nowhere"), InLeftover("dangling"));
    Link("..", InLeftover("bin/up"));

    EXPECT_TRUE(pf::RemoveTree(Leftover));

    EXPECT_FALSE(IsOnDisk(InLeftover("")));
    EXPECT_EQ(Names("Local/outside"), std::vector<std::string>{"kept.txt"});
    ExpectOutsideUntouched();
}

TEST_F(TreeRemovalTest, APathThatIsALinkLosesTheLinkOnly) {
    Link(OnDisk("Local/outside"), "Local/Quelmarin/link");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\link"));
    EXPECT_FALSE(IsOnDisk("Local/Quelmarin/link"));
    ExpectOutsideUntouched();

    Link(OnDisk("Local/missing"), "Local/Quelmarin/dangling");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\dangling"));
    EXPECT_TRUE(Names("Local/Quelmarin") == std::vector<std::string>{"leftover"});
}

TEST_F(TreeRemovalTest, ReadOnlyAndUnreadableFoldersGoToo) {
    MakeFile(InLeftover("locked/inner/a.txt"));
    MakeFile(InLeftover("closed/b.txt"));
    ::chmod(OnDisk(InLeftover("locked/inner")).c_str(), 0555);
    ::chmod(OnDisk(InLeftover("locked")).c_str(), 0555);
    ::chmod(OnDisk(InLeftover("closed")).c_str(), 0);

    EXPECT_TRUE(pf::RemoveTree(Leftover));
    EXPECT_FALSE(IsOnDisk(InLeftover("")));
}

TEST_F(TreeRemovalTest, AFileAndAMissingPath) {
    MakeFile("Local/Quelmarin/update.zip");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\update.zip"));
    EXPECT_FALSE(IsOnDisk("Local/Quelmarin/update.zip"));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\missing"));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\missing\\below"));
    ExpectOutsideUntouched();
}

TEST_F(TreeRemovalTest, DepthIsBounded) {
    // The deepest folder the removal enters lies this many levels below the
    // path; one more level and it stops without removing the path.
    auto chain = [&](const std::string& top, int levels) {
        std::string relative = top;
        for (int i = 0; i < levels; ++i) relative += "/d";
        MakeFile(relative + "/f.txt");
    };
    chain("Local/Quelmarin/fits", pf::kMaxTreeRemovalDepth - 1);
    chain("Local/Quelmarin/too-deep", pf::kMaxTreeRemovalDepth);

    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\fits"));
    EXPECT_FALSE(IsOnDisk("Local/Quelmarin/fits"));

    pf::SetLastError(0);
    EXPECT_FALSE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\too-deep"));
    EXPECT_NE(pf::GetLastError(), 0u);
    EXPECT_TRUE(IsFolderOnDisk("Local/Quelmarin/too-deep"));
    ExpectOutsideUntouched();
}

}  // namespace
