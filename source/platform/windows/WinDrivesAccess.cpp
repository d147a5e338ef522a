/*
 * Asks DrivesRefusal for a reason the drives are refused, returns it as wide text, and sets
 * ERROR_ACCESS_DENIED only when there is one.
 */
#include "platform/windows/WinDrivesAccess.h"

#include "platform/windows/WinDriveFolder.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

bool CheckDrivesAccess(std::wstring& refusal) {
    const std::string reason = DrivesRefusal();
    refusal = Utf8ToWide(reason);
    if (reason.empty()) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

}  // namespace platform
}  // namespace quelmarin
