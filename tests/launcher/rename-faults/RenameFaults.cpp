// Loaded with LD_PRELOAD into a process under test. rename(), unlink(),
// unlinkat() and rmdir() work as ever, except that:
// - a rename whose old name ends in $QEL_FAIL_RENAME_FROM fails with EACCES
//   and changes nothing;
// - after a rename whose new name ends in $QEL_KILL_AFTER_RENAME_TO, or
//   whose old name ends in $QEL_KILL_AFTER_RENAME_FROM, the process is
//   killed on the spot, between that rename and whatever was to follow;
// - a removal (of a file or a folder) whose path holds $QEL_FAIL_REMOVE_IN
//   fails with EACCES and changes nothing, as a file held open would. A
//   path given relative to an open folder is read in full through that
//   folder's name.
// - right after a rename whose new name ends in $QEL_SHUT_DOWN_AFTER_RENAME_TO
//   (and before a kill asked for above), the file system that holds the new
//   name is shut down, as when its disk drops out: what its journal has not
//   written is lost, and every later write or flush on it fails with EIO.
//   With $QEL_COMMIT_BEFORE_SHUT_DOWN set, the journal first commits what it
//   holds, the rename among it, as its own timer would. A shutdown followed
//   by the kill is a power cut. So it is after a rename whose old name ends
//   in $QEL_SHUT_DOWN_AFTER_RENAME_FROM. Needs root and a file system that
//   can be shut down (ext4).
// - right after a rename whose new name ends in $QEL_READ_ONLY_AFTER_RENAME_TO,
//   the file system that holds the new name meets an error and, mounted
//   with errors=remount-ro, turns read-only, as on a disk that reports a
//   fault: its journal stops (what it has not committed is lost, unless
//   $QEL_COMMIT_BEFORE_SHUT_DOWN has it commit first), every later write,
//   rename or flush on it fails, and what is on it can still be read and
//   run. Needs root and an ext4 file system (its error trigger in sysfs).
// - right after a rename whose new name ends in $QEL_DETACH_AFTER_RENAME_TO,
//   the file system mounted at $QEL_DETACH_MOUNT (another disk than the
//   renamed name's, as a data disk) is detached from its folder, as when
//   that disk is pulled out or a network share goes: every path into it
//   leads nowhere from then on, while what the process holds open of it
//   stays. Needs root.
// fsync() works as ever, except that on a descriptor whose path ends in
// $QEL_FAIL_FSYNC_OF it fails with EIO, as a failing disk would, and writes
// nothing; with $QEL_FAIL_FSYNC_FROM_RENAME_TO set, only from the first
// rename whose new name ends in that text on (the flushes before it work). While $QEL_RECORD_FLUSHES is set, each fsync(), fdatasync(),
// syncfs() and sync() is first written to standard output as a line
// "flush: <call> <path of the descriptor>", so that it falls in order among
// the lines of a program that flushes its own output line by line.
// While $QEL_RECORD_OPENS is set, each descriptor that open(), openat() and
// their variants give is written as a line "open: <descriptor> <read|write>
// <path>" ("write" when opened with write access), and each fsync() as
// "fsync: <descriptor> <path>": a flush then shows which open gave the
// handle it flushes through.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <signal.h>
#include <stdint.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether the variable is set to a text that the path ends in.
bool EndsInVariable(const char* path, const char* variable) {
    const char* suffix = std::getenv(variable);
    if (suffix == nullptr || *suffix == '\0') return false;
    const size_t length = std::strlen(path);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(path + length - suffixLength, suffix) == 0;
}

// The full path of name inside the open folder (or the working folder).
std::string FullPath(int folder, const char* name) {
    if (folder == AT_FDCWD || name[0] == '/') return name;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0) return name;
    return std::string(target, static_cast<size_t>(length)) + "/" + name;
}

