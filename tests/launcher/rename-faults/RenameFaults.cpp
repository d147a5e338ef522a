// Loaded with LD_PRELOAD into a process under test. rename() works as ever,
// except that:
// - a rename whose old name ends in $QEL_FAIL_RENAME_FROM fails with EACCES
//   and changes nothing;
// - after a rename whose new name ends in $QEL_KILL_AFTER_RENAME_TO the
//   process is killed on the spot, between that rename and whatever was to
//   follow.
// syncfs() works as ever, except that it fails with EIO, as a failing disk
// would, while $QEL_FAIL_SYNCFS is set.

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace {

// Whether the variable is set to a text that the path ends in.
bool EndsInVariable(const char* path, const char* variable) {
    const char* suffix = std::getenv(variable);
    if (suffix == nullptr || *suffix == '\0') return false;
    const size_t length = std::strlen(path);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(path + length - suffixLength, suffix) == 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (EndsInVariable(from, "QEL_FAIL_RENAME_FROM")) {
        errno = EACCES;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0 && EndsInVariable(to, "QEL_KILL_AFTER_RENAME_TO")) raise(SIGKILL);
    return result;
}

extern "C" int syncfs(int descriptor) {
    using Syncfs = int (*)(int);
    static Syncfs real = reinterpret_cast<Syncfs>(dlsym(RTLD_NEXT, "syncfs"));
    if (std::getenv("QEL_FAIL_SYNCFS") != nullptr) {
        errno = EIO;
        return -1;
    }
    return real(descriptor);
}
