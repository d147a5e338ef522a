#pragma once

#include <string>
#include <vector>

#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

// ---- Path mapping ----------------------------------------------------------
// The program keeps Windows paths; each call of the platform layer maps its
// path to POSIX:
//   "\" and "/" both separate; runs of separators count as one;
//   "X:\rest"        -> the root folder of drive X + "/rest";
//   "\\server\share\rest" -> the network root + "/server/share/rest";
//   "\\?\X:\rest", "\\?\UNC\server\share" -> as without the prefix;
//   "\rest"          -> "/rest" (the POSIX root);
//   "rest", "X:rest" -> joined to the current folder, see below.
// As on Windows, "." and ".." are resolved on the text before the disk is
// asked: ".." takes the name before it away, whether or not that is on disk
// or is a folder ("X:\a.txt\..\b" is "X:\b"), and never climbs above the
// root: "X:\..\.." is the drive's root, "\\server\share\.." the share's, "\.."
// the POSIX root. Unlike Windows, which hands a "\\?\" path on as written,
// the part after the prefix is resolved the same way (the prefix only marks a
// long path here, and the trailing dots and blanks below are dropped after it
// too).
// A network path names something only with a server and a share, neither
// "." nor ".." nor empty once its trailing dots and blanks are dropped:
// "\\", "\\server", "\\?\UNC\server", "\\...\...\x", "\\ \ \x" and
// "\\server\..\x" name nothing and map to an empty path.
// A relative path is joined to the current folder (GetCurrentDirectory in
// WinEnvironment.h) before it is resolved, as on Windows, when that folder
// lies on a drive or on a share: with the current folder "C:\sub",
// "..\..\x.txt" is "C:\x.txt". That folder is named as SetCurrentDirectory
// entered it, also through a link: with the current folder "C:\Docs" (a link
// to a folder beside the drives), "..\x.txt" is "C:\x.txt", and with
// "\\srv\share" (a share set up as a link to a folder elsewhere) "..\x.txt"
// is "\\srv\share\x.txt". A folder that another program removes keeps its
// name, as on Windows: ".." climbs that name, and a relative path that stays
// in the folder is looked for in the process's own removed folder, where
// nothing is found and nothing can be made, whatever now stands at its name
// (a path written in full is found by its name). Once the name no longer
// leads to the process's folder otherwise (WinCurrentFolder.h), or when the
// folder was entered outside the layer, the folder is placed where the
// system says it lies: below a drive's or a share's root it lies on that
// drive or share (also when the root is set through a link, which the
// system resolves). A drive-relative path "X:rest"
// is joined to the current folder when that lies on drive X, and taken as
// "X:\rest" otherwise (Windows would use the last current folder of drive
// X). Which of the two is told without asking the file system where the
// current folder lies unless that is drive X's ("C:a", "C:" and "C:..\a"
// never wait for a current folder on a stalled drive N:;
// FindCurrentFolderOnDrive in WinCurrentFolder.h). A path with a root (a
// drive's, a share's, the POSIX one) is mapped without the current folder;
// only a removal compares its folder with it, on the path's own device
// (MapForRemoval below).
// When the current folder lies on no drive and no share (a POSIX folder
// outside the drives, the network root, a server's folder), a relative path
// stays relative to the process's current directory, as POSIX takes it, and
// keeps the ".." that climb above it ("a\..\..\b" is "../b").
// As on Windows, trailing dots and blanks of a name are dropped, and names
// are found whatever their letter case (an existing entry that differs only
// in case is used; a missing one keeps the case written; WinCaseMapping.h
// tells which letters meet). A name that is not there as written is sought
// by reading its folder, at every call (WinNameLookup.h).
// The root of drive X defaults to $QEL_DRIVE_ROOT/x; the network root to the
// same folder + "/unc". A relative QEL_DRIVE_ROOT is made absolute when the
// layer first reads that value, from the process's current directory then
// ("." steps dropped, a leading ".." climbing from that directory), and the
// value keeps that place for the rest of the process, wherever the current
// folder goes later. A child started with StartProcess (WinProcess.h) gets
// that absolute place as its QEL_DRIVE_ROOT, so it finds the same drives;
// the process's own environment keeps the value as it was given.
// Without QEL_DRIVE_ROOT the folder of drives is the user's own:
// $XDG_DATA_HOME/quelmarin-drives, or ~/.local/share/quelmarin-drives when
// XDG_DATA_HOME is not an absolute path (~ is $HOME). It is found name by
// name, each name looked at itself. Below the home of the effective user's
// account (from the password database) every folder on the way must be the
// user's, and a link of the user's or of root's is followed (a data disk
// linked in, the links a dotfile manager keeps): its target, from "/" or
// from the link's own folder, is walked name by name as a place outside that
// home is, its own links followed the same way, at most 40 links in all (a
// loop is refused: "more than 40 links lie on the way to it"). Another
// user's link is refused, not followed. A place outside that home (below a
// HOME that is not the account's, or an XDG_DATA_HOME elsewhere) is looked
// at from "/": every folder on the way must be the user's or root's, such a
// HOME must be on disk already (no home is ever made) and making must begin
// in a folder of the user's. Its links are followed as those in the home
// are (an XDG_DATA_HOME through root's link to a data disk, or through the
// user's own link), except on the way into a HOME that is not the
// account's, where a link is refused, not followed.
// Since every call reaches the drives by their path, nobody but the user and
// root may change where a name on the way leads: a folder a name is looked
// up in (every folder walked from "/", past a link too, and the folder that
// holds a link) that another user may write is refused ("<folder> may be
// written by the group users", "... by all users", "... by the user bob
// through an access-control entry") unless it is sticky, as /tmp is. Its
// group's write bit counts as the user's when the group is the user's own
// (the user is in it and no one else is, whatever its name: WinAccounts.h),
// and so does an access-control entry for the user or that group.
// So are the folders above the account's home, on its path from "/" and
// where a link on it leads (/home, or /srv/homes where the home lies), for
// the home is reached by its path too; there an entry of another user's in
// a sticky folder is refused as well ("<entry> belongs to another user, who
// may replace it"), while who owns those folders is not asked.
// A place that is not the user's by these rules (root run with another
// user's HOME, as "sudo -E" leaves it, whatever was left in that home; a
// data folder in another user's folder or reached through another user's
// link, as when root keeps a user's XDG_DATA_HOME), and a place in a HOME
// that is not the account's refused for any reason (that home or a folder
// above it a link, say), gives way to ~/.local/share/quelmarin-drives in the
// account's own home (also used when HOME is not an absolute path), when
// that one may be used. A data folder of the user's refused for another
// reason is refused, never replaced. So nothing is made in another user's
// home, nor where a link there leads. The choice is kept while the user and
// those variables stay the same.
// The missing folders are made one by one with mode 0700, each in the folder
// just opened without following a link (a link that is followed is read
// from there, and its target opened the same way). The folder is refused
// when it would be made in another user's folder, a folder on the way is
// another user's or may be written by another user, a link on the way is
// not followed, the account's home folder is missing ("the home folder ...
// does not exist") or not the user's, or the folder belongs to another
// user, is not a folder or others may enter it, sticky or not (the user's
// own group may): every path on a drive or share then fails with
// ERROR_ACCESS_DENIED. The layer says nothing by itself: DrivesRefusal in
// WinDriveFolder.h gives the text, for the program to tell. A drive root
// is created (mode 0700) when a path on that drive is mapped. No call
// removes, moves, renames or replaces a root: see MapForRemoval below.
std::string ToPosixPath(const std::wstring& windowsPath);
// The reverse: a path under a drive root reads "X:\...", under the network
// root "\\server\...", any other absolute path "\a\b", a relative one "a\b".
std::wstring FromPosixPath(const std::string& posixPath);
void SetDriveRoot(wchar_t drive, const std::string& posixFolder);
void SetNetworkRoot(const std::string& posixFolder);
std::string GetDriveRoot(wchar_t drive);
// Forgets the roots set, back to the defaults.
void ResetDriveRoots();

