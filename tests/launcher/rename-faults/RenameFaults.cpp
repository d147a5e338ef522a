// Loaded with LD_PRELOAD into a process under test. rename(), unlink(),
// unlinkat() and rmdir() work as ever, except that:
// - a rename whose old name ends in $QEL_FAIL_RENAME_FROM fails with EACCES
//   and changes nothing;
// - after a rename whose new name ends in $QEL_KILL_AFTER_RENAME_TO the
//   process is killed on the spot, between that rename and whatever was to
//   follow;
// - a removal (of a file or a folder) whose path holds $QEL_FAIL_REMOVE_IN
//   fails with EACCES and changes nothing, as a file held open would. A
//   path given relative to an open folder is read in full through that
//   folder's name.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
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

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static Rename real = Real<Rename>("rename");
    if (EndsInVariable(from, "QEL_FAIL_RENAME_FROM")) {
        errno = EACCES;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0 && EndsInVariable(to, "QEL_KILL_AFTER_RENAME_TO")) raise(SIGKILL);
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
