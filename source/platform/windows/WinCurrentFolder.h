#pragma once

#include <string>

#include "platform/windows/WinDriveRoots.h"
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

// ---- The current folder by its Windows name ---------------------------------
// SetCurrentDirectory (WinEnvironment.h) keeps the Windows name it entered a
// folder by, when that lies on a drive or a share: its drive (or the network
// root) and its names below the root as they are on disk. The name stands
// for the current folder while the folder it maps to now is the process's
// current directory, compared by device and inode at every use, and while
// the process's current directory is removed (another program removed it, or
// a folder that held it): Windows keeps the name it was given, so
// GetCurrentDirectory still gives it, ".." climbs it, and a relative path
// that stays in the folder is looked for in the removed folder itself
// (WindowsPathParts::inRemovedCurrentFolder), where it fails. Once the
// process's folder is elsewhere than its name says (moved away, a link led
// elsewhere, the root set elsewhere), the name is dropped and the current
// folder is named by where the system says it lies. So a folder
// entered through a link (C:\Docs leading to a folder beside the drives, a
// share \\srv\share set up as a link) keeps the name it was entered by, and
// ".." climbs that name, as on Windows.

// Keeps the name of the folder just entered: the parts of the path given
// (SplitWindowsPath) and the POSIX path they map to. A path on no drive and
// no share keeps nothing, and the name kept before is dropped; a removed
// current folder entered again by a relative path keeps its name.
void KeepCurrentFolderName(const WindowsPathParts& parts, const std::string& posix);

// The root and the names of the current folder: by the name kept while it
// still stands for it (removed true when the folder has been removed), else
// by where the system says the current directory lies (FindRootHolding).
// False when it lies below no root.
bool FindCurrentFolder(RootOfPath& held, bool& removed);

// The same, only when the current folder lies on the drive (its upper-case
// letter), for a drive-relative path ("C:x", "C:", "C:..\x"); false when it
// lies elsewhere. Telling it asks no file system of another drive or share
// where the current folder may lie: the drive's own root is followed, the
// name kept for the drive is compared with the disk, and the current
// directory is looked at only through the file systems those lead to (the
// system's name for it asks nothing; WinDriveRoots.h tells how a root is
// known there). Once the current directory is known to lie on the drive,
// its file systems are the drive's, and they are asked whether a name kept
// on another drive still leads there.
bool FindCurrentFolderOnDrive(wchar_t drive, RootOfPath& held, bool& removed);

// The current folder's Windows name (GetCurrentDirectory): the name kept
// while it still stands for it, else FromPosixPath of the current directory.
std::wstring CurrentFolderName();

// The Windows text of a path below a root: "X:\rest" or "\\rest".
std::wstring WindowsNameOf(const RootOfPath& held);

}  // namespace platform
}  // namespace quelmarin
