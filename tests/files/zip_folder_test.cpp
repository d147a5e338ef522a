/*
 * Checks the path helpers used when extracting zip archives. Normalize folds separators and dot
 * segments, ParentOf cuts off the last component, and SafeRelativeName turns a stored entry name
 * into a relative name, optionally dropping its first folder. Create builds chains of folders on a
 * drive letter that the platform layer maps into a temporary directory. That mapping is
 * process-wide, so the last test removes it before it returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "TempDir.h"
#include "common/files/QelZipExtractor.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace {

// Backslashes become slashes and repeated slashes collapse, except the leading pair of a network
// path. A ".." never cancels the first component of a relative path: "a/b/../../c" folds only "b"
// and keeps "a/../c", while the rooted "/a/b/../../c" folds both and gives "/c".
TEST(ZipFolderTest, Normalize) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/./c//d", "a/b/c/d"},
        {"./x/../y", "x/../y"},  // no folder stands before the ".."
        {"/a/b/../../c", "/c"},
        {"a/b/../../c", "a/../c"},
        {"a/b/../c", "a/c"},
        {"a/b/c/../../d", "a/d"},
        {"C:/p/q/../r", "C:/p/r"},
        {"C:\\p\\q\\..\\r", "C:/p/r"},
        {"//server/share//x", "//server/share/x"},
        {"././a", "a"},
        {"a/b/..", "a/b/.."},  // a trailing ".." is not touched
        {"a/b/.", "a/b/."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, QelZipFolder::Normalize(c.in)) << c.in;
}

// The cut falls at the last slash or backslash, and a trailing separator counts as that last one,
// so "dest/app/" gives "dest/app". Mixed separators before the cut are kept as they are. A bare
// name and "/" both give an empty string.
TEST(ZipFolderTest, ParentOf) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"dest/app/", "dest/app"}, {"dest/app/f.txt", "dest/app"}, {"C:\\x\\y.txt", "C:\\x"},
        {"dest\\/bin/a", "dest\\/bin"}, {"name", ""}, {"", ""}, {"/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, QelZipFolder::ParentOf(c.in)) << c.in;
}

// With strip set, a first component is dropped only when a separator follows it, so "app" stays
// and "app/" becomes empty. A leading slash goes as well, so "/abs" keeps "abs". A trailing "."
// leaves its slash behind, so "app/x/." gives "x/".
TEST(ZipFolderTest, RelativeNames) {
    const struct {
        const char* stored;
        bool strip;
        const char* relative;
    } cases[] = {
        {"app/bin/a.dll", true, "bin/a.dll"}, {"app/bin/a.dll", false, "app/bin/a.dll"},
        {"app/", true, ""},                   {"app/", false, "app/"},
        {"app", true, "app"},                 {"app\\sub\\", true, "sub/"},
        {"/", false, ""},                     {"/abs", true, "abs"},
        {"app//x/./y", true, "x/y"},          {"app/x/.", true, "x/"},
        {"./a", false, "a"},                  {"app/.", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.relative, QelZipExtractor::SafeRelativeName(c.stored, c.strip)) << c.stored << " " << c.strip;
    }
}

// Mixed separators are accepted and every missing parent is made. A folder that already exists
// still counts as success. A relative name is joined to the base given as the second argument, and
// a base that does not exist makes the call fail without creating it.
TEST(ZipFolderTest, CreateMakesMissingParents) {
    testing::TempDir tmp("qelzipfolder");
    // Paths on T: now resolve into the temporary directory until ResetDriveRoots is called at the
    // end.
    platform::SetDriveRoot(L'T', tmp.Path());
    EXPECT_TRUE(QelZipFolder::Create("T:\\a/b\\c", ""));
    EXPECT_TRUE(QelZipFolder::IsFolder("T:\\a\\b\\c"));
    EXPECT_TRUE(QelZipFolder::Create("T:\\a\\b\\c", ""));  // already there and writable
    EXPECT_TRUE(QelZipFolder::Create("d", "T:\\a"));
    EXPECT_TRUE(QelZipFolder::IsFolder("T:\\a\\d"));
    EXPECT_FALSE(QelZipFolder::Create("d", "T:\\missing"));
    EXPECT_FALSE(QelZipFolder::IsFolder("T:\\missing"));

    // A file in the way.
    FILE* f = std::fopen(tmp.Sub("file").c_str(), "w");
    // The file is made through the real path so that "T:\file" names the same entry.
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_TRUE(QelZipFolder::Exists("T:\\file"));
    EXPECT_FALSE(QelZipFolder::IsFolder("T:\\file"));
    // Nothing can be created below a regular file.
    EXPECT_FALSE(QelZipFolder::Create("T:\\file\\sub", ""));
    platform::ResetDriveRoots();
}

}  // namespace
}  // namespace quelmarin
