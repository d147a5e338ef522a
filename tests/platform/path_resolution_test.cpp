#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CallLogRecording.h"
#include "DriveTest.h"
#include "TempDir.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinTreeRemoval.h"

namespace pf = quelmarin::platform;

namespace {

// "." and ".." are resolved on the text of a path, as Windows does, before
// the disk is asked: ".." stops at the root of a drive and at the root of a
// network share. Files of the same name lie on both sides of the drive folder
// and of the network root, so a path that reaches past a root finds the
// wrong one.
//
//   <temp>/x.txt, outside.txt, sub/, s.txt      beside the roots
//   <temp>/c/x.txt ("in"), c/sub/               drive C:
//   <temp>/unc/s.txt, unc/server/s.txt          the network root
//   <temp>/unc/server/share/s.txt ("share")     \\server\share
class PathResolution : public quelmarin::testing::DriveTest {
protected:
    PathResolution() : DriveTest("qel-dots") {}

    void SetUp() override {
        ASSERT_NE(::getcwd(saved_, sizeof saved_), nullptr);
        MakeLayout();
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(saved_), 0);
        pf::ResetDriveRoots();
    }

    // Lays the folders out afresh (the process's current directory back
    // where it was).
    void MakeLayout() {
        ASSERT_EQ(::chdir(saved_), 0);
        ASSERT_TRUE(quelmarin::testing::TempDir::RemoveTree(drive_.Path()));
        ASSERT_EQ(::mkdir(drive_.Path().c_str(), 0700), 0);
        pf::ResetDriveRoots();
        MapDriveC();
        pf::SetNetworkRoot(drive_.Sub("unc"));
        MakeFile("x.txt", "in");
        MakeFolder("sub");
        MakeFile("../x.txt", "outside");
        MakeFile("../outside.txt", "outside");
        MakeFolder("../sub");
        MakeFile("../s.txt", "beside the network");
        MakeFile("../unc/s.txt", "network root");
        MakeFile("../unc/server/s.txt", "server");
        MakeFile("../unc/server/share/s.txt", "share");
        MakeFolder("../unc/server/share/sub");
    }

