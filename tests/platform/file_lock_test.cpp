// The exclusive file that serves as a lock between sessions.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/windows/WinFileLock.h"
#include "platform/windows/WinFileSystem.h"
#include "support/TempDir.h"

namespace {

using quelmarin::platform::CloseExclusiveFile;
using quelmarin::platform::INVALID_EXCLUSIVE_FILE;
using quelmarin::platform::OpenExclusiveFile;
using quelmarin::testing::TempDir;

class FileLock : public ::testing::Test {
protected:
    void SetUp() override { quelmarin::platform::SetDriveRoot(L'c', temp_.Path()); }
    void TearDown() override { quelmarin::platform::ResetDriveRoots(); }
    TempDir temp_{"qellock"};
};

TEST_F(FileLock, OneHolderAtATime) {
    bool elsewhere = true;
    const int first = OpenExclusiveFile(L"C:\\app.lock", &elsewhere);
    ASSERT_NE(first, INVALID_EXCLUSIVE_FILE);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(OpenExclusiveFile(L"C:\\app.lock", &elsewhere), INVALID_EXCLUSIVE_FILE);
    EXPECT_TRUE(elsewhere);
    CloseExclusiveFile(first);
    const int again = OpenExclusiveFile(L"C:\\app.lock", &elsewhere);
    EXPECT_NE(again, INVALID_EXCLUSIVE_FILE);
    CloseExclusiveFile(again);
}

// The child's exit status, or -1 after it had to be killed: it was still
// waiting long after it could have ended.
int ExitStatusOf(pid_t child) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A lock file left by a run with other rights, which this user may read but
// not write, still locks: it does not block every update for good. Opening
// it never waits, also when a FIFO stands there (its open for reading alone
// would wait for a writer).
TEST_F(FileLock, AFileThisUserCannotWriteStillLocks) {
    struct Case {
        const char* name;
        bool fifo;
    };
    const Case cases[] = {{"a file", false}, {"a FIFO", true}};
    chmod(temp_.Path().c_str(), 0755);
    // Root writes any file: the holder that cannot write is another user.
    const bool asRoot = geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lock = temp_.Sub("app.lock");
        unlink(lock.c_str());
        if (c.fifo) {
            ASSERT_EQ(mkfifo(lock.c_str(), 0444), 0) << "mkfifo: " << strerror(errno);
        } else {
            std::ofstream(lock) << "";
            if (!asRoot) chmod(lock.c_str(), 0444);
        }

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            if (access(lock.c_str(), W_OK) == 0) _exit(3);  // the case is not made
            bool elsewhere = false;
            const int held = OpenExclusiveFile(L"C:\\app.lock", &elsewhere);
            if (held == INVALID_EXCLUSIVE_FILE) _exit(elsewhere ? 4 : 5);
            // Held: a second open is refused as held elsewhere.
            const int second = OpenExclusiveFile(L"C:\\app.lock", &elsewhere);
            _exit(second == INVALID_EXCLUSIVE_FILE && elsewhere ? 0 : 6);
        }
        EXPECT_EQ(ExitStatusOf(child), 0) << "-1: still waiting to open the lock after 20 s";
    }
}

}  // namespace
