#include "platform/windows/WinTreeRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinNameLookup.h"

namespace quelmarin {
namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A folder held without being opened for reading: only its place is taken,
// never through a link.
constexpr int kPlaceFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool EmptyFolder(int folder, int depth);

// Whether the folder held by descriptor is the root of a mount: another file
// system, or a folder of the same one bound there (same device, so the
// device alone cannot tell).
bool IsMountPoint(int parent, int folder) {
    struct statx own;
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &own) == 0) {
        if ((own.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
            return (own.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        }
        struct statx above;
        if ((own.stx_mask & STATX_MNT_ID) != 0 && ::statx(parent, "", AT_EMPTY_PATH, STATX_MNT_ID, &above) == 0 &&
            (above.stx_mask & STATX_MNT_ID) != 0) {
            return own.stx_mnt_id != above.stx_mnt_id;
        }
    }
    struct stat ownStat;
    struct stat aboveStat;
    return ::fstat(folder, &ownStat) != 0 || ::fstat(parent, &aboveStat) != 0 || ownStat.st_dev != aboveStat.st_dev;
}

// Gives this user read, write and search permission on the folder held by
// place. Through the descriptor's name in /proc, which leads to that very
// folder whatever stands at its name by now; without /proc nothing changes.
bool OpenUp(int place) {
    struct stat st;
    if (::fstat(place, &st) != 0) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(place);
    return ::chmod(self.c_str(), (st.st_mode & 07777) | S_IRWXU) == 0;
}

// Opens the folder name inside parent for reading; -1 with errno set when it
// cannot. A link is never followed, and once the folder is found everything
// acts on it, never on what comes to stand at its name meanwhile. A folder
// this user may not read or search is opened up first: it is going anyway.
// A mount point is not entered (EBUSY): what is mounted there is not the
// tree's.
int OpenFolder(int parent, const char* name) {
    const int place = ::openat(parent, name, kPlaceFlags);
    if (place < 0) return -1;
    int folder = -1;
    if (IsMountPoint(parent, place)) {
        errno = EBUSY;
    } else {
        folder = ::openat(place, ".", kFolderFlags);
        if (folder < 0 && errno == EACCES) {
            if (OpenUp(place)) {
                folder = ::openat(place, ".", kFolderFlags);
            } else {
                errno = EACCES;
            }
        }
    }
    const int error = errno;
    ::close(place);
    errno = error;
    return folder;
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
    const int folder = OpenFolder(parent, name);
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
    // The names first, the removals after.
    std::vector<FolderEntry> entries;
    bool all = ListOpenFolder(folder, entries);
    int error = all ? 0 : errno;
    for (const FolderEntry& entry : entries) {
        if (!RemoveEntry(folder, entry.name.c_str(), depth)) {
            all = false;
            error = errno;
        }
    }
    ::close(folder);
    errno = error;
    return all;
}

}  // namespace

bool RemovePosixTree(const std::string& posixPath) {
    const std::string posix = TrimTrailingSlashes(posixPath);
    // The path's own entry is removed from the folder that holds it, like
    // every entry below it.
    const size_t slash = posix.rfind('/');
    const std::string parentPath = PosixParentOf(posix);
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
