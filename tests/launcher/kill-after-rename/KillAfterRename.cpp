// Loaded with LD_PRELOAD into a process under test: rename() works as ever,
// and when the new name ends in $QEL_KILL_AFTER_RENAME_TO the process is
// killed on the spot, between that rename and whatever was to follow.

#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    const char* suffix = std::getenv("QEL_KILL_AFTER_RENAME_TO");
    if (result == 0 && suffix != nullptr && *suffix != '\0') {
        const size_t length = std::strlen(to);
        const size_t suffixLength = std::strlen(suffix);
        if (length >= suffixLength && std::strcmp(to + length - suffixLength, suffix) == 0) raise(SIGKILL);
    }
    return result;
}
