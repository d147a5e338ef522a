#include "platform/windows/WinTreeRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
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

// Keeps errno as it is while the descriptor is closed.
void CloseKeepingError(int descriptor) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
}

// One folder on the way down from the path: what it is on the disk, its
// name in the folder above, and what of it is still to go. Only the folder
// the removal is in is held open; the way back up is found through "..",
// checked against what was recorded here.
struct Level {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::vector<FolderEntry> entries;  // read when the folder is entered
    size_t next = 0;                   // the first entry not yet taken
    bool all = true;                   // every entry taken so far went
    int error = 0;                     // why the last one that did not go stayed
};

// Enters the open folder found as name: records what it is, lets this user
// write and search it (entries go only where it may), and reads its names
// (the names first, the removals after). False when it cannot be told what
// it is.
bool Enter(int folder, const std::string& name, std::vector<Level>& levels) {
    struct stat st;
    if (::fstat(folder, &st) != 0) return false;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(folder, (st.st_mode & 07777) | S_IRWXU);
    Level level;
    level.device = st.st_dev;
    level.inode = st.st_ino;
    level.name = name;
    if (!ListOpenFolder(folder, level.entries)) {
        level.all = false;
        level.error = errno;
    }
    levels.push_back(std::move(level));
    return true;
}

// Opens the folder above the open one, only when it is the folder recorded
// as level: from a folder moved meanwhile (with all it holds, or one above
// it), ".." no longer leads back into the tree. -1 (EBUSY) then.
int OpenFolderAbove(int folder, const Level& level) {
    const int above = ::openat(folder, "..", kFolderFlags);
    if (above < 0) return -1;
    struct stat st;
    if (::fstat(above, &st) != 0 || st.st_dev != level.device || st.st_ino != level.inode) {
        ::close(above);
        errno = EBUSY;
        return -1;
    }
    return above;
}

// Opens the folder of the last level again from parent, down the names
// recorded on the way, each step checked like a step up: for a way up that
// led out of the tree, because a folder below was moved out of it with the
// removal inside. -1 (EBUSY) when the way down no longer leads through the
// folders recorded.
int FindAgain(int parent, const std::vector<Level>& levels) {
    int folder = parent;
    for (const Level& level : levels) {
        const int inner = OpenFolder(folder, level.name.c_str());
        if (folder != parent) CloseKeepingError(folder);
        if (inner < 0) return -1;
        struct stat st;
        if (::fstat(inner, &st) != 0 || st.st_dev != level.device || st.st_ino != level.inode) {
            ::close(inner);
            errno = EBUSY;
            return -1;
        }
        folder = inner;
    }
    return folder;
}

// Takes the next entry of the folder held by current (the last level): a
// file or link is removed; a folder is opened and becomes the current one.
void TakeEntry(int& current, std::vector<Level>& levels) {
    Level& level = levels.back();
    const std::string name = level.entries[level.next++].name;
    struct stat st;
    bool gone = true;
    if (::fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        gone = errno == ENOENT;
    } else if (!S_ISDIR(st.st_mode)) {
        gone = ::unlinkat(current, name.c_str(), 0) == 0 || errno == ENOENT;
    } else {
        const int inner = OpenFolder(current, name.c_str());
        if (inner >= 0 && Enter(inner, name, levels)) {
            ::close(current);
            current = inner;
            return;
        }
        gone = inner < 0 && errno == ENOENT;
        if (inner >= 0) CloseKeepingError(inner);
    }
    if (!gone) {
        level.all = false;
        level.error = errno;
    }
}

// Removes the folder held by folder, found as name in the open folder
// parent, with everything in it, and closes it; parent stays open. The
// walk holds at most one folder of the tree open (and briefly the one
// below or above it), however deep the tree: it goes down into one folder
// at a time, never through a link, and climbs back through "..", each step
// checked against the folder recorded on the way down. True when the
// folder is gone; else errno tells why, and whatever could go has gone.
bool RemoveFolder(int parent, int folder, const std::string& name) {
    std::vector<Level> levels;
    if (!Enter(folder, name, levels)) {
        CloseKeepingError(folder);
        return false;
    }
    int current = folder;
    for (;;) {
        if (levels.back().next < levels.back().entries.size()) {
            TakeEntry(current, levels);
            continue;
        }
        // The folder is emptied as far as it goes: it is removed from the
        // folder above.
        const Level done = std::move(levels.back());
        levels.pop_back();
        int above = levels.empty() ? parent : OpenFolderAbove(current, levels.back());
        CloseKeepingError(current);
        // What was moved out of the tree is no longer in it: the way back
        // is sought from the path.
        if (above < 0) above = FindAgain(parent, levels);
        if (above < 0) return false;
        const bool removed = ::unlinkat(above, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
        if (!removed && !done.all) errno = done.error;
        if (levels.empty()) return removed;
        if (!removed) {
            levels.back().all = false;
            levels.back().error = errno;
        }
        current = above;
    }
}

// Removes the entry name of the open folder parent, and all below it. True
// when it is gone; else errno tells why.
bool RemoveEntry(int parent, const char* name) {
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    const int folder = OpenFolder(parent, name);
    if (folder < 0) return errno == ENOENT;
    return RemoveFolder(parent, folder, name);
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
    const bool removed = RemoveEntry(parent, name.c_str());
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
