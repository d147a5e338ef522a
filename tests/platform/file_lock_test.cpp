// The exclusive file that serves as a lock between sessions.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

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

// A lock file left by a run with other rights, which this user may read but
// not write, still locks: it does not block every update for good.
TEST_F(FileLock, AFileThisUserCannotWriteStillLocks) {
    const std::string lock = temp_.Sub("app.lock");
    std::ofstream(lock) << "";
    chmod(temp_.Path().c_str(), 0755);
    // Root writes any file: the holder that cannot write is another user.
    const bool asRoot = geteuid() == 0;
    if (!asRoot) chmod(lock.c_str(), 0444);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        if (open(lock.c_str(), O_RDWR) >= 0) _exit(3);  // the case is not made
        bool elsewhere = false;
        const int held = OpenExclusiveFile(L"C:\\app.lock", &elsewhere);
        if (held == INVALID_EXCLUSIVE_FILE) _exit(elsewhere ? 4 : 5);
        // Held: a second open is refused as held elsewhere.
        const int second = OpenExclusiveFile(L"C:\\app.lock", &elsewhere);
        _exit(second == INVALID_EXCLUSIVE_FILE && elsewhere ? 0 : 6);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
