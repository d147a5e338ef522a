#pragma once

#include <string>

#include "platform/windows/WinFileDurability.h"

namespace quelmarin {
namespace platform {

// The identity (FileIdentity) of what stands at a path: of a link itself,
// not of what it leads to, as GetFileInformationByHandle gives it on
// Windows for a handle opened with FILE_FLAG_OPEN_REPARSE_POINT (here
// lstat's device and inode). An entry keeps it when it is renamed within
// its volume. False, with the last error set, when nothing stands there
// (a link that leads nowhere has one).
bool GetFileIdentity(const std::wstring& path, FileIdentity& identity);

// The text a link holds, read from the link itself, never followed: on
// Windows the substitute name of its reparse point, as
// FSCTL_GET_REPARSE_POINT gives it; here readlink's text (a POSIX path,
// absolute or relative to the link's folder), its UTF-8 read as WinText.h
// says. A link that leads nowhere has one too. False, with the last error
// set, when nothing stands at the path, or ERROR_NOT_A_REPARSE_POINT when
// what stands there is no link.
bool GetLinkTarget(const std::wstring& path, std::wstring& target);

// Where the link at a path leads, named as the user knows the place, for
// the user to read (the link's own text is GetLinkTarget's). The text is
// taken from the folder that holds the link where that lies on disk (its
// links resolved), the longest part of the place that is there is resolved
// through its links and the rest by name (PlaceAsFarAsOnDisk in
// WinDiskPlace.h: the place may well be missing, as on a disk that is not
// connected). A place on a drive reads "X:\..." ("X:\" for the drive's
// root), one on a share "\\server\share\..."; any other is its absolute
// POSIX path, without "." or "..". Fails as GetLinkTarget does.
bool GetLinkPlace(const std::wstring& path, std::wstring& place);

}  // namespace platform
}  // namespace quelmarin
