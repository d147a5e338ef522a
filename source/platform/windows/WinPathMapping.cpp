#include "platform/windows/WinPathMapping.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/WinCaseMapping.h"
#include "platform/windows/WinCurrentFolder.h"
#include "platform/windows/WinDiskPlace.h"
#include "platform/windows/WinDriveRoots.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinMountTable.h"
#include "platform/windows/WinNameLookup.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

// ---- Windows path grammar ------------------------------------------------------

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Removes the "\\?\" prefix that turns off the Windows path parsing.
std::wstring StripLongPrefix(const std::wstring& path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == L'?' && IsSeparator(path[3])) {
        std::wstring rest = path.substr(4);
        if (rest.size() >= 4 && FoldCase(rest[0]) == L'U' && FoldCase(rest[1]) == L'N' && FoldCase(rest[2]) == L'C' &&
            IsSeparator(rest[3])) {
            return L"\\\\" + rest.substr(4);
        }
        return rest;
    }
    return path;
}

// Starts parts at the current folder (as GetCurrentDirectory shows it) when
// that lies on a drive (on the given one, unless 0) or on a share: its root
// and its names as they are on disk. False, with parts untouched, otherwise.
// For a given drive, where the current folder lies is found without asking
// another drive's file system (FindCurrentFolderOnDrive).
bool StartAtCurrentFolder(wchar_t drive, WindowsPathParts& parts, RootFolder& root) {
    RootOfPath held;
    bool removed = false;
    if (drive != 0 ? !FindCurrentFolderOnDrive(FoldCase(drive), held, removed) : !FindCurrentFolder(held, removed)) {
        return false;
    }
    if (drive != 0 && held.drive != FoldCase(drive)) return false;
    std::vector<std::wstring> names;
    for (size_t begin = 0; begin < held.rest.size();) {
        size_t end = held.rest.find('/', begin);
        if (end == std::string::npos) end = held.rest.size();
        if (end > begin) names.push_back(Utf8ToWide(held.rest.substr(begin, end - begin)));
        begin = end + 1;
    }
    if (held.drive == 0 && names.size() < 2) return false;  // the network root or a server's folder
    root = held.drive == 0 ? NetworkRootFolder() : DriveRootFolder(held.drive);
    parts.root = held.folder;
    parts.names = names;
    parts.drive = held.drive;
    parts.network = held.drive == 0;
    parts.inRemovedCurrentFolder = removed;
    parts.currentFolderNames = names.size();
    return true;
}

// Takes the start of a path: its root, made ready (WinDriveRoots.h), and for
// a path joined to the current folder that folder's names. Gives where the
// path's own names begin.
size_t StartPath(const std::wstring& path, WindowsPathParts& parts) {
    size_t start = 0;
    RootFolder root;
    bool makeRoot = false;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':') {
        start = 2;
        const bool driveRelative = path.size() == 2 || !IsSeparator(path[2]);
        if (!driveRelative || !StartAtCurrentFolder(path[0], parts, root)) {
            root = DriveRootFolder(path[0]);
            parts.root = root.folder;
            parts.drive = FoldCase(path[0]);
            makeRoot = true;
        }
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        root = NetworkRootFolder();
        parts.root = root.folder;
        parts.network = true;
        start = 2;
    } else if (!path.empty() && IsSeparator(path[0])) {
        parts.root = "/";
        start = 1;
    } else if (!path.empty()) {
        parts.relative = true;
        StartAtCurrentFolder(0, parts, root);
    }
    if (!ReadyRootFolder(root, makeRoot, parts.error)) parts.unusable = true;
    return start;
}

}  // namespace

// ---- For the calls of the platform layer --------------------------------------

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::string TrimTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string PosixParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinPosix(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

WindowsPathParts SplitWindowsPath(const std::wstring& windowsPath) {
    WindowsPathParts parts;
    const std::wstring path = StripLongPrefix(windowsPath);
    const size_t start = StartPath(path, parts);
    if (parts.unusable) return parts;
    const bool network = parts.network;
    // "." and ".." are resolved on the text, as Windows does before it asks
    // the disk: ".." takes the name before it away, whatever that names on
    // disk, and stops at the root (a drive's, a share's, the POSIX one). A
    // relative path not joined to the current folder keeps the ".." that
    // climb above its start.
    const size_t floor = network ? 2 : 0;
    // The fewest names the path keeps on the way: below the current folder's
    // count, it has left that folder.
    size_t fewest = parts.names.size();
    bool resolved = false;
    std::wstring name;
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) {
            name += path[i];
            continue;
        }
        const bool dots = name == L"." || name == L"..";
        const bool written = !name.empty();
        // Windows drops trailing dots and blanks of a name, after the steps
        // are resolved: a name that is nothing else ("...") is still the one
        // a ".." after it takes away, and is dropped below.
        if (!dots) {
            while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
        }
        if (network && written && parts.names.size() < floor && (dots || name.empty())) {
            // The server and the share are names, not steps, and not empty.
            parts.unusable = true;
        } else if (name == L"..") {
            if (parts.root.empty() && (parts.names.empty() || parts.names.back() == L"..")) {
                parts.names.push_back(name);
            } else if (parts.names.size() > floor) {
                parts.names.pop_back();
                fewest = std::min(fewest, parts.names.size());
            }
        } else if (!dots && written) {
            parts.names.push_back(name);
        }
        resolved = resolved || dots;
        name.clear();
    }
    // A network path names something only below a server and a share.
    if (network && parts.names.size() < floor) parts.unusable = true;
    // A removed current folder is reached only through the process's own
    // folder; a path that leaves it is found by its name.
    if (parts.inRemovedCurrentFolder && fewest < parts.currentFolderNames) parts.inRemovedCurrentFolder = false;
    parts.names.erase(std::remove(parts.names.begin(), parts.names.end(), std::wstring()), parts.names.end());
    // A relative path resolved to its start names the current directory.
    if (parts.root.empty() && parts.names.empty() && resolved) parts.names.push_back(L".");
    parts.trailingSeparator = !path.empty() && IsSeparator(path.back()) && !parts.names.empty();
    return parts;
}

