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

}  // namespace platform
}  // namespace quelmarin
