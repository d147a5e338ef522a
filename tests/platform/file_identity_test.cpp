// The identity of what stands at a path: a link's own, never that of what it
// leads to, and kept by a rename.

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

}  // namespace
