#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace quelmarin {
namespace platform {

// What a careful writer needs to replace a file or a folder without losing
// it: data forced to the disk, the folder entry made lasting, and the old
// file's access rights carried over to the new one. Each flush reaches only
// the files and folders it is given, never the rest of their file system, so
// it never reports other programs' errors. It still waits for a commit of
// the file system's journal and for the device, which other programs'
// writes to the same file system share.
// Paths are Windows paths, mapped as in WinFileSystem.h (and refused as
// there: MapForCall in WinPathMapping.h); every call sets the last error
// when it fails and is recorded in the call log.
//
// A file is best flushed through the handle that wrote it, before that
// handle is closed: a write the system failed to put on the disk is
// reported there, whereas a handle opened later may find the file's
// in-memory state (and the error with it) dropped meanwhile and report
// success. On Windows, FlushFileBuffers needs a handle with write access
// anyway. How a deployment puts a new build on the disk:
// - while the archive is extracted, each file, once written whole, is handed
//   still open to a FileFlusher (WinFileFlusher.h), whose threads flush it
//   through that handle and close it, a batch of files at once, beside the
//   extraction; their identities are kept (FlushedFiles);
// - then FlushTree flushes every folder of the build after what it holds,
//   the build's own folder last, and flushes through a new handle with write
//   access only the files the extraction did not flush (none, unless another
//   program put them there).

// Writes the stream's buffers and has the system put the file's data on the
// disk (FlushFileBuffers on the file's handle; fsync here). Recorded as
// "FlushFileBuffers" with the file's path.
bool FlushFileBuffers(std::FILE* file);

// Has the system start writing length bytes of the file from offset to the
// disk, without waiting for them, so that a later flush of the file finds
// them written or on their way. Here that is sync_file_range with
// SYNC_FILE_RANGE_WRITE on the file's descriptor. On Windows it does
// nothing: the system's lazy writer starts writing a file's data soon after
// it is written. Only a hint: the data are not on the disk until the file
// is flushed, and a failure changes nothing. Recorded as "StartWriteBack"
// with the file's path.
void StartWriteBack(std::FILE* file, unsigned long long offset, unsigned long long length);

// Makes the latest changes of a folder's entries (a rename into it) lasting.
// Windows offers no such call for a folder, so there it does nothing; here
// the folder is fsynced. An empty text means the current directory.
// Recorded as "FlushFolder".
bool FlushFolder(const std::wstring& folder);

// A file by what the system knows it by, whatever its name: its volume and
// its number on it (on Windows the volume serial number and the file index;
// here the device and the inode).
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long number = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && number == other.number; }
};
struct FileIdentityHash {
    size_t operator()(const FileIdentity& file) const {
        return std::hash<unsigned long long>()(file.number * 31 + file.volume);
    }
};
// Files already put on the disk through the handles that wrote them
// (FileFlusher, WinFileFlusher.h).
using FlushedFiles = std::unordered_set<FileIdentity, FileIdentityHash>;

// Puts a whole folder on the disk: the data of every file below it, each
// through its own handle (FlushFileBuffers), and the entries of every
// folder (FlushFolder), each folder after all it holds and the folder
// itself last. Files named in flushed (by identity) are already on the disk
// through the handles that wrote them and are not opened again; every other
// file is opened with write access, as FlushFileBuffers needs on Windows
// (here O_WRONLY | O_NOFOLLOW | O_NONBLOCK, so that a pipe or a socket that
// came to stand at a file's name is never waited on: it is left alone, like
// a device), and handed to a FileFlusher of the call's own, whose threads
// flush many at once; a folder's flush waits for all of them. Below the
// path, entries are taken by the names the disk gives and opened relative to
// the folder that holds them; a link is never followed, and what is neither a
// file nor a folder is left alone. The walk holds one folder open at a time
// (it goes back up through "..", and fails when that is no longer the folder
// it came from), so deep trees cost no descriptor per level. A folder
// kMaxTreeFlushDepth or more levels below the path fails the call
// (ERROR_FILENAME_EXCED_RANGE). Recorded as "FlushTree" with the path, then
// as "FlushFileBuffers <path>" for each file it flushes and "FlushFolder
// <path>" for each folder, in the order they are flushed. False at the first
// file or folder that cannot be opened or flushed, with the last error set;
// what came before it is flushed.
constexpr int kMaxTreeFlushDepth = 256;
bool FlushTree(const std::wstring& folder, const FlushedFiles* flushed = nullptr);

// The Windows path an open file descriptor was opened by, as the system
// tells it now; empty when it cannot tell. For the call log.
std::wstring PathOfOpenFile(int descriptor);

// Gives the file at path the access rights of the file at model (the
// security descriptor on Windows; the permission bits here). Recorded as
// "CopyFileSecurity" with "model -> path".
bool CopyFileSecurity(const std::wstring& model, const std::wstring& path);

}  // namespace platform
}  // namespace quelmarin
