#pragma once
// A test's body run in a child process of its own, so that what it changes
// in the process (its user, its groups, a mount namespace with files mounted
// over the system's) leaves the test program as it was.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quelmarin {
namespace testing {

// Runs body in a child process and gives the text it returns; the child's
// standard error goes to the file errors. Fails the test when the child does
// not end cleanly.
inline std::string InChild(const std::function<std::string()>& body, const std::string& errors) {
    int report[2];
    if (::pipe(report) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return std::string();
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (std::freopen(errors.c_str(), "w", stderr) == nullptr) _exit(2);
        const std::string results = body();
        const bool sent = ::write(report[1], results.data(), results.size()) == static_cast<ssize_t>(results.size());
        std::fflush(nullptr);
        _exit(sent ? 0 : 3);
    }
    ::close(report[1]);
    std::string results;
    char buffer[256];
    for (ssize_t got; child > 0 && (got = ::read(report[0], buffer, sizeof buffer)) > 0;) results.append(buffer, got);
    ::close(report[0]);
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return std::string();
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return results;
}

// Mounts each file or folder given over the path paired with it, in a mount
// namespace of this process's own; false, with the reason, when this system
// does not let it.
inline bool MountOverInOwnNamespace(const std::vector<std::pair<std::string, std::string>>& mounts,
                                    std::string& reason) {
    if (::unshare(CLONE_NEWNS) != 0) {
        reason = std::string("no mount namespace here: ") + std::strerror(errno);
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = std::string("cannot keep mounts private: ") + std::strerror(errno);
        return false;
    }
    for (const auto& mount : mounts) {
        if (::mount(mount.first.c_str(), mount.second.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            reason = "cannot mount over " + mount.second + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace testing
}  // namespace quelmarin
