#pragma once

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// ---- Path mapping ----------------------------------------------------------
// The program keeps Windows paths; each call of the platform layer maps its
// path to POSIX:
//   "\" and "/" both separate; runs of separators count as one;
//   "X:\rest"        -> the root folder of drive X + "/rest";
//   "\\server\share" -> the network root + "/server/share";
//   "\\?\X:\rest", "\\?\UNC\server\share" -> as without the prefix;
//   "\rest"          -> "/rest" (the POSIX root);
//   "rest"           -> "rest", relative to the process's current directory.
// As on Windows, "." and ".." are resolved on the text before the disk is
// asked: ".." takes the name before it away, whether or not that is on disk
// or is a folder ("X:\a.txt\..\b" is "X:\b"), and never climbs above the
// root: "X:\..\.." is the drive's root, "\\server\share\.." the share's, "\.."
// the POSIX root. A relative path keeps the ".." that climb above the current
// directory ("a\..\..\b" is "../b"). A network path whose server or share
// is "." or ".." names nothing: it maps to an empty path. Unlike Windows,
// which hands a "\\?\" path on as written, the part after the prefix is
// resolved the same way (the prefix only marks a long path here, and the
// trailing dots and blanks below are dropped after it too).
// As on Windows, trailing dots and blanks of a name are dropped, and names
// are found whatever their letter case (an existing entry that differs only
// in case is used; a missing one keeps the case written; WinCaseMapping.h
// tells which letters meet). A name that is not there as written is sought
// by reading its folder, at every call (WinNameLookup.h).
// The root of drive X defaults to $QEL_DRIVE_ROOT/x, or /tmp/quelmarin-drives/x
// when the variable is not set; the network root to the same base + "/unc".
// A drive root is created when a path on that drive is mapped.
std::string ToPosixPath(const std::wstring& windowsPath);
// The reverse: a path under a drive root reads "X:\...", under the network
// root "\\server\...", any other absolute path "\a\b", a relative one "a\b".
std::wstring FromPosixPath(const std::string& posixPath);
void SetDriveRoot(wchar_t drive, const std::string& posixFolder);
void SetNetworkRoot(const std::string& posixFolder);
std::string GetDriveRoot(wchar_t drive);
// Forgets the roots set, back to the defaults.
void ResetDriveRoots();

// True when the path holds a character that Windows does not allow in a name
// (< > " | ? * or a ':' other than the drive's); such paths fail every call
// of the file system (WinFileSystem.h) with ERROR_INVALID_NAME.
bool HasInvalidPathCharacters(const std::wstring& windowsPath);

// ---- For the calls of the platform layer ------------------------------------

// A Windows path taken apart: the POSIX folder of its root and the names
// below it, "." and ".." resolved, the names as written (their letter case
// not yet matched on disk). A relative path's names may begin with "..", or
// be "." alone.
struct WindowsPathParts {
    std::string root;  // empty for a relative path
    std::vector<std::wstring> names;
    bool trailingSeparator = false;
    // A network path whose server or share is "." or "..": it names nothing
    // and maps to an empty path.
    bool unusable = false;
};
WindowsPathParts SplitWindowsPath(const std::wstring& windowsPath);
// The POSIX path of the parts, each name matched on disk whatever its case.
std::string MapWindowsPathParts(const WindowsPathParts& parts);

// Maps a path for a call, or sets the thread's last error (ERROR_INVALID_NAME,
// or ERROR_PATH_NOT_FOUND for a path that names nothing) and gives false.
bool MapForCall(const std::wstring& path, std::string& posix);

// True for "/" and for the root folder of a drive.
bool IsDriveRootFolder(const std::string& posixFolder);
bool IsDriveLetter(wchar_t c);

std::string TrimTrailingSlashes(std::string folder);
std::string JoinPosix(const std::string& folder, const std::string& name);

}  // namespace platform
}  // namespace quelmarin
