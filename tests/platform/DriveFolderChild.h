#pragma once
// Helpers for the tests of the default folder of drives: a body run in a
// child process (as another user, in a mount namespace of its own:
// ChildProcess.h), the layer's answer to a write as one letter, and the
// entries a tree holds.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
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