    // A path that climbs from C:\ far past "/", then names a file beside
    // the drive by its POSIX path.
    std::wstring ThroughPosixRoot(const std::string& beside) const {
        std::wstring path = L"C:\\";
        for (int i = 0; i < 40; ++i) path += L"..\\";
        for (const char c : drive_.Sub(beside).substr(1)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
        return path;
    }

    // Every call that reads finds what the path names: the content of a file
    // there, or nothing with the error.
    void ExpectFoundThroughEveryCall(const std::wstring& path, const std::string& content, unsigned long error);

    char saved_[4096];
};

std::string ReadThroughLayer(const std::wstring& path) {
    std::string text;
    std::FILE* file = pf::OpenNarrow(path, "rb");
    if (file == nullptr) return text;
    char buffer[256];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

void PathResolution::ExpectFoundThroughEveryCall(const std::wstring& path, const std::string& content,
                                                 unsigned long error) {
    const bool found = !content.empty();

    pf::SetLastError(0);
    const unsigned long attributes = pf::GetFileAttributes(path);
    EXPECT_EQ(attributes, found ? pf::FILE_ATTRIBUTE_NORMAL : pf::INVALID_FILE_ATTRIBUTES);
    if (!found) {
        EXPECT_EQ(pf::GetLastError(), error);
    }

    pf::SetLastError(0);
    EXPECT_EQ(ReadThroughLayer(path), content);
    if (!found) {
        EXPECT_EQ(pf::GetLastError(), error);
    }

    std::uint64_t size = 99;
    EXPECT_EQ(pf::GetFileSize(path, size), found);
    EXPECT_EQ(size, found ? content.size() : 99u);

    // The search takes the last name as its pattern and the rest as its folder.
    pf::SetLastError(0);
    const std::vector<pf::FindEntry> entries = pf::FindFiles(path);
    EXPECT_EQ(entries.size(), found ? 1u : 0u);
    if (found && !entries.empty()) {
        EXPECT_EQ(entries[0].size, content.size());
    }
    if (!found) {
        EXPECT_EQ(pf::GetLastError(), error);
    }

    pf::SetLastError(0);
    EXPECT_EQ(pf::CopyFile(path, L"C:\\copy.txt", false), found);
    if (!found) {
        EXPECT_EQ(pf::GetLastError(), error);
    }
    EXPECT_EQ(ReadBytes("copy.txt"), content);
    ::unlink(OnDisk("copy.txt").c_str());
}

TEST_F(PathResolution, FindsWhatTheResolvedPathNamesThroughEveryCall) {
    struct Case {
        std::wstring path;
        std::string content;  // empty: nothing there
        unsigned long error;
    };
    const Case cases[] = {
        {L"C:\\..\\x.txt", "in", 0},
        {L"C:\\..\\..\\..\\x.txt", "in", 0},
        {L"C:\\missing\\..\\x.txt", "in", 0},
        {L"C:\\x.txt\\..\\x.txt", "in", 0},
        {L"C:\\sub\\.\\..\\.\\x.txt", "in", 0},
        {L"c:/SUB/../X.TXT", "in", 0},  // the name is then found whatever its case
        {L"C:\\..\\X.TXT", "in", 0},
        {L"C:\\sub. .\\..\\x.txt", "in", 0},  // trailing dots and blanks still dropped
        {L"C:..\\x.txt", "in", 0},
        {L"\\\\?\\C:\\..\\x.txt", "in", 0},
        {L"C:\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND},
        {L"C:\\sub\\..\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND},
        {ThroughPosixRoot("outside.txt"), "", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\server\\share\\..\\..\\s.txt", "share", 0},
        {L"\\\\server\\share\\sub\\..\\s.txt", "share", 0},
        {L"\\\\SERVER\\Share\\..\\S.TXT", "share", 0},
        {L"\\\\server\\share\\..\\..\\..\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND},
        {L"\\\\server\\..\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},  // no share is named ".."
        {L"\\\\..\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\.\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        // A server and a share are names that are left once trailing dots
        // and blanks are dropped; without both, a network path names nothing.
        {L"\\\\...\\...\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\ \\ \\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\server\\. .\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\?\\UNC\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\server. \\share\\s.txt", "share", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectFoundThroughEveryCall(c.path, c.content, c.error);
    }
}

TEST_F(PathResolution, ParentOfTheRootIsTheRoot) {
    for (const wchar_t* path : {L"C:\\..", L"C:\\sub\\..", L"C:\\..\\.\\", L"\\\\server\\share\\..\\.."}) {
        EXPECT_EQ(pf::GetFileAttributes(path), pf::FILE_ATTRIBUTE_DIRECTORY) << path;
    }
    std::vector<std::wstring> names;
    for (const pf::FindEntry& entry : pf::FindFiles(L"C:\\..\\*")) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"sub", L"x.txt"}));  // a drive root lists no "." and ".."
    names.clear();
    for (const pf::FindEntry& entry : pf::FindFiles(L"\\\\server\\share\\..\\*.txt")) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"s.txt"}));
}

// Only the names left after resolving are sought on disk: a name that a ".."
// takes away is never looked up, whatever its case.
TEST_F(PathResolution, LooksUpOnlyTheResolvedNames) {
    quelmarin::testing::CallLogRecording recording;
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\SUB\\..\\Missing\\..\\x.txt"), pf::FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(pf::CallLog::Calls(L"ReadFolder").empty());
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\Missing\\..\\X.TXT"), pf::FILE_ATTRIBUTE_NORMAL);
    const std::vector<pf::Call> reads = pf::CallLog::Calls(L"ReadFolder");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].detail, pf::Utf8ToWide(drive_.Sub("c")));  // the drive root, for X.TXT
}

// The calls that change the disk change what the resolved path names, also
// for a relative path taken from a current folder on the drive.
TEST_F(PathResolution, ChangesOnlyWhatTheResolvedPathNames) {
    struct Case {
        const char* what;
        std::function<bool()> change;
        std::vector<std::string> madeInside;  // below C:\ afterwards
        std::vector<std::string> goneInside;
        const wchar_t* current = nullptr;  // the current folder, when set
    };
    const Case cases[] = {
        {"CreateDirectory", [] { return pf::CreateDirectory(L"C:\\..\\made"); }, {"made"}, {}},
        {"CreateDirectory", [] { return pf::CreateDirectory(L"C:\\missing\\..\\made"); }, {"made"}, {}},
        {"CreateDirectoryTree",
         [] { return pf::CreateDirectoryTree(L"C:\\..\\..\\made\\.\\deeper") == static_cast<int>(pf::ERROR_SUCCESS); },
         {"made/deeper"},
         {}},
        {"CreateDirectoryTree",
         [] { return pf::CreateDirectoryTree(L"\\\\server\\share\\..\\..\\made") == 0; },
         {"../unc/server/share/made"},
         {}},
        {"CreateDirectoryTree",
         [] { return pf::CreateDirectoryTree(L"\\\\server\\..\\made") == static_cast<int>(pf::ERROR_PATH_NOT_FOUND); },
         {},
         {}},
        {"RemoveDirectory", [] { return pf::RemoveDirectory(L"C:\\..\\sub"); }, {}, {"sub"}},
        {"DeleteFile", [] { return pf::DeleteFile(L"C:\\..\\x.txt"); }, {}, {"x.txt"}},
        {"DeleteFile", [] { return pf::DeleteFile(L"C:\\x.txt\\..\\x.txt"); }, {}, {"x.txt"}},
        {"MoveFile", [] { return pf::MoveFile(L"C:\\..\\x.txt", L"C:\\..\\moved.txt"); }, {"moved.txt"}, {"x.txt"}},
        {"MoveFile", [] { return pf::MoveFile(L"C:\\x.txt", L"C:\\sub\\..\\X.TXT"); }, {"X.TXT"}, {"x.txt"}},
        {"CopyFile", [] { return pf::CopyFile(L"C:\\x.txt", L"C:\\..\\copy.txt", true); }, {"copy.txt"}, {}},
        {"OpenNarrow",
         [] {
             std::FILE* file = pf::OpenNarrow(L"C:\\missing\\..\\..\\new.txt", "wb");
             return file != nullptr && std::fclose(file) == 0;
         },
         {"new.txt"},
         {}},
        {"TextFileWriter",
         [] {
             pf::TextFileWriter writer(L"C:\\sub\\..\\..\\new.txt", false);
             return writer.IsOpen() && writer.Close();
         },
         {"new.txt"},
         {}},
        {"DeleteFile",
         [] { return !pf::DeleteFile(L"..\\..\\outside.txt") && pf::GetLastError() == pf::ERROR_FILE_NOT_FOUND; },
         {},
         {},
         L"C:\\sub\\deeper"},
        {"DeleteFile", [] { return pf::DeleteFile(L"..\\..\\x.txt"); }, {}, {"x.txt"}, L"C:\\sub\\deeper"},
        {"OpenNarrow",
         [] {
             std::FILE* file = pf::OpenNarrow(L"..\\..\\..\\new.txt", "wb");
             return file != nullptr && std::fclose(file) == 0;
         },
         {"new.txt"},
         {},
         L"C:\\sub\\deeper"},
        {"CreateDirectory", [] { return pf::CreateDirectory(L"..\\..\\made"); }, {"made"}, {}, L"C:\\sub\\deeper"},
        {"MoveFile",
         [] { return pf::MoveFile(L"..\\..\\x.txt", L"..\\..\\..\\moved.txt"); },
         {"moved.txt"},
         {"x.txt"},
         L"C:\\sub\\deeper"},
        {"CopyFile",
         [] { return pf::CopyFile(L"C:..\\..\\x.txt", L"..\\..\\copy.txt", true); },
         {"copy.txt"},
         {},
         L"C:\\sub\\deeper"},
    };
    for (const Case& c : cases) {
        MakeLayout();
        SCOPED_TRACE(std::string(c.what) + (c.current != nullptr ? " from the current folder" : ""));
        if (c.current != nullptr) {
            MakeFolder("sub/deeper");
            ASSERT_TRUE(pf::SetCurrentDirectory(c.current));
        }
        EXPECT_TRUE(c.change());
        for (const std::string& name : c.madeInside) EXPECT_TRUE(IsOnDisk(name)) << name;
        for (const std::string& name : c.goneInside) EXPECT_FALSE(IsOnDisk(name)) << name;
        // Beside the drive, everything is as it was.
        EXPECT_EQ(ReadBytes("../x.txt"), "outside");
        EXPECT_EQ(ReadBytes("../outside.txt"), "outside");
        EXPECT_TRUE(IsFolderOnDisk("../sub"));
        for (const char* name : {"made", "moved.txt", "copy.txt", "new.txt", "X.TXT", "unc/made", "unc/server/made"}) {
            EXPECT_FALSE(IsOnDisk(std::string("../") + name)) << name;
        }
    }
    MakeLayout();
    EXPECT_TRUE(pf::SetFileAttributes(L"C:\\..\\x.txt", pf::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\x.txt"), pf::FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(::access(drive_.Sub("x.txt").c_str(), W_OK), 0);
}

// The roots of the drives and of the network are never removed, moved,
// renamed or replaced, however they are spelled or reached; a network path
// without a server and a share names nothing at all.
TEST_F(PathResolution, RootsAreNeverRemovedMovedOrReplaced) {
    using Call = std::function<bool(const std::wstring&)>;
    const std::pair<const char*, Call> calls[] = {
        {"RemoveTree", [](const std::wstring& p) { return pf::RemoveTree(p); }},
        {"RemoveDirectory", [](const std::wstring& p) { return pf::RemoveDirectory(p); }},
        {"DeleteFile", [](const std::wstring& p) { return pf::DeleteFile(p); }},
        {"MoveFileEx from", [](const std::wstring& p) { return pf::MoveFileEx(p, L"D:\\moved", 0); }},
        {"MoveFile from", [](const std::wstring& p) { return pf::MoveFile(p, L"C:\\sub\\moved"); }},
        {"MoveFileEx onto",
         [](const std::wstring& p) { return pf::MoveFileEx(L"C:\\x.txt", p, pf::MOVEFILE_REPLACE_EXISTING); }},
        {"MoveFile onto", [](const std::wstring& p) { return pf::MoveFile(L"C:\\sub", p); }},
    };
    struct Case {
        const wchar_t* path;
        unsigned long error;
    };
    const Case cases[] = {
        {L"C:", pf::ERROR_ACCESS_DENIED},
        {L"C:\\", pf::ERROR_ACCESS_DENIED},
        {L"C:\\...", pf::ERROR_ACCESS_DENIED},
        {L"C:\\ ", pf::ERROR_ACCESS_DENIED},
        {L"c:/sub/..", pf::ERROR_ACCESS_DENIED},
        {L"\\\\?\\C:\\", pf::ERROR_ACCESS_DENIED},
        {L"D:\\", pf::ERROR_ACCESS_DENIED},  // an empty drive
        {L"\\\\server\\share", pf::ERROR_ACCESS_DENIED},
        {L"\\\\SERVER\\Share\\sub\\..\\", pf::ERROR_ACCESS_DENIED},
        {L"\\\\?\\UNC\\server\\newshare", pf::ERROR_ACCESS_DENIED},
        // The same folders through a link on drive C: to the folder that holds them.
        {L"C:\\drives\\c", pf::ERROR_ACCESS_DENIED},
        {L"C:\\drives\\unc", pf::ERROR_ACCESS_DENIED},
        {L"C:\\drives\\unc\\server", pf::ERROR_ACCESS_DENIED},
        {L"C:\\drives\\unc\\server\\share", pf::ERROR_ACCESS_DENIED},
        // No server or no share: nothing is named.
        {L"\\\\", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\?\\UNC\\", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\server", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\other\\", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\...\\...\\", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\ \\ \\", pf::ERROR_PATH_NOT_FOUND},
        {L"\\\\server\\...", pf::ERROR_PATH_NOT_FOUND},
    };
    for (const auto& call : calls) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(call.first) + " " + pf::WideToUtf8(c.path));
            MakeLayout();
            ::mkdir(drive_.Sub("d").c_str(), 0755);
            pf::SetDriveRoot(L'D', drive_.Sub("d"));
            ASSERT_EQ(::symlink(drive_.Path().c_str(), OnDisk("drives").c_str()), 0);
            pf::SetLastError(0);
            EXPECT_FALSE(call.second(c.path));
            EXPECT_EQ(pf::GetLastError(), c.error);
            EXPECT_EQ(ReadBytes("x.txt"), "in");
            EXPECT_TRUE(IsFolderOnDisk("sub"));
            EXPECT_TRUE(IsFolderOnDisk("../d"));
            EXPECT_EQ(ReadBytes("../unc/s.txt"), "network root");
            EXPECT_EQ(ReadBytes("../unc/server/s.txt"), "server");
            EXPECT_EQ(ReadBytes("../unc/server/share/s.txt"), "share");
            EXPECT_FALSE(IsOnDisk("../d/moved"));
            EXPECT_FALSE(IsOnDisk("sub/moved"));
            EXPECT_FALSE(IsOnDisk("../unc/server/newshare"));
        }
    }
    // What lies below a root still goes, and a link to a root is only a link.
    EXPECT_TRUE(pf::RemoveTree(L"\\\\server\\share\\sub"));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\drives"));
    EXPECT_TRUE(IsFolderOnDisk("../unc/server/share"));
    EXPECT_FALSE(IsOnDisk("../unc/server/share/sub"));
}

// Writing through a network path without a server and a share fails, and
// nothing lands in the network root.
TEST_F(PathResolution, NothingIsWrittenIntoTheNetworkRoot) {
    for (const wchar_t* path : {L"\\\\...\\...\\planted.txt", L"\\\\ \\ \\planted.txt", L"\\\\?\\UNC\\planted.txt",
                                L"\\\\server\\ .\\planted.txt"}) {
        SCOPED_TRACE(pf::WideToUtf8(path));
        pf::SetLastError(0);
        EXPECT_EQ(pf::OpenNarrow(path, "wb"), nullptr);
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_PATH_NOT_FOUND);
        pf::TextFileWriter writer;
        EXPECT_FALSE(writer.Open(path));
        EXPECT_FALSE(pf::CreateDirectory(path));
        EXPECT_FALSE(IsOnDisk("../unc/planted.txt"));
        EXPECT_FALSE(IsOnDisk("../unc/server/planted.txt"));
    }
}

