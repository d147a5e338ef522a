#include "platform/windows/WinFolderNameIndex.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

wchar_t FoldCase(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

namespace {

// Folders whose names are kept, and the names kept in all of them (about a
// hundred bytes each); the least recently searched folders make room. The
// folder just read is kept whatever its size.
constexpr std::size_t kMaxIndexedFolders = 64;
constexpr std::size_t kMaxIndexedNames = 250000;

// Entries made, removed or renamed in the folder. The kernel adds IN_IGNORED
// (the watch has ended: folder removed, file system unmounted) and
// IN_Q_OVERFLOW (changes were lost) by itself.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

std::wstring FoldName(const std::string& name) {
    std::wstring folded = Utf8ToWide(name);
    for (wchar_t& c : folded) c = FoldCase(c);
    return folded;
}

void NoteFolderRead(const std::string& folder) {
    if (CallLog::Enabled()) CallLog::Record(L"ReadFolder", Utf8ToWide(folder));
}

// Reads the whole folder for one name, keeping nothing.
std::string ScanFolder(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return name;
    NoteFolderRead(folder);
    const std::wstring wanted = FoldName(name);
    std::string best;
    while (dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if ((best.empty() || candidate < best) && FoldName(candidate) == wanted) best = candidate;
    }
    ::closedir(dir);
    return best.empty() ? name : best;
}

// The names of one folder by their folded form. Names that differ only in
// case (a POSIX folder allows them) share one key.
struct FolderIndex {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t lastUse = 0;
    std::size_t count = 0;  // names kept
    std::unordered_map<std::wstring, std::vector<std::string>> names;

    void Add(const std::string& name) {
        if (name == "." || name == "..") return;
        std::vector<std::string>& real = names[FoldName(name)];
        if (std::find(real.begin(), real.end(), name) != real.end()) return;
        real.push_back(name);
        ++count;
    }

    void Remove(const std::string& name) {
        const auto found = names.find(FoldName(name));
        if (found == names.end()) return;
        std::vector<std::string>& real = found->second;
        const auto kept = std::remove(real.begin(), real.end(), name);
        count -= static_cast<std::size_t>(real.end() - kept);
        real.erase(kept, real.end());
        if (real.empty()) names.erase(found);
    }

    std::string Find(const std::string& name) const {
        const auto found = names.find(FoldName(name));
        if (found == names.end()) return name;
        return *std::min_element(found->second.begin(), found->second.end());
    }
};

struct IndexState {
    pid_t owner = 0;  // the process whose notifications these are
    int notify = -1;  // the change-notification handle, -1 while none is open
    std::uint64_t clock = 0;
    std::unordered_map<int, FolderIndex> byWatch;       // by watch number
    std::map<std::pair<dev_t, ino_t>, int> watchOfFolder;  // folder -> watch number
};

std::mutex& IndexMutex() {
    static std::mutex m;
    return m;
}

IndexState& State() {
    static IndexState state;
    return state;
}

// Drops every index and the notifications with them.
void ForgetAll(IndexState& state) {
    if (state.notify >= 0) ::close(state.notify);
    state.notify = -1;
    state.byWatch.clear();
    state.watchOfFolder.clear();
}

void Forget(IndexState& state, int watch) {
    const auto found = state.byWatch.find(watch);
    if (found == state.byWatch.end()) return;
    state.watchOfFolder.erase({found->second.device, found->second.inode});
    state.byWatch.erase(found);
}

void Apply(IndexState& state, const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
        ForgetAll(state);
        return;
    }
    if ((event.mask & IN_IGNORED) != 0) {
        Forget(state, event.wd);
        return;
    }
    const auto found = state.byWatch.find(event.wd);
    if (found == state.byWatch.end() || event.len == 0) return;
    const std::string name = event.name;
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        found->second.Add(name);
    } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        found->second.Remove(name);
    }
}

