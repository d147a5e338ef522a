#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// Removes a file, a link, or a folder with everything in it (hidden and
// read-only entries included). Only the path itself is mapped the Windows
// way; what lies below it is removed by the names the disk gives, never
// mapped again, so names Windows could not hold ("...", "a\b", "x.", "x ")
// go as themselves and none of them can lead out of the folder. A link is
// removed as a link, never followed, dangling or not, and a folder this user
// may not read or search is opened up (given the user's permissions) only
// once it has been found without following a link: a change of modes never
// reaches anything outside the tree. The removal stops at mount points: a
// folder where a file system, or a folder of the same one, is mounted is
// left with all that is mounted there (as Windows leaves a mount point's
// target alone), and so are the folders that lead to it; the call then
// fails with ERROR_SHARING_VIOLATION. A tree of any depth goes, with a few
// descriptors open at any time: the removal holds only the folder it is in,
// goes down one folder at a time and climbs back through "..", checking at
// each step up that it reaches the very folder (device and inode) it came
// down from. Should a folder of the tree be moved out of it meanwhile, so
// that the way up leads elsewhere, nothing is removed there: the way back is
// sought again from the path, down the names recorded, each folder checked
// the same way, and the moved folder counts as gone from the tree; when that
// way no longer leads through the same folders either, the removal stops
// and fails (ERROR_SHARING_VIOLATION). True
// when nothing is left at the path (also when nothing was there); else false
// with the thread's last error set, and whatever could go has gone.
// The root of a drive, the network root, a server and a share are never
// removed: ERROR_ACCESS_DENIED; nor are the current folder and every folder
// that holds it: ERROR_SHARING_VIOLATION, before anything goes (MapForRemoval
// in WinPathMapping.h).
bool RemoveTree(const std::wstring& path);
// The same below a POSIX path, for the layer's own calls; errno tells why
// when it fails.
bool RemovePosixTree(const std::string& posixPath);

}  // namespace platform
}  // namespace quelmarin