// A relative path is joined to the current folder when that lies on a drive
// or a share, and then resolved like any other: ".." stops at the drive's or
// the share's root. So it does when the drive and the network root are set
// through links, where the system gives the current directory by the
// folders' real places.
TEST_F(PathResolution, RelativePathsStartAtTheCurrentFolder) {
    struct Case {
        const wchar_t* current;
        std::wstring path;
        std::string content;  // empty: nothing there
        unsigned long error;
        bool linked = false;  // the roots set through links
    };
    const Case cases[] = {
        {L"C:\\sub", L"here.txt", "here", 0},
        {L"C:\\sub", L".\\deeper\\..\\HERE.TXT", "here", 0},
        {L"C:\\sub", L"..\\x.txt", "in", 0},
        {L"C:\\sub", L"..\\..\\x.txt", "in", 0},
        {L"C:\\SUB\\deeper", L"..\\..\\..\\..\\..\\x.txt", "in", 0},
        {L"C:\\sub\\deeper", L"..\\..\\..\\sub\\here.txt", "here", 0},
        {L"C:\\sub", L"..\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND},
        {L"C:\\sub", L"..\\..\\..\\unc\\s.txt", "", pf::ERROR_PATH_NOT_FOUND},
        // A drive-relative path starts at the current folder of its drive.
        {L"C:\\sub", L"C:here.txt", "here", 0},
        {L"C:\\sub", L"c:..\\..\\x.txt", "in", 0},
        {L"\\\\server\\share\\sub", L"..\\..\\..\\s.txt", "share", 0},
        {L"\\\\server\\share\\sub", L"..\\..\\..\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND},
        {L"C:\\sub", L"..\\..\\x.txt", "in", 0, true},
        {L"C:\\sub", L"..\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND, true},
        {L"C:\\sub", L"c:..\\..\\x.txt", "in", 0, true},
        {L"\\\\server\\share\\sub", L"..\\..\\..\\..\\outside.txt", "", pf::ERROR_FILE_NOT_FOUND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.current) + L" | " + c.path + (c.linked ? L" | linked" : L""));
        MakeLayout();
        MakeFile("sub/here.txt", "here");
        MakeFolder("sub/deeper");
        if (c.linked) {
            ASSERT_EQ(::symlink(drive_.Sub("c").c_str(), drive_.Sub("c-link").c_str()), 0);
            ASSERT_EQ(::symlink(drive_.Sub("unc").c_str(), drive_.Sub("unc-link").c_str()), 0);
            pf::SetDriveRoot(L'C', drive_.Sub("c-link"));
            pf::SetNetworkRoot(drive_.Sub("unc-link"));
        }
        ASSERT_TRUE(pf::SetCurrentDirectory(c.current));
        if (c.linked) {
            EXPECT_EQ(pf::GetCurrentDirectory(), c.current);
        }
        ExpectFoundThroughEveryCall(c.path, c.content, c.error);
    }
}

// The current folder is held open as on Windows: however it is named, it is
// neither removed nor moved, and what it holds stays.
TEST_F(PathResolution, TheCurrentFolderIsNeverRemovedOrMoved) {
    using Call = std::function<bool(const std::wstring&)>;
    const std::pair<const char*, Call> calls[] = {
        {"RemoveTree", [](const std::wstring& p) { return pf::RemoveTree(p); }},
        {"RemoveDirectory", [](const std::wstring& p) { return pf::RemoveDirectory(p); }},
        {"MoveFile from", [](const std::wstring& p) { return pf::MoveFile(p, L"C:\\moved"); }},
    };
    for (const auto& call : calls) {
        for (const wchar_t* path : {L"C:", L".", L"C:\\SUB\\", L"deeper\\.."}) {
            SCOPED_TRACE(std::string(call.first) + " " + pf::WideToUtf8(path));
            MakeLayout();
            MakeFolder("sub/deeper");
            MakeFile("sub/here.txt", "here");
            ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\sub"));
            pf::SetLastError(0);
            EXPECT_FALSE(call.second(path));
            EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);
            EXPECT_EQ(ReadBytes("sub/here.txt"), "here");
            EXPECT_FALSE(IsOnDisk("moved"));
        }
    }
    // A link to it is only a link.
    MakeLayout();
    MakeFolder("sub");
    MakeFile("sub/here.txt", "here");
    ASSERT_EQ(::symlink(OnDisk("sub").c_str(), OnDisk("link").c_str()), 0);
    ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\sub"));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\link"));
    EXPECT_EQ(ReadBytes("sub/here.txt"), "here");
}