// Brings every index up to date with the changes reported so far. A change is
// reported before the call that made it returns, so whatever happened before
// this point is seen.
void CatchUp(IndexState& state) {
    alignas(inotify_event) char buffer[16384];
    while (state.notify >= 0) {
        const ssize_t got = ::read(state.notify, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) ForgetAll(state);
            return;
        }
        if (got == 0) return;
        for (ssize_t at = 0; at < got && state.notify >= 0;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            Apply(state, *event);
        }
    }
}

// Drops the least recently searched indexes, never the one kept, until at
// most `folders` remain and all hold at most kMaxIndexedNames names.
void MakeRoom(IndexState& state, std::size_t folders, int kept) {
    for (;;) {
        std::size_t names = 0;
        auto oldest = state.byWatch.end();
        for (auto it = state.byWatch.begin(); it != state.byWatch.end(); ++it) {
            names += it->second.count;
            if (it->first != kept && (oldest == state.byWatch.end() || it->second.lastUse < oldest->second.lastUse)) {
                oldest = it;
            }
        }
        if ((state.byWatch.size() <= folders && names <= kMaxIndexedNames) || oldest == state.byWatch.end()) return;
        const int watch = oldest->first;
        ::inotify_rm_watch(state.notify, watch);
        Forget(state, watch);
    }
}

// Watches the folder, then reads it: a change after the watch starts is
// reported, one before it is in what is read. Null when the folder cannot be
// watched or read, or is no longer the folder that was looked at.
FolderIndex* BuildIndex(IndexState& state, const std::string& folder, const struct stat& folderStat) {
    MakeRoom(state, kMaxIndexedFolders - 1, -1);
    const int watch = ::inotify_add_watch(state.notify, folder.c_str(), kWatchedChanges);
    if (watch < 0) return nullptr;
    // The same watch for another folder: the path now names a folder that is
    // already indexed under what it was before.
    if (state.byWatch.count(watch) != 0) return nullptr;
    DIR* dir = ::opendir(folder.c_str());
    struct stat opened;
    if (dir == nullptr || ::fstat(::dirfd(dir), &opened) != 0 || opened.st_dev != folderStat.st_dev ||
        opened.st_ino != folderStat.st_ino) {
        if (dir != nullptr) ::closedir(dir);
        ::inotify_rm_watch(state.notify, watch);
        return nullptr;
    }
    NoteFolderRead(folder);
    FolderIndex& index = state.byWatch[watch];
    index.device = folderStat.st_dev;
    index.inode = folderStat.st_ino;
    while (dirent* entry = ::readdir(dir)) index.Add(entry->d_name);
    ::closedir(dir);
    state.watchOfFolder[{index.device, index.inode}] = watch;
    MakeRoom(state, kMaxIndexedFolders, watch);
    return &index;
}

}  // namespace

std::string FindEntryNameIgnoringCase(const std::string& folder, const std::string& name) {
    const std::string path = folder.empty() ? "." : folder;
    std::lock_guard<std::mutex> lock(IndexMutex());
    IndexState& state = State();
    // A child process shares the parent's notification handle; reading from
    // it would take the parent's reports away. It starts its own.
    const pid_t self = ::getpid();
    if (state.owner != self) {
        ForgetAll(state);
        state.owner = self;
    }
    if (state.notify < 0) state.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state.notify < 0) return ScanFolder(path, name);

    struct stat folderStat;
    if (::stat(path.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return name;
    CatchUp(state);
    if (state.notify < 0) return ScanFolder(path, name);

    FolderIndex* index = nullptr;
    const auto known = state.watchOfFolder.find({folderStat.st_dev, folderStat.st_ino});
    if (known != state.watchOfFolder.end()) {
        index = &state.byWatch[known->second];
    } else {
        index = BuildIndex(state, path, folderStat);
        if (index == nullptr) return ScanFolder(path, name);
    }
    index->lastUse = ++state.clock;
    return index->Find(name);
}

}  // namespace platform
}  // namespace quelmarin
