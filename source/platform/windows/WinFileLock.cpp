#include "platform/windows/WinFileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace platform {

// An flock lock belongs to the open file, not to the process: a second open
// in the same process is refused like one in another process, as a handle
// without sharing is on Windows.
ExclusiveFileHandle OpenExclusiveFile(const std::wstring& path, bool* heldElsewhere) {
    if (heldElsewhere != nullptr) *heldElsewhere = false;
    const std::string posixPath = ToPosixPath(path);
    // Nothing is read or written through the descriptor, and its open never
    // waits: a FIFO at the path is not held until a writer comes.
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int descriptor = open(posixPath.c_str(), O_RDWR | O_CREAT | flags, 0644);
    // A lock file this user may not write (left by a run with other rights)
    // still locks: the lock is taken on the open file, whatever its mode.
    if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        descriptor = open(posixPath.c_str(), O_RDONLY | flags);
    }
    if (descriptor < 0) return INVALID_EXCLUSIVE_FILE;
    int locked = -1;
    do {
        locked = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (heldElsewhere != nullptr) *heldElsewhere = errno == EWOULDBLOCK;
        close(descriptor);
        return INVALID_EXCLUSIVE_FILE;
    }
    return descriptor;
}

void CloseExclusiveFile(ExclusiveFileHandle handle) {
    if (handle != INVALID_EXCLUSIVE_FILE) close(handle);
}

}  // namespace platform
}  // namespace quelmarin
