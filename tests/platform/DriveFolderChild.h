#pragma once
// Helpers for the tests of the default folder of drives: a body run in a
// child process (as another user, in a mount namespace of its own), the
// layer's answer to a write as one letter, and the entries a tree holds.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace testing {

inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates (or empties) a file through the layer; true when it could.
inline bool WriteThroughLayer(const std::wstring& path) {
    std::FILE* file = platform::OpenNarrow(path, "wb");
    return file != nullptr && std::fclose(file) == 0;
}

// A letter for a write to a file through the layer: 'w' written, 'r'
// refused with access denied, '?' otherwise.
inline char Write(const std::wstring& path) {
    platform::SetLastError(0);
    if (WriteThroughLayer(path)) return 'w';
    return platform::GetLastError() == platform::ERROR_ACCESS_DENIED ? 'r' : '?';
}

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

// Every entry at and below a path, with its owner.
inline void CollectEntries(const std::string& path, std::map<std::string, uid_t>& entries) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    entries[path] = st.st_uid;
    if (!S_ISDIR(st.st_mode)) return;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return;
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : names) CollectEntries(path + "/" + name, entries);
}

inline std::map<std::string, uid_t> Entries(const std::string& path) {
    std::map<std::string, uid_t> entries;
    CollectEntries(path, entries);
    return entries;
}

}  // namespace testing
}  // namespace quelmarin
