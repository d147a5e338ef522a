// Once in a process (WinProcessOnce.h).

#include "platform/windows/WinProcessOnce.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace quelmarin {
namespace platform {

namespace {

constexpr size_t kMostClaims = 16;
constexpr int kClaimDescriptorFloor = 512;

uint64_t TextHash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The process's start time, in clock ticks since the system started (the
// 22nd field of /proc/self/stat); empty when it cannot be read.
std::string StartTime() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::string();
    // The name (2nd field) is in parentheses and may hold blanks.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return std::string();
    size_t at = close + 2;
    for (int field = 3; field < 22 && at != std::string::npos; ++field) {
        at = line.find(' ', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return std::string();
    return line.substr(at, line.find(' ', at) - at);
}

// The process-id namespace's identity; empty when it cannot be read.
std::string PidNamespace() {
    char target[64];
    const ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Claims the name with the system: false when another copy holds it.
bool ClaimWithSystem(const std::string& text) {
    const std::string name = "quelmarin-once/" + std::to_string(TextHash(text)) + "/" + PidNamespace() + "/" +
                             std::to_string(::getpid()) + "/" + StartTime();
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);  // abstract: a leading zero byte
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    const socklen_t size = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<const struct sockaddr*>(&address), size) == 0) {
        // Held until the process ends, on a high descriptor when there is one.
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kClaimDescriptorFloor);
        if (high >= 0) ::close(fd);
        return true;
    }
    const int error = errno;
    ::close(fd);
    return error != EADDRINUSE;
}

}  // namespace

bool FirstClaimInProcess(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string>* claimed = new std::set<std::string>();
    static size_t withSystem = 0;
    std::lock_guard<std::mutex> lock(mutex);
    // A child forked from this process is a process of its own.
    if (!claimed->insert(std::to_string(::getpid()) + "/" + text).second) return false;
    if (withSystem >= kMostClaims) return true;
    ++withSystem;
    return ClaimWithSystem(text);
}

}  // namespace platform
}  // namespace quelmarin
