#pragma once

#include <cstdio>
#include <string>

namespace quelmarin {
namespace platform {

// Files that hold a secret (a session token): created so that only the
// user who owns them may read or write them, as a Windows file created with
// a security descriptor that grants its owner alone. Here that is mode 0600.
// Paths are Windows paths, mapped (and refused) as in WinFileSystem.h.

// Creates a new file for binary writing that only its owner may read and
// write. Fails (null, last error set) when anything is at the path already
// (ERROR_FILE_EXISTS), the folder is missing (ERROR_PATH_NOT_FOUND), access
// is refused (ERROR_ACCESS_DENIED), or a failure is scripted. Recorded as
// "CreateOwnerOnlyFile".
std::FILE* CreateOwnerOnlyFile(const std::wstring& path);

// True when the file exists and nobody but its owner has any right to it.
bool IsOwnerOnly(const std::wstring& path);

// Test controls: CreateOwnerOnlyFile fails with ERROR_ACCESS_DENIED while
// set; Reset clears it.
void SetOwnerOnlyCreateFailure(bool fail);
void ResetFileSecurity();

}  // namespace platform
}  // namespace quelmarin
