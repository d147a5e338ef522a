#include "platform/windows/WinDiskPlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

namespace {

// As many links as the system itself follows on one path.
constexpr int kMaxLinks = 40;

enum class LinkAnswer { kLink, kNoLink, kMissing };

// The target of the link at path. kMissing when nothing can be found there
// (missing, or a folder on the way that cannot be searched).
LinkAnswer ReadLink(const std::string& path, std::string& target) {
    if (ReadLinkText(path, target)) return LinkAnswer::kLink;
    return errno == EINVAL ? LinkAnswer::kNoLink : LinkAnswer::kMissing;
}

// Puts the names of a path in front of the names still to go.
void PushNamesInFront(const std::string& path, std::deque<std::string>& names) {
    std::deque<std::string> front;
    for (size_t begin = 0; begin <= path.size();) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        if (end > begin) front.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    names.insert(names.begin(), front.begin(), front.end());
}

// Takes a "." or ".." of a walk: "." is passed over, ".." goes to the folder
// above place, which holds no link, so its parent is the folder above it on
// disk (also across a mount point). False for any other name.
bool TakeDots(const std::string& name, std::string& place) {
    if (name == "..") place = PosixParentOf(place);
    return name == "." || name == "..";
}

// Follows a link met on a walk: its target's names go in front of those
// still to go, from "/" for an absolute target. False for an empty target
// or one link more than the system follows.
bool FollowLinkText(const std::string& target, std::deque<std::string>& names, std::string& place, int& links) {
    if (target.empty() || ++links > kMaxLinks) return false;
    PushNamesInFront(target, names);
    if (target[0] == '/') place = "/";
    return true;
}

}  // namespace

bool ReadLinkText(const std::string& posixPath, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(posixPath.c_str(), buffer.data(), buffer.size());
        if (length < 0) return false;
        // A text that fills the buffer may have been cut short.
        if (static_cast<size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string PlaceOnDisk(const std::string& posixPath) {
    if (posixPath.empty()) return std::string();
    char* real = ::realpath(posixPath.c_str(), nullptr);
    if (real == nullptr) return std::string();
    const std::string place = real;
    std::free(real);
    return place;
}

std::string PlaceAsFarAsOnDisk(const std::string& posixPath) {
    if (posixPath.empty()) return std::string();
    std::string place = posixPath[0] == '/' ? std::string("/") : CurrentPosixFolder();
    if (place.empty()) return std::string();
    std::deque<std::string> names;
    PushNamesInFront(posixPath, names);
    // While onDisk, the place so far is there and has no links: its parent
    // is the folder above it on disk. Past the first name that is not there
    // (or a link too many), names are only taken by their text.
    bool onDisk = true;
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (TakeDots(name, place)) continue;
        const std::string next = JoinPosix(place, name);
        if (onDisk) {
            std::string target;
            const LinkAnswer answer = ReadLink(next, target);
            if (answer == LinkAnswer::kLink && FollowLinkText(target, names, place, links)) continue;
            onDisk = answer == LinkAnswer::kNoLink;
        }
        place = next;
    }
    return place;
}

bool IdentityAt(const std::string& posixPath, DiskIdentity& identity) {
    struct stat st;
    if (posixPath.empty() || ::lstat(posixPath.c_str(), &st) != 0) return false;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return true;
}

ConfinedLookup::ConfinedLookup(MountTable mounts) : mounts_(std::move(mounts)) {}

std::string ConfinedLookup::FollowOwnPath(const std::string& posixPath) {
    if (posixPath.empty()) return std::string();
    std::string start = "/";
    if (posixPath[0] != '/') {
        start = CurrentPosixFolder();
        if (start.empty()) return std::string();
        for (const Mount* mount : mounts_.Passed(start)) devices_.insert(mount->device);
    }
    followingOwnPath_ = true;
    const Reached reached = Walk(start, posixPath);
    followingOwnPath_ = false;
    if (!reached.found) return std::string();
    for (const Mount* mount : mounts_.Passed(reached.place)) devices_.insert(mount->device);
    return reached.place;
}

bool ConfinedLookup::MayAsk(const std::string& folder) {
    if (!mounts_.Known()) return true;
    const Mount* mount = mounts_.Holding(folder);
    if (mount == nullptr) return false;
    // The path in question is asked wherever it leads; what it passes may
    // be asked for the roots.
    if (followingOwnPath_) devices_.insert(mount->device);
    return followingOwnPath_ || devices_.count(mount->device) != 0;
}

bool ConfinedLookup::Identity(const std::string& posixPath, DiskIdentity& identity) {
    if (posixPath.empty()) return false;
    std::string path = posixPath;
    if (path[0] != '/') {
        const std::string current = CurrentPosixFolder();
        if (current.empty()) return false;
        path = JoinPosix(current, path);
    }
    const Reached& reached = Resolve(TrimTrailingSlashes(path));
    // The last name was looked up in a folder that may be asked; what it
    // names is asked only when it lies on such a device too (a mount point
    // of another one is not).
    if (!reached.found || !MayAsk(reached.place)) return false;
    return IdentityAt(reached.place, identity);
}

const ConfinedLookup::Reached& ConfinedLookup::Resolve(const std::string& path) {
    auto known = resolved_.find(path);
    if (known != resolved_.end()) return known->second;
    Reached reached;
    if (path == "/") {
        reached.found = true;
        reached.place = "/";
    } else {
        // The folder above by the text (shared with the other roots there),
        // then the last name from where that leads.
        const size_t slash = path.rfind('/');
        const std::string above = slash == 0 ? std::string("/") : TrimTrailingSlashes(path.substr(0, slash));
        const Reached start = Resolve(above.empty() ? std::string("/") : above);
        if (start.found) reached = Walk(start.place, path.substr(slash + 1));
    }
    return resolved_[path] = reached;
}

ConfinedLookup::Reached ConfinedLookup::Walk(std::string place, const std::string& path) {
    Reached reached;
    std::deque<std::string> names;
    PushNamesInFront(path, names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (TakeDots(name, place)) continue;
        // The name is looked up in the folder's file system.
        if (!MayAsk(place)) return reached;
        const std::string next = JoinPosix(place, name);
        std::string target;
        const LinkAnswer answer = mounts_.IsMountPoint(next) ? LinkAnswer::kNoLink : ReadLink(next, target);
        if (answer == LinkAnswer::kMissing) return reached;
        if (answer == LinkAnswer::kNoLink) {
            place = next;
            continue;
        }
        if (!FollowLinkText(target, names, place, links)) return reached;
    }
    reached.found = true;
    reached.place = place;
    return reached;
}

}  // namespace platform
}  // namespace quelmarin
