#include "platform/windows/WinDriveRoots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/WinDiskPlace.h"
#include "platform/windows/WinDriveFolder.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinMountTable.h"
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

namespace {

struct RootState {
    std::map<wchar_t, std::string> drives;  // keyed by the upper-case letter
    std::string network;
    bool hasNetwork = false;
};

std::mutex& RootMutex() {
    static std::mutex m;
    return m;
}

RootState& Roots() {
    static RootState state;
    return state;
}

wchar_t UpperLetter(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

RootFolder BelowBase(const std::string& name) {
    bool isDefault = false;
    const std::string base = DrivesBaseFolder(isDefault);
    RootFolder root;
    if (!base.empty()) root.folder = base + "/" + name;
    root.inDefaultBase = isDefault;
    if (isDefault) root.defaultBase = base;
    return root;
}

}  // namespace

RootFolder DriveRootFolder(wchar_t drive) {
    drive = UpperLetter(drive);
    {
        std::lock_guard<std::mutex> lock(RootMutex());
        auto found = Roots().drives.find(drive);
        if (found != Roots().drives.end()) return RootFolder{found->second, false, std::string()};
    }
    return BelowBase(std::string(1, static_cast<char>(drive - L'A' + 'a')));
}

RootFolder NetworkRootFolder() {
    {
        std::lock_guard<std::mutex> lock(RootMutex());
        if (Roots().hasNetwork) return RootFolder{Roots().network, false, std::string()};
    }
    return BelowBase("unc");
}

bool ReadyRootFolder(const RootFolder& root, bool makeRoot, unsigned long& error) {
    if (root.inDefaultBase) {
        if (DefaultBaseProblem(root.defaultBase) != nullptr) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
    }
    if (makeRoot) MakePrivateFolders(root.folder);
    return true;
}

namespace {

// The root whose folder, as set, holds the path by its text (the longest).
bool FindRootByText(const std::string& posixPath, RootOfPath& found) {
    size_t rootLength = 0;
    auto consider = [&](const std::string& rootFolder, wchar_t drive) {
        const std::string root = TrimTrailingSlashes(rootFolder);
        if (root.empty() || root == "/" || root.size() <= rootLength) return;
        if (posixPath.compare(0, root.size(), root) != 0) return;
        if (posixPath.size() > root.size() && posixPath[root.size()] != '/') return;
        found.drive = drive;
        found.folder = root;
        rootLength = root.size();
    };
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) consider(DriveRootFolder(drive).folder, drive);
    consider(NetworkRootFolder().folder, 0);
    if (rootLength == 0) return false;
    found.rest = posixPath.substr(rootLength);
    while (!found.rest.empty() && found.rest[0] == '/') found.rest.erase(0, 1);
    return true;
}

struct RootIdentity {
    wchar_t drive;  // 0 for the network root
    DiskIdentity identity;
};

// The identities of the roots that the lookup can learn (after it followed
// the path in question), the drives' in order, then the network root's.
std::vector<RootIdentity> RootIdentities(ConfinedLookup& lookup) {
    std::vector<RootIdentity> roots;
    auto add = [&](const std::string& folder, wchar_t drive) {
        const std::string root = TrimTrailingSlashes(folder);
        RootIdentity found{drive, DiskIdentity()};
        if (!root.empty() && root != "/" && lookup.Identity(root, found.identity)) roots.push_back(found);
    };
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) add(DriveRootFolder(drive).folder, drive);
    add(NetworkRootFolder().folder, 0);
    return roots;
}

// The root that is the folder at the path (absolute, "/" left out) or the
// nearest folder above it, by identity on disk: each folder's as identify
// gives it, the roots' as the lookup can learn them.
template <typename Identify>
bool FindNearestRoot(const std::string& path, ConfinedLookup& lookup, Identify identify, RootOfPath& found) {
    const std::vector<RootIdentity> roots = RootIdentities(lookup);
    if (roots.empty()) return false;
    for (std::string folder = path; folder != "/"; folder = PosixParentOf(folder)) {
        DiskIdentity identity;
        if (!identify(folder, identity)) continue;
        for (const RootIdentity& root : roots) {
            if (!(root.identity == identity)) continue;
            found.drive = root.drive;
            found.folder = folder;
            found.rest = path.substr(folder.size());
            while (!found.rest.empty() && found.rest[0] == '/') found.rest.erase(0, 1);
            return true;
        }
    }
    return false;
}

