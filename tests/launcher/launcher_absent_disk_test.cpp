// An application folder that is the user's own link to a build on a data
// disk (or whose bin or text folder is), with that disk absent at a start
// (a USB disk, a network share that comes up after the PC, a disk unlocked
// after login): the disk is a real ext4 image, unmounted for the start
// without it and mounted again for the next one. While the link leads
// nowhere or to an empty folder, an interrupted update puts it back as at
// any other start, nothing is downloaded or installed over it or
// elsewhere, the user reads that the build cannot be reached, with the
// link, its target and the ways out, and the start with the disk back
// loads it through that very link. A link that is reached, to a build that
// is not whole, is damaged instead: the build is installed afresh, the
// link goes as a link, and whatever stops that repair, no later start puts
// it back, with the disk there or not.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "DiskFaults.h"
#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "support/TempDir.h"

namespace {

using namespace quelmarin::testing;

// A build on the data disk linked in: the link below the application folder
// ("" for the folder itself) and where it leads below the disk's folder.
struct LinkedLayout {
    const char* name;
    std::string linked;
    std::string target;
};
// The user's damaged links a repair replaces: the application folder, or its
// bin folder, a link to a folder on the disk without the library.
const LinkedLayout kDamagedLayouts[] = {
    {"the application folder is the link", "", "/MyBuild"},
    {"the bin folder is the link", "/bin", "/MyBin"},
};

// What the user reads of an installation that cannot be reached: the link
// (a Windows path) that leads nowhere, where it leads (as the user knows the
// place: a Windows path on a drive, else a clean absolute path), and both
// ways out.
std::string OutOfReachText(const std::string& link, const std::string& target) {
    return "The installed Quelmarin application at " + AppFolder + " cannot be reached now: the link " + link +
           " leads to " + target +
           ", where no Quelmarin build is now (nothing is there, or an empty folder, as while a disk is not "
           "connected). Connect the disk or share that holds it and start Creo again; or remove the link with "
           "\"rmdir " +
           link + "\" (only the link goes, not what it leads to) so that Quelmarin installs afresh when Creo starts again.";
}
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

// Where a path lies on disk, every link resolved; empty when it cannot be
// found.
std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    const std::string place = real;
    std::free(real);
    return place;
}

// How the user links a build on the data disk in: by a text relative to the
// link's folder (climbing with "..") or by an absolute one, and with the
// disk's folder on drive D: or outside every drive.
struct LinkWay {
    bool relative = false;
    bool outsideTheDrives = false;
};

class AbsentDisk : public LauncherEndToEnd {
protected:
    // The data disk's folder: drive D:, or a folder outside every drive.
    std::string DiskFolder() const { return way_.outsideTheDrives ? temp_->Sub("data") : drives_ + "/d"; }
    // The user's build on it, where the application folder leads.
    std::string BuildOnDisk() const { return DiskFolder() + "/MyBuild"; }

    // The old version installed and the new one published and served, the
    // installed build moved onto the data disk as the user's own, and the
    // application folder made a link to it; or, as given, what lies at
    // linked below the application folder moved to target below the disk's
    // folder, and linked made a link to it, the way given. Empty, or why
    // that cannot be done here.
    std::string StartWithTheBuildOnADataDisk(const std::string& linked = "", const std::string& target = "/MyBuild",
                                             LinkWay way = LinkWay()) {
        drive_.reset();
        disk_.reset();
        way_ = way;
        StartAfresh();
        StartStorage();
        MakeFolders(DiskFolder());
        disk_ = std::make_unique<Ext4Image>(temp_->Sub("disk.img"), DiskFolder(), 60);
        const std::string missing = disk_->Make();
        if (!missing.empty()) return missing;
        linkPath_ = OnDrive(AppFolder) + linked;
        target_ = DiskFolder() + target;
        link_ = LinkOntoTheDisk(linked, target);
        build_ = ReadTree(target_);
        outOfReach_ = OutOfReachText(AppFolder + WindowsPath(linked), PlaceAsTheUserKnowsIt(target));
        return "";
    }

    // Where the user reads that a link leads to target below the disk's
    // folder: "D:\..." on drive D:, else its absolute path without links.
    std::string PlaceAsTheUserKnowsIt(const std::string& target) const {
        if (way_.outsideTheDrives) return RealPath(DiskFolder()) + target;
        return "D:" + (target.empty() ? std::string("\\") : WindowsPath(target));
    }

