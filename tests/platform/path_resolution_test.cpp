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
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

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

    void SetUp() override { MakeLayout(); }
    void TearDown() override { pf::ResetDriveRoots(); }

    // Lays the folders out afresh.
    void MakeLayout() {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bool found = !c.content.empty();

        pf::SetLastError(0);
        const unsigned long attributes = pf::GetFileAttributes(c.path);
        EXPECT_EQ(attributes, found ? pf::FILE_ATTRIBUTE_NORMAL : pf::INVALID_FILE_ATTRIBUTES);
        if (!found) {
            EXPECT_EQ(pf::GetLastError(), c.error);
        }

        pf::SetLastError(0);
        EXPECT_EQ(ReadThroughLayer(c.path), c.content);
        if (!found) {
            EXPECT_EQ(pf::GetLastError(), c.error);
        }

        std::uint64_t size = 99;
        EXPECT_EQ(pf::GetFileSize(c.path, size), found);
        EXPECT_EQ(size, found ? c.content.size() : 99u);

        // The search takes the last name as its pattern and the rest as its folder.
        pf::SetLastError(0);
        const std::vector<pf::FindEntry> entries = pf::FindFiles(c.path);
        EXPECT_EQ(entries.size(), found ? 1u : 0u);
        if (found && !entries.empty()) {
            EXPECT_EQ(entries[0].size, c.content.size());
        }
        if (!found) {
            EXPECT_EQ(pf::GetLastError(), c.error);
        }

        pf::SetLastError(0);
        EXPECT_EQ(pf::CopyFile(c.path, L"C:\\copy.txt", false), found);
        if (!found) {
            EXPECT_EQ(pf::GetLastError(), c.error);
        }
        EXPECT_EQ(ReadBytes("copy.txt"), c.content);
        ::unlink(OnDisk("copy.txt").c_str());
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

TEST_F(PathResolution, ChangesOnlyWhatTheResolvedPathNames) {
    struct Case {
        const char* what;
        std::function<bool()> change;
        std::vector<std::string> madeInside;  // below C:\ afterwards
        std::vector<std::string> goneInside;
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
    };
    for (const Case& c : cases) {
        MakeLayout();
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.change());
        for (const std::string& name : c.madeInside) EXPECT_TRUE(IsOnDisk(name)) << name;
        for (const std::string& name : c.goneInside) EXPECT_FALSE(IsOnDisk(name)) << name;
        // Beside the drive, everything is as it was.
        EXPECT_EQ(ReadBytes("../x.txt"), "outside");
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

// A relative path starts at the current directory: what it names below that
// is resolved on the text, and a ".." above it climbs, as on Windows.
TEST_F(PathResolution, RelativePathsResolveBelowTheirStart) {
    struct BackToCurrentDirectory {
        char saved[4096];
        BackToCurrentDirectory() { EXPECT_NE(::getcwd(saved, sizeof saved), nullptr); }
        ~BackToCurrentDirectory() { EXPECT_EQ(::chdir(saved), 0); }
    } back;
    ASSERT_EQ(::chdir(OnDisk("").c_str()), 0);
    struct Case {
        const wchar_t* path;
        std::string content;
    };
    const Case cases[] = {
        {L"missing\\..\\x.txt", "in"},
        {L"x.txt\\..\\x.txt", "in"},
        {L".\\sub\\..\\X.TXT", "in"},
        {L"..\\x.txt", "outside"},
        {L"sub\\..\\..\\outside.txt", "outside"},
        {L"missing\\..\\..\\x.txt", "outside"},
        {L"..\\c\\missing\\..\\x.txt", "in"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadThroughLayer(c.path), c.content) << c.path;
        EXPECT_EQ(pf::GetFileAttributes(c.path), pf::FILE_ATTRIBUTE_NORMAL) << c.path;
    }
    for (const wchar_t* folder : {L".", L"sub\\..", L"sub\\..\\", L".\\."}) {
        EXPECT_EQ(pf::GetFileAttributes(folder), pf::FILE_ATTRIBUTE_DIRECTORY) << folder;
    }
    EXPECT_TRUE(pf::CreateDirectory(L"missing\\..\\made"));
    EXPECT_TRUE(IsFolderOnDisk("made"));
}

}  // namespace
