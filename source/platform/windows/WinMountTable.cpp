#include "platform/windows/WinMountTable.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/windows/WinRegularFile.h"

namespace quelmarin {
namespace platform {

namespace {

std::string ReadWholeFile(const char* path) {
    std::string text;
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file >= 0) ReadToEndAndClose(file, text);
    return text;
}

// The table writes a blank, a tab, a newline and a backslash in a mount point
// as '\' and three octal digits.
std::string Unescape(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// "ID PARENT MAJOR:MINOR ROOT POINT ..." (proc(5)).
bool ParseLine(const std::string& line, Mount& mount) {
    std::istringstream fields(line);
    std::string device;
    std::string root;
    std::string point;
    if (!(fields >> mount.id >> mount.parent >> device >> root >> point)) return false;
    const size_t colon = device.find(':');
    if (colon == std::string::npos) return false;
    const unsigned long major = std::strtoul(device.c_str(), nullptr, 10);
    const unsigned long minor = std::strtoul(device.c_str() + colon + 1, nullptr, 10);
    mount.device = makedev(major, minor);
    mount.point = Unescape(point);
    return !mount.point.empty() && mount.point[0] == '/';
}

// Whether the mount point holds the place, name by name.
bool Holds(const std::string& point, const std::string& place) {
    if (point == "/") return true;
    if (place.compare(0, point.size(), point) != 0) return false;
    return place.size() == point.size() || place[point.size()] == '/';
}

}  // namespace

MountTable MountTable::Read() {
    MountTable table;
    std::istringstream lines(ReadWholeFile("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(lines, line)) {
        Mount mount;
        if (ParseLine(line, mount)) table.mounts_.push_back(mount);
    }
    // Each mount's children, by the ids; the root is mounted at "/" on no
    // mount of the table at "/" (its parent lies outside the process's root).
    std::map<int, size_t> byId;
    for (size_t i = 0; i < table.mounts_.size(); ++i) byId[table.mounts_[i].id] = i;
    table.children_.resize(table.mounts_.size());
    bool hasRoot = false;
    for (size_t i = 0; i < table.mounts_.size(); ++i) {
        const Mount& mount = table.mounts_[i];
        const auto parent = byId.find(mount.parent);
        const bool onAMount = parent != byId.end() && parent->second != i;
        if (onAMount) table.children_[parent->second].push_back(i);
        if (!hasRoot && mount.point == "/" && (!onAMount || table.mounts_[parent->second].point != "/")) {
            table.root_ = i;
            hasRoot = true;
        }
    }
    // A table without the process's root mount tells nothing.
    if (!hasRoot) table.mounts_.clear();
    return table;
}

std::vector<const Mount*> MountTable::Passed(const std::string& place) const {
    std::vector<const Mount*> passed;
    if (mounts_.empty()) return passed;
    size_t current = root_;
    passed.push_back(&mounts_[current]);
    while (passed.size() <= mounts_.size()) {
        // A mount over this one at the same point hides all that is mounted
        // below it; else the mount on the longest point that holds the place.
        const Mount* next = nullptr;
        size_t nextIndex = 0;
        for (const size_t child : children_[current]) {
            const Mount& mount = mounts_[child];
            if (!Holds(mount.point, place)) continue;
            if (mount.point == mounts_[current].point) {
                next = &mount;
                nextIndex = child;
                break;
            }
            if (next == nullptr || mount.point.size() > next->point.size()) {
                next = &mount;
                nextIndex = child;
            }
        }
        if (next == nullptr) break;
        current = nextIndex;
        passed.push_back(next);
    }
    return passed;
}

const Mount* MountTable::Holding(const std::string& place) const {
    const std::vector<const Mount*> passed = Passed(place);
    return passed.empty() ? nullptr : passed.back();
}

bool MountTable::IsMountPoint(const std::string& place) const {
    const Mount* mount = Holding(place);
    return mount != nullptr && mount->point == place;
}

}  // namespace platform
}  // namespace quelmarin