    // Moves what lies at linked below the application folder to target below
    // the disk's folder, and makes linked a link to it: the link as it then
    // stands.
    LinkFacts LinkOntoTheDisk(const std::string& linked, const std::string& target) {
        const std::string linkPath = OnDrive(AppFolder) + linked;
        CopyTree(linkPath, DiskFolder() + target);
        TempDir::RemoveTree(linkPath);
        const std::string text = LinkText(linkPath, DiskFolder() + target);
        EXPECT_EQ(symlink(text.c_str(), linkPath.c_str()), 0);
        return LinkAt(linkPath);
    }

    // The text of a link at linkPath to place, the way the test links: the
    // place itself, or from where the link's folder lies on disk up to "/"
    // and down again to the place.
    std::string LinkText(const std::string& linkPath, const std::string& place) const {
        if (!way_.relative) return place;
        const std::string folder = RealPath(linkPath.substr(0, linkPath.rfind('/')));
        std::string text;
        for (const char c : folder) {
            if (c == '/') text += "../";
        }
        return text + RealPath(place).substr(1);
    }

    static std::string WindowsPath(std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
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

    // Moves drive C:, all it holds, onto an ext4 image of its own, for a
    // power cut of the disk that holds the application folder (the data
    // disk stays as it is): empty, or why that cannot be done here. The
    // user's link is read again, as the move made it anew.
    std::string MoveDriveCOntoAnImage() {
        const std::string drive = OnDrive("C:\\");
        drive_ = std::make_unique<Ext4Image>(temp_->Sub("drive.img"), drive, 60);
        const std::string missing = MoveDriveOntoImage(drive, temp_->Sub("seed"), *drive_);
        if (!missing.empty()) return missing;
        link_ = LinkAt(linkPath_);
        FlushFileSystem(drive);
        return "";
    }

    std::unique_ptr<Ext4Image> disk_;
    LinkWay way_;
    // Drive C: on an image, when a test moved it onto one.
    std::unique_ptr<Ext4Image> drive_;
    // The user's link onto the disk, where it leads, and what is there.
    std::string linkPath_;
    std::string target_;
    LinkFacts link_;
    Tree build_;
    // What the user reads while the disk is absent.
    std::string outOfReach_;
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
        const Lines tail = c.online ? Lines{"initialize: 0", "terminate: done"}
                                    : Lines{Error(CheckFailed(NoUpdateInformation)), "initialize: 0",
                                            "terminate: done"};
        EXPECT_EQ(Events(absent), Join({{PreviousPutBack, Error(outOfReach_)}, tail})) << Show(absent.Lines());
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
    EXPECT_EQ(Events(absent), (Lines{Error(outOfReach_), "initialize: 0", ErrorDialog(outOfReach_),
                                     "command: quelmarin_update -> 0", "terminate: done"}))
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
    const LinkedLayout cases[] = {
        {"the application folder leads to the disk's mount point", "", ""},
        {"the bin folder leads onto the disk", "/bin", "/MyBuild/bin"},
    };
    for (const LinkedLayout& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string missing = StartWithTheBuildOnADataDisk(c.linked, c.target);
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        const LinkFacts link = link_;
        const Tree onDisk = build_;
        ASSERT_TRUE(disk_->Unmount());
        StorageRequests();

        const ToolResult absent = Simulate({"--command", "quelmarin_update"});

        EXPECT_EQ(absent.status, 0) << absent.err;
        EXPECT_EQ(Events(absent),
                  (Lines{Error(outOfReach_), "initialize: 0", ErrorDialog(outOfReach_),
                         "command: quelmarin_update -> 0", "terminate: done"}))
            << Show(absent.Lines());
        EXPECT_FALSE(AsksForTheApplication(StorageRequests()));
        EXPECT_TRUE(LinkAt(linkPath_) == link) << Show(ProductNames());
        EXPECT_EQ(ProductNames(), CleanProduct);

        ASSERT_TRUE(disk_->MountAgain());
        StopStorage();
        const ToolResult back = Simulate();
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(Events(back), OfflineStart(OldVersion)) << Show(back.Lines());
        EXPECT_TRUE(LinkAt(linkPath_) == link);
        EXPECT_TRUE(ReadTree(target_) == onDisk);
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
    EXPECT_EQ(Events(absent), (Lines{PreviousPutBack, Error(outOfReach_), Error(CheckFailed(NoUpdateInformation)),
                                     "initialize: 0", "terminate: done"}))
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
    EXPECT_NE(std::find(events.begin(), events.end(), Error(outOfReach_)), events.end()) << Show(absent.Lines());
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
            EXPECT_EQ(Events(next), (Lines{PreviousPutBack, Error(outOfReach_),
                                           Error(CheckFailed(NoUpdateInformation)), "initialize: 0",
                                           "terminate: done"}))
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
                                                       "terminate: done"}))
        << Show(events);
    EXPECT_EQ(run.Lines("dialog:").size(), 2u) << Show(events);
    EXPECT_EQ(run.out.find(UpToDate), std::string::npos) << Show(events);
    ExpectTheUsersLinkInPlace();

    ExpectTheNextStartWithTheDisk();
}