// The root that is the folder at the path or the nearest folder above it,
// by identity on disk.
bool FindRootByIdentity(const std::string& posixPath, RootOfPath& found) {
    const std::string path = TrimTrailingSlashes(posixPath);
    if (path.empty() || path[0] != '/' || path == "/") return false;
    ConfinedLookup lookup(MountTable::Read());
    lookup.FollowOwnPath(path);
    return FindNearestRoot(path, lookup, IdentityAt, found);
}

}  // namespace

bool FindRootHolding(const std::string& posixPath, RootOfPath& found) {
    // A path the system gives as it lies on disk (the current directory, an
    // open file's) passes no link: a root set through one, or seen through a
    // second mount of its file system, holds it by identity.
    return FindRootByText(posixPath, found) || FindRootByIdentity(posixPath, found);
}

bool FindRootHoldingOnDrive(wchar_t drive, const std::string& place, RootOfPath& found) {
    drive = UpperLetter(drive);
    const std::string path = TrimTrailingSlashes(place);
    if (path.empty() || path[0] != '/') return false;
    RootOfPath held;
    if (FindRootByText(path, held)) {
        if (held.drive != drive) return false;
        found = held;
        return true;
    }
    if (path == "/") return false;
    // The place's folders are asked only where the drive's root leads: one
    // on another file system is no folder of the drive, nor is anything below.
    ConfinedLookup lookup(MountTable::Read());
    if (lookup.FollowOwnPath(DriveRootFolder(drive).folder).empty()) return false;
    const auto identify = [&lookup](const std::string& folder, DiskIdentity& identity) {
        return lookup.Identity(folder, identity);
    };
    if (!FindNearestRoot(path, lookup, identify, held) || held.drive != drive) return false;
    found = held;
    return true;
}

bool IsRootOfTheDrives(const std::string& posixPath) {
    const std::string path = TrimTrailingSlashes(posixPath);
    if (path == "/") return true;
    RootOfPath held;
    if (FindRootByText(path, held)) {
        if (held.rest.empty()) return true;
        // Below the network root, the first name is a server and the second a share.
        const std::string rest = TrimTrailingSlashes(held.rest);
        const size_t slash = rest.find('/');
        if (held.drive == 0 && (slash == std::string::npos || rest.find('/', slash + 1) == std::string::npos)) {
            return true;
        }
    }
    // A folder that is a root by its identity on disk, whatever text leads
    // to it. The path itself is followed and asked of the disk; the roots
    // only where the file systems it passed can tell (ConfinedLookup).
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    ConfinedLookup lookup(MountTable::Read());
    const std::string place = lookup.FollowOwnPath(path);
    if (place.empty()) return false;
    if (place == "/") return true;
    const DiskIdentity own{st.st_dev, st.st_ino};
    for (const RootIdentity& root : RootIdentities(lookup)) {
        if (root.identity == own) return true;
        // The network root's server (a folder in it) or share (in a server).
        if (root.drive != 0) continue;
        std::string above = place;
        for (int level = 0; level < 2 && above != "/"; ++level) {
            above = PosixParentOf(above);
            DiskIdentity identity;
            if (IdentityAt(above, identity) && identity == root.identity) return true;
        }
    }
    return false;
}

// ---- Path mapping (WinPathMapping.h) ------------------------------------------

void SetDriveRoot(wchar_t drive, const std::string& posixFolder) {
    if (!IsDriveLetter(drive)) return;
    std::lock_guard<std::mutex> lock(RootMutex());
    Roots().drives[UpperLetter(drive)] = TrimTrailingSlashes(posixFolder);
}

void SetNetworkRoot(const std::string& posixFolder) {
    std::lock_guard<std::mutex> lock(RootMutex());
    Roots().network = TrimTrailingSlashes(posixFolder);
    Roots().hasNetwork = true;
}

std::string GetDriveRoot(wchar_t drive) { return IsDriveLetter(drive) ? DriveRootFolder(drive).folder : std::string(); }

void ResetDriveRoots() {
    std::lock_guard<std::mutex> lock(RootMutex());
    Roots() = RootState{};
}

bool IsDriveRootFolder(const std::string& posixFolder) {
    const std::string folder = TrimTrailingSlashes(posixFolder);
    if (folder == "/") return true;
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
        if (TrimTrailingSlashes(DriveRootFolder(drive).folder) == folder) return true;
    }
    return false;
}

}  // namespace platform
}  // namespace quelmarin
