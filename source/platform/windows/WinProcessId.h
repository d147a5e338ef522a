#pragma once

namespace quelmarin {
namespace platform {

// The id of the running process (GetCurrentProcessId).
unsigned long GetCurrentProcessId();

// True while a process of that id exists (on Windows: it can be opened and
// has not ended). An id that no process can have (0, or beyond the range of
// ids) gives false.
bool IsProcessRunning(unsigned long processId);

}  // namespace platform
}  // namespace quelmarin
