#include "platform/windows/WinFileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinPathMapping.h"
#include "platform/windows/WinText.h"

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

bool GetLinkTarget(const std::wstring& path, std::wstring& target) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    posix = TrimTrailingSlashes(posix);
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(posix.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            SetLastError(errno == EINVAL ? ERROR_NOT_A_REPARSE_POINT : ErrorFromErrno(errno, posix));
            return false;
        }
        // A text that fills the buffer may have been cut short.
        if (static_cast<size_t>(length) < buffer.size()) {
            target = Utf8ToWide(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
}  // namespace quelmarin
