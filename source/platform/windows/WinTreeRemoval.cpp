#include "platform/windows/WinTreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool EmptyFolder(int folder, int depth);

// Opens the folder name inside parent without following a link. A folder
// this user may not read or search is opened up first: it is going anyway.
int OpenFolder(int parent, const char* name, const struct stat& st) {
    int fd = ::openat(parent, name, kFolderFlags);
    if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0) == 0) {
        fd = ::openat(parent, name, kFolderFlags);
    }
    return fd;
}

// Removes the entry name of the open folder parent, and all below it. True
// when it is gone; else errno tells why.
bool RemoveEntry(int parent, const char* name, int depth) {
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    if (depth >= kMaxTreeRemovalDepth) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int folder = OpenFolder(parent, name, st);
    if (folder < 0) return errno == ENOENT;
    const bool emptied = EmptyFolder(folder, depth + 1);
    const int emptyError = errno;
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    if (!emptied) errno = emptyError;
    return false;
}

// Removes everything in the open folder (and closes it). True when all went.
bool EmptyFolder(int folder, int depth) {
    struct stat st;
    // Entries go only where the folder may be written and searched.
    if (::fstat(folder, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(folder, (st.st_mode & 07777) | S_IRWXU);
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        const int error = errno;
        ::close(folder);
        errno = error;
        return false;
    }
    // The names first, the removals after: a folder changed while it is
    // read may list an entry twice or not at all.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    bool all = errno == 0;
    int error = errno;
    for (const std::string& name : names) {
        if (!RemoveEntry(::dirfd(listing), name.c_str(), depth)) {
            all = false;
            error = errno;
        }
    }
    ::closedir(listing);
    errno = error;
    return all;
}

}  // namespace

bool RemovePosixTree(const std::string& posixPath) {
    const std::string posix = TrimTrailingSlashes(posixPath);
    // The path's own entry is removed from the folder that holds it, like
    // every entry below it.
    const size_t slash = posix.rfind('/');
    const std::string parentPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : posix.substr(0, slash));
    const std::string name = slash == std::string::npos ? posix : posix.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        errno = EACCES;
        return false;
    }
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno == ENOENT || errno == ENOTDIR;
    const bool removed = RemoveEntry(parent, name.c_str(), 0);
    const int error = errno;
    ::close(parent);
    errno = error;
    return removed;
}

bool RemoveTree(const std::wstring& path) {
    CallLog::Record(L"RemoveTree", path);
    std::string posix;
    if (!MapForRemoval(path, posix)) return false;
    if (RemovePosixTree(posix)) return true;
    SetLastError(ErrorFromErrno(errno, posix));
    return false;
}

}  // namespace platform
}  // namespace quelmarin
