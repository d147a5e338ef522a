#include "platform/windows/WinCurrentFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

struct KeptName {
    bool kept = false;
    wchar_t drive = 0;  // 0 for the network root
    std::string rest;   // below the root, as on disk
};

std::mutex& KeptMutex() {
    static std::mutex m;
    return m;
}

KeptName& Kept() {
    static KeptName name;
    return name;
}

// True when the process's current directory has been removed: the system
// then names it nowhere.
bool CurrentDirectoryRemoved() {
    std::string buffer(256, '\0');
    while (::getcwd(&buffer[0], buffer.size()) == nullptr) {
        if (errno != ERANGE) return errno == ENOENT;
        buffer.resize(buffer.size() * 2);
    }
    return false;
}

// The kept name, while the folder it maps to now is the current directory,
// or while the current directory is removed (removed then true).
bool KeptCurrentFolder(RootOfPath& held, bool& removed) {
    KeptName name;
    {
        std::lock_guard<std::mutex> lock(KeptMutex());
        name = Kept();
    }
    removed = false;
    if (!name.kept) return false;
    const std::string root = name.drive == 0 ? NetworkRootFolder().folder : DriveRootFolder(name.drive).folder;
    if (root.empty()) return false;
    const std::string folder = name.rest.empty() ? root : JoinPosix(root, name.rest);
    struct stat named;
    struct stat current;
    const bool same = ::stat(folder.c_str(), &named) == 0 && ::stat(".", &current) == 0 &&
                      named.st_dev == current.st_dev && named.st_ino == current.st_ino;
    if (!same && !CurrentDirectoryRemoved()) return false;
    removed = !same;
    held.drive = name.drive;
    held.folder = root;
    held.rest = name.rest;
    return true;
}

}  // namespace

void KeepCurrentFolderName(const WindowsPathParts& parts, const std::string& posix) {
    KeptName name;
    const std::string folder = TrimTrailingSlashes(posix);
    if (parts.inRemovedCurrentFolder) {
        // Entered again by its name while it is removed: the name stays.
        name.kept = true;
        name.drive = parts.drive;
        for (const std::wstring& part : parts.names) name.rest += (name.rest.empty() ? "" : "/") + WideToUtf8(part);
    } else if ((parts.drive != 0 || parts.network) && !parts.root.empty() &&
               folder.compare(0, parts.root.size(), parts.root) == 0) {
        name.kept = true;
        name.drive = parts.drive;
        name.rest = folder.substr(parts.root.size());
        while (!name.rest.empty() && name.rest[0] == '/') name.rest.erase(0, 1);
    }
    std::lock_guard<std::mutex> lock(KeptMutex());
    Kept() = name;
}

bool FindCurrentFolder(RootOfPath& held, bool& removed) {
    return KeptCurrentFolder(held, removed) || FindRootHolding(CurrentPosixFolder(), held);
}

std::wstring CurrentFolderName() {
    RootOfPath held;
    bool removed = false;
    if (KeptCurrentFolder(held, removed)) return WindowsNameOf(held);
    return FromPosixPath(CurrentPosixFolder());
}

std::wstring WindowsNameOf(const RootOfPath& held) {
    std::wstring text = Utf8ToWide(held.rest);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return (held.drive == 0 ? std::wstring(L"\\\\") : std::wstring(1, held.drive) + L":\\") + text;
}

}  // namespace platform
}  // namespace quelmarin
