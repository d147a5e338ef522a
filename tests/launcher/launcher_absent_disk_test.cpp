// An application folder that is the user's own link to a build on a data
// disk, with that disk absent at a start (a USB disk, a network share that
// comes up after the PC, a disk unlocked after login): the disk is a real
// ext4 image, unmounted for the start without it and mounted again for the
// next one. The link is the user's whatever it leads to now: an
// interrupted update puts it back as at any other start, nothing is
// downloaded or installed over it or elsewhere, the user reads that the
// build cannot be reached, and the start with the disk back loads it
// through that very link.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DiskFaults.h"
#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "support/TempDir.h"

namespace {

using namespace quelmarin::testing;

// What the user reads of an installation that cannot be reached.
const std::string OutOfReachText =
    "The installed Quelmarin application at " + AppFolder +
    " cannot be reached now (it lies behind a link to a place that holds no Quelmarin build now, such as a disk "
    "that is not connected). "
    "Quelmarin loads again once it is back and Creo starts again.";
// The repair's line for a kept build whose version cannot be read: the
// user's link, while its disk is absent.
const std::string PreviousPutBack =
    Info("The last Quelmarin update did not finish, so the previous version was put back.");
const std::string StoppedReport =
    "Quelmarin could not be updated, and the installed version could not be put back in place, so Quelmarin stays "
    "stopped until Creo starts again.\\n\\nPlease contact Quelmarin support.";
const ToolEnvironment Crashing = {{"QEL_SAMPLE_APP_CRASH", NewVersion}};

// Whether a request of the storage's log asked for the application's
// version list or a build archive (the launcher's own update text is
// another matter).
bool AsksForTheApplication(const Lines& requests) {
    return std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
        return request.find("latest_version.txt") != std::string::npos || request.find(".zip") != std::string::npos;
    });
}

class AbsentDisk : public LauncherEndToEnd {
protected:
    // The data disk's folder: drive D:.
    std::string DiskFolder() const { return drives_ + "/d"; }
    // The user's build on it, where the application folder leads.
    std::string BuildOnDisk() const { return DiskFolder() + "/MyBuild"; }

    // The old version installed and the new one published and served, the
    // installed build moved onto the data disk as the user's own, and the
    // application folder made a link to it; or, as given, what lies at
    // linked below the application folder moved to target below the disk's
    // folder, and linked made a link to it. Empty, or why that cannot be
    // done here.
    std::string StartWithTheBuildOnADataDisk(const std::string& linked = "", const std::string& target = "/MyBuild") {
        disk_.reset();
        StartAfresh();
        StartStorage();
        MakeFolders(DiskFolder());
        disk_ = std::make_unique<Ext4Image>(temp_->Sub("disk.img"), DiskFolder(), 60);
        const std::string missing = disk_->Make();
        if (!missing.empty()) return missing;
        const std::string linkPath = OnDrive(AppFolder) + linked;
        CopyTree(linkPath, DiskFolder() + target);
        TempDir::RemoveTree(linkPath);
        EXPECT_EQ(symlink((DiskFolder() + target).c_str(), linkPath.c_str()), 0);
        link_ = LinkAt(linkPath);
        build_ = ReadTree(DiskFolder() + target);
        return "";
    }

    // The link stands in the application's place as the user made it, and
    // nothing is left beside it.
    void ExpectTheUsersLinkInPlace() {
        EXPECT_TRUE(link_.IsLink());
        EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link_) << Show(ProductNames());
        EXPECT_EQ(ProductNames(), CleanProduct);
        EXPECT_FALSE(Exists(OnDrive(ProductFolder) + "/update.zip"));
    }

    // With the disk back, an offline start loads the installed build
    // through the link, and nothing in the user's build has changed.
    void ExpectTheNextStartWithTheDisk(const Lines& repaired = {}) {
        ASSERT_TRUE(disk_->MountAgain());
        StopStorage();
        const ToolResult next = Simulate({}, Crashing);
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(Events(next), OfflineStart(OldVersion, repaired)) << Show(next.Lines());
        ExpectTheUsersLinkInPlace();
        EXPECT_TRUE(ReadTree(BuildOnDisk()) == build_);
    }

    std::unique_ptr<Ext4Image> disk_;
    LinkFacts link_;
    Tree build_;
};

