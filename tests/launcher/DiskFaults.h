#pragma once
// The disk faults of the launcher tests: the preloaded library that makes a
// rename, a removal or a flush of the host simulator's process fail (or
// cuts the disk off, or turns its file system read-only, right after a
// rename), and the drive on a loop-mounted ext4 image those last faults
// need.

#include <gtest/gtest.h>

#include <string>

#include "ToolProcess.h"

namespace quelmarin {
namespace testing {

// The preloaded library of faults, with its settings (see
// rename-faults/RenameFaults.cpp).
ToolEnvironment Faults(const ToolEnvironment& settings);

// An ext4 image mounted, as root, on a folder, with the journal committed
// every commitSeconds and the further mount options given (as
// ",errors=remount-ro"); unmounted when it goes.
class Ext4Image {
public:
    Ext4Image(const std::string& image, const std::string& folder, int commitSeconds,
              const std::string& options = "");
    ~Ext4Image();
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    // Makes and mounts it: empty, or why that cannot be done here. Where
    // that is a tool scripts/install-deps.sh installs (mkfs.ext4, mount,
    // losetup), the test has failed too: only what the system lacks (root,
    // loop devices) leaves a reason to skip.
    std::string Make();
    // A power cut: the file system stops at once, and what its journal has
    // not written is lost. It is then unmounted and mounted again, which
    // replays the journal, as the next start-up of the machine would.
    ::testing::AssertionResult CutPowerAndRemount();
    // Unmounts it and mounts it again, which replays the journal: after a
    // shutdown, what the next start-up of the machine finds.
    ::testing::AssertionResult Remount();
    // The same, with the file system back under another device number, as
    // a restart may bring it (disks found in another order, volumes
    // numbered as they are mounted): it is mounted from another loop device.
    ::testing::AssertionResult RemountOnAnotherDevice();
    // Unmounts it, as a disk that is not connected: its folder stays, empty.
    ::testing::AssertionResult Unmount();
    // Mounts it again once unmounted (or detached by the faults library), as
    // the disk connected again.
    ::testing::AssertionResult MountAgain();

private:
    std::string Mount();
    std::string MountFrom(const std::string& device);
    void Detach();

    std::string image_;
    std::string folder_;
    int commitSeconds_;
    std::string options_;
    bool mounted_ = false;
    std::string device_;  // the loop device this test attached itself, to detach once unmounted
};

// The drive C: of a test moved onto an ext4 image mounted in its place
// (drive: its folder here; seed: a free path for what it held meanwhile),
// all it held with it; empty, or why that cannot be done here.
std::string MoveDriveOntoImage(const std::string& drive, const std::string& seed, Ext4Image& image);
// Whether the ext4 file system that holds the folder can be made to meet
// an error (its trigger in sysfs, as the faults library uses it).
bool CanRaiseFileSystemError(const std::string& folder);
// Flushes the file system that holds the path.
void FlushFileSystem(const std::string& path);

}  // namespace testing
}  // namespace quelmarin
