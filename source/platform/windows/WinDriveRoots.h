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
// made (mode 0700, with its missing parents) and refused as
// DefaultBaseProblem tells (WinDriveFolder.h); a drive's root is made when
// missing (mode 0700). False when refused, with the Windows error to report
// (ERROR_ACCESS_DENIED); nothing is written anywhere: the program asks
// DrivesRefusal for the reason.
bool ReadyRootFolder(const RootFolder& root, bool makeRoot, unsigned long& error);

// How a root is told. A root is a folder: what it is on disk (its device
// and inode) tells it, whatever text leads to it (a link, a second mount of
// its file system). The text of a root's folder as set is compared first,
// and asks nothing. Past that, the roots' identities are learnt afresh at
// each call (another process may replace a folder or change the mounts), and
// only from the file systems that the path in question itself passes as the
// system follows it, links and all (ConfinedLookup in WinDiskPlace.h): each
// root's folder is followed name by name, the mount table (WinMountTable.h)
// tells which mount each name lies on, and a root is given up as soon as its
// next name lies on a mount of a device the path does not pass. Such a root
// lies (or is reached) on another file system, so it cannot be the path's
// folder nor one above it, and that file system, another drive's, perhaps a
// network mount whose server has gone, is never asked, however that drive's
// root is reached (a mount point, a folder inside one however deep, a chain
// of links). So a call waits only for the file systems of its own paths
// (and, for a relative path, of the current folder it starts at; a
// drive-relative path "C:x" asks the current folder's only once it is known
// to lie on drive C:, FindRootHoldingOnDrive below; a removal compares its
// folder with the current folder only on the path's own device); never for
// another drive's.
// Limits, all on the side of not waiting: a root reached only through a link
// on a file system the path does not pass is not known by identity there.
// So a current folder entered outside the layer (GetCurrentDirectory) on a
// drive whose root is set through a link on another file system (the drives
// in a home folder that is a link on a mount of its own) is named by its
// POSIX path; one entered through SetCurrentDirectory keeps its name
// (WinCurrentFolder.h). Without /proc the mount table is unknown, and every
// name is asked, as the system would.

// The root that holds a POSIX path (the longest one; the POSIX root "/" never
// counts), and the rest of the path below it without leading '/'. First by
// the text of each root's folder as set; then, for an absolute path (as the
// system gives one: the current directory, an open file's), by identity:
// the nearest folder of the path's text, itself or above it, that is a
// root. folder is then that folder's text in the path (a root set through a
// link, or seen through a second mount, holds the paths below its place
// there).
struct RootOfPath {
    wchar_t drive = 0;  // the upper-case letter; 0 for the network root
    std::string folder;
    std::string rest;
};
bool FindRootHolding(const std::string& posixPath, RootOfPath& found);

// Whether an absolute place without links (the current directory as the
// system gives it) lies on the drive, and where below its root, as
// FindRootHolding tells it: by the roots' text, else by the identity of the
// nearest of the place's folders that is a root. Only the file systems the
// drive's root passes are asked, the roots' and the place's folders alike:
// a folder of the place on another file system is no folder of the drive
// (nor of a root found through it), and is never asked. So telling whether
// the current folder lies on drive C: never waits for another drive where
// it lies.
bool FindRootHoldingOnDrive(wchar_t drive, const std::string& place, RootOfPath& found);

// True when a POSIX path is "/", a drive's root, the network root, a server's
// folder or a share's root: by its text, or, for a folder, by its identity on
// disk (a path that reaches a root through a linked folder, or through a
// second mount of the folder of drives, is one too; a link itself is not, and
// removing or moving it leaves the root). The path itself, and the folders
// above its place, are asked of the disk, and the roots where the file
// systems the path passes can tell (see above).
bool IsRootOfTheDrives(const std::string& posixPath);

}  // namespace platform
}  // namespace quelmarin
