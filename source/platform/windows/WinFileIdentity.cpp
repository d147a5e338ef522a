#include "platform/windows/WinFileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/windows/WinCurrentFolder.h"
#include "platform/windows/WinDiskPlace.h"
#include "platform/windows/WinDriveRoots.h"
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

namespace {

// The text of the link at a POSIX path (its bytes as they are), or false
// with the last error set.
bool ReadLinkOrFail(const std::string& posix, std::string& text) {
    if (ReadLinkText(posix, text)) return true;
    SetLastError(errno == EINVAL ? ERROR_NOT_A_REPARSE_POINT : ErrorFromErrno(errno, posix));
    return false;
}

// The Windows name of an absolute POSIX place below a drive's or the
// network root; its POSIX text otherwise.
std::wstring UsersNameOfPlace(const std::string& place) {
    RootOfPath root;
    if (FindRootHolding(place, root)) return WindowsNameOf(root);
    return Utf8ToWide(place);
}

}  // namespace

bool GetLinkTarget(const std::wstring& path, std::wstring& target) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    std::string text;
    if (!ReadLinkOrFail(TrimTrailingSlashes(posix), text)) return false;
    target = Utf8ToWide(text);
    return true;
}

bool GetLinkPlace(const std::wstring& path, std::wstring& place) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    posix = TrimTrailingSlashes(posix);
    std::string text;
    if (!ReadLinkOrFail(posix, text)) return false;
    // A relative text leads on from where the link lies on disk: the
    // link's folder is followed through its links before a ".." of the
    // text climbs out of it.
    const bool absolute = !text.empty() && text[0] == '/';
    place = UsersNameOfPlace(PlaceAsFarAsOnDisk(absolute ? text : JoinPosix(PosixParentOf(posix), text)));
    return true;
}

}  // namespace platform
}  // namespace quelmarin
