#include "quelmarin-launcher/QelLauncherResult.h"

#include <iterator>

namespace quelmarin {

namespace {

// The toolkit error of each code 0 to 27, by index.
const int kToolkitErrors[] = {
    0,    // No Error
    -1,   // General Error
    -19,  // Critical Error: invalid pointer
    -2,   // Bad Inputs
    -3,   // User Abort
    -45,  // Item Empty
    -4,   // Item Not Found
    -5,   // Item Found
    -6,   // Line Too Long
    -8,   // Bad Context
    -9,   // Not Implemented
    -26,  // unsupported protocol: not valid
    -59,  // password reset required: no permission
    -12,  // No change
    -24,  // Can't Open
    -33,  // Can't Access
    -48,  // Can't Modify
    -23,  // Does not exist
    -18,  // Invalid Type
    -15,  // Invalid Directory
    -16,  // Invalid File
    -56,  // Try again: regenerate again
    -7,   // Please continue
    -38,  // Operation is busy
    -62,  // Operation incomplete
    -97,  // Operation timed out: application communication failure
    -95,  // Application doesn't exist: initialisation failed
    -98,  // Application is for a newer supported version
};
constexpr int kCodeCount = static_cast<int>(std::size(kToolkitErrors));
constexpr int kGeneralToolkitError = -1;

}  // namespace

QelLauncherResult::QelLauncherResult(const QelError& error)
    : QelError(error), m_toolkitError(ToToolkitError(error.GetCode())) {}

QelLauncherResult::QelLauncherResult(int toolkitError)
    : QelError(FromToolkitError(toolkitError)), m_toolkitError(toolkitError) {}

QelLauncherResult::QelLauncherResult(QelErrorCode::Value code) : QelLauncherResult(QelError(static_cast<int>(code))) {}

int QelLauncherResult::ToToolkitError(int code) {
    if (code < 0 || code >= kCodeCount) return kGeneralToolkitError;
    return kToolkitErrors[code];
}

int QelLauncherResult::FromToolkitError(int toolkitError) {
    // -1 stands for every unknown code as well, so it reads back as 1.
    if (toolkitError == kGeneralToolkitError) return QelErrorCode::GENERAL_ERROR;
    for (int code = 0; code < kCodeCount; ++code) {
        if (kToolkitErrors[code] == toolkitError) return code;
    }
    return QelErrorCode::GENERAL_ERROR;
}

}  // namespace quelmarin