// Nor is a folder that holds the current folder, however deep: Windows
// refuses to remove or move it. A folder beside it goes, and a link to one
// of them is only a link.
TEST_F(PathResolution, AFolderHoldingTheCurrentFolderIsNeverRemovedOrMoved) {
    using Call = std::function<bool(const std::wstring&)>;
    const std::pair<const char*, Call> calls[] = {
        {"RemoveTree", [](const std::wstring& p) { return pf::RemoveTree(p); }},
        {"RemoveDirectory", [](const std::wstring& p) { return pf::RemoveDirectory(p); }},
        {"MoveFileEx", [](const std::wstring& p) { return pf::MoveFileEx(p, L"C:\\z", 0); }},
    };
    struct Case {
        const wchar_t* path;
        bool refused;
        const char* gone;  // below C:\ when allowed
    };
    const Case cases[] = {
        {L"C:\\a", true, nullptr},
        {L"c:/A/", true, nullptr},
        {L"..", true, nullptr},
        {L"C:\\a\\b", true, nullptr},
        {L"C:\\through\\b", true, nullptr},  // through a link to C:\a
        {L"C:\\a\\c", false, "a/c"},
    };
    for (const auto& call : calls) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(call.first) + " " + pf::WideToUtf8(c.path));
            MakeLayout();
            MakeFolder("a/b");
            MakeFolder("a/c");
            ASSERT_EQ(::symlink(OnDisk("a").c_str(), OnDisk("through").c_str()), 0);
            ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\a\\b"));
            MakeFile("a/b/here.txt", "here");
            pf::SetLastError(0);
            EXPECT_EQ(call.second(c.path), !c.refused);
            if (c.refused) {
                EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);
                EXPECT_TRUE(IsFolderOnDisk("a/c"));
                EXPECT_FALSE(IsOnDisk("z"));
            } else {
                EXPECT_FALSE(IsOnDisk(c.gone)) << c.gone;
            }
            EXPECT_EQ(ReadBytes("a/b/here.txt"), "here");
        }
    }
}