std::string MapWindowsPathParts(const WindowsPathParts& parts) {
    if (parts.unusable) return std::string();
    // In a removed current folder the names are looked for in the process's
    // own folder, where nothing is found and nothing can be made, as Windows
    // reaches that folder through the handle it holds, not by its name.
    const bool inRemoved = parts.inRemovedCurrentFolder;
    std::string result = inRemoved ? std::string(".") : parts.root;
    for (size_t i = inRemoved ? parts.currentFolderNames : 0; i < parts.names.size(); ++i) {
        std::string name = WideToUtf8(parts.names[i]);
        if (name != "." && name != "..") {
            struct stat st;
            const std::string exact = JoinPosix(result, name);
            if (::lstat(exact.c_str(), &st) != 0 && errno == ENOENT) name = FindEntryNameIgnoringCase(result, name);
        }
        result = JoinPosix(result, name);
    }
    if (parts.trailingSeparator) result += "/";
    return result;
}

bool MapForCall(const std::wstring& path, std::string& posix) {
    WindowsPathParts parts;
    return MapForCall(path, posix, parts);
}

bool MapForCall(const std::wstring& path, std::string& posix, WindowsPathParts& parts) {
    if (HasInvalidPathCharacters(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    parts = SplitWindowsPath(path);
    posix = MapWindowsPathParts(parts);
    if (posix.empty()) {
        SetLastError(parts.unusable ? parts.error : ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

namespace {

// Whether the folder at the path (the entry itself, not what a link there
// leads to) is the process's current folder or holds it, however deep. The
// current folder is asked about only when it lies on the same device as the
// folder (by the mount table): it may lie on another drive, whose file
// system a call on this one never waits for.
bool HoldsCurrentFolder(const std::string& posix) {
    struct stat entry;
    if (::lstat(posix.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) return false;
    // Where both lie, as the system gives them (every link resolved; the
    // current directory's name asks no file system).
    std::string folder = PlaceOnDisk(posix);
    const std::string current = CurrentPosixFolder();
    if (folder.empty() || current.empty()) return false;
    if (current == folder) return true;
    if (folder != "/") folder += '/';
    if (current.size() > folder.size() && current.compare(0, folder.size(), folder) == 0) return true;
    // The same folder seen through a second mount of its file system.
    const MountTable mounts = MountTable::Read();
    const Mount* folderMount = mounts.Holding(TrimTrailingSlashes(folder));
    const Mount* currentMount = mounts.Holding(current);
    if (mounts.Known() && (folderMount == nullptr || currentMount == nullptr ||
                           folderMount->device != currentMount->device)) {
        return false;
    }
    struct stat here;
    return ::stat(".", &here) == 0 && entry.st_dev == here.st_dev && entry.st_ino == here.st_ino;
}

}  // namespace

bool MapForRemoval(const std::wstring& path, std::string& posix) {
    if (!MapForCall(path, posix)) return false;
    if (IsRootOfTheDrives(posix)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Windows holds the current folder open: neither it nor a folder that
    // holds it is removed or moved.
    if (HoldsCurrentFolder(posix)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

std::string CurrentPosixFolder() {
    std::string buffer(256, '\0');
    while (::getcwd(&buffer[0], buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// ---- Path mapping ----------------------------------------------------------------

std::string ToPosixPath(const std::wstring& windowsPath) {
    if (windowsPath.empty()) return std::string();
    return MapWindowsPathParts(SplitWindowsPath(windowsPath));
}

std::wstring FromPosixPath(const std::string& posixPath) {
    if (posixPath.empty()) return std::wstring();
    RootOfPath root;
    if (posixPath[0] == '/' && FindRootHolding(posixPath, root)) return WindowsNameOf(root);
    std::wstring text = Utf8ToWide(posixPath);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
}

bool HasInvalidPathCharacters(const std::wstring& windowsPath) {
    std::wstring path = StripLongPrefix(windowsPath);
    size_t start = 0;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':') start = 2;
    for (size_t i = start; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*' || c == L':' || c == L'\0') {
            return true;
        }
    }
    return false;
}

}  // namespace platform
}  // namespace quelmarin
