// Files flushed through the handles that wrote them, many at once: every file
// handed is flushed and closed by the flusher's threads, no more are open at
// once than the process can spare, and a failed flush is reported with its
// file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "CallLogRecording.h"
#include "DescriptorLimit.h"
#include "DriveTest.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileFlusher.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

namespace pf = quelmarin::platform;
using quelmarin::testing::DescriptorLimit;
using quelmarin::testing::OpenDescriptors;

namespace {

using Lines = std::vector<std::string>;

class FileFlusherTest : public quelmarin::testing::DriveTest {
protected:
    FileFlusherTest() : DriveTest("qelflusher") {}
    void SetUp() override { MapDriveC(); }
    void TearDown() override { pf::ResetDriveRoots(); }

    // A new file below C:\ with a line in it, open for writing.
    std::FILE* Written(const std::string& relative) const {
        std::FILE* file = std::fopen(OnDisk(relative).c_str(), "wx");
        if (file != nullptr) std::fputs("flushed\n", file);
        return file;
    }

    static pf::FileIdentity IdentityOf(const std::string& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return pf::FileIdentity{static_cast<unsigned long long>(status.st_dev),
                                static_cast<unsigned long long>(status.st_ino)};
    }
};

TEST_F(FileFlusherTest, EveryFileHandedIsFlushedAndClosed) {
    constexpr int kFiles = 300;
    const unsigned before = OpenDescriptors();
    Lines recorded;
    pf::FileFlusher flusher;
    {
        const quelmarin::testing::CallLogRecording recording;
        for (int i = 0; i < kFiles; ++i) {
            std::FILE* file = Written("f" + std::to_string(i) + ".txt");
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(flusher.Hand(file));
        }
        EXPECT_TRUE(flusher.Finish());
        for (const pf::Call& call : pf::CallLog::Calls(L"FlushFileBuffers")) recorded.push_back(pf::WideToUtf8(call.detail));
    }

    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_LE(flusher.MostOpen(), pf::FileFlusher::kFilesOpenAtOnce);
    EXPECT_LE(flusher.Threads(), pf::FileFlusher::kFlushThreads);
    EXPECT_GT(flusher.Threads(), 1u);
    ASSERT_EQ(flusher.Flushed().size(), static_cast<size_t>(kFiles));
    std::sort(recorded.begin(), recorded.end());
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        EXPECT_EQ(ReadBytes(name), "flushed\n");
        EXPECT_EQ(flusher.Flushed().count(IdentityOf(OnDisk(name))), 1u) << name;
        EXPECT_TRUE(std::binary_search(recorded.begin(), recorded.end(), "C:\\" + name)) << name;
    }
}

// At most an eighth of the process's descriptors are the flusher's, and a
// writer out of descriptors gets those in flight back and goes on.
TEST_F(FileFlusherTest, HoldsFewDescriptorsAndGivesThemBackWhenAsked) {
    const unsigned soft = OpenDescriptors() + 80;
    const DescriptorLimit limit(soft, 5);
    if (!limit.Reason().empty()) GTEST_SKIP() << limit.Reason();
    pf::FileFlusher flusher;
    EXPECT_FALSE(flusher.GiveBackHandles()) << "nothing to give back";
    int gaveBack = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        std::FILE* file = Written(name);
        while (file == nullptr && errno == EMFILE && flusher.GiveBackHandles()) {
            ++gaveBack;
            file = Written(name);
        }
        ASSERT_NE(file, nullptr) << name;
        EXPECT_TRUE(flusher.Hand(file));
    }
    EXPECT_TRUE(flusher.Finish());
    EXPECT_EQ(flusher.Flushed().size(), 200u);
    EXPECT_LE(flusher.MostOpen(), soft / 8);
    EXPECT_GT(gaveBack, 0) << "the writer never ran out of descriptors";
}

// A file whose flush fails (a pipe cannot be flushed) fails the flusher
// with its reason and its path; the files beside it are still closed.
TEST_F(FileFlusherTest, AFailedFlushIsReported) {
    const unsigned before = OpenDescriptors();
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]);
    pf::FileFlusher flusher;
    std::FILE* first = Written("first.txt");
    ASSERT_NE(first, nullptr);
    flusher.Hand(first);
    flusher.Hand(pipe[1]);
    EXPECT_FALSE(flusher.Wait());
    std::FILE* after = Written("after.txt");
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(flusher.Hand(after)) << "the writer is told to stop";
    pf::SetLastError(0);
    EXPECT_FALSE(flusher.Finish());
    EXPECT_NE(pf::GetLastError(), 0u);
    EXPECT_NE(pf::WideToUtf8(flusher.FailedPath()).find("pipe:"), std::string::npos)
        << pf::WideToUtf8(flusher.FailedPath());
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