// A folder entered through a link keeps the name it was entered by, as on
// Windows: a drive's folder that is a link to a folder beside the drives
// (C:\Docs), and a share set up as a link to a folder elsewhere. ".." climbs
// that name and stops at the drive's or the share's root.
//
//   <temp>/docs/x.txt ("docs"), docs/sub/x.txt ("docs sub")    C:\Docs leads there
//   <temp>/elsewhere/x.txt ("share"), elsewhere/sub/            \\srv\share leads there
class LinkedCurrentFolder : public PathResolution {
protected:
    void LayOutLinks() {
        MakeLayout();
        MakeFile("../docs/x.txt", "docs");
        MakeFile("../docs/sub/x.txt", "docs sub");
        MakeFile("../elsewhere/x.txt", "share");
        MakeFolder("../elsewhere/sub");
        MakeFolder("../unc/srv");
        Link(drive_.Sub("docs"), OnDisk("Docs"));
        Link(drive_.Sub("elsewhere"), drive_.Sub("unc/srv/share"));
    }
    static void Link(const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    }
};

TEST_F(LinkedCurrentFolder, KeepsTheNameItWasEnteredBy) {
    struct Case {
        const wchar_t* current;
        const wchar_t* path;
        std::string content;
    };
    const Case cases[] = {
        {L"C:\\Docs", L"x.txt", "docs"},
        {L"C:\\Docs", L"..\\x.txt", "in"},
        {L"C:\\Docs", L"..\\..\\x.txt", "in"},
        {L"C:\\Docs\\sub", L"..\\x.txt", "docs"},
        {L"C:\\Docs\\sub", L"..\\..\\x.txt", "in"},
        {L"C:\\Docs\\sub", L"C:..\\x.txt", "docs"},
        {L"\\\\srv\\share", L"x.txt", "share"},
        {L"\\\\srv\\share", L"..\\..\\x.txt", "share"},
        {L"\\\\srv\\share\\sub", L"..\\..\\..\\x.txt", "share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::WideToUtf8(std::wstring(c.current) + L" | " + c.path));
        LayOutLinks();
        ASSERT_TRUE(pf::SetCurrentDirectory(c.current));
        EXPECT_EQ(pf::GetCurrentDirectory(), c.current);
        EXPECT_EQ(ReadThroughLayer(c.path), c.content);
        EXPECT_EQ(pf::GetFileAttributes(c.path), pf::FILE_ATTRIBUTE_NORMAL);
    }
}

// The name stands for the current folder only while it still leads there:
// once the folder is moved away or another stands at its name, the name is
// dropped, and a relative path starts at the process's own folder (a
// removed folder keeps its name: see KeepsTheNameOfARemovedFolder).
TEST_F(LinkedCurrentFolder, DropsTheNameOnceItLeadsElsewhere) {
    struct Case {
        const char* what;
        const wchar_t* current;
        std::function<void()> change;
        std::string content;  // of x.txt in the current folder afterwards; empty: none
    };
    const Case cases[] = {
        {"the link leads elsewhere", L"C:\\Docs\\sub",
         [this] {
             MakeFile("../other/sub/x.txt", "other");
             ASSERT_EQ(::unlink(OnDisk("Docs").c_str()), 0);
             Link(drive_.Sub("other"), OnDisk("Docs"));
         },
         "docs sub"},
        {"the folder is moved away and another takes its name", L"C:\\Docs\\sub",
         [this] {
             ASSERT_EQ(::rename(drive_.Sub("docs/sub").c_str(), drive_.Sub("docs/old").c_str()), 0);
             MakeFile("../docs/sub/x.txt", "new");
         },
         "docs sub"},
        {"the share leads elsewhere", L"\\\\srv\\share",
         [this] {
             MakeFile("../other/x.txt", "other");
             ASSERT_EQ(::unlink(drive_.Sub("unc/srv/share").c_str()), 0);
             Link(drive_.Sub("other"), drive_.Sub("unc/srv/share"));
         },
         "share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayOutLinks();
        ASSERT_TRUE(pf::SetCurrentDirectory(c.current));
        ASSERT_EQ(pf::GetCurrentDirectory(), c.current);
        c.change();
        EXPECT_NE(pf::GetCurrentDirectory(), c.current);
        EXPECT_EQ(ReadThroughLayer(L"x.txt"), c.content);
    }
}

// Another program removes the current folder (or a folder that holds it):
// as on Windows, the folder keeps the name it was entered by, ".." climbs
// that name and stops at the drive's root, and what needs the folder itself
// fails, whatever now stands at its name.
TEST_F(PathResolution, KeepsTheNameOfARemovedFolder) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string above;  // x.txt in C:\a afterwards; empty: none
    };
    const Case cases[] = {
        {"C:\\a removed", [this] { ASSERT_TRUE(quelmarin::testing::TempDir::RemoveTree(OnDisk("a"))); }, ""},
        {"C:\\a\\b removed", [this] { ASSERT_TRUE(quelmarin::testing::TempDir::RemoveTree(OnDisk("a/b"))); },
         "a"},
        {"C:\\a\\b removed and made again",
         [this] {
             ASSERT_TRUE(quelmarin::testing::TempDir::RemoveTree(OnDisk("a/b")));
             MakeFile("a/b/x.txt", "new");
         },
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeLayout();
        MakeFile("a/x.txt", "a");
        MakeFile("a/b/x.txt", "b");
        ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\a\\b"));
        c.change();
        EXPECT_EQ(pf::GetCurrentDirectory(), L"C:\\a\\b");
        EXPECT_EQ(ReadThroughLayer(L"x.txt"), "");
        EXPECT_EQ(ReadThroughLayer(L".\\x.txt"), "");
        std::FILE* made = pf::OpenNarrow(L"made.txt", "wb");
        EXPECT_EQ(made, nullptr);
        if (made != nullptr) std::fclose(made);
        EXPECT_FALSE(IsOnDisk("a/b/made.txt"));
        EXPECT_EQ(ReadThroughLayer(L"..\\x.txt"), c.above);
        EXPECT_EQ(ReadThroughLayer(L"C:x.txt"), "");
        EXPECT_EQ(ReadThroughLayer(L"C:..\\x.txt"), c.above);
        EXPECT_EQ(ReadThroughLayer(L"..\\..\\x.txt"), "in");
        EXPECT_EQ(ReadThroughLayer(L"..\\..\\..\\..\\..\\outside.txt"), "");
        EXPECT_EQ(pf::GetFileAttributes(L"..\\..\\..\\..\\..\\x.txt"), pf::FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadThroughLayer(L"..\\..\\..\\..\\..\\x.txt"), "in");
    }
}

// A drive-relative path starts at the current folder when that lies on its
// drive, however the folder was entered, and at the drive's root otherwise.
//
//   <temp>/d/x.txt ("d")           drive D:, unless a case sets it elsewhere
TEST_F(PathResolution, DriveRelativePathsStartWhereTheCurrentFolderLies) {
    struct Case {
        const char* what;
        std::function<bool()> enter;
        std::string content;  // of "C:x.txt"
    };
    const auto posixChdir = [](const std::string& folder) { return ::chdir(folder.c_str()) == 0; };
    const Case cases[] = {
        {"C:\\sub entered", [] { return pf::SetCurrentDirectory(L"C:\\sub"); }, "sub"},
        {"C:\\sub entered outside the layer", [&] { return posixChdir(OnDisk("sub")); }, "sub"},
        {"C:\\sub entered outside the layer, C: set through a link",
         [&] {
             pf::SetDriveRoot(L'C', drive_.Sub("c-link"));
             return posixChdir(OnDisk("sub"));
         },
         "sub"},
        {"D:\\ entered", [] { return pf::SetCurrentDirectory(L"D:\\"); }, "in"},
        {"D:\\ entered, then C:\\sub outside the layer",
         [&] { return pf::SetCurrentDirectory(L"D:\\") && posixChdir(OnDisk("sub")); },
         "sub"},
        {"a share entered, then C:\\sub outside the layer",
         [&] { return pf::SetCurrentDirectory(L"\\\\server\\share\\sub") && posixChdir(OnDisk("sub")); },
         "sub"},
        {"C:\\sub entered, then D:\\ outside the layer",
         [&] { return pf::SetCurrentDirectory(L"C:\\sub") && posixChdir(drive_.Sub("d")); },
         "in"},
        {"outside the drives", [&] { return posixChdir(drive_.Path()); }, "in"},
        // The folder of C:\sub is D:\ too; entered as D:\, it lies on D:.
        {"D:\\ entered, D: being C:\\sub",
         [&] {
             pf::SetDriveRoot(L'D', OnDisk("sub"));
             return pf::SetCurrentDirectory(L"D:\\");
         },
         "in"},
        {"D:\\ entered, D: being a link to C:\\sub",
         [&] {
             pf::SetDriveRoot(L'D', drive_.Sub("sub-link"));
             return pf::SetCurrentDirectory(L"D:\\");
         },
         "in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeLayout();
        MakeFile("sub/x.txt", "sub");
        MakeFile("../d/x.txt", "d");
        ASSERT_EQ(::symlink(drive_.Sub("c").c_str(), drive_.Sub("c-link").c_str()), 0);
        ASSERT_EQ(::symlink(OnDisk("sub").c_str(), drive_.Sub("sub-link").c_str()), 0);
        pf::SetDriveRoot(L'D', drive_.Sub("d"));
        ASSERT_TRUE(c.enter());
        EXPECT_EQ(ReadThroughLayer(L"C:x.txt"), c.content);
        EXPECT_EQ(ReadThroughLayer(L"c:.\\x.txt"), c.content);
        EXPECT_EQ(pf::GetFileAttributes(L"C:"), pf::FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(ReadThroughLayer(L"C:..\\x.txt"), "in");
    }
}

// When the current folder lies on no drive, a relative path starts at the
// process's current directory and its ".." climb above it, as POSIX takes it.
TEST_F(PathResolution, RelativePathsOffTheDrivesResolveBelowTheirStart) {
    ASSERT_EQ(::chdir(drive_.Path().c_str()), 0);
    const std::string start = drive_.Path().substr(drive_.Path().rfind('/') + 1);
    struct Case {
        std::wstring path;
        std::string content;
    };
    const Case cases[] = {
        {L"missing\\..\\x.txt", "outside"},
        {L"x.txt\\..\\x.txt", "outside"},
        {L".\\c\\sub\\..\\X.TXT", "in"},
        {L"c\\..\\..\\" + pf::Utf8ToWide(start) + L"\\outside.txt", "outside"},
        {L"..\\" + pf::Utf8ToWide(start) + L"\\c\\missing\\..\\x.txt", "in"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadThroughLayer(c.path), c.content) << c.path;
        EXPECT_EQ(pf::GetFileAttributes(c.path), pf::FILE_ATTRIBUTE_NORMAL) << c.path;
    }
    for (const wchar_t* folder : {L".", L"sub\\..", L"sub\\..\\", L".\\."}) {
        EXPECT_EQ(pf::GetFileAttributes(folder), pf::FILE_ATTRIBUTE_DIRECTORY) << folder;
    }
    EXPECT_TRUE(pf::CreateDirectory(L"missing\\..\\made"));
    EXPECT_TRUE(IsFolderOnDisk("../made"));
}

}  // namespace
