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

}  // namespace platform
}  // namespace quelmarin
