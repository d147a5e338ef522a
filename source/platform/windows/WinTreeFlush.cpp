// FlushTree (WinFileDurability.h): a folder's files and folders put on the
// disk, each through its own descriptor, each folder after what it holds.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileFlusher.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinNameLookup.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Write access, as Windows needs to flush a file. O_NONBLOCK: a pipe or a
// socket that came to stand at a file's name is refused at once (ENXIO)
// instead of waiting for a reader.
constexpr int kFileFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Where an entry of a folder is, in Windows form, for the call log: built
// only while the log records.
std::wstring EntryPath(const std::wstring& folder, const std::string& name) {
    return CallLog::Enabled() ? folder + L"\\" + Utf8ToWide(name) : std::wstring();
}

bool IsOutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// One folder on the way down: what it is, and the folders in it still to
// flush.
struct Level {
    std::wstring windowsPath;
    FileIdentity identity;
    std::vector<std::string> folders;
    size_t next = 0;
};

// The walk of one tree: it holds the folder it is in open, and no other.
class TreeFlush {
public:
    explicit TreeFlush(const FlushedFiles* flushed) : flushed_(flushed) {}
    ~TreeFlush() {
        if (folder_ >= 0) ::close(folder_);
    }
    TreeFlush(const TreeFlush&) = delete;
    TreeFlush& operator=(const TreeFlush&) = delete;

    // Flushes everything below the open folder (taken), then the folder.
    // False with errno set.
    bool Run(int folder, const std::wstring& windowsPath);

private:
    // Lists the folder now open into a new level, flushing the files in it
    // that are not flushed yet.
    bool Enter(const std::wstring& windowsPath);
    // Opens a file by its name in the open folder, with write access, and
    // hands it to the flusher; one that is no longer a regular file is left
    // alone.
    bool FlushFile(const std::string& name);
    // Flushes the open folder, once the files in flight are on the disk, and
    // goes back up into the folder above it.
    bool Leave();
    bool Identify(FileIdentity& identity) const;

    const FlushedFiles* flushed_;
    std::unique_ptr<FileFlusher> flusher_;  // made at the first file to flush
    int folder_ = -1;
    std::vector<Level> levels_;
};

bool TreeFlush::Identify(FileIdentity& identity) const {
    struct stat status;
    if (::fstat(folder_, &status) != 0) return false;
    identity.volume = static_cast<unsigned long long>(status.st_dev);
    identity.number = static_cast<unsigned long long>(status.st_ino);
    return true;
}

bool TreeFlush::Run(int folder, const std::wstring& windowsPath) {
    folder_ = folder;
    if (!Enter(windowsPath)) return false;
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.next == level.folders.size()) {
            if (!Leave()) return false;
            continue;
        }
        const std::string name = level.folders[level.next++];
        if (levels_.size() >= static_cast<size_t>(kMaxTreeFlushDepth)) {
            errno = ENAMETOOLONG;
            return false;
        }
        const int inner = ::openat(folder_, name.c_str(), kFolderFlags);
        if (inner < 0) return false;
        ::close(folder_);
        folder_ = inner;
        if (!Enter(EntryPath(level.windowsPath, name))) return false;
    }
    return true;
}

bool TreeFlush::Enter(const std::wstring& windowsPath) {
    Level level;
    level.windowsPath = windowsPath;
    std::vector<FolderEntry> entries;
    if (!Identify(level.identity) || !ListOpenFolder(folder_, entries)) return false;
    for (const FolderEntry& entry : entries) {
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(folder_, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_DIR) level.folders.push_back(entry.name);
        if (type != DT_REG) continue;
        if (flushed_ != nullptr && flushed_->count(FileIdentity{level.identity.volume, entry.number}) != 0) continue;
        if (!FlushFile(entry.name)) return false;
    }
    levels_.push_back(std::move(level));
    return true;
}

bool TreeFlush::FlushFile(const std::string& name) {
    if (!flusher_) flusher_.reset(new FileFlusher());
    int file = ::openat(folder_, name.c_str(), kFileFlags);
    // Near the process's descriptor limit, the files in flight give theirs
    // back first.
    while (file < 0 && IsOutOfDescriptors(errno) && flusher_->GiveBackHandles()) {
        file = ::openat(folder_, name.c_str(), kFileFlags);
    }
    if (file < 0) return errno == ENXIO;  // a pipe or a socket now
    struct stat st;
    if (::fstat(file, &st) != 0) {
        const int error = errno;
        ::close(file);
        errno = error;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(file);
        return true;
    }
    if (flusher_->Hand(file)) return true;
    flusher_->Wait();
    errno = flusher_->FailedError();
    return false;
}

bool TreeFlush::Leave() {
    if (flusher_ && !flusher_->Wait()) {
        errno = flusher_->FailedError();
        return false;
    }
    CallLog::Record(L"FlushFolder", levels_.back().windowsPath);
    if (::fsync(folder_) != 0) return false;
    levels_.pop_back();
    if (levels_.empty()) return true;
    // Back up through "..": the folder above must still be the one the walk
    // came down from.
    const int above = ::openat(folder_, "..", kFolderFlags);
    if (above < 0) return false;
    ::close(folder_);
    folder_ = above;
    FileIdentity identity;
    if (!Identify(identity)) return false;
    if (!(identity == levels_.back().identity)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

}  // namespace

bool FlushTree(const std::wstring& folder, const FlushedFiles* flushed) {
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
    bool done = false;
    int error = 0;
    try {
        // The walk's files in flight are flushed and closed when it ends.
        TreeFlush walk(flushed);
        errno = 0;
        done = walk.Run(descriptor, windowsPath);
        error = errno != 0 ? errno : EIO;
    } catch (...) {
        // Out of memory for a folder's names: nothing escapes to the caller.
        done = false;
        error = ENOMEM;
    }
    if (!done) {
        SetLastError(ErrorFromErrno(error, posix));
        return false;
    }
    return true;
}

}  // namespace platform
}  // namespace quelmarin
