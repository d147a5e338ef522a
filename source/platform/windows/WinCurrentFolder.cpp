#include "platform/windows/WinCurrentFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/windows/WinDiskPlace.h"
#include "platform/windows/WinMountTable.h"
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

KeptName CopyOfKept() {
    std::lock_guard<std::mutex> lock(KeptMutex());
    return Kept();
}

std::string KeptRoot(const KeptName& name) {
    return name.drive == 0 ? NetworkRootFolder().folder : DriveRootFolder(name.drive).folder;
}

// The POSIX folder a kept name maps to now; empty when its root is unknown.
std::string KeptFolder(const KeptName& name) {
    const std::string root = KeptRoot(name);
    if (root.empty()) return std::string();
    return name.rest.empty() ? root : JoinPosix(root, name.rest);
}

void HeldByName(const KeptName& name, RootOfPath& held) {
    held.drive = name.drive;
    held.folder = KeptRoot(name);
    held.rest = name.rest;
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
    const KeptName name = CopyOfKept();
    removed = false;
    if (!name.kept) return false;
    const std::string folder = KeptFolder(name);
    if (folder.empty()) return false;
    struct stat named;
    struct stat current;
    const bool same = ::stat(folder.c_str(), &named) == 0 && ::stat(".", &current) == 0 &&
                      named.st_dev == current.st_dev && named.st_ino == current.st_ino;
    if (!same && !CurrentDirectoryRemoved()) return false;
    removed = !same;
    HeldByName(name, held);
    return true;
}

// Whether the folder at the path is the current directory, at place (as the
// system gives it), asking only the file systems that the lookup may ask:
// the place's own is asked only when it is one of those.
bool IsCurrentDirectory(ConfinedLookup& lookup, const std::string& folder, const std::string& place) {
    DiskIdentity named;
    DiskIdentity current;
    return !place.empty() && lookup.Identity(folder, named) && lookup.Identity(place, current) && named == current;
}

// The kept name of a folder on the drive, as KeptCurrentFolder takes it,
// with the current directory (at place) asked only where the named folder's
// own file systems lead: a current directory elsewhere is not that folder.
bool KeptOnDriveStands(const KeptName& name, const std::string& place, bool& removed) {
    const std::string folder = KeptFolder(name);
    if (folder.empty()) return false;
    ConfinedLookup lookup(MountTable::Read());
    const std::string named = lookup.FollowOwnPath(folder);
    if (!named.empty() && (named == place || IsCurrentDirectory(lookup, named, place))) return true;
    removed = place.empty() && CurrentDirectoryRemoved();
    return removed;
}

// Whether a name kept on another drive or a share stands for the current
// directory that lies on the drive, at place: the named folder is followed
// only through the file systems of the drive's root and of the place.
bool KeptElsewhereStands(const KeptName& name, wchar_t drive, const std::string& place) {
    const std::string folder = KeptFolder(name);
    if (folder.empty()) return false;
    ConfinedLookup lookup(MountTable::Read());
    lookup.FollowOwnPath(DriveRootFolder(drive).folder);
    if (lookup.FollowOwnPath(place).empty()) return false;
    return IsCurrentDirectory(lookup, folder, place);
}

}  // namespace

bool FindCurrentFolderOnDrive(wchar_t drive, RootOfPath& held, bool& removed) {
    removed = false;
    const KeptName name = CopyOfKept();
    // Empty when the current directory is removed: the system then names it
    // nowhere.
    const std::string place = CurrentPosixFolder();
    if (name.kept && name.drive == drive) {
        if (KeptOnDriveStands(name, place, removed)) {
            HeldByName(name, held);
            return true;
        }
    } else if (name.kept && place.empty()) {
        // A removed folder of another drive or share keeps its name.
        return false;
    }
    if (place.empty() || !FindRootHoldingOnDrive(drive, place, held)) return false;
    // The current directory lies on the drive, and its file systems may be
    // asked; a name kept on another drive still stands when it leads there.
    return !(name.kept && name.drive != drive && KeptElsewhereStands(name, drive, place));
}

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
