/*
 * Tests the layer that maps Windows paths onto POSIX folders and carries out Windows-style file
 * calls on them. It covers translation in both directions, case-insensitive lookup of existing
 * names, attributes including links, and creating, removing, deleting, moving and copying, plus
 * sizes and times, each with the code it leaves in GetLastError. The FileSystem fixture maps C:
 * and D: to fresh subfolders of a temporary folder and the network root to its "unc" subfolder, so
 * expected POSIX paths are built from c_, d_ and the temporary path. Tests that need a second file
 * system or bind mounts skip when their helpers report none. Several tests also count and read the
 * call log entries these calls leave.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "OtherFileSystem.h"
#include "ScopedMount.h"
#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace pf = quelmarin::platform;

namespace {

// Opens in binary mode and truncates any existing file, so the file ends up holding exactly these
// bytes.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Reads the whole file; a file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses stat, which follows links, so a link to a folder also counts as a folder.
bool IsDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Drive C: and D: live in a fresh folder, the network root beside them.
class FileSystem : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    void SetUp() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
        c_ = temp_.Sub("c");
        d_ = temp_.Sub("d");
        ASSERT_EQ(::mkdir(c_.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(d_.c_str(), 0777), 0);
        pf::SetDriveRoot(L'C', c_);
        // D: is given with a trailing slash, yet the mapped paths below still have a single slash
        // after d_.
        pf::SetDriveRoot(L'd', d_ + "/");
        // The "unc" folder is not created here; the link test creates it before it uses it.
        pf::SetNetworkRoot(temp_.Sub("unc"));
    }
    void TearDown() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
    }

    quelmarin::testing::TempDir temp_{"qel-fs"};
    std::string c_;
    std::string d_;
};

TEST_F(FileSystem, MapsWindowsPathsToPosix) {
    const std::string t = temp_.Path();
    struct Case {
        const wchar_t* windows;
        std::string posix;
    };
    // Beyond the commented rows, the table shows these rules: forward slashes are accepted, "C:"
    // alone is the root, the "\\?\" and "\\?\UNC\" prefixes are dropped, a server and share map
    // under the network root, and a rooted path without a drive stays a POSIX absolute path.
    // Doubled separators collapse, a trailing separator is kept, and trailing dots and spaces are
    // cut from each name ("name. " becomes "name"). A ".." right after the server, before any
    // share, yields an empty result.
    const Case cases[] = {
        {L"C:\\Users\\ann\\file.txt", c_ + "/Users/ann/file.txt"},
        {L"c:/Users/ann", c_ + "/Users/ann"},
        {L"C:\\", c_},
        {L"C:", c_},
        {L"D:\\a\\\\b\\", d_ + "/a/b/"},
        {L"\\\\?\\C:\\x", c_ + "/x"},
        {L"\\\\server\\share\\f.txt", t + "/unc/server/share/f.txt"},
        {L"\\\\?\\UNC\\server\\share", t + "/unc/server/share"},
        {L"\\usr\\bin", "/usr/bin"},
        {L"a\\b.txt", "a/b.txt"},
        {L"C:\\dir.\\name. ", c_ + "/dir/name"},
        // "." and ".." are resolved on the text; ".." stops at a drive's or a share's root.
        {L"C:\\a\\..\\b", c_ + "/b"},
        {L"C:\\.\\a\\.\\..\\..\\..\\b\\", c_ + "/b/"},
        {L"\\\\?\\C:\\a\\..\\..\\b", c_ + "/b"},
        {L"\\\\server\\share\\..\\..\\f.txt", t + "/unc/server/share/f.txt"},
        {L"\\\\server\\..\\f.txt", ""},
        {L"\\..\\usr", "/usr"},
        {L"C:\\a\\...\\..\\b", c_ + "/a/b"},  // "..." is a name, if one that is dropped
        // A relative path keeps the ".." that climb above its start.
        {L"a\\..\\..\\b", "../b"},
        {L"..\\..\\b", "../../b"},
        {L".\\a\\.", "a"},
        {L"a\\..", "."},
        {L"", ""},
    };
    // The Windows path goes into the failure message to show which row failed.
    for (const Case& c : cases) EXPECT_EQ(pf::ToPosixPath(c.windows), c.posix) << c.windows;
}

TEST_F(FileSystem, MapsPosixPathsBackToWindows) {
    const std::string t = temp_.Path();
    struct Case {
        std::string posix;
        const wchar_t* windows;
    };
    // Going back, a drive's root folder becomes "C:\" with its backslash, a trailing slash is
    // kept, the network root gives a UNC path, and any other path only has its slashes turned.
    const Case cases[] = {
        {c_, L"C:\\"},
        {c_ + "/Users/x", L"C:\\Users\\x"},
        {d_ + "/a/", L"D:\\a\\"},
        {t + "/unc/server/share", L"\\\\server\\share"},
        {"/usr/bin", L"\\usr\\bin"},
        {"rel/x", L"rel\\x"},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(pf::FromPosixPath(c.posix), c.windows) << c.posix;
    // A folder whose name only begins like a drive root is no part of it.
    EXPECT_EQ(pf::FromPosixPath(c_ + "x/y"), pf::FromPosixPath(t) + L"\\cx\\y");
}

TEST_F(FileSystem, FindsExistingNamesWhateverTheirCase) {
    ASSERT_EQ(::mkdir((c_ + "/Data").c_str(), 0777), 0);
    WriteBytes(c_ + "/Data/Report.TXT", "x");
    // An existing name is found whatever its case and is returned as spelled on disk ("Data",
    // "Report.TXT").
    EXPECT_EQ(pf::ToPosixPath(L"C:\\DATA\\report.txt"), c_ + "/Data/Report.TXT");
    // A missing name keeps the case written.
    EXPECT_EQ(pf::ToPosixPath(L"C:\\data\\New\\a.txt"), c_ + "/Data/New/a.txt");
    // GetFileAttributes goes through the same case-blind lookup.
    EXPECT_EQ(pf::GetFileAttributes(L"c:\\data\\REPORT.txt"), pf::FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileSystem, DefaultDriveRootComesFromTheEnvironment) {
    const char* saved = ::getenv("QEL_DRIVE_ROOT");
    // The old value is copied because the pointer getenv returned may be overwritten by the setenv
    // call below.
    const std::string savedValue = saved == nullptr ? "" : saved;
    ::setenv("QEL_DRIVE_ROOT", temp_.Sub("base").c_str(), 1);
    // The roots are reset after the variable is set, so the default mapping now comes from it;
    // this also drops the fixture's C: and D:.
    pf::ResetDriveRoots();
    // A drive without its own root maps to the base folder plus its letter in lower case: E:
    // becomes "base/e".
    EXPECT_EQ(pf::ToPosixPath(L"E:\\x"), temp_.Sub("base/e/x"));
    EXPECT_TRUE(IsDir(temp_.Sub("base/e")));  // a drive's root always exists
    // The way back gives the letter in upper case.
    EXPECT_EQ(pf::FromPosixPath(temp_.Sub("base/e/x")), L"E:\\x");
    // The variable is put back as it was, so later tests in the same process see the old value.
    if (saved == nullptr) {
        ::unsetenv("QEL_DRIVE_ROOT");
    } else {
        ::setenv("QEL_DRIVE_ROOT", savedValue.c_str(), 1);
    }
}

// Attributes come from the file's kind, its mode and its name: a folder (with or without a
// trailing backslash) and the drive root are DIRECTORY, mode 0444 gives READONLY, and a leading
// dot gives HIDDEN.
TEST_F(FileSystem, AttributesAndTheirErrors) {
    ASSERT_EQ(::mkdir((c_ + "/dir").c_str(), 0777), 0);
    WriteBytes(c_ + "/file.txt", "abc");
    WriteBytes(c_ + "/locked.txt", "abc");
    ASSERT_EQ(::chmod((c_ + "/locked.txt").c_str(), 0444), 0);
    WriteBytes(c_ + "/.hidden", "");

    EXPECT_EQ(pf::GetFileAttributes(L"C:\\dir"), pf::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\dir\\"), pf::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\"), pf::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\file.txt"), pf::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\locked.txt"), pf::FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\.hidden"), pf::FILE_ATTRIBUTE_HIDDEN);

    struct Failure {
        const wchar_t* path;
        unsigned long error;
    };
    // A missing last name gives ERROR_FILE_NOT_FOUND, while a missing or non-folder step before it
    // gives ERROR_PATH_NOT_FOUND; a wildcard or a colon after the drive gives ERROR_INVALID_NAME.
    const Failure failures[] = {
        {L"C:\\missing.txt", pf::ERROR_FILE_NOT_FOUND},
        {L"C:\\missing\\x.txt", pf::ERROR_PATH_NOT_FOUND},
        {L"C:\\file.txt\\x", pf::ERROR_PATH_NOT_FOUND},
        {L"C:\\dir\\*", pf::ERROR_INVALID_NAME},
        {L"C:\\a:b", pf::ERROR_INVALID_NAME},
        {L"", pf::ERROR_PATH_NOT_FOUND},
    };
    for (const Failure& f : failures) {
        // Cleared before each call, so an error left by an earlier row cannot make this row pass.
        pf::SetLastError(0);
        EXPECT_EQ(pf::GetFileAttributes(f.path), pf::INVALID_FILE_ATTRIBUTES) << f.path;
        EXPECT_EQ(pf::GetLastError(), f.error) << f.path;
    }

    // Setting NORMAL clears READONLY and setting READONLY adds it, each read back through
    // GetFileAttributes.
    EXPECT_TRUE(pf::SetFileAttributes(L"C:\\locked.txt", pf::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\locked.txt"), pf::FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(pf::SetFileAttributes(L"C:\\file.txt", pf::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\file.txt"), pf::FILE_ATTRIBUTE_READONLY);
}

// A link shows as a link, as Windows shows the link itself: REPARSE_POINT
// besides the attributes of what it leads to, in the search as in the
// attributes of its path. A root set up as a link is a root all the same.
TEST_F(FileSystem, ALinkShowsAsALink) {
    ASSERT_EQ(::mkdir((c_ + "/dir").c_str(), 0777), 0);
    WriteBytes(c_ + "/file.txt", "abc");
    WriteBytes(c_ + "/locked.txt", "abc");
    ASSERT_EQ(::chmod((c_ + "/locked.txt").c_str(), 0444), 0);
    const unsigned long link = pf::FILE_ATTRIBUTE_REPARSE_POINT;
    // The two expectations differ only for a link whose target is missing: its path cannot be
    // followed and gives INVALID_FILE_ATTRIBUTES, while the search still lists it, as DEVICE plus
    // the link bit.
    struct Case {
        const char* name;
        const char* target;
        unsigned long attributes;  // of its path
        unsigned long listed;      // in the search
    } cases[] = {
        {"to-dir", "dir", pf::FILE_ATTRIBUTE_DIRECTORY | link, pf::FILE_ATTRIBUTE_DIRECTORY | link},
        {"to-dir-absolute", nullptr, pf::FILE_ATTRIBUTE_DIRECTORY | link, pf::FILE_ATTRIBUTE_DIRECTORY | link},
        {"to-file", "file.txt", link, link},
        {"to-locked", "locked.txt", pf::FILE_ATTRIBUTE_READONLY | link, pf::FILE_ATTRIBUTE_READONLY | link},
        {".hidden-link", "dir", pf::FILE_ATTRIBUTE_DIRECTORY | pf::FILE_ATTRIBUTE_HIDDEN | link,
         pf::FILE_ATTRIBUTE_DIRECTORY | pf::FILE_ATTRIBUTE_HIDDEN | link},
        {"to-nothing", "missing", pf::INVALID_FILE_ATTRIBUTES, pf::FILE_ATTRIBUTE_DEVICE | link},
        {"to-link", "to-dir", pf::FILE_ATTRIBUTE_DIRECTORY | link, pf::FILE_ATTRIBUTE_DIRECTORY | link},
    };
    for (const Case& c : cases) {
        // A null target stands for an absolute target, the full path of "dir"; all other targets
        // are relative to the folder of the link.
        const std::string target = c.target ? c.target : c_ + "/dir";
        ASSERT_EQ(::symlink(target.c_str(), (c_ + "/" + c.name).c_str()), 0) << c.name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names are plain ASCII, so widening each char one by one gives the same wide name.
        const std::wstring name(c.name, c.name + std::string(c.name).size());
        EXPECT_EQ(pf::GetFileAttributes(L"C:\\" + name), c.attributes);
        // The link's exact name as pattern makes the search return that one entry.
        const std::vector<pf::FindEntry> found = pf::FindFiles(L"C:\\", name);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].attributes, c.listed);
        // isDirectory follows the DIRECTORY bit of the listed attributes, so a link to a file is
        // not a directory.
        EXPECT_EQ(found[0].isDirectory, (c.listed & pf::FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
    // The link's own name counts, not a link on the way to it.
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\to-dir\\"), pf::FILE_ATTRIBUTE_DIRECTORY | link);
    WriteBytes(c_ + "/dir/inner.txt", "inner");
    // A link on the way to a name adds no link bit to what lies beneath it.
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\to-dir\\inner.txt"), pf::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(pf::FindFiles(L"C:\\to-dir", L"inner.txt").at(0).attributes, pf::FILE_ATTRIBUTE_NORMAL);

    // Roots set up as links: a drive's, and a share's.
    ASSERT_EQ(::symlink((c_ + "/dir").c_str(), temp_.Sub("e-link").c_str()), 0);
    // A drive root that is itself a link reads as a plain folder, without the link bit.
    pf::SetDriveRoot(L'E', temp_.Sub("e-link"));
    EXPECT_EQ(pf::GetFileAttributes(L"E:\\"), pf::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(pf::GetFileAttributes(L"E:\\inner.txt"), pf::FILE_ATTRIBUTE_NORMAL);
    ::mkdir(temp_.Sub("unc").c_str(), 0777);
    ASSERT_EQ(::mkdir(temp_.Sub("unc/srv").c_str(), 0777), 0);
    ASSERT_EQ(::symlink((c_ + "/dir").c_str(), temp_.Sub("unc/srv/share").c_str()), 0);
    // A share that is a link is a root too, so it reads as a plain folder with or without a
    // trailing backslash.
    EXPECT_EQ(pf::GetFileAttributes(L"\\\\srv\\share"), pf::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(pf::GetFileAttributes(L"\\\\srv\\share\\"), pf::FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_EQ(::symlink("inner.txt", (c_ + "/dir/shared-link").c_str()), 0);
    // A link inside the share keeps its link bit; its target is a file, so no other bit is set.
    EXPECT_EQ(pf::GetFileAttributes(L"\\\\srv\\share\\shared-link"), link);
}

TEST_F(FileSystem, CreatesAndRemovesFolders) {
    // CreateDirectory makes one level only: an existing folder fails with ERROR_ALREADY_EXISTS, a
    // missing parent with ERROR_PATH_NOT_FOUND.
    EXPECT_TRUE(pf::CreateDirectory(L"C:\\new"));
    EXPECT_TRUE(IsDir(c_ + "/new"));
    EXPECT_FALSE(pf::CreateDirectory(L"C:\\new"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(pf::CreateDirectory(L"C:\\none\\deeper"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_PATH_NOT_FOUND);

    // CreateDirectoryTree returns its error code rather than a bool: it makes every missing level
    // and gives ERROR_SUCCESS, ERROR_ALREADY_EXISTS when nothing was left to make,
    // ERROR_BAD_PATHNAME for a relative path, and ERROR_PATH_NOT_FOUND when a file blocks the way.
    EXPECT_EQ(pf::CreateDirectoryTree(L"C:\\NEW\\a\\b\\"), static_cast<int>(pf::ERROR_SUCCESS));
    EXPECT_TRUE(IsDir(c_ + "/new/a/b"));  // the existing folder was matched whatever its case
    EXPECT_EQ(pf::CreateDirectoryTree(L"C:\\new\\a\\b"), static_cast<int>(pf::ERROR_ALREADY_EXISTS));
    EXPECT_EQ(pf::CreateDirectoryTree(L"relative\\x"), static_cast<int>(pf::ERROR_BAD_PATHNAME));
    WriteBytes(c_ + "/plain", "x");
    EXPECT_EQ(pf::CreateDirectoryTree(L"C:\\plain\\x"), static_cast<int>(pf::ERROR_PATH_NOT_FOUND));

    WriteBytes(c_ + "/new/a/b/f.txt", "x");
    // Removing a folder that is not empty fails with ERROR_DIR_NOT_EMPTY; pointing it at a file
    // fails with ERROR_DIRECTORY.
    EXPECT_FALSE(pf::RemoveDirectory(L"C:\\new\\a\\b"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(pf::RemoveDirectory(L"C:\\new\\a\\b\\f.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_DIRECTORY);
    ASSERT_EQ(::unlink((c_ + "/new/a/b/f.txt").c_str()), 0);
    EXPECT_TRUE(pf::RemoveDirectory(L"C:\\new\\a\\b\\"));
    EXPECT_FALSE(IsDir(c_ + "/new/a/b"));

    const std::vector<pf::Call> calls = pf::CallLog::Calls(L"CreateDirectory");
    // The three direct CreateDirectory calls are logged under that name, with the path as passed;
    // the CreateDirectoryTree calls add no entry under it.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].detail, L"C:\\new");
}

TEST_F(FileSystem, DeletesFilesOnly) {
    ASSERT_EQ(::mkdir((c_ + "/dir").c_str(), 0777), 0);
    WriteBytes(c_ + "/f.txt", "x");
    WriteBytes(c_ + "/locked.txt", "x");
    ASSERT_EQ(::chmod((c_ + "/locked.txt").c_str(), 0444), 0);

    // DeleteFile refuses a folder and a mode-0444 file alike with ERROR_ACCESS_DENIED, and the
    // read-only file stays.
    EXPECT_FALSE(pf::DeleteFile(L"C:\\dir"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(pf::DeleteFile(L"C:\\locked.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists(c_ + "/locked.txt"));
    EXPECT_FALSE(pf::DeleteFile(L"C:\\gone.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    // The name is matched whatever its case, so "F.TXT" deletes "f.txt".
    EXPECT_TRUE(pf::DeleteFile(L"C:\\F.TXT"));
    EXPECT_FALSE(Exists(c_ + "/f.txt"));
    EXPECT_TRUE(IsDir(c_ + "/dir"));
}

TEST_F(FileSystem, MovesFilesAndWholeFolders) {
    ASSERT_EQ(::mkdir((c_ + "/app").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((c_ + "/app/bin").c_str(), 0777), 0);
    WriteBytes(c_ + "/app/bin/tool.so", "library");
    WriteBytes(c_ + "/a.txt", "a");
    WriteBytes(c_ + "/b.txt", "b");

    // A whole folder with its contents moves to another drive in one call.
    EXPECT_TRUE(pf::MoveFile(L"C:\\app", L"D:\\moved"));
    EXPECT_EQ(ReadBytes(d_ + "/moved/bin/tool.so"), "library");
    EXPECT_FALSE(Exists(c_ + "/app"));

    // An existing target is never replaced by MoveFile, and both stay.
    EXPECT_FALSE(pf::MoveFile(L"C:\\a.txt", L"C:\\b.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadBytes(c_ + "/a.txt"), "a");
    EXPECT_EQ(ReadBytes(c_ + "/b.txt"), "b");
    ASSERT_EQ(::mkdir((c_ + "/empty").c_str(), 0777), 0);
    // An existing empty folder is also an existing target, and the source folder stays whole.
    EXPECT_FALSE(pf::MoveFile(L"D:\\moved", L"C:\\empty"));
    EXPECT_TRUE(IsDir(d_ + "/moved/bin"));

    // Only with MOVEFILE_REPLACE_EXISTING does the target's content give way to the source's.
    EXPECT_TRUE(pf::MoveFileEx(L"C:\\a.txt", L"C:\\b.txt", pf::MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadBytes(c_ + "/b.txt"), "a");
    EXPECT_FALSE(Exists(c_ + "/a.txt"));

    // A change of letter case alone renames.
    EXPECT_TRUE(pf::MoveFile(L"C:\\b.txt", L"C:\\B.TXT"));
    EXPECT_EQ(ReadBytes(c_ + "/B.TXT"), "a");
    EXPECT_FALSE(Exists(c_ + "/b.txt"));

    EXPECT_FALSE(pf::MoveFile(L"C:\\none.txt", L"C:\\x.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    // Five MoveFile calls and one MoveFileEx call make 6 entries, so MoveFileEx is logged under
    // "MoveFile"; each detail reads source, arrow, target.
    ASSERT_EQ(pf::CallLog::Calls(L"MoveFile").size(), 6u);
    EXPECT_EQ(pf::CallLog::Calls(L"MoveFile")[0].detail, L"C:\\app -> D:\\moved");
}

TEST_F(FileSystem, MovesFoldersAcrossFileSystems) {
    const quelmarin::testing::OtherFileSystem other(temp_.Path());
    if (other.Path().empty()) GTEST_SKIP() << "no second file system to move to";
    // E: lies on another file system, so these moves must copy the data and then remove the
    // source.
    pf::SetDriveRoot(L'E', other.Path());
    ASSERT_EQ(::mkdir((c_ + "/app").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((c_ + "/app/sub").c_str(), 0777), 0);
    // The three bytes include a zero byte, so the check below shows the copy is byte for byte and
    // not cut off at the zero.
    WriteBytes(c_ + "/app/sub/data.bin", std::string("\0\1\2", 3));
    WriteBytes(c_ + "/one.txt", "one");
    // However deep it is nested, its source goes once it is copied.
    std::string deep = "/app/sub";
    // Each of the 300 levels adds "/d", so the deepest folder sits 600 characters below "app/sub".
    for (int level = 0; level < 300; ++level) {
        deep += "/d";
        ASSERT_EQ(::mkdir((c_ + deep).c_str(), 0777), 0);
    }
    WriteBytes(c_ + deep + "/last.txt", "last");

    EXPECT_TRUE(pf::MoveFile(L"C:\\app", L"E:\\app"));
    EXPECT_EQ(ReadBytes(other.Path() + "/app/sub/data.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadBytes(other.Path() + deep + "/last.txt"), "last");
    EXPECT_FALSE(Exists(c_ + "/app"));
    EXPECT_TRUE(pf::MoveFile(L"C:\\one.txt", L"E:\\one.txt"));
    EXPECT_EQ(ReadBytes(other.Path() + "/one.txt"), "one");
    EXPECT_FALSE(Exists(c_ + "/one.txt"));
}

// A folder moved to another file system whose source cannot then be removed
// wholly (it holds a mount point): the move fails, the whole copy stays at
// the target, and what is left of the source stays where it was.
TEST_F(FileSystem, AFolderMoveAcrossFileSystemsFailsWhileItsSourceStays) {
    const quelmarin::testing::OtherFileSystem other(temp_.Path());
    if (other.Path().empty()) GTEST_SKIP() << "no second file system to move to";
    pf::SetDriveRoot(L'E', other.Path());
    // A non-empty result is the reason mounts cannot be made; cases that need one are then skipped
    // with it.
    const std::string mounts = quelmarin::testing::MountsUnavailable();
    struct Case {
        const char* name;
        std::string innermost;  // below the folder, where its last file lies
        bool mounted;           // that folder is a bind mount of a folder beside
    } cases[] = {
        {"holding a mount point", "/text/shared", true},
    };
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A skipped case is noted, and the rest still run; the test is reported as skipped at its
        // end.
        if (c.mounted && !mounts.empty()) {
            skipped.push_back(std::string(c.name) + ": " + mounts);
            continue;
        }
        const std::string source = c_ + "/app";
        // Any "app" left from an earlier case is removed first, since the mkdir below is asserted
        // to succeed.
        quelmarin::testing::TempDir::RemoveTree(source);
        std::string folder = source;
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        // Makes each level of innermost in turn: for "/text/shared" the slash at index 5 makes
        // "app/text", and the end, at 12, makes "app/text/shared", which stays in folder.
        for (size_t at = 1; at <= c.innermost.size(); ++at) {
            if (at == c.innermost.size() || c.innermost[at] == '/') {
                folder = source + c.innermost.substr(0, at);
                ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0) << folder;
            }
        }
        WriteBytes(source + "/top.txt", "top");
        // Declared before the branch, so the mount stays in place through the move and the checks
        // below.
        quelmarin::testing::ScopedMount mount;
        if (c.mounted) {
            ASSERT_EQ(::mkdir((c_ + "/shared").c_str(), 0777), 0);
            WriteBytes(c_ + "/shared/last.txt", "last");
            // The innermost folder becomes a bind mount of "shared", so its "last.txt" comes from
            // there.
            ASSERT_TRUE(mount.Bind(c_ + "/shared", folder)) << mount.Reason();
        } else {
            WriteBytes(folder + "/last.txt", "last");
        }

        // Cleared first, so any nonzero code afterwards was set by this failed move.
        pf::SetLastError(0);
        EXPECT_FALSE(pf::MoveFile(L"C:\\app", L"E:\\app"));
        EXPECT_NE(pf::GetLastError(), 0u);

        // The target holds the full copy, including the file seen through the mount.
        EXPECT_EQ(ReadBytes(other.Path() + "/app/top.txt"), "top");
        EXPECT_EQ(ReadBytes(other.Path() + "/app" + c.innermost + "/last.txt"), "last");
        EXPECT_TRUE(IsDir(source));
        EXPECT_EQ(ReadBytes(folder + "/last.txt"), "last");
        // The copy is removed so the next case can move to the same target again.
        quelmarin::testing::TempDir::RemoveTree(other.Path() + "/app");
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped.front();
}

// A mount point stays where it is, whatever removes or moves it; a folder
// that holds one is renamed with it.
TEST_F(FileSystem, AMountPointNeverLeavesItsPlace) {
    const std::string mounts = quelmarin::testing::MountsUnavailable();
    if (!mounts.empty()) GTEST_SKIP() << mounts;
    const quelmarin::testing::OtherFileSystem other(temp_.Path());
    // E: is mapped only when a second file system exists; the move to it below is tried only then.
    if (!other.Path().empty()) pf::SetDriveRoot(L'E', other.Path());
    ASSERT_EQ(::mkdir((c_ + "/shared").c_str(), 0777), 0);
    WriteBytes(c_ + "/shared/data.txt", "data");
    ASSERT_EQ(::mkdir((c_ + "/holder").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((c_ + "/holder/mnt").c_str(), 0777), 0);
    quelmarin::testing::ScopedMount mount;
    ASSERT_TRUE(mount.Bind(c_ + "/shared", c_ + "/holder/mnt")) << mount.Reason();

    // The mount point itself can neither be removed nor moved, and both attempts set
    // ERROR_SHARING_VIOLATION.
    EXPECT_FALSE(pf::RemoveDirectory(L"C:\\holder\\mnt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(pf::MoveFile(L"C:\\holder\\mnt", L"C:\\moved"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);
    if (!other.Path().empty()) {
        EXPECT_FALSE(pf::MoveFile(L"C:\\holder\\mnt", L"E:\\moved"));
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);
        // The move across file systems fails the same way, yet its copy is left at the target.
        EXPECT_EQ(ReadBytes(other.Path() + "/moved/data.txt"), "data");
    }
    EXPECT_EQ(ReadBytes(c_ + "/holder/mnt/data.txt"), "data");

    // Renaming the holding folder within the same file system succeeds, and the mount moves with
    // it.
    EXPECT_TRUE(pf::MoveFile(L"C:\\holder", L"C:\\renamed"));
    EXPECT_EQ(ReadBytes(c_ + "/renamed/mnt/data.txt"), "data");
    EXPECT_EQ(ReadBytes(c_ + "/shared/data.txt"), "data");
}

TEST_F(FileSystem, CopiesFilesWithoutEverHarmingTheSource) {
    WriteBytes(c_ + "/Source.txt", "payload");
    // A known last-write time lets the check below show that the copy takes the source's time.
    ASSERT_TRUE(pf::SetFileLastWriteTime(L"C:\\Source.txt", 1000000000));
    ASSERT_EQ(::mkdir((c_ + "/dir").c_str(), 0777), 0);

    // With the third argument true, an existing target is refused with ERROR_FILE_EXISTS; with
    // false it is overwritten.
    EXPECT_TRUE(pf::CopyFile(L"C:\\Source.txt", L"D:\\copy.txt", true));
    EXPECT_EQ(ReadBytes(d_ + "/copy.txt"), "payload");
    pf::FileTimes times;
    ASSERT_TRUE(pf::GetFileTimes(L"D:\\copy.txt", times));
    EXPECT_EQ(times.lastWrite, 1000000000);

    EXPECT_FALSE(pf::CopyFile(L"C:\\Source.txt", L"D:\\copy.txt", true));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_EXISTS);
    WriteBytes(d_ + "/copy.txt", "old");
    EXPECT_TRUE(pf::CopyFile(L"C:\\Source.txt", L"D:\\copy.txt", false));
    EXPECT_EQ(ReadBytes(d_ + "/copy.txt"), "payload");

    // The same file under another case or another spelling: refused, intact.
    for (const wchar_t* same : {L"C:\\SOURCE.TXT", L"C:\\dir\\..\\Source.txt", L"c:/source.txt"}) {
        // Each spelling reaches the source itself (another case, a ".." round trip, forward
        // slashes), and the copy is refused with ERROR_SHARING_VIOLATION before the source is
        // touched.
        EXPECT_FALSE(pf::CopyFile(L"C:\\Source.txt", same, false)) << same;
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);
        EXPECT_EQ(ReadBytes(c_ + "/Source.txt"), "payload");
    }

    // A folder as source fails with ERROR_ACCESS_DENIED, a missing target folder with
    // ERROR_PATH_NOT_FOUND, and a missing source with ERROR_FILE_NOT_FOUND, and no target is
    // created.
    EXPECT_FALSE(pf::CopyFile(L"C:\\dir", L"C:\\dir2", false));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(pf::CopyFile(L"C:\\Source.txt", L"C:\\no\\such\\copy.txt", false));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(pf::CopyFile(L"C:\\none.txt", L"C:\\copy.txt", false));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Exists(c_ + "/copy.txt"));
}

TEST_F(FileSystem, SizesAndTimes) {
    WriteBytes(c_ + "/f.bin", std::string(1536, 'x'));
    WriteBytes(c_ + "/empty", "");
    ASSERT_EQ(::mkdir((c_ + "/dir").c_str(), 0777), 0);
    // Starts at 7 so the checks can tell a written size from an untouched one.
    std::uint64_t size = 7;
    EXPECT_TRUE(pf::GetFileSize(L"C:\\f.bin", size));
    EXPECT_EQ(size, 1536u);
    EXPECT_TRUE(pf::GetFileSize(L"C:\\empty", size));
    EXPECT_EQ(size, 0u);
    size = 7;
    // A folder has no file size and fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(pf::GetFileSize(L"C:\\dir", size));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(pf::GetFileSize(L"C:\\none", size));
    // A failed lookup leaves the output unchanged, still 7.
    EXPECT_EQ(size, 7u);

    pf::FileTimes times;
    // 86400 * 365 is 31536000, read back unchanged as the last-write time.
    ASSERT_TRUE(pf::SetFileLastWriteTime(L"C:\\f.bin", 86400 * 365));
    ASSERT_TRUE(pf::GetFileTimes(L"C:\\f.bin", times));
    EXPECT_EQ(times.lastWrite, 86400 * 365);
    // The creation time is filled in as well, here a positive value.
    EXPECT_GT(times.creation, 0);
    EXPECT_FALSE(pf::GetFileTimes(L"C:\\none", times));
}

}  // namespace
