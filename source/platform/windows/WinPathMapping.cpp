#include "platform/windows/WinPathMapping.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/windows/WinCaseMapping.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinNameLookup.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

// ---- Roots -------------------------------------------------------------------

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

std::string DefaultBase() {
    const char* base = std::getenv("QEL_DRIVE_ROOT");
    if (base != nullptr && *base != '\0') return TrimTrailingSlashes(base);
    return "/tmp/quelmarin-drives";
}

wchar_t UpperLetter(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::string DriveRootOf(wchar_t drive) {
    drive = UpperLetter(drive);
    {
        std::lock_guard<std::mutex> lock(RootMutex());
        auto found = Roots().drives.find(drive);
        if (found != Roots().drives.end()) return found->second;
    }
    return DefaultBase() + "/" + static_cast<char>(drive - L'A' + 'a');
}

std::string NetworkRoot() {
    {
        std::lock_guard<std::mutex> lock(RootMutex());
        if (Roots().hasNetwork) return Roots().network;
    }
    return DefaultBase() + "/unc";
}

// Makes a folder and its missing parents; failures are left to the call that
// uses the folder.
void MakeFolders(const std::string& folder) {
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    for (size_t pos = folder.find('/', 1); ; pos = folder.find('/', pos + 1)) {
        const std::string part = pos == std::string::npos ? folder : folder.substr(0, pos);
        ::mkdir(part.c_str(), 0777);
        if (pos == std::string::npos) break;
    }
}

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

}  // namespace

// ---- For the calls of the platform layer --------------------------------------

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::string TrimTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string JoinPosix(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

WindowsPathParts SplitWindowsPath(const std::wstring& windowsPath) {
    WindowsPathParts parts;
    const std::wstring path = StripLongPrefix(windowsPath);
    size_t start = 0;
    bool network = false;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':') {
        parts.root = DriveRootOf(path[0]);
        MakeFolders(parts.root);
        start = 2;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        parts.root = NetworkRoot();
        network = true;
        start = 2;
    } else if (!path.empty() && IsSeparator(path[0])) {
        parts.root = "/";
        start = 1;
    }
    // "." and ".." are resolved on the text, as Windows does before it asks
    // the disk: ".." takes the name before it away, whatever that names on
    // disk, and stops at the root (a drive's, a share's, the POSIX one). A
    // relative path keeps the ".." that climb above its start.
    bool resolved = false;
    std::wstring name;
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) {
            name += path[i];
            continue;
        }
        const bool dots = name == L"." || name == L"..";
        if (network && parts.names.size() < 2 && dots) {
            // The server and the share are names, not steps: none is called "." or "..".
            parts.unusable = true;
        } else if (name == L"..") {
            const size_t floor = network ? 2 : 0;
            if (parts.root.empty() && (parts.names.empty() || parts.names.back() == L"..")) {
                parts.names.push_back(name);
            } else if (parts.names.size() > floor) {
                parts.names.pop_back();
            }
        } else if (!dots && !name.empty()) {
            // Windows drops trailing dots and blanks of a name, after the
            // steps are resolved: a name that is nothing else ("...") is still
            // the one a ".." after it takes away, and is dropped below.
            while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
            parts.names.push_back(name);
        }
        resolved = resolved || dots;
        name.clear();
    }
    parts.names.erase(std::remove(parts.names.begin(), parts.names.end(), std::wstring()), parts.names.end());
    // A relative path resolved to its start names the current directory.
    if (parts.root.empty() && parts.names.empty() && resolved) parts.names.push_back(L".");
    parts.trailingSeparator = !path.empty() && IsSeparator(path.back()) && !parts.names.empty();
    return parts;
}

std::string MapWindowsPathParts(const WindowsPathParts& parts) {
    if (parts.unusable) return std::string();
    std::string result = parts.root;
    for (const std::wstring& wideName : parts.names) {
        std::string name = WideToUtf8(wideName);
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
    if (HasInvalidPathCharacters(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    posix = ToPosixPath(path);
    if (posix.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

bool IsDriveRootFolder(const std::string& posixFolder) {
    const std::string folder = TrimTrailingSlashes(posixFolder);
    if (folder == "/") return true;
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
        if (TrimTrailingSlashes(DriveRootOf(drive)) == folder) return true;
    }
    return false;
}

// ---- Path mapping ----------------------------------------------------------------

std::string ToPosixPath(const std::wstring& windowsPath) {
    if (windowsPath.empty()) return std::string();
    return MapWindowsPathParts(SplitWindowsPath(windowsPath));
}

std::wstring FromPosixPath(const std::string& posixPath) {
    if (posixPath.empty()) return std::wstring();
    if (posixPath[0] != '/') {
        std::wstring relative = Utf8ToWide(posixPath);
        std::replace(relative.begin(), relative.end(), L'/', L'\\');
        return relative;
    }
    // The longest root that holds the path decides.
    std::wstring prefix;
    size_t rootLength = 0;
    auto consider = [&](const std::string& rootFolder, const std::wstring& rootText) {
        const std::string root = TrimTrailingSlashes(rootFolder);
        if (root == "/" || root.size() <= rootLength) return;
        if (posixPath.compare(0, root.size(), root) != 0) return;
        if (posixPath.size() > root.size() && posixPath[root.size()] != '/') return;
        prefix = rootText;
        rootLength = root.size();
    };
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) consider(DriveRootOf(drive), std::wstring(1, drive) + L":\\");
    consider(NetworkRoot(), L"\\\\");
    std::string rest = rootLength > 0 ? posixPath.substr(rootLength) : posixPath;
    if (rootLength > 0) {
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    }
    std::wstring text = Utf8ToWide(rest);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return prefix + text;
}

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

std::string GetDriveRoot(wchar_t drive) { return IsDriveLetter(drive) ? DriveRootOf(drive) : std::string(); }

void ResetDriveRoots() {
    std::lock_guard<std::mutex> lock(RootMutex());
    Roots() = RootState{};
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
