#include "platform/windows/WinRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelmarin {
namespace platform {

namespace {

// Opens the path with the flags, without waiting, and keeps it only when
// what it opened passes; the descriptor then waits again as usual.
int OpenWithoutWaiting(const std::string& posixPath, int flags, mode_t mode, bool devices) {
    // A file created exclusively is a new regular file of ours: nothing
    // stood at the name (not even a link), so there is nothing to wait for
    // and nothing to look at.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) return ::open(posixPath.c_str(), flags | O_CLOEXEC, mode);
    // A FIFO opened for reading would wait for a writer, and for writing
    // for a reader.
    const int descriptor = ::open(posixPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0) {
        // A FIFO opened for writing with no reader, or a socket.
        if (errno == ENXIO) errno = EACCES;
        return -1;
    }
    struct stat status;
    const bool statted = ::fstat(descriptor, &status) == 0;
    const bool passes = statted && (S_ISREG(status.st_mode) ||
                                    (devices && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))));
    int error = statted ? EACCES : errno;
    if (passes) {
        const int statusFlags = ::fcntl(descriptor, F_GETFL);
        if (statusFlags >= 0 && ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) == 0) return descriptor;
        error = errno;
    }
    ::close(descriptor);
    errno = error;
    return -1;
}

}  // namespace

int OpenRegularFile(const std::string& posixPath, int flags, mode_t mode) {
    return OpenWithoutWaiting(posixPath, flags, mode, false);
}

std::FILE* OpenFileStream(const std::string& posixPath, const char* mode) {
    const char kind = mode == nullptr ? '\0' : mode[0];
    const bool update = kind != '\0' && std::strchr(mode, '+') != nullptr;
    const bool exclusive = kind != '\0' && std::strchr(mode, 'x') != nullptr;
    int flags = update ? O_RDWR : O_WRONLY;
    switch (kind) {
        case 'r': flags = update ? O_RDWR : O_RDONLY; break;
        case 'w': flags |= O_CREAT | O_TRUNC; break;
        case 'a': flags |= O_CREAT | O_APPEND; break;
        default: errno = EINVAL; return nullptr;
    }
    if (exclusive && kind != 'r') flags |= O_EXCL;
    const int descriptor = OpenWithoutWaiting(posixPath, flags, 0666, (flags & O_ACCMODE) == O_WRONLY);
    if (descriptor < 0) return nullptr;
    const char streamMode[3] = {kind, update ? '+' : '\0', '\0'};
    std::FILE* stream = ::fdopen(descriptor, streamMode);
    if (stream == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return stream;
}

bool ReadToEndAndClose(int descriptor, std::string& bytes) {
    char buffer[65536];
    bool read = true;
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read = false;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(descriptor);
    return read;
}

}  // namespace platform
}  // namespace quelmarin
