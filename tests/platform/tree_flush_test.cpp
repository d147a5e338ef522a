// Putting a whole folder on the disk: every file and folder below it flushed
// through its own descriptor, each folder after what it holds, no link
// followed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CallLogRecording.h"
#include "DescriptorLimit.h"
#include "DriveTest.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

namespace pf = quelmarin::platform;

namespace {

using Lines = std::vector<std::string>;

class TreeFlushTest : public quelmarin::testing::DriveTest {
protected:
    TreeFlushTest() : DriveTest("qeltreeflush") {}
    void SetUp() override { MapDriveC(); }
    void TearDown() override { pf::ResetDriveRoots(); }
};

// The flushes of files and folders, in order, as "<service> <path>".
Lines Flushes() {
    Lines flushes;
    for (const pf::Call& call : pf::CallLog::Calls()) {
        if (call.service == L"FlushFileBuffers" || call.service == L"FlushFolder") {
            flushes.push_back(pf::WideToUtf8(call.service + L" " + call.detail));
        }
    }
    return flushes;
}

size_t IndexOf(const Lines& lines, const std::string& wanted) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), wanted) - lines.begin());
}

TEST_F(TreeFlushTest, EveryFileAndFolderIsFlushedAndNoLinkIsFollowed) {
    MakeFile("build/a.txt", "a");
    MakeFile("build/sub/b.txt", "b");
    MakeFile("build/sub/deep/c.txt", "c");
    MakeFolder("build/empty");
    MakeFile("outside/secret.txt", "secret");
    ASSERT_EQ(::symlink(OnDisk("outside").c_str(), OnDisk("build/sub/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink(OnDisk("outside/secret.txt").c_str(), OnDisk("build/file-link").c_str()), 0);
    // A pipe is left alone: opening it would wait for a writer.
    ASSERT_EQ(::mkfifo(OnDisk("build/pipe").c_str(), 0600), 0);

    Lines flushes;
    {
        const quelmarin::testing::CallLogRecording recording;
        EXPECT_TRUE(pf::FlushTree(L"C:\\build\\"));
        flushes = Flushes();
    }

    Lines sorted = flushes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Lines({"FlushFileBuffers C:\\build\\a.txt", "FlushFileBuffers C:\\build\\sub\\b.txt",
                             "FlushFileBuffers C:\\build\\sub\\deep\\c.txt", "FlushFolder C:\\build",
                             "FlushFolder C:\\build\\empty", "FlushFolder C:\\build\\sub",
                             "FlushFolder C:\\build\\sub\\deep"}));
    ASSERT_FALSE(flushes.empty());
    EXPECT_EQ(flushes.back(), "FlushFolder C:\\build");
    EXPECT_LT(IndexOf(flushes, "FlushFileBuffers C:\\build\\sub\\b.txt"),
              IndexOf(flushes, "FlushFolder C:\\build\\sub"));
    EXPECT_LT(IndexOf(flushes, "FlushFolder C:\\build\\sub\\deep"), IndexOf(flushes, "FlushFolder C:\\build\\sub"));
    EXPECT_LT(IndexOf(flushes, "FlushFileBuffers C:\\build\\sub\\deep\\c.txt"),
              IndexOf(flushes, "FlushFolder C:\\build\\sub\\deep"));
}

TEST_F(TreeFlushTest, WhatCannotBeFlushedFailsTheCall) {
    // A folder kMaxTreeFlushDepth levels below the path, and one a level
    // less deep.
    std::string deep = "deep";
    std::string shallow = "shallow";
    for (int level = 1; level <= pf::kMaxTreeFlushDepth; ++level) {
        deep += "/d";
        if (level < pf::kMaxTreeFlushDepth) shallow += "/d";
    }
    MakeFolder(deep);
    MakeFolder(shallow);
    struct Case {
        const char* name;
        const wchar_t* path;
        bool flushed;
        unsigned long error;
    } cases[] = {
        {"nothing there", L"C:\\missing", false, pf::ERROR_FILE_NOT_FOUND},
        {"a folder too deep below it", L"C:\\deep", false, pf::ERROR_FILENAME_EXCED_RANGE},
        {"folders down to the deepest allowed", L"C:\\shallow", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::SetLastError(0);
        EXPECT_EQ(pf::FlushTree(c.path), c.flushed);
        EXPECT_EQ(pf::GetLastError(), c.error);
    }
}

// Files already flushed through the handles that wrote them are not opened
// again; the others are, and every folder is flushed as ever.
TEST_F(TreeFlushTest, FilesAlreadyFlushedAreLeftAlone) {
    MakeFile("build/a.txt", "a");
    MakeFile("build/sub/b.txt", "b");
    MakeFile("build/sub/c.txt", "c");
    struct stat status {};
    ASSERT_EQ(::stat(OnDisk("build/sub/b.txt").c_str(), &status), 0);
    pf::FlushedFiles flushed = {
        pf::FileIdentity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)}};
    ASSERT_EQ(::stat(OnDisk("build/a.txt").c_str(), &status), 0);
    flushed.insert(
        pf::FileIdentity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)});

    Lines flushes;
    {
        const quelmarin::testing::CallLogRecording recording;
        EXPECT_TRUE(pf::FlushTree(L"C:\\build", &flushed));
        flushes = Flushes();
    }
    EXPECT_EQ(flushes, Lines({"FlushFileBuffers C:\\build\\sub\\c.txt", "FlushFolder C:\\build\\sub",
                              "FlushFolder C:\\build"}));
}

// The walk holds no descriptor per level: a tree as deep as it may be is
// flushed by a process with a few descriptors left.
TEST_F(TreeFlushTest, ADeepTreeIsFlushedWithFewDescriptorsLeft) {
    std::string deep = "deep";
    for (int level = 1; level < pf::kMaxTreeFlushDepth; ++level) {
        deep += "/d";
        if (level % 50 == 0) MakeFile(deep + "/f.txt", "f");
    }
    MakeFile(deep + "/last.txt", "last");
    size_t folders = 0;
    {
        const quelmarin::testing::DescriptorLimit limit(quelmarin::testing::OpenDescriptors() + 40, 8);
        if (!limit.Reason().empty()) GTEST_SKIP() << limit.Reason();
        const quelmarin::testing::CallLogRecording recording;
        pf::SetLastError(0);
        EXPECT_TRUE(pf::FlushTree(L"C:\\deep")) << pf::GetLastError();
        folders = pf::CallLog::Calls(L"FlushFolder").size();
    }
    EXPECT_EQ(folders, static_cast<size_t>(pf::kMaxTreeFlushDepth));
}

}  // namespace