// Which builds behind the user's links cannot be reached now, and which are
// damaged. Out of reach: a link on the way to the missing library or text
// folder leads nowhere or to an empty folder, as while the disk is absent
// (the link then leads nowhere, or to the disk's empty mount point), and
// as a link to an empty folder on the connected disk does too (made for a
// first installation, or emptied to reinstall). The start and the restart
// say so, naming the link, where it leads and both ways out, ask the
// storage nothing and leave every link as it is; the way out (the disk
// connected, or the link removed) loads or installs the build. Damaged: a
// link that is reached, to a build without its library (quarantined): the
// start installs a whole build as for a damaged folder, the link goes as a
// link and nothing it leads to changes, and the restart loads that build.
TEST_F(AbsentDisk, OnlyALinkThatLeadsNowhereMakesTheBuildOutOfReach) {
    enum class Change { kDiskAbsent, kTargetEmptied, kLibraryQuarantined };
    struct Case {
        const char* name;
        std::string linked;  // below the application folder: the link ("" for the folder itself)
        std::string target;  // below the disk's folder: where the link leads
        Change change;
        LinkWay way = LinkWay();  // by default an absolute link onto drive D:
    } cases[] = {
        {"the application folder leads nowhere, the disk absent", "", "/MyBuild", Change::kDiskAbsent},
        {"the application folder leads to the absent disk's empty mount point", "", "", Change::kDiskAbsent},
        {"the bin folder leads onto the absent disk", "/bin", "/MyBuild/bin", Change::kDiskAbsent},
        {"the application folder leads to an empty folder on the connected disk", "", "/MyBuild",
         Change::kTargetEmptied},
        {"the library quarantined behind the application folder's link", "", "/MyBuild",
         Change::kLibraryQuarantined},
        {"the library quarantined beside the text folder's link", "/text", "/MyBuild/text",
         Change::kLibraryQuarantined},
        {"the application folder's relative link leads nowhere, the disk absent", "", "/MyBuild", Change::kDiskAbsent,
         {true, false}},
        {"the application folder leads nowhere outside every drive, the disk absent", "", "/MyBuild",
         Change::kDiskAbsent, {false, true}},
        {"the bin folder's relative link leads nowhere outside every drive, the disk absent", "/bin", "/MyBuild/bin",
         Change::kDiskAbsent, {true, true}},
        {"the application folder's relative link leads to an empty folder outside every drive", "", "/MyBuild",
         Change::kTargetEmptied, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string missing = StartWithTheBuildOnADataDisk(c.linked, c.target, c.way);
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        switch (c.change) {
            case Change::kDiskAbsent:
                ASSERT_TRUE(disk_->Unmount());
                break;
            case Change::kTargetEmptied:
                TempDir::RemoveTree(target_);
                MakeFolders(target_);
                break;
            case Change::kLibraryQuarantined:
                ASSERT_EQ(unlink(OnDrive(AppDll).c_str()), 0);
                break;
        }
        const Tree behind = ReadTree(target_);
        StorageRequests();

        if (c.change == Change::kLibraryQuarantined) {
            const ToolResult repaired = Simulate();
            EXPECT_EQ(repaired.status, 0) << repaired.err;
            EXPECT_EQ(Events(repaired),
                      Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"),
                            InstalledLines(),
                            {Started(NewVersion), Loaded, Info(UpToDate), "initialize: 0", Stopped(NewVersion),
                             "unload: Quelmarin -> 0", "terminate: done"}}))
                << Show(repaired.Lines());
            EXPECT_FALSE(LinkAt(linkPath_).IsLink());
            EXPECT_EQ(ProductNames(), CleanProduct);
            EXPECT_TRUE(AppTree()["/bin/quelmarin-creo.dll"] == ReadAll(QEL_SAMPLE_APP_NEW));
            EXPECT_TRUE(ReadTree(target_) == behind);

            StopStorage();
            const ToolResult restarted = Simulate();
            EXPECT_EQ(Events(restarted), OfflineStart(NewVersion)) << Show(restarted.Lines());
            continue;
        }

        for (const char* run : {"the start", "the restart"}) {
            SCOPED_TRACE(run);
            const ToolResult absent = Simulate();
            EXPECT_EQ(absent.status, 0) << absent.err;
            EXPECT_EQ(Events(absent), (Lines{Error(outOfReach_), "initialize: 0", "terminate: done"}))
                << Show(absent.Lines());
            EXPECT_FALSE(AsksForTheApplication(StorageRequests()));
            EXPECT_TRUE(LinkAt(linkPath_) == link_) << Show(ProductNames());
            EXPECT_EQ(ProductNames(), CleanProduct);
            EXPECT_TRUE(ReadTree(target_) == behind);
        }

        if (c.change == Change::kDiskAbsent) {
            ASSERT_TRUE(disk_->MountAgain());
            StopStorage();
            const ToolResult back = Simulate();
            EXPECT_EQ(Events(back), OfflineStart(OldVersion)) << Show(back.Lines());
            EXPECT_TRUE(LinkAt(linkPath_) == link_);
            EXPECT_TRUE(ReadTree(target_) == build_);
        } else {
            // The way out the text names: the link removed, and nothing it
            // leads to ("rmdir" on Windows).
            ASSERT_EQ(unlink(linkPath_.c_str()), 0);
            const ToolResult afresh = Simulate();
            EXPECT_EQ(afresh.Lines(Info("No existing Quelmarin installation found.")).size(), 1u)
                << Show(afresh.Lines());
            EXPECT_EQ(afresh.Lines(Started(NewVersion)).size(), 1u) << Show(afresh.Lines());
            EXPECT_TRUE(ReadTree(target_) == behind);
        }
    }
}

