// The identity of what stands at a path: a link's own, never that of what it
// leads to, and kept by a rename; the text a link holds, and the place it
// leads to as the user knows it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TempDir.h"
#include "platform/windows/WinFileIdentity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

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

// Where a link leads, named for the user, whether its text is absolute or
// relative and whether the place is there: a place on a drive by its
// Windows path, also through a link on the way or with a drive root set
// through a link, one on a share by its network path, any other by its
// absolute path; never with "." or ".." steps or doubled separators. The
// link lies at C:\Users\me\app, reached through the link C:\Users, so a
// relative text leads on from where the link really lies.
TEST(FileIdentity, ALinkTellsWhereItLeadsAsTheUserKnowsThePlace) {
    quelmarin::testing::TempDir temp("qel-link-place");
    char* real = ::realpath(temp.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string top = real;
    std::free(real);
    for (const char* folder : {"/c", "/d", "/disk-e", "/unc", "/homes", "/homes/me", "/outside", "/outside/builds"}) {
        ASSERT_EQ(::mkdir((top + folder).c_str(), 0777), 0);
    }
    ASSERT_EQ(::symlink((top + "/homes").c_str(), (top + "/c/Users").c_str()), 0);
    ASSERT_EQ(::symlink((top + "/disk-e").c_str(), (top + "/e").c_str()), 0);
    ASSERT_EQ(::symlink((top + "/d").c_str(), (top + "/outside/to-d").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (top + "/outside/loop").c_str()), 0);
    pf::SetDriveRoot(L'C', top + "/c");
    pf::SetDriveRoot(L'D', top + "/d");
    pf::SetDriveRoot(L'E', top + "/e");
    pf::SetNetworkRoot(top + "/unc");
    const std::string link = top + "/homes/me/app";

    struct Case {
        const char* name;
        std::string text;  // what the link holds
        std::wstring place;
    } cases[] = {
        {"absolute, into a drive", top + "/d/MyBuild", L"D:\\MyBuild"},
        {"relative, into a drive", "../../d/MyBuild", L"D:\\MyBuild"},
        {"the drive's root itself", top + "/d/", L"D:\\"},
        {"through a link of a folder that is there", top + "/outside/to-d/MyBuild/bin", L"D:\\MyBuild\\bin"},
        {"relative, through a link", "../../outside/to-d/MyBuild", L"D:\\MyBuild"},
        {"a drive whose root is set through a link", top + "/disk-e/MyBuild", L"E:\\MyBuild"},
        {"a missing tail with steps", top + "/d/MyBuild/bin/../../gone/./Other", L"D:\\gone\\Other"},
        {"relative, on a share", "../../unc/srv/share/MyBuild", L"\\\\srv\\share\\MyBuild"},
        {"absolute, outside every drive", top + "/outside//builds/../builds/./MyBuild",
         pf::Utf8ToWide(top + "/outside/builds/MyBuild")},
        {"relative, outside every drive", "../../outside/builds/../data/MyBuild",
         pf::Utf8ToWide(top + "/outside/data/MyBuild")},
        {"a link that leads to itself on the way", "../../outside/loop/MyBuild",
         pf::Utf8ToWide(top + "/outside/loop/MyBuild")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(c.text.c_str(), link.c_str()), 0);
        std::wstring place;
        ASSERT_TRUE(pf::GetLinkPlace(L"C:\\Users\\me\\app", place));
        EXPECT_EQ(place, c.place);
        std::wstring target;
        ASSERT_TRUE(pf::GetLinkTarget(L"C:\\Users\\me\\app", target));
        EXPECT_EQ(target, pf::Utf8ToWide(c.text));
    }

    std::wstring place;
    pf::SetLastError(0);
    EXPECT_FALSE(pf::GetLinkPlace(L"C:\\Users\\me", place));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_NOT_A_REPARSE_POINT);
    EXPECT_FALSE(pf::GetLinkPlace(L"C:\\Users\\me\\gone", place));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    pf::ResetDriveRoots();
}

}  // namespace
