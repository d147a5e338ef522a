// A power cut after an update: the new build's files, and the renames that
// put it in place, are on the disk before the replaced build is given up or
// a first installation is reported, and the rename that gives it up is on
// the disk before the update is reported, so the next start loads the new
// build.
// Shown by the order of the calls, by a flush that fails, and by a real power
// cut: the drive on a loop-mounted ext4 image whose file system is shut down
// without writing what its journal does not yet hold.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinProcessId.h"
#include "platform/windows/WinText.h"
#include "quelmarin-launcher/QelVersionBuilds.h"
#include "support/CallLogRecording.h"
#include "support/ZipBuilder.h"

namespace {

using namespace quelmarin::testing;
using quelmarin::QelFile;
using quelmarin::QelString;
using quelmarin::QelVersionBuilds;
namespace platform = quelmarin::platform;

// ----- The order of the calls -----

const std::string Archive = "C:\\apps\\update.zip";

// The deployment's renames and flushes and the archive's removal, in order,
// as "<service> <detail>".
Lines MovesAndFlushes() {
    Lines kept;
    for (const platform::Call& call : platform::CallLog::Calls()) {
        const std::string detail = platform::WideToUtf8(call.detail);
        if (call.service == L"MoveFile" || call.service == L"FlushFileSystem" ||
            (call.service == L"RemoveTree" && detail == Archive)) {
            kept.push_back(platform::WideToUtf8(call.service) + " " + detail);
        }
    }
    return kept;
}

TEST(DeploymentFlush, TheFileSystemIsFlushedAfterTheSwapAndBeforeTheCommit) {
    TempDir temp("qelflush");
    platform::SetDriveRoot(L'c', temp.Path());
    const std::string id = std::to_string(platform::GetCurrentProcessId());
    const std::string app = "C:\\apps\\quelmarin-creo";
    const std::string flush = "FlushFileSystem " + app;
    const std::string removal = "RemoveTree " + Archive;
    struct Case {
        const char* name;
        bool installed;
        Lines expected;
    } cases[] = {
        // The archive goes once the build is prepared, so the flush does
        // not write it; the swap's two renames, the flush, then the
        // commit's rename, flushed before the update is reported.
        {"an update", true,
         {removal, "MoveFile " + app + " -> " + app + "." + id + ".old", "MoveFile " + app + "." + id + ".new -> " + app,
          flush, "MoveFile " + app + "." + id + ".old -> " + app + "." + id + ".del", "FlushFileSystem C:\\apps"}},
        // The one rename, then the flush, before success is reported.
        {"a first installation", false, {removal, "MoveFile " + app + "." + id + ".new -> " + app, flush}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::RemoveTree(temp.Sub("apps"));
        MakeFolders(temp.Sub("apps"));
        if (c.installed) {
            MakeFolders(temp.Sub("apps/quelmarin-creo/bin"));
            MakeFolders(temp.Sub("apps/quelmarin-creo/text"));
            std::ofstream(temp.Sub("apps/quelmarin-creo/bin/quelmarin-creo.dll")) << "old library";
        }
        ZipBuilder zip;
        zip.AddFile("quelmarin-creo-v1.4.0.12/bin/quelmarin-creo.dll", "new library");
        zip.AddFile("quelmarin-creo-v1.4.0.12/text/version.txt", "1.4.0.12");
        zip.WriteTo(temp.Sub("apps/update.zip"));

        quelmarin::QelError deployed;
        {
            const CallLogRecording recording;
            deployed = QelVersionBuilds::DeployBuild(QelFile(QelString(platform::Utf8ToWide(app + "\\"))),
                                                     QelFile(QelString(platform::Utf8ToWide(Archive))));
            EXPECT_EQ(MovesAndFlushes(), c.expected);
        }
        EXPECT_FALSE(deployed.IsError()) << deployed.GetMessage();
        EXPECT_EQ(ReadAll(temp.Sub("apps/quelmarin-creo/bin/quelmarin-creo.dll")), "new library");
    }
    platform::ResetDriveRoots();
}

// ----- A flush that fails -----

// Every flush of a file system fails, as on a failing disk.
ToolEnvironment FailingFlush() {
    return {{"LD_PRELOAD", QEL_RENAME_FAULTS}, {"QEL_FAIL_SYNCFS", "1"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

bool Holds(const Lines& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// When the new build cannot be made sure to be on the disk, the swap is
// undone: the installed build stays, and is loaded again; a first
// installation installs nothing. Either way the user is told.
TEST_F(LauncherEndToEnd, AnUpdateWhoseFlushFailsKeepsWhatWasInstalled) {
    struct Case {
        const char* name;
        bool installed;
        Lines answers;
    } cases[] = {{"an update", true, {"--answer", "yes"}}, {"a first installation", false, {}}};
    const std::string cannotReplace = Error("The installed application could not be replaced.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        if (!c.installed) TempDir::RemoveTree(OnDrive(AppFolder));
        StartStorage();
        const Tree before = c.installed ? AppTree() : Tree();

        const ToolResult result = Simulate(c.answers, FailingFlush());

        EXPECT_EQ(result.status, 0) << result.err;
        const Lines events = Events(result);
        EXPECT_TRUE(Holds(events, cannotReplace)) << Show(events);
        EXPECT_FALSE(Holds(events, Info(UpgradeComplete))) << Show(events);
        if (c.installed) {
            EXPECT_EQ(AppTree(), before);
            // Loaded again after the swap was undone, and ended as itself.
            EXPECT_EQ(std::count(events.begin(), events.end(), Started(OldVersion)), 2) << Show(events);
            EXPECT_TRUE(Holds(events, Stopped(OldVersion))) << Show(events);
            EXPECT_FALSE(Holds(events, Started(NewVersion))) << Show(events);
        } else {
            EXPECT_FALSE(Exists(OnDrive(AppFolder)));
            EXPECT_TRUE(Holds(events, InstallFailedDialog)) << Show(events);
        }
        // Nothing is left beside the application.
        Lines product = CleanProduct;
        if (!c.installed) product.erase(product.begin());
        EXPECT_EQ(ProductNames(), product);
    }
}

// ----- A real power cut -----

// The file system's own shutdown request ("X" 125, with a 32-bit flag),
// here with the flag that drops whatever the journal has not written: what
// a power cut leaves.
const unsigned long kShutdownRequest = _IOR('X', 125, uint32_t);
const uint32_t kWithoutLogFlush = 2;

std::string FirstProgram(const Lines& candidates) {
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// An ext4 image mounted, as root, on a folder, with the journal committed
// every commitSeconds; unmounted when it goes.
class Ext4Image {
public:
    Ext4Image(const std::string& image, const std::string& folder, int commitSeconds)
        : image_(image), folder_(folder), commitSeconds_(commitSeconds) {}
    ~Ext4Image() {
        if (mounted_) umount2(folder_.c_str(), 0);
    }
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    // Makes and mounts it: empty, or why that cannot be done here.
    std::string Make() {
        if (geteuid() != 0) return "mounting an ext4 image needs root";
        const std::string mkfs = FirstProgram({"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"});
        if (mkfs.empty()) return "mkfs.ext4 is not installed";
        const int file = open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool sized = file >= 0 && ftruncate(file, off_t(64) << 20) == 0;
        if (file >= 0) close(file);
        if (!sized) return "cannot make the image " + image_;
        const ToolResult made = RunTool({mkfs, "-q", "-F", image_});
        if (made.status != 0) return "mkfs.ext4 failed: " + made.err;
        return Mount();
    }

    // A power cut: the file system stops at once, and what its journal has
    // not written is lost. It is then unmounted and mounted again, which
    // replays the journal, as the next start-up of the machine would.
    ::testing::AssertionResult CutPowerAndRemount() {
        const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        uint32_t flags = kWithoutLogFlush;
        const bool shut = folder >= 0 && ioctl(folder, kShutdownRequest, &flags) == 0;
        const int error = errno;
        if (folder >= 0) close(folder);
        if (!shut) return ::testing::AssertionFailure() << "the file system did not shut down: " << strerror(error);
        if (umount2(folder_.c_str(), 0) != 0) {
            return ::testing::AssertionFailure() << "cannot unmount " << folder_ << ": " << strerror(errno);
        }
        mounted_ = false;
        const std::string remounted = Mount();
        if (!remounted.empty()) return ::testing::AssertionFailure() << remounted;
        return ::testing::AssertionSuccess();
    }

private:
    std::string Mount() {
        const std::string mount = FirstProgram({"/usr/bin/mount", "/bin/mount"});
        if (mount.empty()) return "mount is not installed";
        const ToolResult mounted = RunTool(
            {mount, "-t", "ext4", "-o", "loop,commit=" + std::to_string(commitSeconds_), image_, folder_});
        if (mounted.status != 0) return "cannot mount an ext4 image on a loop device: " + mounted.err;
        mounted_ = true;
        return "";
    }

    std::string image_;
    std::string folder_;
    int commitSeconds_;
    bool mounted_ = false;
};

// Flushes the file system that holds the path.
void Flush(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0) << path;
    EXPECT_EQ(syncfs(descriptor), 0);
    close(descriptor);
}

// Has the journal commit what it holds now, as its own commit (at most a
// second later, with commit=1) would: a new file's fsync commits the
// journal's whole open transaction. Files whose data has no place on the
// disk yet are not written by that.
void CommitJournal(const std::string& folder) {
    const std::string marker = folder + "/journal-commit";
    const int descriptor = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0) << marker;
    EXPECT_EQ(fsync(descriptor), 0);
    close(descriptor);
}

// The probe: an update (or a first installation) ends with its report, the
// journal then commits, and the power goes. The next start, offline, loads
// the new build. So it does when the power goes before the journal's own
// commit (a minute away): what the report rests on was flushed before it.
TEST_F(LauncherEndToEnd, APowerCutAfterAnUpdateLeavesAWorkingBuild) {
    struct Case {
        const char* name;
        bool installed;
        Lines answers;
        std::string report;
        int commitSeconds = 1;
        bool journalCommits = true;  // before the power goes
    } cases[] = {
        {"an update", true, {"--answer", "yes"}, Info(UpgradeComplete)},
        {"a first installation", false, {}, InstalledLines().back()},
        {"an update, cut before the journal commits", true, {"--answer", "yes"}, Info(UpgradeComplete), 60, false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        // Drive C: moves onto the image, all it held with it.
        const std::string drive = OnDrive("C:\\");
        const std::string seed = temp_->Sub("seed");
        ASSERT_EQ(rename(drive.c_str(), seed.c_str()), 0);
        MakeFolders(drive);
        Ext4Image image(temp_->Sub("drive.img"), drive, c.commitSeconds);
        const std::string missing = image.Make();
        if (!missing.empty()) GTEST_SKIP() << "no power cut here: " << missing;
        ASSERT_EQ(RunTool({"/bin/cp", "-a", seed + "/.", drive}).status, 0);
        if (c.installed) InstallApp(QEL_SAMPLE_APP_OLD);
        Publish(QEL_SAMPLE_APP_NEW);
        // What stood before the update is on the disk.
        Flush(drive);
        StartStorage();

        const ToolResult update = Simulate(c.answers);
        ASSERT_TRUE(Holds(Events(update), c.report)) << Show(update.Lines());

        if (c.journalCommits) CommitJournal(drive);
        ASSERT_TRUE(image.CutPowerAndRemount());
        StopStorage();
        const ToolResult next = Simulate();

        EXPECT_EQ(next.status, 0) << next.err;
        const Lines events = Events(next);
        EXPECT_TRUE(Holds(events, Info("Found Quelmarin Application - v" + NewVersion))) << Show(events);
        EXPECT_TRUE(Holds(events, Started(NewVersion))) << Show(events);
        EXPECT_TRUE(Holds(events, Loaded)) << Show(events);
        const Tree app = AppTree();
        EXPECT_TRUE(app.count("/bin/quelmarin-creo.dll") && app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    }
}

}  // namespace
