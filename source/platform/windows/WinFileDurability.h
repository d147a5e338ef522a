#pragma once

#include <cstdio>
#include <string>

namespace quelmarin {
namespace platform {

// What a careful writer needs to replace a file or a folder without losing
// it: data forced to the disk, the folder entry made lasting (or a whole file
// system's writes at once), and the old file's access rights carried over to
// the new one. Paths are Windows paths, mapped as in WinFileSystem.h (and
// refused as there: MapForCall in WinPathMapping.h); every call sets the
// last error when it fails and is recorded in the call log.

// Writes the stream's buffers and has the system put the file's data on the
// disk (FlushFileBuffers on the file's handle; fsync here). Recorded as
// "FlushFileBuffers" with the file's path.
bool FlushFileBuffers(std::FILE* file);

// Makes the latest changes of a folder's entries (a rename into it) lasting.
// Windows offers no such call for a folder, so there it does nothing; here
// the folder is fsynced. An empty text means the current directory.
// Recorded as "FlushFolder".
bool FlushFolder(const std::wstring& folder);

// Puts on the disk everything written so far to the file system that holds
// the folder: the data of its files and the changes of its folders' entries
// (renames and removals included), wherever they lie on it. One call is
// cheaper than flushing each file and folder in turn. FlushFileBuffers on
// the volume's handle on Windows; syncfs on a descriptor of the folder here.
// Recorded as "FlushFileSystem" with the folder's path.
bool FlushFileSystem(const std::wstring& folder);

// Gives the file at path the access rights of the file at model (the
// security descriptor on Windows; the permission bits here). Recorded as
// "CopyFileSecurity" with "model -> path".
bool CopyFileSecurity(const std::wstring& model, const std::wstring& path);

}  // namespace platform
}  // namespace quelmarin