// True when the path, after a "\\?\" prefix, holds < > " | ? *, a NUL or a
// ':' other than the drive's; such paths fail every call of the file system
// (WinFileSystem.h) with ERROR_INVALID_NAME. This is narrower than Windows:
// the other control characters and the device names Windows reserves (CON,
// AUX, NUL, COM1, LPT1 and the like, also with an extension, as in "aux.c" or
// "CON.txt") pass, and name files like any other here.
bool HasInvalidPathCharacters(const std::wstring& windowsPath);

// ---- For the calls of the platform layer ------------------------------------

// A Windows path taken apart: the POSIX folder of its root and the names
// below it, "." and ".." resolved, the names as written (their letter case
// not yet matched on disk). A relative path joined to the current folder
// starts with that folder's root and names as on disk; one that is not has
// no root, and its names may begin with "..", or be "." alone.
struct WindowsPathParts {
    std::string root;  // empty for a relative path not joined to the current folder
    std::vector<std::wstring> names;
    bool trailingSeparator = false;
    bool relative = false;  // written without a drive or a root
    // The drive whose root starts the path (its upper-case letter), or a
    // share's (network: the names begin with a server and a share); 0 and
    // false for a path on neither.
    wchar_t drive = 0;
    bool network = false;
    // A path that names nothing (a network path without a server and a
    // share, or one on a refused folder of drives): it maps to an empty path,
    // and a call fails with the error.
    bool unusable = false;
    unsigned long error = ERROR_PATH_NOT_FOUND;
    // A relative path joined to a current folder that has been removed, and
    // that never leaves it: its first currentFolderNames names are that
    // folder's, and it maps below the process's own folder (".").
    bool inRemovedCurrentFolder = false;
    size_t currentFolderNames = 0;
};
WindowsPathParts SplitWindowsPath(const std::wstring& windowsPath);
// The POSIX path of the parts, each name matched on disk whatever its case.
std::string MapWindowsPathParts(const WindowsPathParts& parts);

