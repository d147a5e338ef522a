/*
 * Makes bind and tmpfs mounts for tests and undoes them on destruction. Bind and Tmpfs mount
 * first, then Hold keeps an O_PATH descriptor on the new mount's root. The destructor detaches the
 * mount through that descriptor, so it finds the mount even if its folder was renamed. Failures
 * return false with the reason in reason_.
 */
#include "ScopedMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TempDir.h"

namespace quelmarin {
namespace testing {

std::string MountsUnavailable() {
    if (::geteuid() != 0) return "mounts need root";
    TempDir probe("qel-mount-probe");
    // A tiny throwaway tmpfs shows whether mounting works at all, beyond being root.
    if (::mount("qel-probe", probe.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
        return std::string("this system refuses mounts: ") + std::strerror(errno);
    }
    ::umount2(probe.Path().c_str(), MNT_DETACH);
    return std::string();
}

ScopedMount::~ScopedMount() {
    if (root_ < 0) return;
    // The descriptor's name in /proc leads to the mount itself, wherever the
    // folder that holds it has gone.
    const std::string self = "/proc/self/fd/" + std::to_string(root_);
    ::umount2(self.c_str(), MNT_DETACH);
    ::close(root_);
}

bool ScopedMount::Bind(const std::string& source, const std::string& target) {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        reason_ = "cannot bind " + source + " at " + target + ": " + std::strerror(errno);
        return false;
    }
    return Hold(target);
}

bool ScopedMount::Tmpfs(const std::string& target) {
    if (::mount("qel-test", target.c_str(), "tmpfs", 0, "size=1m") != 0) {
        reason_ = "cannot mount a tmpfs at " + target + ": " + std::strerror(errno);
        return false;
    }
    return Hold(target);
}

bool ScopedMount::Hold(const std::string& target) {
    root_ = ::open(target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_ >= 0) return true;
    reason_ = "cannot hold the mount at " + target + ": " + std::strerror(errno);
    ::umount2(target.c_str(), MNT_DETACH);
    return false;
}

}  // namespace testing
}  // namespace quelmarin
