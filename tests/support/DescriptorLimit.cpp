/*
 * Puts the process close to its descriptor limit. The constructor lowers the soft RLIMIT_NOFILE,
 * opens /dev/null until open fails, then closes `free` of those descriptors again. The destructor
 * closes what is still held and restores the limit it read first. OpenDescriptors counts the
 * entries of /proc/self/fd.
 */
#include "DescriptorLimit.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quelmarin {
namespace testing {

DescriptorLimit::DescriptorLimit(unsigned limit, unsigned free) {
    if (::getrlimit(RLIMIT_NOFILE, &before_) != 0) {
        reason_ = "the descriptor limit cannot be read";
        return;
    }
    struct rlimit lowered = before_;
    // setrlimit refuses a soft limit above the hard one, so the requested limit is capped at
    // rlim_max.
    if (before_.rlim_max != RLIM_INFINITY && before_.rlim_max < limit) limit = static_cast<unsigned>(before_.rlim_max);
    lowered.rlim_cur = limit;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
        reason_ = "the descriptor limit cannot be lowered";
        return;
    }
    lowered_ = true;
    for (;;) {
        const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (held < 0) break;
        held_.push_back(held);
    }
    // EMFILE means the loop stopped at the lowered limit; any other errno means it stopped for
    // another reason first.
    if (errno != EMFILE) reason_ = "descriptors ran out before the limit";
    // With limit 64 and free 3, three descriptors become free again below 64.
    for (unsigned i = 0; i < free && !held_.empty(); ++i) {
        ::close(held_.back());
        held_.pop_back();
    }
}

DescriptorLimit::~DescriptorLimit() {
    for (const int held : held_) ::close(held);
    // Restored only when it was lowered, since before_ is then known to hold the limit that was
    // read.
    if (lowered_) ::setrlimit(RLIMIT_NOFILE, &before_);
}

unsigned OpenDescriptors() {
    unsigned count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
    return count - 1;  // the listing's own
}

}  // namespace testing
}  // namespace quelmarin
