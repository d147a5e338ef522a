#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// ---- The mounts the process sees, as the kernel lists them -------------------
// Read from /proc/self/mountinfo: reading it asks no file system anything, so
// the mount a name lies on, and that mount's device, are known without a
// request to it (a network mount whose server has gone answers nothing). The
// device is the table's (the file system's own number): a second mount of one
// file system (a bind mount) has the same one. It is not compared with what
// stat gives for a file, which may differ (a btrfs subvolume has its own
// st_dev below the mount of its file system). Read anew for each use: another
// process may mount or unmount at any time.

struct Mount {
    int id = 0;
    int parent = 0;
    dev_t device = 0;
    std::string point;  // where it is mounted, as the process sees it
};

class MountTable {
public:
    // The table of this process now; unknown when /proc cannot be read.
    static MountTable Read();

    bool Known() const { return !mounts_.empty(); }

    // The mount seen at an absolute POSIX place without links, "." or "..":
    // the one mounted last on the longest mount point that holds it (the
    // place's own, when it is a mount point). Mounts hidden below another
    // mounted over them are not seen. Null when the table is unknown.
    const Mount* Holding(const std::string& place) const;
    // Every mount the place passes, from the root's down to Holding's.
    std::vector<const Mount*> Passed(const std::string& place) const;
    // Whether a mount is seen at exactly that place.
    bool IsMountPoint(const std::string& place) const;

private:
    std::vector<Mount> mounts_;
    std::vector<std::vector<size_t>> children_;  // by index in mounts_
    size_t root_ = 0;
};

}  // namespace platform
}  // namespace quelmarin
