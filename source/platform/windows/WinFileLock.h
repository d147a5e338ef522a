#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// A file opened for reading and writing with no sharing (CreateFile with
// share mode 0, OPEN_ALWAYS): while one handle holds it, every other attempt
// to open it exclusively fails, in this process as in any other, until that
// handle is closed or its process ends. The file itself stays on disk.
using ExclusiveFileHandle = int;
constexpr ExclusiveFileHandle INVALID_EXCLUSIVE_FILE = -1;

// The handle, or INVALID_EXCLUSIVE_FILE when another handle holds the file or
// it cannot be created (the folder must exist). heldElsewhere, when given,
// tells the two apart. An existing file that may only be read still serves
// as the lock. Opening it never waits, whatever stands at the path (a FIFO
// is not held until its other end opens).
ExclusiveFileHandle OpenExclusiveFile(const std::wstring& path, bool* heldElsewhere = nullptr);
void CloseExclusiveFile(ExclusiveFileHandle handle);

}  // namespace platform
}  // namespace quelmarin