// The installation that repairs a damaged build behind the user's link (the
// application folder is the link, or its bin folder is, onto a folder of
// the data disk that holds the user's files but no library), stopped once
// the damaged build is set aside or once the new build has taken its
// place, by a kill or a power cut (the journal having committed that
// rename), then a start with the data disk there or absent. That start
// never puts the damaged build back, whether its link is reached then or
// leads nowhere: it removes it as a leftover, the link as a link, and
// installs the build afresh, or loads the one in place; nothing says the
// build cannot be reached or was put back. Nothing on the disk changes,
// and with the disk there, the start after loads the new build without
// asking the storage for anything.
TEST_F(AbsentDisk, AKilledRepairOfADamagedLinkNeverPutsTheLinkBack) {
    // The swap's renames: the installed build away from the application's
    // name, then the new build to it.
    const std::string appFolder = "/quelmarin-creo";
    struct Stop {
        const char* name;
        ToolEnvironment faults;
        bool powerCut;  // the drive that holds the application folder is on an image of its own
        bool swapped;   // the new build had taken the application's place
    } stops[] = {
        {"killed once the damaged build is set aside", {{"QEL_KILL_AFTER_RENAME_FROM", appFolder}}, false, false},
        {"killed once the new build is renamed in", {{"QEL_KILL_AFTER_RENAME_TO", appFolder}}, false, true},
        {"a power cut once the damaged build is set aside",
         {{"QEL_SHUT_DOWN_AFTER_RENAME_FROM", appFolder},
          {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"},
          {"QEL_KILL_AFTER_RENAME_FROM", appFolder}},
         true, false},
        {"a power cut once the new build is renamed in",
         {{"QEL_SHUT_DOWN_AFTER_RENAME_TO", appFolder},
          {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"},
          {"QEL_KILL_AFTER_RENAME_TO", appFolder}},
         true, true},
    };
    const Lines newBuildRuns = {Started(NewVersion), Loaded, Info(UpToDate), "initialize: 0", Stopped(NewVersion),
                                "unload: Quelmarin -> 0", "terminate: done"};
    const Lines installedAfresh =
        Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"), InstalledLines(),
              newBuildRuns});
    const Lines foundInPlace = Join({{Info("Found Quelmarin Application - v" + NewVersion)}, newBuildRuns});
    for (const LinkedLayout& layout : kDamagedLayouts) {
        for (const Stop& stop : stops) {
            for (const bool diskPresent : {true, false}) {
                SCOPED_TRACE(std::string(layout.name) + ", " + stop.name +
                             (diskPresent ? ", the disk there" : ", the disk absent"));
                const std::string missing = StartWithTheBuildOnADataDisk(layout.linked, layout.target);
                if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
                // The user's files stay beside the quarantined library.
                std::ofstream(target_ + "/notes.txt") << "the user's notes\n";
                ASSERT_EQ(unlink(OnDrive(AppDll).c_str()), 0);
                if (stop.powerCut) {
                    const std::string noImage = MoveDriveCOntoAnImage();
                    if (!noImage.empty()) GTEST_SKIP() << "no ext4 drive here: " << noImage;
                }
                const Tree disk = ReadTree(DiskFolder());

                const ToolResult stopped = Simulate({}, Faults(stop.faults));
                ASSERT_NE(stopped.status, 0) << Show(stopped.Lines());
                if (stop.powerCut) {
                    ASSERT_TRUE(drive_->Remount());
                }
                ASSERT_EQ(Exists(OnDrive(AppDll)), stop.swapped) << Show(ProductNames());
                if (!diskPresent) {
                    ASSERT_TRUE(disk_->Unmount());
                }

                const ToolResult next = Simulate();

                EXPECT_EQ(next.status, 0) << next.err;
                EXPECT_EQ(Events(next), stop.swapped ? foundInPlace : installedAfresh) << Show(next.Lines());
                EXPECT_FALSE(LinkAt(linkPath_).IsLink());
                EXPECT_TRUE(AppTree()["/bin/quelmarin-creo.dll"] == ReadAll(QEL_SAMPLE_APP_NEW));
                EXPECT_EQ(ProductNamesBesideTheJournalMark(), CleanProduct);

                if (!diskPresent) {
                    ASSERT_TRUE(disk_->MountAgain());
                }
                EXPECT_TRUE(ReadTree(DiskFolder()) == disk);
                StopStorage();
                const ToolResult after = Simulate();
                EXPECT_EQ(Events(after), OfflineStart(NewVersion)) << Show(after.Lines());
                EXPECT_TRUE(ReadTree(DiskFolder()) == disk);
            }
        }
    }
}