// Whether a removal of name inside the folder is to fail.
bool RemovalFails(int folder, const char* name) {
    const char* text = std::getenv("QEL_FAIL_REMOVE_IN");
    if (text == nullptr || *text == '\0') return false;
    if (FullPath(folder, name).find(text) == std::string::npos) return false;
    errno = EACCES;
    return true;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The path an open descriptor names.
std::string PathOf(int descriptor) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

// Writes "flush: <call> <path>" to standard output, in one write, while
// flushes are recorded.
void RecordFlush(const char* call, const std::string& path) {
    if (std::getenv("QEL_RECORD_FLUSHES") == nullptr) return;
    const std::string line = std::string("flush: ") + call + " " + path + "\n";
    const ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
    (void)written;
}

// Writes "open: <descriptor> <read|write> <path>" to standard output, in one
// write, while opens are recorded.
void RecordOpen(int descriptor, int flags) {
    if (descriptor < 0 || std::getenv("QEL_RECORD_OPENS") == nullptr) return;
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const std::string line = "open: " + std::to_string(descriptor) + (writes ? " write " : " read ") +
                             PathOf(descriptor) + "\n";
    const ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
    (void)written;
}

void RecordDescriptorFlush(int descriptor, const std::string& path) {
    if (std::getenv("QEL_RECORD_OPENS") == nullptr) return;
    const std::string line = "fsync: " + std::to_string(descriptor) + " " + path + "\n";
    const ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
    (void)written;
}

// The mode argument of an open that creates (or makes a temporary file).
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

using Fsync = int (*)(int);

Fsync RealFsync() {
    static Fsync real = Real<Fsync>("fsync");
    return real;
}

// Has the journal of the file system that holds the folder commit what it
// holds: a new file's fsync commits the journal's whole open transaction.
void CommitJournal(const std::string& folder) {
    const std::string marker = folder + "/journal-commit";
    const int file = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return;
    RealFsync()(file);
    close(file);
}

// Shuts the file system that holds the folder down without writing what its
// journal does not hold (the file system's own request "X" 125 with the
// flag that skips the journal's flush).
void ShutDown(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    uint32_t flags = 2;
    ioctl(descriptor, _IOR('X', 125, uint32_t), &flags);
    close(descriptor);
}

// Has the ext4 file system that holds the folder meet an error, through
// its own trigger in sysfs (/sys/fs/ext4/<device>/trigger_fs_error).
void RaiseFileSystemError(const std::string& folder) {
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) return;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(status.st_dev), minor(status.st_dev));
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0) return;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    const std::string device = slash == nullptr ? target : slash + 1;
    const std::string trigger = "/sys/fs/ext4/" + device + "/trigger_fs_error";
    const int descriptor = open(trigger.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    const ssize_t written = write(descriptor, "disk fault\n", 11);
    (void)written;
    close(descriptor);
}

std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return ".";
    return slash == path ? "/" : std::string(path, static_cast<size_t>(slash - path));
}

}  // namespace

