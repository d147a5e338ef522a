/*
 * Carries out the durability calls with POSIX means: fflush and fsync for a stream,
 * sync_file_range as a write-back hint, fsync on an opened folder, and a copy of permission bits.
 * Each call records itself in the call log, and each failure turns errno into the thread's last
 * error through Fail.
 */
#include "platform/windows/WinFileDurability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

namespace {

// Maps errno to the last error and returns false, so a failure path reads "return Fail(errno)".
bool Fail(int error) {
    SetLastError(ErrorFromErrno(error));
    return false;
}

// Opens the folder and fsyncs it.
bool SyncFolder(const std::string& posixFolder) {
    const int descriptor = ::open(posixFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return Fail(errno);
    const bool synced = ::fsync(descriptor) == 0;
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(descriptor);
    return synced || Fail(error);
}

}  // namespace

std::wstring PathOfOpenFile(int descriptor) {
    char link[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(descriptor);
    // One byte is held back. readlink writes no terminator, so the returned length bounds the
    // text, and a failure (-1) or an empty link gives empty text.
    const ssize_t length = ::readlink(proc.c_str(), link, sizeof(link) - 1);
    if (length <= 0) return std::wstring();
    return FromPosixPath(std::string(link, static_cast<size_t>(length)));
}

bool FlushFileBuffers(std::FILE* file) {
    if (file == nullptr) {
        CallLog::Record(L"FlushFileBuffers", std::wstring());
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const int descriptor = ::fileno(file);
    // The path costs a readlink, so it is looked up only when the log is on.
    if (CallLog::Enabled()) CallLog::Record(L"FlushFileBuffers", PathOfOpenFile(descriptor));
    // The stream's buffers must reach the system before fsync, or fsync misses them.
    if (std::fflush(file) != 0) return Fail(errno);
    if (::fsync(descriptor) != 0) return Fail(errno);
    return true;
}

void StartWriteBack(std::FILE* file, unsigned long long offset, unsigned long long length) {
    if (file == nullptr || length == 0) return;
    const int descriptor = ::fileno(file);
    if (CallLog::Enabled()) CallLog::Record(L"StartWriteBack", PathOfOpenFile(descriptor));
    ::sync_file_range(descriptor, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

bool FlushFolder(const std::wstring& folder) {
    CallLog::Record(L"FlushFolder", folder);
    std::string posix = ".";
    // An empty folder keeps "." and flushes the current directory.
    if (!folder.empty() && !MapForCall(folder, posix)) return false;
    return SyncFolder(posix);
}

bool CopyFileSecurity(const std::wstring& model, const std::wstring& path) {
    if (CallLog::Enabled()) CallLog::Record(L"CopyFileSecurity", model + L" -> " + path);
    std::string posixModel;
    std::string posixPath;
    if (!MapForCall(model, posixModel) || !MapForCall(path, posixPath)) return false;
    struct stat status {};
    if (::stat(posixModel.c_str(), &status) != 0) return Fail(errno);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    if (::chmod(posixPath.c_str(), status.st_mode & 07777) != 0) return Fail(errno);
    return true;
}

}  // namespace platform
}  // namespace quelmarin