// The swap of a damaged build behind the user's link fails in the session
// that installs the new build: the new build cannot take the application's
// name, or the renames cannot be flushed. The damaged build goes back into
// place in that session, its link as it was, nothing is left beside it and
// nothing on the disk changes; the next start repairs it.
TEST_F(AbsentDisk, AFailedSwapPutsTheDamagedLinkBackInItsSession) {
    struct Failure {
        const char* name;
        ToolEnvironment faults;
    } failures[] = {
        {"the new build cannot take its name", {{"QEL_FAIL_RENAME_FROM", ".new"}}},
        {"the product folder's flush fails",
         {{"QEL_FAIL_FSYNC_OF", "/Quelmarin"}, {"QEL_FAIL_FSYNC_FROM_RENAME_TO", "/quelmarin-creo"}}},
    };
    for (const LinkedLayout& layout : kDamagedLayouts) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(layout.name) + ", " + failure.name);
            const std::string missing = StartWithTheBuildOnADataDisk(layout.linked, layout.target);
            if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
            std::ofstream(target_ + "/notes.txt") << "the user's notes\n";
            ASSERT_EQ(unlink(OnDrive(AppDll).c_str()), 0);
            const Tree disk = ReadTree(DiskFolder());

            const ToolResult failed = Simulate({}, Faults(failure.faults));

            EXPECT_EQ(failed.status, 0) << failed.err;
            EXPECT_EQ(failed.Lines(Error("The installed application could not be replaced.")).size(), 1u)
                << Show(failed.Lines());
            EXPECT_TRUE(failed.Lines(Started(NewVersion)).empty()) << Show(failed.Lines());
            EXPECT_TRUE(LinkAt(linkPath_) == link_) << Show(ProductNames());
            EXPECT_EQ(ProductNames(), CleanProduct);
            EXPECT_TRUE(ReadTree(DiskFolder()) == disk);

            const ToolResult next = Simulate();
            EXPECT_EQ(next.Lines(Started(NewVersion)).size(), 1u) << Show(next.Lines());
            EXPECT_FALSE(LinkAt(linkPath_).IsLink());
            EXPECT_TRUE(ReadTree(DiskFolder()) == disk);
        }
    }
}

