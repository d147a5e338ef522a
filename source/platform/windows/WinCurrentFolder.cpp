#include "platform/windows/WinCurrentFolder.h"

#include <sys/stat.h>

#include <algorithm>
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

// The kept name, while the folder it maps to now is the current directory.
bool KeptCurrentFolder(RootOfPath& held) {
    KeptName name;
    {
        std::lock_guard<std::mutex> lock(KeptMutex());
        name = Kept();
    }
    if (!name.kept) return false;
    const std::string root = name.drive == 0 ? NetworkRootFolder().folder : DriveRootFolder(name.drive).folder;
    if (root.empty()) return false;
    const std::string folder = name.rest.empty() ? root : JoinPosix(root, name.rest);
    struct stat named;
    struct stat current;
    if (::stat(folder.c_str(), &named) != 0 || ::stat(".", &current) != 0 || named.st_dev != current.st_dev ||
        named.st_ino != current.st_ino) {
        return false;
    }
    held.drive = name.drive;
    held.folder = root;
    held.rest = name.rest;
    return true;
}

}  // namespace

void KeepCurrentFolderName(const WindowsPathParts& parts, const std::string& posix) {
    KeptName name;
    const std::string folder = TrimTrailingSlashes(posix);
    const bool onRoot = (parts.drive != 0 || parts.network) && !parts.root.empty() &&
                        folder.compare(0, parts.root.size(), parts.root) == 0;
    if (onRoot) {
        name.kept = true;
        name.drive = parts.drive;
        name.rest = folder.substr(parts.root.size());
        while (!name.rest.empty() && name.rest[0] == '/') name.rest.erase(0, 1);
    }
    std::lock_guard<std::mutex> lock(KeptMutex());
    Kept() = name;
}

bool FindCurrentFolder(RootOfPath& held) {
    return KeptCurrentFolder(held) || FindRootHolding(CurrentPosixFolder(), held);
}

std::wstring CurrentFolderName() {
    RootOfPath held;
    if (KeptCurrentFolder(held)) return WindowsNameOf(held);
    return FromPosixPath(CurrentPosixFolder());
}

std::wstring WindowsNameOf(const RootOfPath& held) {
    std::wstring text = Utf8ToWide(held.rest);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return (held.drive == 0 ? std::wstring(L"\\\\") : std::wstring(1, held.drive) + L":\\") + text;
}

}  // namespace platform
}  // namespace quelmarin
