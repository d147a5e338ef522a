// A file is opened for its bytes without ever waiting: a FIFO where a file
// is read, written or copied, and a device where one is read or copied, are
// refused at once.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DriveTest.h"
#include "OtherFileSystem.h"
#include "TempDir.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinVersionResource.h"

namespace pf = quelmarin::platform;

namespace {

// Watches a call that must not wait on a FIFO. Should the call still be
// waiting long after it could have ended, the watchdog opens the FIFO's
// other end again and again until the call returns, and Released() then
// tells the test to fail, instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const std::string& fifo) : thread_([this, fifo] { Watch(fifo); }) {}
    ~FifoWatchdog() { Stop(); }

    // Ends the watch: true when the call had to be released.
    bool Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return released_;
    }

private:
    void Watch(const std::string& fifo) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
        while (!done_) {
            released_ = true;
            // Both ends at once, without waiting: a reader and a writer
            // blocked in their open both go on.
            const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0) ::close(end);
            changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool released_ = false;
    std::thread thread_;
};

class RegularFilesOnly : public quelmarin::testing::DriveTest {
protected:
    RegularFilesOnly() : DriveTest("qel-special") {}

    void SetUp() override {
        pf::ResetDriveRoots();
        MapDriveC();
        // A released writer would otherwise end the test program.
        previousPipeAction_ = ::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        ::signal(SIGPIPE, previousPipeAction_);
        pf::ResetDriveRoots();
    }

    bool IsFifo(const std::string& relative) const {
        struct stat status {};
        return ::lstat(OnDisk(relative).c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    }

    void (*previousPipeAction_)(int) = SIG_DFL;
};

// Each call opens a path for its bytes; true when it says it succeeded.
struct Call {
    const char* name;
    std::function<bool(const std::wstring& path)> run;
};

Call OpenNarrowIn(const char* name, const char* mode) {
    return {name, [mode](const std::wstring& path) {
                std::FILE* file = pf::OpenNarrow(path, mode);
                if (file != nullptr) std::fclose(file);
                return file != nullptr;
            }};
}

const std::vector<Call>& ReadingCalls() {
    static const std::vector<Call> calls = {
        OpenNarrowIn("OpenNarrow rb", "rb"),
        {"GetFileSize",
         [](const std::wstring& path) {
             std::uint64_t size = 0;
             return pf::GetFileSize(path, size);
         }},
        {"TextFileReader", [](const std::wstring& path) { return pf::TextFileReader().Open(path); }},
        {"GetFileVersion",
         [](const std::wstring& path) {
             unsigned short version[4] = {};
             return pf::GetFileVersion(path, version);
         }},
        {"CopyFile from it", [](const std::wstring& path) { return pf::CopyFile(path, L"C:\\copy.txt", false); }},
    };
    return calls;
}

const std::vector<Call>& WritingCalls() {
    static const std::vector<Call> calls = {
        OpenNarrowIn("OpenNarrow r+b", "r+b"),
        OpenNarrowIn("OpenNarrow wb", "wb"),
        OpenNarrowIn("OpenNarrow ab", "ab"),
        {"TextFileWriter", [](const std::wstring& path) { return pf::TextFileWriter().Open(path); }},
        {"CopyFile over it", [](const std::wstring& path) { return pf::CopyFile(L"C:\\file.txt", path, false); }},
    };
    return calls;
}

TEST_F(RegularFilesOnly, AFifoIsRefusedAtOnceByEveryCallThatOpensAFile) {
    std::string reason;
    if (!quelmarin::testing::MakeFifo(OnDisk("pipe"), reason)) GTEST_SKIP() << reason;
    MakeFile("file.txt", "file");
    std::vector<Call> calls = ReadingCalls();
    calls.insert(calls.end(), WritingCalls().begin(), WritingCalls().end());
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        pf::SetLastError(0);
        FifoWatchdog watchdog(OnDisk("pipe"));
        const bool succeeded = call.run(L"C:\\pipe");
        EXPECT_FALSE(watchdog.Stop()) << "it waited on the FIFO";
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
        EXPECT_TRUE(IsFifo("pipe"));
        EXPECT_FALSE(IsOnDisk("copy.txt"));
        EXPECT_EQ(ReadBytes("file.txt"), "file");
    }
}

// A device is no file either; reading one is refused the same way.
TEST_F(RegularFilesOnly, ADeviceIsRefusedByEveryCallThatReadsAFile) {
    struct stat status {};
    if (::stat("/dev/null", &status) != 0 || !S_ISCHR(status.st_mode)) GTEST_SKIP() << "no device /dev/null";
    pf::SetDriveRoot(L'Z', "/dev");
    for (const Call& call : ReadingCalls()) {
        SCOPED_TRACE(call.name);
        pf::SetLastError(0);
        EXPECT_FALSE(call.run(L"Z:\\null"));
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
        EXPECT_FALSE(IsOnDisk("copy.txt"));
    }
}

// A folder that holds a FIFO cannot be copied to another file system: the
// move fails at once, and its source stays whole with nothing at the target.
TEST_F(RegularFilesOnly, AFolderHoldingAFifoIsNotMovedAcrossFileSystems) {
    const quelmarin::testing::OtherFileSystem other(drive_.Path());
    if (other.Path().empty()) GTEST_SKIP() << "no second file system to move to";
    MakeFile("app/data.txt", "data");
    std::string reason;
    if (!quelmarin::testing::MakeFifo(OnDisk("app/pipe"), reason)) GTEST_SKIP() << reason;
    pf::SetDriveRoot(L'E', other.Path());

    pf::SetLastError(0);
    FifoWatchdog watchdog(OnDisk("app/pipe"));
    const bool moved = pf::MoveFile(L"C:\\app", L"E:\\app");
    EXPECT_FALSE(watchdog.Stop()) << "it waited on the FIFO";
    EXPECT_FALSE(moved);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsFifo("app/pipe"));
    EXPECT_EQ(ReadBytes("app/data.txt"), "data");
    struct stat target {};
    EXPECT_NE(::lstat((other.Path() + "/app").c_str(), &target), 0);
}

// Nothing that is neither a file nor a folder passes for a file: it has the
// device attribute, here and in a search.
TEST_F(RegularFilesOnly, AFifoHasTheDeviceAttribute) {
    std::string reason;
    if (!quelmarin::testing::MakeFifo(OnDisk("pipe"), reason)) GTEST_SKIP() << reason;
    MakeFile("file.txt");
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\pipe"), pf::FILE_ATTRIBUTE_DEVICE);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\file.txt"), pf::FILE_ATTRIBUTE_NORMAL);
    const std::vector<pf::FindEntry> found = pf::FindFiles(L"C:\\", L"*");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, L"file.txt");
    EXPECT_EQ(found[0].attributes, pf::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(found[1].name, L"pipe");
    EXPECT_EQ(found[1].attributes, pf::FILE_ATTRIBUTE_DEVICE);
    EXPECT_FALSE(found[1].isDirectory);
}

}  // namespace
