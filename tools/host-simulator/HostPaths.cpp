/*
 * Recognises paths written the Windows way, hands conversion between Windows and POSIX forms to
 * the platform layer, and finds the parent folder of a Windows path.
 */
#include "HostPaths.h"

#include <cctype>

#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace hostsim {

bool IsWindowsPath(const std::string& path) {
    // A letter and a colon at the start are enough, so "C:" and "c:file" count even without a
    // backslash.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        return true;
    }
    return path.find('\\') != std::string::npos;
}

std::string ToPosix(const std::wstring& windowsPath) {
    return platform::ToPosixPath(windowsPath);
}

std::wstring FromPosix(const std::string& posixPath) {
    return platform::FromPosixPath(posixPath);
}

std::wstring WindowsParent(const std::wstring& windowsPath) {
    std::wstring path = windowsPath;
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) return std::wstring();
    // A drive root keeps its backslash: "C:\a" cuts at index 2 and gives "C:\" rather than "C:".
    if (cut == 2 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, cut);
}

}  // namespace hostsim
}  // namespace quelmarin