// An update of a build whose text folder is the user's link onto the data
// disk (and its bin folder too, in the second case), whose commit can
// neither rename the kept folder nor remove its text link once the library
// is taken away: a folder without its library is no kept build, whatever
// links it holds. The update stands, the next start removes the leftover
// (its links as links) and loads the new build, and so does the one after;
// nothing on the disk changes.
TEST_F(AbsentDisk, AKeptFolderWithoutItsLibraryIsNeverPutBack) {
    const ToolEnvironment commitHalfDone = Faults({{"QEL_FAIL_RENAME_FROM", ".old"}, {"QEL_FAIL_REMOVE_IN", ".old/text"}});
    const Lines newBuildStarts = {Info("Found Quelmarin Application - v" + NewVersion),
                                  Started(NewVersion),
                                  Loaded,
                                  Info(UpToDate),
                                  "initialize: 0",
                                  Stopped(NewVersion),
                                  "unload: Quelmarin -> 0",
                                  "terminate: done"};
    for (const bool binLinked : {false, true}) {
        SCOPED_TRACE(binLinked ? "the bin and text folders are links" : "the text folder is a link");
        const std::string missing = StartWithTheBuildOnADataDisk("/text", "/MyText");
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        if (binLinked) LinkOntoTheDisk("/bin", "/MyBin");
        const Tree disk = ReadTree(DiskFolder());

        const ToolResult updated = Simulate({"--answer", "yes"}, commitHalfDone);

        EXPECT_EQ(updated.status, 0) << updated.err;
        EXPECT_EQ(Events(updated), UpdatedAtStart()) << Show(updated.Lines());
        EXPECT_EQ(NamesEndingIn(ProductNames(), ".old").size(), 1u) << Show(ProductNames());
        for (const char* run : {"the start", "the restart"}) {
            SCOPED_TRACE(run);
            const ToolResult next = Simulate();
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(Events(next), newBuildStarts) << Show(next.Lines());
            EXPECT_EQ(ProductNames(), CleanProduct);
            EXPECT_TRUE(ReadTree(DiskFolder()) == disk);
        }
    }
}

// A start while the disk is absent loads nothing. The disk is connected,
// and the user runs the update command in that session: with nothing newer
// on the storage, it says that Creo must start again, never that the
// version is up to date, and the session's end unloads nothing; an update
// the storage offers is taken, loads the new build, and the end unloads
// that.
TEST_F(AbsentDisk, TheCommandOnceTheDiskIsBackNeverCallsWhatDidNotStartUpToDate) {
    for (const bool updatePublished : {false, true}) {
        SCOPED_TRACE(updatePublished ? "an update published" : "nothing newer published");
        const std::string missing = StartWithTheBuildOnADataDisk();
        if (!missing.empty()) GTEST_SKIP() << "no data disk here: " << missing;
        if (!updatePublished) Publish(QEL_SAMPLE_APP_OLD);
        ASSERT_TRUE(disk_->Unmount());
        const std::string go = temp_->Sub(updatePublished ? "go-update" : "go");

        Lines options = {"--wait-at", "command:1=" + go, "--command", "quelmarin_update"};
        if (updatePublished) options.insert(options.end(), {"--answer", "yes"});
        BackgroundTool simulator;
        ASSERT_TRUE(simulator.Start(SimulatorCommand(options), SimulatorEnvironment({})));
        Lines seen;
        ASSERT_TRUE(ReadUntil(simulator, "waiting:", seen)) << Show(seen);
        ASSERT_TRUE(disk_->MountAgain());
        std::ofstream(go) << "go";
        const ToolResult session = FinishSimulation(simulator, seen);

        EXPECT_EQ(session.status, 0) << session.err;
        EXPECT_EQ(session.out.find(UpToDate), std::string::npos) << Show(session.Lines());
        const Lines events = Events(session);
        if (!updatePublished) {
            EXPECT_EQ(events, (Lines{Error(outOfReach_), "initialize: 0",
                                     Dialog("Please select an option to proceed.", NotStarted, "ok"),
                                     "command: quelmarin_update -> 0", "terminate: done"}))
                << Show(session.Lines());
            EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link_);
        } else {
            EXPECT_EQ(session.Lines(Started(NewVersion)).size(), 1u) << Show(session.Lines());
            ASSERT_GE(events.size(), 4u) << Show(session.Lines());
            EXPECT_EQ(Lines(events.end() - 4, events.end()),
                      (Lines{"command: quelmarin_update -> 0", Stopped(NewVersion), "unload: Quelmarin -> 0",
                             "terminate: done"}))
                << Show(session.Lines());
        }
    }
}

}  // namespace
