#pragma once

namespace quelmarin {
namespace platform {

// The id of the running process (GetCurrentProcessId).
unsigned long GetCurrentProcessId();

// True while a process of that id exists (on Windows: it can be opened and
// has not ended). An id that no process can have (0, or beyond the range of
// ids) gives false.
bool IsProcessRunning(unsigned long processId);

// Whether a process could have this id at all on this system (above 0 and
// within the system's range of ids).
bool CanBeProcessId(unsigned long processId);

}  // namespace platform
}  // namespace quelmarin