// An update of the user's link that did not end (the new build crashed Creo
// while loading, a kill once the link was set aside or once the new build
// was renamed in, a refused new build whose way back failed), then a start
// without the data disk, offline or online: the link goes back into the
// application's place, the uncommitted new build goes, nothing is
// downloaded, and the user reads that the build cannot be reached. The
// start with the disk back loads the installed build through that link.
TEST_F(AbsentDisk, AnUnfinishedUpdatePutsTheLinkBackWhileItsDiskIsAbsent) {
    const ToolEnvironment killedAfterSetAside = Faults({{"QEL_KILL_AFTER_RENAME_TO", ".old"}});
    struct Case {
        const char* name;
        Lines options;
        ToolEnvironment faults;
        bool online;  // the start without the disk reaches the storage
    } cases[] = {
        {"the new build crashes Creo while it loads", {}, Crashing, false},
        {"the new build crashes Creo while it loads, online", {}, Crashing, true},
        {"killed once the link is set aside", {}, killedAfterSetAside, false},
        {"killed once the link is set aside, online", {}, killedAfterSetAside, true},
        {"killed once the new build is renamed in", {}, Faults({{"QEL_KILL_AFTER_RENAME_TO", "/quelmarin-creo"}}),
         false},
        {"Creo refuses the new build and the link cannot go back", {"--load-error", "2:-1"},
         Faults({{"QEL_FAIL_RENAME_FROM", ".old"}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string missing = StartWithTheBuildOnADataDisk();
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        Lines options = {"--answer", "yes"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        Simulate(options, c.faults);
        ASSERT_FALSE(LinkAt(OnDrive(AppFolder)) == link_) << Show(ProductNames());
        ASSERT_EQ(NamesEndingIn(ProductNames(), ".link").size(), 1u) << Show(ProductNames());

        ASSERT_TRUE(disk_->Unmount());
        if (!c.online) StopStorage();
        StorageRequests();
        const ToolResult absent = Simulate({}, Crashing);

        EXPECT_EQ(absent.status, 0) << absent.err << Show(absent.Lines());
        const Lines tail = c.online ? Lines{"initialize: 0", "unload: (none) -> -2", "terminate: done"}
                                    : Lines{Error(CheckFailed(NoUpdateInformation)), "initialize: 0",
                                            "unload: (none) -> -2", "terminate: done"};
        EXPECT_EQ(Events(absent), Join({{PreviousPutBack, Error(OutOfReachText)}, tail})) << Show(absent.Lines());
        EXPECT_FALSE(AsksForTheApplication(StorageRequests()));
        ExpectTheUsersLinkInPlace();

        ExpectTheNextStartWithTheDisk();
    }
}

// No update was interrupted, and the disk is absent at an online start:
// nothing is downloaded, there is no first installation, the user is told
// once; the update command run then says the same in a dialog and asks the
// storage nothing. With the disk back, the update is offered again.
TEST_F(AbsentDisk, AStartWithoutTheDiskDownloadsNothingAndSaysWhy) {
    const std::string missing = StartWithTheBuildOnADataDisk();
    if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
    ASSERT_TRUE(disk_->Unmount());
    StorageRequests();

    const ToolResult absent = Simulate({"--command", "quelmarin_update"});

    EXPECT_EQ(absent.status, 0) << absent.err;
    EXPECT_EQ(Events(absent), (Lines{Error(OutOfReachText), "initialize: 0", ErrorDialog(OutOfReachText),
                                     "command: quelmarin_update -> 0", "unload: (none) -> -2", "terminate: done"}))
        << Show(absent.Lines());
    EXPECT_FALSE(AsksForTheApplication(StorageRequests()));
    ExpectTheUsersLinkInPlace();

    ASSERT_TRUE(disk_->MountAgain());
    const ToolResult back = Simulate({"--answer", "no"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.Lines("dialog:"), (Lines{Question(OldVersion, NewVersion, "no")})) << Show(back.Lines());
    EXPECT_EQ(back.Lines(Started(OldVersion)).size(), 1u) << Show(back.Lines());
    EXPECT_TRUE(AsksForTheApplication(StorageRequests()));
    ExpectTheUsersLinkInPlace();
    EXPECT_TRUE(ReadTree(BuildOnDisk()) == build_);
}

// Other ways the user links a build on the data disk in: the application
// folder a link to the folder the disk is mounted on (an empty folder while
// it is absent, not a missing one), and a folder of the launcher's whose bin
// folder is the user's link onto the disk. While the disk is absent, the
// start and the command say the build cannot be reached, nothing is
// downloaded, and every link stays as the user made it; with the disk back,
// the installed build loads through it.
TEST_F(AbsentDisk, EveryLinkOntoTheAbsentDiskIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::string linked;  // below the application folder: the link ("" for the folder itself)
        std::string target;  // below the disk's folder: where the link leads
    } cases[] = {
        {"the application folder leads to the disk's mount point", "", ""},
        {"the bin folder leads onto the disk", "/bin", "/MyBuild/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string missing = StartWithTheBuildOnADataDisk(c.linked, c.target);
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        const std::string linkPath = OnDrive(AppFolder) + c.linked;
        const std::string target = DiskFolder() + c.target;
        const LinkFacts link = link_;
        const Tree onDisk = build_;
        ASSERT_TRUE(disk_->Unmount());
        StorageRequests();

        const ToolResult absent = Simulate({"--command", "quelmarin_update"});

        EXPECT_EQ(absent.status, 0) << absent.err;
        EXPECT_EQ(Events(absent),
                  (Lines{Error(OutOfReachText), "initialize: 0", ErrorDialog(OutOfReachText),
                         "command: quelmarin_update -> 0", "unload: (none) -> -2", "terminate: done"}))
            << Show(absent.Lines());
        EXPECT_FALSE(AsksForTheApplication(StorageRequests()));
        EXPECT_TRUE(LinkAt(linkPath) == link) << Show(ProductNames());
        EXPECT_EQ(ProductNames(), CleanProduct);

        ASSERT_TRUE(disk_->MountAgain());
        StopStorage();
        const ToolResult back = Simulate();
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(Events(back), OfflineStart(OldVersion)) << Show(back.Lines());
        EXPECT_TRUE(LinkAt(linkPath) == link);
        EXPECT_TRUE(ReadTree(target) == onDisk);
    }
}

// A folder whose bin folder is the user's link onto the data disk, set
// aside by an update whose new build crashed Creo while loading, then a
// start without the disk: the folder goes back into place with that link,
// the new build goes, and the user reads that the build cannot be reached;
// with the disk back, the installed build loads through the link.
TEST_F(AbsentDisk, AKeptFolderWhoseBinIsTheUsersLinkGoesBackWhileItsDiskIsAbsent) {
    const std::string missing = StartWithTheBuildOnADataDisk("/bin", "/MyBuild/bin");
    if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
    const std::string bin = OnDrive(AppFolder) + "/bin";
    const ToolResult crashed = Simulate({"--answer", "yes"}, Crashing);
    ASSERT_NE(crashed.status, 0) << Show(crashed.Lines());
    ASSERT_FALSE(LinkAt(bin) == link_) << Show(ProductNames());

    ASSERT_TRUE(disk_->Unmount());
    StopStorage();
    const ToolResult absent = Simulate({}, Crashing);

    EXPECT_EQ(absent.status, 0) << absent.err;
    EXPECT_EQ(Events(absent), (Lines{PreviousPutBack, Error(OutOfReachText), Error(CheckFailed(NoUpdateInformation)),
                                     "initialize: 0", "unload: (none) -> -2", "terminate: done"}))
        << Show(absent.Lines());
    EXPECT_TRUE(LinkAt(bin) == link_) << Show(ProductNames());
    EXPECT_EQ(ProductNames(), CleanProduct);

    ASSERT_TRUE(disk_->MountAgain());
    const ToolResult back = Simulate({}, Crashing);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(Events(back), OfflineStart(OldVersion)) << Show(back.Lines());
    EXPECT_TRUE(LinkAt(bin) == link_);
    EXPECT_TRUE(ReadTree(DiskFolder() + "/MyBuild/bin") == build_);
}

// A whole kept folder left by another session's unfinished update, beside an
// application folder that is the user's link to the folder the absent disk
// is mounted on: the kept folder is never put back over that link, which
// stays as the user made it, and both are kept.
TEST_F(AbsentDisk, AKeptFolderNeverGoesOverALinkToTheAbsentDisk) {
    const std::string missing = StartWithTheBuildOnADataDisk("", "");
    if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
    const std::string kept = OnDrive(AppFolder) + ".4242.old";
    CopyTree(DiskFolder(), kept);
    const Tree keptTree = ReadTree(kept);
    ASSERT_TRUE(disk_->Unmount());
    StopStorage();

    const ToolResult absent = Simulate();

    EXPECT_EQ(absent.status, 0) << absent.err;
    const Lines events = Events(absent);
    EXPECT_NE(std::find(events.begin(), events.end(), Error(OutOfReachText)), events.end()) << Show(absent.Lines());
    EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link_) << Show(ProductNames());
    EXPECT_TRUE(ReadTree(kept) == keptTree) << Show(ProductNames());
}

// Beside the user's link set aside by an update that did not end, a whole
// kept folder of a newer version from another one: the link is what the
// user set up as the application folder, and goes back, with the disk or
// without it; the folder goes.
TEST_F(AbsentDisk, TheUsersLinkGoesBackBeforeANewerKeptFolder) {
    for (const bool diskPresent : {false, true}) {
        SCOPED_TRACE(diskPresent ? "the disk present" : "the disk absent");
        const std::string missing = StartWithTheBuildOnADataDisk();
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        Simulate({"--answer", "yes"}, Crashing);
        const std::string kept =
            OnDrive(ProductFolder) + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".old";
        MakeFolders(kept + "/bin");
        MakeFolders(kept + "/text");
        CopyFile(QEL_SAMPLE_APP_NEW, kept + "/bin/quelmarin-creo.dll");
        StopStorage();
        if (diskPresent) {
            const ToolResult next = Simulate({}, Crashing);
            EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
            ExpectTheUsersLinkInPlace();
            EXPECT_TRUE(ReadTree(BuildOnDisk()) == build_);
        } else {
            ASSERT_TRUE(disk_->Unmount());
            const ToolResult next = Simulate({}, Crashing);
            EXPECT_EQ(Events(next), (Lines{PreviousPutBack, Error(OutOfReachText),
                                           Error(CheckFailed(NoUpdateInformation)), "initialize: 0",
                                           "unload: (none) -> -2", "terminate: done"}))
                << Show(next.Lines());
            ExpectTheUsersLinkInPlace();
            ExpectTheNextStartWithTheDisk();
        }
    }
}

// The disk drops out right after the update has set the link aside, and
// Creo refuses the new build: the link goes back into place, but nothing
// can be loaded through it. The update command run again in that session
// says that Quelmarin stays stopped, asks nothing and changes nothing; the
// next start with the disk back loads the installed build through the link.
TEST_F(AbsentDisk, TheCommandAfterAnUpdateThatLeftNothingLoadedSaysItStaysStopped) {
    const std::string missing = StartWithTheBuildOnADataDisk();
    if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;

    const ToolResult run =
        Simulate({"--answer", "yes", "--load-error", "2:-1", "--command", "quelmarin_update"},
                 Faults({{"QEL_DETACH_AFTER_RENAME_TO", ".old"}, {"QEL_DETACH_MOUNT", DiskFolder()}}));

    EXPECT_EQ(run.status, 0) << run.err;
    const Lines events = Events(run);
    const auto started = std::find(events.begin(), events.end(), "initialize: 0");
    ASSERT_NE(started, events.end()) << Show(events);
    EXPECT_EQ(Lines(started + 1, events.end()), (Lines{ErrorDialog(StoppedReport), "command: quelmarin_update -> 0",
                                                       "unload: Quelmarin -> -2", "terminate: done"}))
        << Show(events);
    EXPECT_EQ(run.Lines("dialog:").size(), 2u) << Show(events);
    EXPECT_EQ(run.out.find(UpToDate), std::string::npos) << Show(events);
    ExpectTheUsersLinkInPlace();

    ExpectTheNextStartWithTheDisk();
}

}  // namespace
