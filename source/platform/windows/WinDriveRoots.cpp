#include "platform/windows/WinDriveRoots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/windows/WinDiskPlace.h"
#include "platform/windows/WinDriveFolder.h"
#include "platform/windows/WinLastError.h"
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
        if (const char* problem = DefaultBaseProblem(root.defaultBase)) {
            ReportBaseRefusal(root.defaultBase.empty() ? std::string("of this user") : root.defaultBase, problem);
            error = ERROR_ACCESS_DENIED;
            return false;
        }
    }
    if (makeRoot) MakePrivateFolders(root.folder);
    return true;
}

bool FindRootHolding(const std::string& posixPath, RootOfPath& found) {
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
    auto considerEvery = [&](std::string (*form)(const std::string&)) {
        for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) consider(form(DriveRootFolder(drive).folder), drive);
        consider(form(NetworkRootFolder().folder), 0);
    };
    considerEvery([](const std::string& root) { return root; });
    // A path the system gives as it lies on disk (the current directory, an
    // open file's) passes no link: a root reached through one holds it by
    // the root's own place on disk, read now from the links alone, so that
    // no drive's file system is asked about a path on another.
    if (rootLength == 0) considerEvery(PlaceByReadingLinks);
    if (rootLength == 0) return false;
    found.rest = posixPath.substr(rootLength);
    while (!found.rest.empty() && found.rest[0] == '/') found.rest.erase(0, 1);
    return true;
}

bool IsRootOfTheDrives(const std::string& posixPath) {
    const std::string path = TrimTrailingSlashes(posixPath);
    if (path == "/") return true;
    RootOfPath held;
    if (FindRootHolding(path, held)) {
        if (held.rest.empty()) return true;
        // Below the network root, the first name is a server and the second a share.
        const std::string rest = TrimTrailingSlashes(held.rest);
        const size_t slash = rest.find('/');
        if (held.drive == 0 && (slash == std::string::npos || rest.find('/', slash + 1) == std::string::npos)) {
            return true;
        }
    }
    // A folder that is a root by its place on disk. Only the path's own
    // place is asked of the disk; each root's is read from the links on its
    // way, never asked of the file system there (another drive may be a
    // mount whose server has gone).
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const std::string place = PlaceOnDisk(path);
    if (place.empty()) return false;
    if (place == "/") return true;
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
        if (place == PlaceByReadingLinks(DriveRootFolder(drive).folder)) return true;
    }
    // The network root itself, a server (in the network root) or a share (in a server).
    const std::string networkFolder = NetworkRootFolder().folder;
    if (networkFolder.empty()) return false;
    const std::string network = PlaceByReadingLinks(networkFolder);
    const std::string parent = PosixParentOf(place);
    return place == network || parent == network || PosixParentOf(parent) == network;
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
