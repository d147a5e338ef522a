#include "platform/windows/WinDiskPlace.h"

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

namespace {

// As many links as the system itself follows on one path.
constexpr int kMaxLinks = 40;

// The target of the link at path; false when there is no link there.
bool ReadLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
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

}  // namespace

std::string PlaceOnDisk(const std::string& posixPath) {
    if (posixPath.empty()) return std::string();
    char* real = ::realpath(posixPath.c_str(), nullptr);
    if (real == nullptr) return std::string();
    const std::string place = real;
    std::free(real);
    return place;
}

std::string PlaceByReadingLinks(const std::string& posixPath) {
    if (posixPath.empty()) return std::string();
    std::deque<std::string> names;
    PushNamesInFront(posixPath, names);
    if (posixPath[0] != '/') {
        const std::string current = CurrentPosixFolder();
        if (current.empty()) return std::string();
        PushNamesInFront(current, names);
    }
    std::string place = "/";
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == ".") continue;
        // The place so far has no links: its parent is the folder above it
        // on disk, also across a mount point.
        if (name == "..") {
            place = PosixParentOf(place);
            continue;
        }
        const std::string next = JoinPosix(place, name);
        std::string target;
        if (!ReadLink(next, target)) {
            place = next;
            continue;
        }
        if (++links > kMaxLinks || target.empty()) return std::string();
        PushNamesInFront(target, names);
        if (target[0] == '/') place = "/";
    }
    return place;
}

}  // namespace platform
}  // namespace quelmarin
