// The folder that holds the drives' roots (WinDriveFolder.h): $QEL_DRIVE_ROOT,
// or the user's own default folder, chosen and checked so that nothing is
// ever made in another user's folder.

#include "platform/windows/WinDriveFolder.h"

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
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

namespace {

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

}  // namespace

std::string DrivesBaseFolder(bool& isDefault) {
    const char* base = std::getenv("QEL_DRIVE_ROOT");
    isDefault = base == nullptr || *base == '\0';
    return isDefault ? DefaultBaseFolder() : GivenBaseFolder(base);
}

void MakePrivateFolders(const std::string& folder) {
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        const std::string part = pos == std::string::npos ? folder : folder.substr(0, pos);
        ::mkdir(part.c_str(), 0700);
        if (pos == std::string::npos) break;
    }
}

void ReportBaseRefusal(const std::string& base, const char* reason) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::string line = "quelmarin: the folder of drives " + base + " is not used: " + reason +
                             ". Set QEL_DRIVE_ROOT to a folder of your own.";
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

const char* DefaultBaseProblem(const std::string& base) {
    if (base.empty() || base[0] != '/') return "no home folder is known";
    std::string nearest;
    struct stat st;
    if (!NearestOnDisk(base, nearest, st)) return "it cannot be made";
    if (st.st_uid != ::geteuid()) {
        return nearest == base ? "it belongs to another user" : "it would be made in another user's folder";
    }
    MakePrivateFolders(base);
    if (::stat(base.c_str(), &st) != 0) return "it cannot be made";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to it";
    return nullptr;
}

}  // namespace platform
}  // namespace quelmarin
