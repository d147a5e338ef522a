#include "platform/windows/WinFileIdentity.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

bool GetFileIdentity(const std::wstring& path, FileIdentity& identity) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    posix = TrimTrailingSlashes(posix);
    struct stat st;
    if (::lstat(posix.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno, posix));
        return false;
    }
    identity.volume = static_cast<unsigned long long>(st.st_dev);
    identity.number = static_cast<unsigned long long>(st.st_ino);
    return true;
}

}  // namespace platform
}  // namespace quelmarin