// Maps a path for a call, or sets the thread's last error (ERROR_INVALID_NAME,
// ERROR_PATH_NOT_FOUND for a path that names nothing, ERROR_ACCESS_DENIED on
// a refused folder of drives) and gives false.
bool MapForCall(const std::wstring& path, std::string& posix);
// The same, with the parts the path was taken apart into.
bool MapForCall(const std::wstring& path, std::string& posix, WindowsPathParts& parts);
// The same for a call that removes, moves or renames what the path names (or
// puts something in its place): the root of a drive, the network root, a
// server's folder, a share's root and "/" are refused with
// ERROR_ACCESS_DENIED, also when reached through a link or a second mount of
// their file system (a root is told by its identity on disk, WinDriveRoots.h
// says how: only the file systems the path passes are asked, never another
// drive's); the process's current folder ("C:" or "." when it is C:\a\b,
// say), which Windows holds open, and every folder that holds it ("C:\a",
// "..", also reached through a link to it), with ERROR_SHARING_VIOLATION (the
// current folder is asked of the disk only when it lies on the path's
// device, so one on another drive is not waited for). A link at the path is
// not the folder it leads to: it goes, and the folder stays.
bool MapForRemoval(const std::wstring& path, std::string& posix);

// The process's current directory as POSIX has it; empty when it cannot be read.
std::string CurrentPosixFolder();

// True for "/" and for the root folder of a drive.
bool IsDriveRootFolder(const std::string& posixFolder);
bool IsDriveLetter(wchar_t c);

std::string TrimTrailingSlashes(std::string folder);
std::string JoinPosix(const std::string& folder, const std::string& name);
// The folder that holds a POSIX path without a trailing '/': "/" for a name
// in the root (and for "/"), "." for a bare name.
std::string PosixParentOf(const std::string& path);

}  // namespace platform
}  // namespace quelmarin
