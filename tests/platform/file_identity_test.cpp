// The identity of what stands at a path: a link's own, never that of what it
// leads to, and kept by a rename; and the text a link holds.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TempDir.h"
#include "platform/windows/WinFileIdentity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace pf = quelmarin::platform;

namespace {

TEST(FileIdentity, ALinkHasItsOwnAndKeepsItWhenRenamed) {
    quelmarin::testing::TempDir temp("qel-identity");
    const std::string c = temp.Sub("c");
    ASSERT_EQ(::mkdir(c.c_str(), 0777), 0);
    pf::SetDriveRoot(L'C', c);
    ASSERT_EQ(::mkdir((c + "/Build").c_str(), 0777), 0);
    ASSERT_EQ(::symlink((c + "/Build").c_str(), (c + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (c + "/dangling").c_str()), 0);

    pf::FileIdentity build;
    pf::FileIdentity link;
    pf::FileIdentity dangling;
    ASSERT_TRUE(pf::GetFileIdentity(L"C:\\build", build));
    ASSERT_TRUE(pf::GetFileIdentity(L"C:\\link\\", link));
    ASSERT_TRUE(pf::GetFileIdentity(L"C:\\dangling", dangling));
    EXPECT_FALSE(link == build);
    EXPECT_FALSE(dangling == link);

    ASSERT_TRUE(pf::MoveFile(L"C:\\link", L"C:\\link.moved"));
    pf::FileIdentity moved;
    ASSERT_TRUE(pf::GetFileIdentity(L"C:\\link.moved", moved));
    EXPECT_TRUE(moved == link);

    pf::SetLastError(0);
    EXPECT_FALSE(pf::GetFileIdentity(L"C:\\link", moved));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    pf::ResetDriveRoots();
}

// The text is the link's own, as it was made (absolute or relative), also
// for a link that leads nowhere, and it moves with the link; what is no link
// has none.
TEST(FileIdentity, ALinkTellsItsTargetAsItHoldsIt) {
    quelmarin::testing::TempDir temp("qel-link-target");
    const std::string c = temp.Sub("c");
    ASSERT_EQ(::mkdir(c.c_str(), 0777), 0);
    pf::SetDriveRoot(L'C', c);
    ASSERT_EQ(::mkdir((c + "/Build").c_str(), 0777), 0);
    const std::string absolute = c + "/Build";
    ASSERT_EQ(::symlink(absolute.c_str(), (c + "/absolute").c_str()), 0);
    ASSERT_EQ(::symlink("../c/Build", (c + "/relative").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (c + "/dangling").c_str()), 0);
    // Longer than the first try of the read.
    const std::string longTarget = std::string(300, 'x') + "/\xc3\xa9";
    ASSERT_EQ(::symlink(longTarget.c_str(), (c + "/long").c_str()), 0);

    std::wstring target;
    ASSERT_TRUE(pf::GetLinkTarget(L"C:\\absolute", target));
    EXPECT_EQ(target, std::wstring(absolute.begin(), absolute.end()));
    ASSERT_TRUE(pf::GetLinkTarget(L"C:\\relative\\", target));
    EXPECT_EQ(target, L"../c/Build");
    ASSERT_TRUE(pf::GetLinkTarget(L"C:\\dangling", target));
    EXPECT_EQ(target, L"missing");
    ASSERT_TRUE(pf::GetLinkTarget(L"C:\\long", target));
    EXPECT_EQ(target, std::wstring(300, L'x') + L"/\u00e9");
    ASSERT_TRUE(pf::MoveFile(L"C:\\relative", L"C:\\relative.moved"));
    ASSERT_TRUE(pf::GetLinkTarget(L"C:\\relative.moved", target));
    EXPECT_EQ(target, L"../c/Build");

    pf::SetLastError(0);
    EXPECT_FALSE(pf::GetLinkTarget(L"C:\\Build", target));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_NOT_A_REPARSE_POINT);
    EXPECT_FALSE(pf::GetLinkTarget(L"C:\\relative", target));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    pf::ResetDriveRoots();
}

}  // namespace
