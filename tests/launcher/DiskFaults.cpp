/*
 * Gives the launcher tests their disk faults: an environment that preloads the library
 * QEL_RENAME_FAULTS names, and an ext4 image file mounted through a loop device on a test's
 * folder. The image is built and handled by running mkfs.ext4, mount and losetup through RunTool.
 * Make creates and mounts the image. CutPowerAndRemount, Remount and RemountOnAnotherDevice each
 * go through Unmount before mounting again. mounted_ and device_ record what the destructor still
 * has to undo. MoveDriveOntoImage puts an image under a drive folder and keeps the folder's
 * contents.
 */
#include "DiskFaults.h"

#include <fcntl.h>
#include <stdint.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "QelBuildConfig.h"
#include "TestFiles.h"

namespace quelmarin {
namespace testing {

namespace {

// The file system's own shutdown request ("X" 125, with a 32-bit flag),
// here with the flag that drops whatever the journal has not written: what
// a power cut leaves.
const unsigned long kShutdownRequest = _IOR('X', 125, uint32_t);
const uint32_t kWithoutLogFlush = 2;

// Returns the first candidate this process may execute, in the order given, or an empty string
// when none is; callers read empty as the tool being absent.
std::string FirstProgram(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A tool that scripts/install-deps.sh installs is missing: the test fails
// rather than skips, so that its steps never go unrun where the script was
// not run. The reason is given back, for the caller to stop with.
std::string ToolMissing(const std::string& tool, const std::string& package) {
    const std::string reason =
        tool + " is not installed (scripts/install-deps.sh installs it, with the package " + package + ")";
    ADD_FAILURE() << reason;
    return reason;
}

}  // namespace

ToolEnvironment Faults(const ToolEnvironment& settings) {
    // The preload comes first and the caller's settings follow it. ASAN_OPTIONS turns off
    // AddressSanitizer's check that its runtime leads the preloaded libraries, which would
    // otherwise stop a sanitized program started with this library preloaded.
    ToolEnvironment environment = {{"LD_PRELOAD", QEL_RENAME_FAULTS}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

Ext4Image::Ext4Image(const std::string& image, const std::string& folder, int commitSeconds,
                     const std::string& options)
    : image_(image), folder_(folder), commitSeconds_(commitSeconds), options_(options) {}

Ext4Image::~Ext4Image() {
    if (mounted_) umount2(folder_.c_str(), 0);
    Detach();
}

void Ext4Image::Detach() {
    // Nothing to do when mount attached the loop device itself through its loop option. device_ is
    // cleared even when losetup cannot be found, so a second call does nothing.
    if (device_.empty()) return;
    const std::string losetup = FirstProgram({"/usr/sbin/losetup", "/sbin/losetup"});
    if (!losetup.empty()) RunTool({losetup, "-d", device_});
    device_.clear();
}

std::string Ext4Image::Make() {
    if (geteuid() != 0) return "mounting an ext4 image needs root";
    const std::string mkfs = FirstProgram({"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"});
    if (mkfs.empty()) return ToolMissing("mkfs.ext4", "e2fsprogs");
    // O_TRUNC starts the image over if the file exists, and ftruncate then sizes it to 64 << 20 =
    // 67108864 bytes (64 MiB) for mkfs.ext4 to format.
    const int file = open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool sized = file >= 0 && ftruncate(file, off_t(64) << 20) == 0;
    if (file >= 0) close(file);
    if (!sized) return "cannot make the image " + image_;
    const ToolResult made = RunTool({mkfs, "-q", "-F", image_});
    if (made.status != 0) return "mkfs.ext4 failed: " + made.err;
    return Mount();
}

::testing::AssertionResult Ext4Image::CutPowerAndRemount() {
    const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    uint32_t flags = kWithoutLogFlush;
    const bool shut = folder >= 0 && ioctl(folder, kShutdownRequest, &flags) == 0;
    // errno is read before close can change it; when open failed, it holds open's error rather
    // than the ioctl's.
    const int error = errno;
    if (folder >= 0) close(folder);
    if (!shut) return ::testing::AssertionFailure() << "the file system did not shut down: " << strerror(error);
    return Remount();
}

::testing::AssertionResult Ext4Image::Remount() {
    const ::testing::AssertionResult unmounted = Unmount();
    return unmounted ? MountAgain() : unmounted;
}

::testing::AssertionResult Ext4Image::Unmount() {
    // On failure mounted_ stays true and the loop device stays attached, so the destructor tries
    // again.
    if (umount2(folder_.c_str(), 0) != 0) {
        return ::testing::AssertionFailure() << "cannot unmount " << folder_ << ": " << strerror(errno);
    }
    mounted_ = false;
    Detach();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Ext4Image::MountAgain() {
    const std::string remounted = Mount();
    if (!remounted.empty()) return ::testing::AssertionFailure() << remounted;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Ext4Image::RemountOnAnotherDevice() {
    struct stat before {};
    // The device number of the file system mounted now, which the new mount must differ from.
    if (stat(folder_.c_str(), &before) != 0) return ::testing::AssertionFailure() << "cannot read " << folder_;
    const ::testing::AssertionResult unmounted = Unmount();
    if (!unmounted) return unmounted;
    const std::string losetup = FirstProgram({"/usr/sbin/losetup", "/sbin/losetup"});
    if (losetup.empty()) return ::testing::AssertionFailure() << ToolMissing("losetup", "mount");
    // The first free loop device may be the one just given up: while it
    // holds the image too, the next free one is another.
    std::vector<std::string> attached;
    std::string device;
    // For example, with loop0 just freed by the unmount, the first try attaches the image to loop0
    // again, whose st_rdev equals the old st_dev, so it is kept attached and busy; the second try
    // then gets another device, say loop1, which is kept. An attach that fails, or that prints no
    // existing node, ends the loop.
    for (int tries = 0; tries < 2 && device.empty(); ++tries) {
        const ToolResult made = RunTool({losetup, "--find", "--show", image_});
        std::string name = made.out.substr(0, made.out.find('\n'));
        struct stat node {};
        if (made.status != 0 || stat(name.c_str(), &node) != 0) break;
        attached.push_back(name);
        if (node.st_rdev != before.st_dev) device = name;
    }
    // Every attachment but the kept one, such as a device held busy above, is detached again.
    for (const std::string& other : attached) {
        if (other != device) RunTool({losetup, "-d", other});
    }
    if (device.empty()) return ::testing::AssertionFailure() << "no other loop device for " << image_;
    // Recorded so that Unmount and the destructor detach it, since mount did not attach it itself.
    device_ = device;
    const std::string remounted = MountFrom(device);
    if (!remounted.empty()) return ::testing::AssertionFailure() << remounted;
    struct stat after {};
    if (stat(folder_.c_str(), &after) != 0 || after.st_dev == before.st_dev) {
        return ::testing::AssertionFailure() << folder_ << " came back under the same device number";
    }
    return ::testing::AssertionSuccess();
}

std::string Ext4Image::Mount() { return MountFrom(""); }

// From the given loop device, else from one mount attaches (and detaches
// once unmounted).
std::string Ext4Image::MountFrom(const std::string& device) {
    const std::string mount = FirstProgram({"/usr/bin/mount", "/bin/mount"});
    if (mount.empty()) return ToolMissing("mount", "mount");
    // For example, commitSeconds_ 5 with options_ ",errors=remount-ro" gives
    // "commit=5,errors=remount-ro", and with no device "loop,commit=5,errors=remount-ro" with the
    // image as source; options_ is appended as is, so it must begin with a comma.
    const std::string options = "commit=" + std::to_string(commitSeconds_) + options_;
    const ToolResult mounted =
        RunTool({mount, "-t", "ext4", "-o", device.empty() ? "loop," + options : options,
                 device.empty() ? image_ : device, folder_});
    if (mounted.status != 0) return "cannot mount an ext4 image on a loop device: " + mounted.err;
    mounted_ = true;
    return "";
}

std::string MoveDriveOntoImage(const std::string& drive, const std::string& seed, Ext4Image& image) {
    // The drive's contents move aside to seed, then the empty drive folder is made again to serve
    // as the mount point.
    if (rename(drive.c_str(), seed.c_str()) != 0) return "cannot move " + drive;
    MakeFolders(drive);
    const std::string missing = image.Make();
    if (!missing.empty()) return missing;
    // Copying "seed/." brings hidden entries too, and -a keeps modes, times and links.
    if (RunTool({"/bin/cp", "-a", seed + "/.", drive}).status != 0) return "cannot copy the drive onto the image";
    return "";
}

bool CanRaiseFileSystemError(const std::string& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) return false;
    char target[PATH_MAX];
    // For example, a file system on device 7:3 gives "/sys/dev/block/7:3", a link whose last
    // component names the block device and so its folder under /sys/fs/ext4.
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0) return false;
    const std::string device(target, static_cast<size_t>(length));
    // Without a '/' in the target, rfind gives npos, and npos + 1 wraps to 0, which keeps the
    // whole name; a trigger file present but not writable by this process gives false.
    return access(("/sys/fs/ext4/" + device.substr(device.rfind('/') + 1) + "/trigger_fs_error").c_str(), W_OK) == 0;
}

void FlushFileSystem(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // ASSERT_GE returns from this function on failure, so close is never reached with a bad
    // descriptor.
    ASSERT_GE(descriptor, 0) << path;
    EXPECT_EQ(syncfs(descriptor), 0);
    close(descriptor);
}

}  // namespace testing
}  // namespace quelmarin
