#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

namespace {
// Per thread, as on Windows.
thread_local unsigned long t_lastError = ERROR_SUCCESS;
}  // namespace

unsigned long GetLastError() { return t_lastError; }

void SetLastError(unsigned long error) { t_lastError = error; }

}  // namespace platform
}  // namespace quelmarin
