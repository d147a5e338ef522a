#include "platform/windows/WinFileSecurity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

namespace {

std::atomic<bool> g_createFailure{false};

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// A file that already exists is ERROR_FILE_EXISTS for a file created new.
void FailFromErrno(int error) { SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(error)); }

}  // namespace

std::FILE* CreateOwnerOnlyFile(const std::wstring& path) {
    CallLog::Record(L"CreateOwnerOnlyFile", path);
    if (g_createFailure) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string posix;
    if (!MapForCall(path, posix)) return nullptr;
    // The mode is given at creation, so the file is never readable by others,
    // not even for a moment; fchmod then undoes whatever the umask took away
    // from the owner.
    const int descriptor = ::open(posix.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (descriptor < 0) {
        FailFromErrno(errno);
        return nullptr;
    }
    if (::fchmod(descriptor, kOwnerOnly) != 0) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(posix.c_str());
        FailFromErrno(error);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(posix.c_str());
        FailFromErrno(error);
        return nullptr;
    }
    return file;
}

bool IsOwnerOnly(const std::wstring& path) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    struct stat status {};
    if (::stat(posix.c_str(), &status) != 0) {
        FailFromErrno(errno);
        return false;
    }
    return (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void SetOwnerOnlyCreateFailure(bool fail) { g_createFailure = fail; }

void ResetFileSecurity() { g_createFailure = false; }

}  // namespace platform
}  // namespace quelmarin