namespace {

// Whether the flushes that $QEL_FAIL_FSYNC_OF names fail yet.
bool& FsyncFaultsBegun() {
    static bool begun = std::getenv("QEL_FAIL_FSYNC_FROM_RENAME_TO") == nullptr;
    return begun;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static Rename real = Real<Rename>("rename");
    if (EndsInVariable(from, "QEL_FAIL_RENAME_FROM")) {
        errno = EACCES;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0 && EndsInVariable(to, "QEL_FAIL_FSYNC_FROM_RENAME_TO")) FsyncFaultsBegun() = true;
    if (result == 0 && (EndsInVariable(to, "QEL_SHUT_DOWN_AFTER_RENAME_TO") ||
                        EndsInVariable(from, "QEL_SHUT_DOWN_AFTER_RENAME_FROM"))) {
        if (std::getenv("QEL_COMMIT_BEFORE_SHUT_DOWN") != nullptr) CommitJournal(FolderOf(to));
        ShutDown(FolderOf(to));
    }
    if (result == 0 && EndsInVariable(to, "QEL_READ_ONLY_AFTER_RENAME_TO")) {
        if (std::getenv("QEL_COMMIT_BEFORE_SHUT_DOWN") != nullptr) CommitJournal(FolderOf(to));
        RaiseFileSystemError(FolderOf(to));
    }
    if (result == 0 && EndsInVariable(to, "QEL_DETACH_AFTER_RENAME_TO")) {
        const char* mount = std::getenv("QEL_DETACH_MOUNT");
        if (mount != nullptr && *mount != '\0') umount2(mount, MNT_DETACH);
    }
    if (result == 0 &&
        (EndsInVariable(to, "QEL_KILL_AFTER_RENAME_TO") || EndsInVariable(from, "QEL_KILL_AFTER_RENAME_FROM"))) {
        raise(SIGKILL);
    }
    return result;
}

extern "C" int unlink(const char* path) {
    using Unlink = int (*)(const char*);
    static Unlink real = Real<Unlink>("unlink");
    return RemovalFails(AT_FDCWD, path) ? -1 : real(path);
}

extern "C" int rmdir(const char* path) {
    using Rmdir = int (*)(const char*);
    static Rmdir real = Real<Rmdir>("rmdir");
    return RemovalFails(AT_FDCWD, path) ? -1 : real(path);
}

extern "C" int unlinkat(int folder, const char* name, int flags) {
    using Unlinkat = int (*)(int, const char*, int);
    static Unlinkat real = Real<Unlinkat>("unlinkat");
    return RemovalFails(folder, name) ? -1 : real(folder, name, flags);
}

extern "C" int fsync(int descriptor) {
    const std::string path = PathOf(descriptor);
    RecordFlush("fsync", path);
    RecordDescriptorFlush(descriptor, path);
    if (FsyncFaultsBegun() && EndsInVariable(path.c_str(), "QEL_FAIL_FSYNC_OF")) {
        errno = EIO;
        return -1;
    }
    return RealFsync()(descriptor);
}

extern "C" int fdatasync(int descriptor) {
    using Fdatasync = int (*)(int);
    static Fdatasync real = Real<Fdatasync>("fdatasync");
    RecordFlush("fdatasync", PathOf(descriptor));
    return real(descriptor);
}

extern "C" int syncfs(int descriptor) {
    using Syncfs = int (*)(int);
    static Syncfs real = Real<Syncfs>("syncfs");
    RecordFlush("syncfs", PathOf(descriptor));
    return real(descriptor);
}

extern "C" void sync() {
    using Sync = void (*)();
    static Sync real = Real<Sync>("sync");
    RecordFlush("sync", "");
    real();
}

// Every way in which the program opens a file by name, each recorded:
// ARGUMENTS are the call's parameters before the flags, PASSED the same
// names handed on to the real call.
#define QEL_RECORDED_OPEN(NAME, ARGUMENTS, PASSED)                    \
    extern "C" int NAME(ARGUMENTS, int flags, ...) {                  \
        using Open = int (*)(ARGUMENTS, int, ...);                    \
        static Open real = Real<Open>(#NAME);                         \
        mode_t mode = 0;                                              \
        if (TakesMode(flags)) {                                       \
            va_list arguments;                                        \
            va_start(arguments, flags);                               \
            mode = static_cast<mode_t>(va_arg(arguments, int));       \
            va_end(arguments);                                        \
        }                                                             \
        const int descriptor = real(PASSED, flags, mode);             \
        const int error = errno;                                      \
        RecordOpen(descriptor, flags);                                \
        errno = error;                                                \
        return descriptor;                                            \
    }
#define QEL_COMMA ,
#define QEL_OPEN_BY_NAME(NAME) QEL_RECORDED_OPEN(NAME, const char* path, path)
#define QEL_OPEN_IN_FOLDER(NAME) QEL_RECORDED_OPEN(NAME, int folder QEL_COMMA const char* path, folder QEL_COMMA path)
QEL_OPEN_BY_NAME(open)
QEL_OPEN_BY_NAME(open64)
QEL_OPEN_IN_FOLDER(openat)
QEL_OPEN_IN_FOLDER(openat64)

// The checked forms an optimised build calls where the flags are known.
extern "C" int __open_2(const char* path, int flags) {
    using Open = int (*)(const char*, int);
    static Open real = Real<Open>("__open_2");
    const int descriptor = real(path, flags);
    const int error = errno;
    RecordOpen(descriptor, flags);
    errno = error;
    return descriptor;
}

extern "C" int __openat_2(int folder, const char* path, int flags) {
    using Open = int (*)(int, const char*, int);
    static Open real = Real<Open>("__openat_2");
    const int descriptor = real(folder, path, flags);
    const int error = errno;
    RecordOpen(descriptor, flags);
    errno = error;
    return descriptor;
}
