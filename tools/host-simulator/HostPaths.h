#pragma once
// Paths between the launcher's Windows form and the POSIX paths the host
// simulator opens, with the drive mapping of the platform layer.

#include <string>

namespace quelmarin {
namespace hostsim {

// True for a path written the Windows way (a drive letter, a backslash or a
// "\\?\" prefix); such paths are mapped before the host opens them.
bool IsWindowsPath(const std::string& path);

std::string ToPosix(const std::wstring& windowsPath);
std::wstring FromPosix(const std::string& posixPath);

// The folder above the last component of a Windows path, without a trailing
// backslash ("C:\a\b\c.dll" gives "C:\a\b"); empty when there is none.
std::wstring WindowsParent(const std::wstring& windowsPath);

}  // namespace hostsim
}  // namespace quelmarin
