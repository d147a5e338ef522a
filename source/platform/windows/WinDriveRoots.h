#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// ---- The folders of the drives, for the calls of the platform layer ---------
// Where drive X: and the network root lie on disk (WinPathMapping.h tells the
// defaults and how a test sets them), made ready before a path below them is
// used, and which folders are roots.

// The POSIX folder of a root (no trailing '/'), and whether it lies in the
// user's default folder of drives (neither set by SetDriveRoot or
// SetNetworkRoot nor given by QEL_DRIVE_ROOT). Both folders are empty when
// the default applies and no home folder is known.
struct RootFolder {
    std::string folder;
    bool inDefaultBase = false;
    std::string defaultBase;
};
RootFolder DriveRootFolder(wchar_t drive);
RootFolder NetworkRootFolder();

// Makes a root ready for a path below it: the default folder of drives is
// made (mode 0700, with its missing parents) and refused when it would be
// made in another user's folder, is not a folder, belongs to another user, or
// others may write to it; a drive's root is made when missing (mode 0700).
// False when refused, with the reason written once to standard error and the
// Windows error to report (ERROR_ACCESS_DENIED).
bool ReadyRootFolder(const RootFolder& root, bool makeRoot, unsigned long& error);

// The root that holds a POSIX path (the longest one; the POSIX root "/" never
// counts), and the rest of the path below it without leading '/'. A root set
// through a link also holds the paths below its real place on disk, as the
// system gives the current directory; folder is then that real place, read
// from the links on the way to the root alone (PlaceByReadingLinks in
// WinDiskPlace.h): no root's file system is asked anything, so a drive that
// is a mount whose server has gone never holds a call up.
struct RootOfPath {
    wchar_t drive = 0;  // the upper-case letter; 0 for the network root
    std::string folder;
    std::string rest;
};
bool FindRootHolding(const std::string& posixPath, RootOfPath& found);

// True when a POSIX path is "/", a drive's root, the network root, a server's
// folder or a share's root, by its text or, for a folder, by its place on
// disk (a path that reaches a root through a linked folder is one too; a link
// itself is not, and removing or moving it leaves the root). Only the path's
// own place is asked of the disk; it is compared, as text, with the places of
// the roots read from links alone, so no other drive's file system is asked
// anything. A root's folder mounted a second time elsewhere (a bind mount) is
// not a root there; it is a mount point, which no call removes or moves
// either (WinFileSystem.h).
bool IsRootOfTheDrives(const std::string& posixPath);

}  // namespace platform
}  // namespace quelmarin
