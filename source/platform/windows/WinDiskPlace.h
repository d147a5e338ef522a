#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>

#include "platform/windows/WinMountTable.h"

namespace quelmarin {
namespace platform {

// The text of the link at a POSIX path, its bytes as they are; false with
// errno set (EINVAL: what stands there is no link).
bool ReadLinkText(const std::string& posixPath, std::string& text);

// Where a path lies on disk, every link on its way resolved, as the system
// gives it (which may ask the file system of any name on the way). Empty
// when the path cannot be found. For a path's own place only.
std::string PlaceOnDisk(const std::string& posixPath);

// Where a path lies that may be missing in part (a link's target on a disk
// that is not connected): the longest leading part that is on disk resolved
// through its links, as the system follows them (at most 40), and the rest
// by name: "." dropped, ".." taking the name before it away, doubled '/'
// read as one. An absolute path without "." or ".."; a relative path starts
// at the process's current directory. Empty when that cannot be read. The
// file systems on the way are asked, as the system would.
std::string PlaceAsFarAsOnDisk(const std::string& posixPath);

// What a folder is on disk, whatever text leads to it: its device and inode.
struct DiskIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const DiskIdentity& other) const { return device == other.device && inode == other.inode; }
};
// The identity of what is at a path, the path's last name not followed if it
// is a link; false when nothing is there.
bool IdentityAt(const std::string& posixPath, DiskIdentity& identity);

// Finds what other paths (the roots of the drives) lead to on disk while
// asking only the file systems that the path in question asks anyway: those
// on the devices (by the mount table, MountTable) of the mounts where a name
// of that path is looked up as the system follows it, links and all, and of
// the mounts its place lies in. A path is followed name by name: a name is
// looked up (its link read) only in a folder that lies on a mount of such a
// device; a mount point is known from the table and is no link, so it is
// passed without a request. As soon as the next name lies on a mount of
// another device the path is given up: what it leads to lies on (or is
// reached through) a file system the path in question never reaches, and
// that file system, another drive's perhaps, a network mount whose server
// has gone, is never asked. (A link on such a file system leading back is
// not followed, for the same reason.) When the mount table cannot be read,
// every name is asked. Nothing is kept beyond the object, which serves one
// call: the places of the folders on the way to the roots, shared by the
// roots, are looked up once in it.
class ConfinedLookup {
public:
    explicit ConfinedLookup(MountTable mounts);

    // Follows the path in question (a relative one from the process's
    // current directory), asking whatever it passes, as the system would,
    // and from then on lets Identity ask the file systems it passed. Its
    // place on disk (absolute, every link resolved); empty when it cannot be
    // found.
    std::string FollowOwnPath(const std::string& posixPath);

    // The identity of the folder (or file) a path leads to, every link on
    // its way resolved (a relative path starts at the process's current
    // directory); false when it is missing, cannot be searched, its links go
    // round in a loop, or it would have to be asked of a file system on
    // another device.
    bool Identity(const std::string& posixPath, DiskIdentity& identity);

private:
    struct Reached {
        bool found = false;  // false: missing, unreadable, a loop, or given up
        std::string place;   // absolute, without links
    };
    const Reached& Resolve(const std::string& path);
    Reached Walk(std::string place, const std::string& names);
    bool MayAsk(const std::string& folder);

    MountTable mounts_;
    bool followingOwnPath_ = false;
    std::set<dev_t> devices_;
    std::map<std::string, Reached> resolved_;
};

}  // namespace platform
}  // namespace quelmarin
