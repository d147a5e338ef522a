// FlushTree (WinFileDurability.h): a folder's files and folders put on the
// disk one by one, each through its own descriptor.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinNameLookup.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK: should a pipe come to stand at a file's name, opening it
// does not wait for a writer.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// The files of a folder are taken this many at a time: all of them opened
// and their write-back started, then each flushed. The first flush of a
// group then finds the others' data on their way, and often already
// recorded by the journal commit that it waits for.
constexpr size_t kFilesAtOnce = 256;

// Keeps errno as it is while the descriptor is closed.
void CloseKeepingError(int descriptor) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
}

// Where an entry of a folder is, in Windows form, for the call log: built
// only while the log records.
std::wstring EntryPath(const std::wstring& folder, const std::string& name) {
    return CallLog::Enabled() ? folder + L"\\" + Utf8ToWide(name) : std::wstring();
}

// The regular files and the folders directly in the open folder, by the
// names the disk gives; links and everything else are left out.
bool ListFolder(int folder, std::vector<std::string>& files, std::vector<std::string>& folders) {
    std::vector<FolderEntry> entries;
    if (!ListOpenFolder(folder, entries)) return false;
    for (const FolderEntry& entry : entries) {
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(folder, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG) files.push_back(entry.name);
        if (type == DT_DIR) folders.push_back(entry.name);
    }
    return true;
}

// Flushes the named files of the open folder: each opened (never through a
// link) and its write-back started, then each flushed and closed. One that
// is no longer a regular file is left alone.
bool FlushFiles(int folder, const std::wstring& windowsFolder, const std::vector<std::string>& names) {
    std::vector<std::pair<int, const std::string*>> opened;
    opened.reserve(names.size());
    int error = 0;
    for (const std::string& name : names) {
        const int file = ::openat(folder, name.c_str(), kFileFlags);
        struct stat st;
        if (file < 0 || ::fstat(file, &st) != 0) {
            error = errno;
            if (file >= 0) ::close(file);
            break;
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(file);
            continue;
        }
        ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
        opened.emplace_back(file, &name);
    }
    for (const auto& file : opened) {
        if (error == 0) {
            CallLog::Record(L"FlushFileBuffers", EntryPath(windowsFolder, *file.second));
            if (::fsync(file.first) != 0) error = errno;
        }
        ::close(file.first);
    }
    errno = error;
    return error == 0;
}

// Flushes everything in the open folder, then the folder itself.
bool FlushOpenFolder(int folder, const std::wstring& windowsPath, int depth) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    if (!ListFolder(folder, files, folders)) return false;
    for (size_t first = 0; first < files.size(); first += kFilesAtOnce) {
        const size_t end = std::min(files.size(), first + kFilesAtOnce);
        const std::vector<std::string> group(files.begin() + static_cast<std::ptrdiff_t>(first),
                                             files.begin() + static_cast<std::ptrdiff_t>(end));
        if (!FlushFiles(folder, windowsPath, group)) return false;
    }
    for (const std::string& name : folders) {
        if (depth + 1 >= kMaxTreeFlushDepth) {
            errno = ENAMETOOLONG;
            return false;
        }
        const int inner = ::openat(folder, name.c_str(), kFolderFlags);
        if (inner < 0) return false;
        const bool flushed = FlushOpenFolder(inner, EntryPath(windowsPath, name), depth + 1);
        CloseKeepingError(inner);
        if (!flushed) return false;
    }
    CallLog::Record(L"FlushFolder", windowsPath);
    return ::fsync(folder) == 0;
}

}  // namespace

bool FlushTree(const std::wstring& folder) {
    std::wstring windowsPath = folder;
    while (windowsPath.size() > 1 && (windowsPath.back() == L'\\' || windowsPath.back() == L'/')) {
        windowsPath.pop_back();
    }
    CallLog::Record(L"FlushTree", folder);
    std::string posix;
    if (!MapForCall(folder, posix)) return false;
    const int descriptor = ::open(posix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        SetLastError(ErrorFromErrno(errno, posix));
        return false;
    }
    errno = 0;
    const bool flushed = FlushOpenFolder(descriptor, windowsPath, 0);
    const int error = errno != 0 ? errno : EIO;
    ::close(descriptor);
    if (!flushed) SetLastError(ErrorFromErrno(error, posix));
    return flushed;
}

}  // namespace platform
}  // namespace quelmarin
