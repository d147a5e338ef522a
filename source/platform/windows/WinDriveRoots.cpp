#include "platform/windows/WinDriveRoots.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/WinDiskPlace.h"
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

// The data folder the environment names: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; empty when neither is absolute.
std::string EnvironmentDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return TrimTrailingSlashes(data);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    return JoinPosix(TrimTrailingSlashes(home), ".local/share");
}

// ~/.local/share of the effective user's account, its home taken from the
// password database; empty when the account has no absolute home.
std::string AccountDataFolder() {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::string();
    }
    return JoinPosix(TrimTrailingSlashes(found->pw_dir), ".local/share");
}

std::string DrivesIn(const std::string& dataFolder) {
    return dataFolder.empty() ? std::string() : dataFolder + "/quelmarin-drives";
}

// The folder itself when it is on disk, else its nearest parent that is:
// where making it would begin. False when not even "/" can be read.
bool NearestOnDisk(std::string folder, std::string& found, struct stat& st) {
    while (::stat(folder.c_str(), &st) != 0) {
        if (folder == "/") return false;
        folder = PosixParentOf(folder);
    }
    found = folder;
    return true;
}

// Whether what making or using the folder touches first is the effective
// user's own: the folder itself, or its nearest parent on disk.
bool StartsInOwnFolder(const std::string& folder) {
    std::string nearest;
    struct stat st;
    return NearestOnDisk(folder, nearest, st) && st.st_uid == ::geteuid();
}

// The default folder of drives: the one in the data folder the environment
// names, unless that starts in another user's folder (root run with another
// user's HOME, as "sudo -E" leaves it); then the one in the data folder of
// the account's own home, when that starts in the user's own. When neither
// does, the first, which BaseProblem refuses.
std::string ChooseDefaultBase(const std::string& named) {
    if (!named.empty() && StartsInOwnFolder(named)) return named;
    const std::string account = DrivesIn(AccountDataFolder());
    return named.empty() || (!account.empty() && StartsInOwnFolder(account)) ? account : named;
}

// The default folder of drives, chosen once for each user and environment,
// so a process's drives stay where they were first found.
std::string DefaultBaseFolder() {
    static std::mutex mutex;
    static std::map<std::pair<uid_t, std::string>, std::string> chosen;
    const std::string named = DrivesIn(EnvironmentDataFolder());
    const std::pair<uid_t, std::string> key(::geteuid(), named);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = chosen.find(key);
    if (found == chosen.end()) found = chosen.emplace(key, ChooseDefaultBase(named)).first;
    return found->second;
}

// A folder written relative to the current directory as an absolute one:
// "." steps are dropped, and a ".." before the first name climbs from the
// current directory (a physical path, so climbing its text is exact). Empty
// when the current directory cannot be read.
std::string AbsoluteFromHere(const std::string& folder) {
    std::string absolute = CurrentPosixFolder();
    if (absolute.empty()) return std::string();
    bool named = false;
    for (size_t begin = 0; begin <= folder.size();) {
        size_t end = folder.find('/', begin);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == ".." && !named) {
            absolute = PosixParentOf(absolute);
            continue;
        }
        absolute = JoinPosix(absolute, name);
        named = true;
    }
    return absolute;
}

// The folder $QEL_DRIVE_ROOT gives. A relative value is taken from the
// process's current directory when this value is first read, and keeps that
// place however the current directory changes (SetCurrentDirectory onto a
// drive, say); when the current directory cannot be read it is used as
// written, and taken again at the next read.
std::string GivenBaseFolder(const std::string& value) {
    if (value[0] == '/') return TrimTrailingSlashes(value);
    static std::mutex mutex;
    static std::map<std::string, std::string> places;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = places.find(value);
    if (found != places.end()) return found->second;
    const std::string absolute = AbsoluteFromHere(value);
    if (absolute.empty()) return TrimTrailingSlashes(value);
    return places.emplace(value, absolute).first->second;
}

// The folder that holds the drives' roots when none is set: $QEL_DRIVE_ROOT,
// else the user's own default (isDefault then true).
std::string BaseFolder(bool& isDefault) {
    const char* base = std::getenv("QEL_DRIVE_ROOT");
    isDefault = base == nullptr || *base == '\0';
    return isDefault ? DefaultBaseFolder() : GivenBaseFolder(base);
}

RootFolder BelowBase(const std::string& name) {
    bool isDefault = false;
    const std::string base = BaseFolder(isDefault);
    RootFolder root;
    if (!base.empty()) root.folder = base + "/" + name;
    root.inDefaultBase = isDefault;
    if (isDefault) root.defaultBase = base;
    return root;
}

// Makes a folder and its missing parents, open to this user alone; failures
// are left to the call that uses the folder.
void MakeFolders(const std::string& folder) {
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        const std::string part = pos == std::string::npos ? folder : folder.substr(0, pos);
        ::mkdir(part.c_str(), 0700);
        if (pos == std::string::npos) break;
    }
}

// Writes why the default folder of drives is refused, once per reason.
void ReportRefusal(const std::string& base, const char* reason) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::string line = "quelmarin: the folder of drives " + base + " is not used: " + reason +
                             ". Set QEL_DRIVE_ROOT to a folder of your own.";
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

// Why the default folder of drives may not be used; null when it may.
// Nothing is made when the folder, or its nearest parent on disk, is not the
// effective user's own.
const char* BaseProblem(const std::string& base) {
    if (base.empty() || base[0] != '/') return "no home folder is known";
    std::string nearest;
    struct stat st;
    if (!NearestOnDisk(base, nearest, st)) return "it cannot be made";
    if (st.st_uid != ::geteuid()) {
        return nearest == base ? "it belongs to another user" : "it would be made in another user's folder";
    }
    MakeFolders(base);
    if (::stat(base.c_str(), &st) != 0) return "it cannot be made";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to it";
    return nullptr;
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
        if (const char* problem = BaseProblem(root.defaultBase)) {
            ReportRefusal(root.defaultBase.empty() ? std::string("of this user") : root.defaultBase, problem);
            error = ERROR_ACCESS_DENIED;
            return false;
        }
    }
    if (makeRoot) MakeFolders(root.folder);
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
