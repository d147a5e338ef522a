#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// ---- Whether the drives may be used at all ---------------------------------
// On Windows the drives and the network shares are the machine's own, and
// nothing refuses them as a whole. Here they are folders (WinPathMapping.h):
// unless QEL_DRIVE_ROOT names the folder that holds them, they lie in the
// user's default folder of drives, and when that folder is refused every
// call on a drive or a share fails with ERROR_ACCESS_DENIED
// (WinDriveFolder.h). A program asks here first, so that it can tell its
// user the one reason instead of failing at every file.

// True when the drives and shares may be used (always on Windows). False
// when they are refused: the last error is then ERROR_ACCESS_DENIED, and
// refusal says why in the user's words (the folder of drives, what on its
// way is refused and who else may write it, the ways out). Asked anew at
// every call, so a refusal the user has since put right is gone.
bool CheckDrivesAccess(std::wstring& refusal);

}  // namespace platform
}  // namespace quelmarin
