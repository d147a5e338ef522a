#include "platform/windows/WinProcessId.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace quelmarin {
namespace platform {

unsigned long GetCurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool IsProcessRunning(unsigned long processId) {
    if (processId == 0 || processId > static_cast<unsigned long>(INT_MAX)) return false;
    // Signal 0 only asks whether the process exists; a process of another
    // user exists too, though it may not be signalled.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

bool CanBeProcessId(unsigned long processId) {
    // The kernel never hands out ids beyond this bound, whatever pid_max says.
    constexpr unsigned long kLargestProcessId = 4194304ul;
    return processId > 0 && processId <= kLargestProcessId;
}

}  // namespace platform
}  // namespace quelmarin
