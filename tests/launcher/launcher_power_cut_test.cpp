// A power cut after an update: the new build's files and folders are on the
// disk, each flushed on its own (each file through the handle that wrote it,
// as it is extracted), before the application is unloaded and
// before the build takes the application's name; the renames that put it in
// place are on the disk before the replaced build is given up or a first
// installation is reported, and the rename that gives it up is on the disk
// before the update is reported, so the next start loads a whole build, the
// one the user was told of. Nothing flushes a whole file system.
// Shown by the order of the calls, by the flushes the host simulator's
// process makes, by flushes that fail, and by real power cuts, disks that
// drop out and file systems that turn read-only: the drive on a
// loop-mounted ext4 image whose file system is shut down without writing
// what its journal does not yet hold, or meets an error.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DiskFaults.h"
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
        if (call.service == L"MoveFile" || call.service == L"FlushFolder" ||
            call.service == L"FlushFileBuffers" || (call.service == L"RemoveTree" && detail == Archive)) {
            kept.push_back(platform::WideToUtf8(call.service) + " " + detail);
        }
    }
    return kept;
}

size_t IndexOf(const Lines& lines, const std::string& wanted) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), wanted) - lines.begin());
}

// The prepared build's files (as they are extracted) and folders are
// flushed one by one, each folder after what it holds, before the archive
// goes and anything installed changes; after the swap's renames and after the commit's, only the folder
// that holds the renamed entries is flushed. An application folder that is
// the user's link has its record flushed, and the record's entry, before
// the swap sets the link aside.
TEST(DeploymentFlush, TheBuildIsFlushedBeforeTheSwapAndTheRenamesAfterIt) {
    TempDir temp("qelflush");
    platform::SetDriveRoot(L'c', temp.Path());
    const std::string id = std::to_string(platform::GetCurrentProcessId());
    const std::string app = "C:\\apps\\quelmarin-creo";
    const std::string prepared = app + "." + id + ".new";
    const std::string products = "FlushFolder C:\\apps";
    const std::string removal = "RemoveTree " + Archive;
    const Lines swapAndCommit = {"MoveFile " + app + " -> " + app + "." + id + ".old",
                                 "MoveFile " + prepared + " -> " + app, products,
                                 "MoveFile " + app + "." + id + ".old -> " + app + "." + id + ".del", products};
    const Lines buildFlushes = {
        "FlushFileBuffers " + prepared + "\\bin\\quelmarin-creo.dll",
        "FlushFileBuffers " + prepared + "\\text\\version.txt",
        "FlushFolder " + prepared,
        "FlushFolder " + prepared + "\\bin",
        "FlushFolder " + prepared + "\\text",
    };
    struct Case {
        const char* name;
        bool installed;
        bool usersLink;  // the application folder is the user's link to the installed build
        Lines expected;  // after the build's flushes
    } cases[] = {
        // The swap's two renames, the product folder's flush, then the
        // commit's rename, flushed before the update is reported.
        {"an update", true, false, Join({{removal}, swapAndCommit})},
        {"an update of the user's link", true, true,
         Join({{"FlushFileBuffers " + app + "." + id + ".link", products, removal}, swapAndCommit})},
        // The one rename, then the product folder's flush, before success
        // is reported.
        {"a first installation", false, false, {removal, "MoveFile " + prepared + " -> " + app, products}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::RemoveTree(temp.Sub("apps"));
        TempDir::RemoveTree(temp.Sub("users"));
        MakeFolders(temp.Sub("apps"));
        const std::string installed = temp.Sub(c.usersLink ? "users/build" : "apps/quelmarin-creo");
        if (c.installed) {
            MakeFolders(installed + "/bin");
            MakeFolders(installed + "/text");
            std::ofstream(installed + "/bin/quelmarin-creo.dll") << "old library";
        }
        if (c.usersLink) {
            ASSERT_EQ(symlink(installed.c_str(), temp.Sub("apps/quelmarin-creo").c_str()), 0);
        }
        ZipBuilder zip;
        zip.AddFile("quelmarin-creo-v1.4.0.12/bin/quelmarin-creo.dll", "new library");
        zip.AddFile("quelmarin-creo-v1.4.0.12/text/version.txt", "1.4.0.12");
        zip.WriteTo(temp.Sub("apps/update.zip"));

        quelmarin::QelError deployed;
        Lines calls;
        {
            const CallLogRecording recording;
            deployed = QelVersionBuilds::DeployBuild(QelFile(QelString(platform::Utf8ToWide(app + "\\"))),
                                                     QelFile(QelString(platform::Utf8ToWide(Archive))));
            calls = MovesAndFlushes();
        }
        EXPECT_FALSE(deployed.IsError()) << deployed.GetMessage();
        EXPECT_EQ(ReadAll(temp.Sub("apps/quelmarin-creo/bin/quelmarin-creo.dll")), "new library");
        if (c.usersLink) {
            EXPECT_EQ(ReadAll(installed + "/bin/quelmarin-creo.dll"), "old library");
        }
        ASSERT_GE(calls.size(), buildFlushes.size()) << Show(calls);
        // The build's flushes come first, in the order the disk lists its
        // entries: each folder after what it holds, the build's own folder
        // last.
        Lines build(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(buildFlushes.size()));
        EXPECT_EQ(build.back(), "FlushFolder " + prepared) << Show(calls);
        EXPECT_LT(IndexOf(build, buildFlushes[0]), IndexOf(build, buildFlushes[3])) << Show(calls);
        EXPECT_LT(IndexOf(build, buildFlushes[1]), IndexOf(build, buildFlushes[4])) << Show(calls);
        std::sort(build.begin(), build.end());
        EXPECT_EQ(build, buildFlushes) << Show(calls);
        EXPECT_EQ(Lines(calls.begin() + static_cast<std::ptrdiff_t>(buildFlushes.size()), calls.end()), c.expected)
            << Show(calls);
    }
    platform::ResetDriveRoots();
}

// ----- A flush that fails -----

// Every flush of the file or folder whose path ends in the text fails, as on
// a failing disk.
ToolEnvironment FailingFlushOf(const std::string& pathEnd) { return Faults({{"QEL_FAIL_FSYNC_OF", pathEnd}}); }

bool Holds(const Lines& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// The path below the prepared build's folder ("" for the folder itself)
// that a "flush: fsync <path>" line names; false for another line.
bool PreparedBuildPath(const std::string& line, std::string& inside) {
    const std::string prefix = "flush: fsync ";
    if (line.rfind(prefix, 0) != 0) return false;
    const size_t mark = line.find(".new", prefix.size());
    if (mark == std::string::npos || (mark + 4 < line.size() && line[mark + 4] != '/')) return false;
    inside = line.substr(mark + 4);
    return true;
}

// What the host simulator's process flushes during an update:
// every file and folder of the new build before the application is unloaded,
// only the product folder while it is out of the host, and never a whole
// file system.
TEST_F(LauncherEndToEnd, TheNewBuildIsOnTheDiskBeforeTheApplicationIsUnloaded) {
    StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "yes"}, Faults({{"QEL_RECORD_FLUSHES", "1"}}));

    EXPECT_EQ(result.status, 0) << result.err;
    const Lines lines = result.Lines();
    ASSERT_TRUE(Holds(Events(result), Info(UpgradeComplete))) << Show(lines);
    const size_t unload = IndexOf(lines, "unload: Quelmarin -> 0");
    ASSERT_LT(unload, lines.size()) << Show(lines);
    // The new build's load, after the unload.
    const size_t load = static_cast<size_t>(
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(unload), lines.end(), Loaded) - lines.begin());
    Lines built;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string inside;
        if (PreparedBuildPath(lines[i], inside)) {
            built.push_back(inside);
            EXPECT_LT(i, unload) << lines[i] << "\n" << Show(lines);
        }
        EXPECT_NE(lines[i].rfind("flush: syncfs", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].rfind("flush: sync ", 0), 0u) << lines[i];
    }
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, Lines({"", "/bin", "/bin/quelmarin-creo.dll", "/text", "/text/version.txt"})) << Show(lines);
    // While the application is out of the host, only the renames are made
    // lasting.
    Lines whileUnloaded;
    for (size_t i = unload; i < load && i < lines.size(); ++i) {
        if (lines[i].rfind("flush: ", 0) == 0) whileUnloaded.push_back(lines[i]);
    }
    EXPECT_EQ(whileUnloaded, Lines({"flush: fsync " + OnDrive(ProductFolder)})) << Show(lines);
}

// A build that cannot be put on the disk is not installed: it fails the
// update before the application leaves the host, and nothing installed
// changes; a first installation installs nothing. The user is told why. So
// is an update of an application folder that is the user's link, whose
// record cannot be put on the disk.
TEST_F(LauncherEndToEnd, ABuildThatCannotBeFlushedChangesNothing) {
    struct Case {
        const char* name;
        bool installed;
        std::string failing;     // the end of the path whose flush fails
        bool usersLink = false;  // the application folder is the user's link to the installed build
    } cases[] = {
        {"an update, a file", true, "/text/version.txt"},
        {"an update, the build's folder", true, ".new"},
        {"a first installation, a folder", false, ".new/bin"},
        // Flushed through the handle that wrote it, while the extraction
        // goes on.
        {"a first installation, a file", false, ".new/bin/quelmarin-creo.dll"},
        {"the user's link, its record", true, ".link", true},
        // The folder that holds the record's entry.
        {"the user's link, the product folder", true, "/Quelmarin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tree before = StartServing(c.installed);
        const LinkFacts link = c.usersLink ? LinkApplicationFolder() : LinkFacts();

        const ToolResult result =
            Simulate(c.installed ? Lines{"--answer", "yes"} : Lines{}, FailingFlushOf(c.failing));

        EXPECT_EQ(result.status, 0) << result.err;
        const Lines events = Events(result);
        EXPECT_TRUE(Holds(events, Error("The folder for the new version could not be prepared."))) << Show(events);
        EXPECT_FALSE(Holds(events, Info(UpgradeComplete))) << Show(events);
        EXPECT_EQ(AppTree(), before);
        EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link);
        if (c.installed) {
            // Never out of the host until it ends.
            EXPECT_TRUE(Holds(events, Error(DownloadFailedReport))) << Show(events);
            EXPECT_EQ(std::count(events.begin(), events.end(), Started(OldVersion)), 1) << Show(events);
            EXPECT_EQ(std::count(events.begin(), events.end(), "unload: Quelmarin -> 0"), 1) << Show(events);
            EXPECT_EQ(events.back(), "terminate: done") << Show(events);
        } else {
            EXPECT_TRUE(Holds(events, InstallFailedDialog)) << Show(events);
        }
        Lines product = CleanProduct;
        if (!c.installed) product.erase(product.begin());
        EXPECT_EQ(ProductNames(), product);
    }
}

// When the renames that put the new build in place cannot be made sure to
// be on the disk, the swap is undone: the installed build stays, and is
// loaded again; a first installation installs nothing. Either way the user
// is told.
TEST_F(LauncherEndToEnd, AnUpdateWhoseFlushFailsKeepsWhatWasInstalled) {
    struct Case {
        const char* name;
        bool installed;
        Lines answers;
    } cases[] = {{"an update", true, {"--answer", "yes"}}, {"a first installation", false, {}}};
    const std::string cannotReplace = Error("The installed application could not be replaced.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tree before = StartServing(c.installed);

        // The product folder holds the renamed entries.
        const ToolResult result = Simulate(c.answers, FailingFlushOf("/Quelmarin"));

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

// The new build when it is whole: the library and the version text of the
// published build.
Tree WholeNewBuild() {
    return {{"/bin", "<dir>"},
            {"/bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_NEW)},
            {"/text", "<dir>"},
            {"/text/version.txt", "Quelmarin sample application " + NewVersion + "\n"}};
}

// The disk goes right after one of the update's renames: the power is cut
// (the journal has just committed the rename, and the process ends), or the
// disk drops out (the journal may or may not have committed it, and the
// update goes on, its flushes failing). What the user was told holds at the
// next start, which finds a whole build: a first installation is whole
// before it takes the application's name, and an update whose commit cannot
// be made lasting says that the previous version may come back. An
// application folder that is the user's link fares as a folder: its record
// is on the disk before the link is set aside, and the next start puts
// that very link back, or finds it still in place.
TEST_F(LauncherEndToEnd, TheDiskGoingRightAfterARenameLeavesAWholeBuild) {
    const std::string oldLibrary = ReadAll(QEL_SAMPLE_APP_OLD);
    const Tree wholeOld = {{"/bin", "<dir>"},
                           {"/bin/quelmarin-creo.dll", oldLibrary},
                           {"/text", "<dir>"},
                           {"/text/version.txt", "installed\n"}};
    const std::string uncommitted =
        Error("Quelmarin was updated, but the previous version could not be set aside, so it will return the next "
              "time Creo starts.\\n\\nPlease contact Quelmarin support.");
    struct Case {
        const char* name;
        bool installed;
        std::string renamedTo;  // the end of the new name after which the disk goes
        bool journalCommits;    // the rename, before the disk goes
        bool powerCut;          // else the update goes on
        std::string told;       // what the user reads (empty: the run is cut)
        std::string nextVersion;
        Tree nextTree;
        Lines repaired;          // what the next start says of its repair
        bool usersLink = false;  // the application folder is the user's link to the installed build
    } cases[] = {
        {"a first installation, power cut once it has the name", false, "/quelmarin-creo", true, true, "",
         NewVersion, WholeNewBuild(), {}},
        {"an update, power cut after the swap", true, "/quelmarin-creo", true, true, "", OldVersion, wholeOld,
         {PutBack(OldVersion)}},
        {"an update, the disk drops out after the commit's rename", true, ".del", false, false, uncommitted,
         OldVersion, wholeOld, {PutBack(OldVersion)}},
        {"an update, the disk drops out once the commit's rename is written", true, ".del", true, false,
         uncommitted, NewVersion, WholeNewBuild(), {}},
        {"the user's link, power cut once it is set aside", true, ".old", true, true, "", OldVersion, wholeOld,
         {PutBack(OldVersion)}, true},
        {"the user's link, power cut before the journal has its setting aside", true, ".old", false, true, "",
         OldVersion, wholeOld, {}, true},
        {"the user's link, power cut after the swap", true, "/quelmarin-creo", true, true, "", OldVersion,
         wholeOld, {PutBack(OldVersion)}, true},
        {"the user's link, the disk drops out after the commit's rename", true, ".del", false, false, uncommitted,
         OldVersion, wholeOld, {PutBack(OldVersion)}, true},
        {"the user's link, the disk drops out once the commit's rename is written", true, ".del", true, false,
         uncommitted, NewVersion, WholeNewBuild(), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) StartEmpty();
        const std::string drive = OnDrive("C:\\");
        // The journal commits only when asked to, never by its own timer
        // during the run.
        Ext4Image image(temp_->Sub("drive.img"), drive, 60);
        const std::string missing = MoveDriveOntoImage(drive, temp_->Sub("seed"), image);
        if (!missing.empty()) GTEST_SKIP() << "no ext4 drive here: " << missing;
        if (c.installed) InstallApp(QEL_SAMPLE_APP_OLD);
        const LinkFacts link = c.usersLink ? LinkApplicationFolder() : LinkFacts();
        const Tree users = ReadTree(UsersBuild());
        Publish(QEL_SAMPLE_APP_NEW);
        FlushFileSystem(drive);
        StartStorage();

        ToolEnvironment faults = {{"QEL_SHUT_DOWN_AFTER_RENAME_TO", c.renamedTo}};
        if (c.journalCommits) faults.push_back({"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"});
        if (c.powerCut) faults.push_back({"QEL_KILL_AFTER_RENAME_TO", c.renamedTo});
        const ToolResult run = Simulate(c.installed ? Lines{"--answer", "yes"} : Lines{}, Faults(faults));
        if (c.powerCut) {
            EXPECT_NE(run.status, 0) << Show(run.Lines());
        } else {
            EXPECT_TRUE(Holds(Events(run), c.told)) << Show(run.Lines());
            EXPECT_FALSE(Holds(Events(run), Info(UpgradeComplete))) << Show(run.Lines());
        }

        ASSERT_TRUE(image.Remount());
        StopStorage();
        const ToolResult next = Simulate();

        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(Events(next), OfflineStart(c.nextVersion, c.repaired)) << Show(next.Lines());
        EXPECT_EQ(AppTree(), c.nextTree);
        EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == (c.nextVersion == OldVersion ? link : LinkFacts()));
        EXPECT_TRUE(ReadTree(UsersBuild()) == users);
        EXPECT_EQ(ProductNamesBesideTheJournalMark(), CleanProduct);
    }
}

// The swap's renames cannot be made lasting: the product folder's flush
// fails. When the installed build goes back into place, the user is told
// that the update failed, and that build runs on. When the file system has
// turned read-only (a disk fault, mounted errors=remount-ro), nothing goes
// back: the new build stays in place and runs, and the user is told that
// the previous version returns at the next start, which it does (the
// journal may or may not have committed the swap's renames).
TEST_F(LauncherEndToEnd, ASwapThatCannotBeMadeLastingTellsWhatRuns) {
    const Tree wholeOld = {{"/bin", "<dir>"},
                           {"/bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_OLD)},
                           {"/text", "<dir>"},
                           {"/text/version.txt", "installed\n"}};
    // From the unload for the swap to the end of the update: the build in
    // place loaded again, and the report.
    const Lines failed = {Error("The installed application could not be replaced."),
                          Text("Could not deploy the Quelmarin update... please contact Quelmarin support."),
                          Started(OldVersion), Loaded, Error(DownloadFailedReport)};
    const Lines updated = {
        Started(NewVersion), Loaded,
        Error("Quelmarin was updated, but the previous version could not be set aside, so it will return the next "
              "time Creo starts.\\n\\nPlease contact Quelmarin support.")};
    struct Case {
        const char* name;
        ToolEnvironment faults;
        Lines told;
        std::string runs;  // the version that runs once the update has ended
        Lines repaired;    // what the next start says of its repair
    } cases[] = {
        {"the flush fails, the installed build goes back", {{"QEL_FAIL_FSYNC_OF", "/Quelmarin"}}, failed,
         OldVersion, {}},
        {"read-only after the swap, its renames committed",
         {{"QEL_READ_ONLY_AFTER_RENAME_TO", "/quelmarin-creo"}, {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"}}, updated,
         NewVersion, {PutBack(OldVersion)}},
        {"read-only after the swap, its renames lost", {{"QEL_READ_ONLY_AFTER_RENAME_TO", "/quelmarin-creo"}},
         updated, NewVersion, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) StartEmpty();
        const std::string drive = OnDrive("C:\\");
        Ext4Image image(temp_->Sub("drive.img"), drive, 60, ",errors=remount-ro");
        const std::string missing = MoveDriveOntoImage(drive, temp_->Sub("seed"), image);
        if (!missing.empty()) GTEST_SKIP() << "no ext4 drive here: " << missing;
        if (!CanRaiseFileSystemError(drive)) GTEST_SKIP() << "this system cannot raise an ext4 error on demand";
        InstallApp(QEL_SAMPLE_APP_OLD);
        Publish(QEL_SAMPLE_APP_NEW);
        FlushFileSystem(drive);
        StartStorage();

        const ToolResult run = Simulate({"--answer", "yes"}, Faults(c.faults));

        EXPECT_EQ(run.status, 0) << run.err;
        const Lines events = Events(run);
        const auto unloaded = std::find(events.begin(), events.end(), "unload: Quelmarin -> 0");
        const auto initialized = std::find(unloaded, events.end(), "initialize: 0");
        ASSERT_NE(initialized, events.end()) << Show(events);
        EXPECT_EQ(Lines(unloaded + 1, initialized), c.told) << Show(events);
        EXPECT_EQ(Lines(initialized + 1, events.end()), (Lines{Stopped(c.runs), "unload: Quelmarin -> 0", "terminate: done"}))
            << Show(events);

        ASSERT_TRUE(image.Remount());
        StopStorage();
        const ToolResult next = Simulate();

        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(Events(next), OfflineStart(OldVersion, c.repaired)) << Show(next.Lines());
        EXPECT_EQ(AppTree(), wholeOld);
        // Nothing is left beside the application.
        EXPECT_EQ(ProductNamesBesideTheJournalMark(), CleanProduct);
    }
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) StartEmpty();
        // Drive C: moves onto the image, all it held with it.
        const std::string drive = OnDrive("C:\\");
        Ext4Image image(temp_->Sub("drive.img"), drive, c.commitSeconds);
        const std::string missing = MoveDriveOntoImage(drive, temp_->Sub("seed"), image);
        if (!missing.empty()) GTEST_SKIP() << "no power cut here: " << missing;
        if (c.installed) InstallApp(QEL_SAMPLE_APP_OLD);
        Publish(QEL_SAMPLE_APP_NEW);
        // What stood before the update is on the disk.
        FlushFileSystem(drive);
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

// A restart may bring the product folder's file system back under another
// device number (disks found in another order, volumes numbered as they are
// mounted). The record of the user's link set aside holds to what the
// restart keeps, so whatever ended the update, the next start puts that
// very link back, as it does with the same number.
TEST_F(LauncherEndToEnd, TheUsersLinkSetAsideComesBackUnderAnotherDeviceNumber) {
    const ToolEnvironment crashing = {{"QEL_SAMPLE_APP_CRASH", NewVersion}};
    struct Case {
        const char* name;
        ToolEnvironment faults;
        bool powerCut;  // else the disk is only unmounted
    } cases[] = {
        {"a power cut once the link is set aside",
         {{"QEL_SHUT_DOWN_AFTER_RENAME_TO", ".old"}, {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"},
          {"QEL_KILL_AFTER_RENAME_TO", ".old"}},
         true},
        {"killed once the link is set aside", {{"QEL_KILL_AFTER_RENAME_TO", ".old"}}, false},
        {"the new build crashes the host while it loads", crashing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) StartEmpty();
        const std::string drive = OnDrive("C:\\");
        Ext4Image image(temp_->Sub("drive.img"), drive, 60);
        const std::string missing = MoveDriveOntoImage(drive, temp_->Sub("seed"), image);
        if (!missing.empty()) GTEST_SKIP() << "no ext4 drive here: " << missing;
        InstallApp(QEL_SAMPLE_APP_OLD);
        const LinkFacts link = LinkApplicationFolder();
        const Tree before = AppTree();
        const Tree users = ReadTree(UsersBuild());
        Publish(QEL_SAMPLE_APP_NEW);
        FlushFileSystem(drive);
        StartStorage();

        const ToolResult run = Simulate({"--answer", "yes"}, Faults(c.faults));
        EXPECT_NE(run.status, 0) << Show(run.Lines());
        if (!c.powerCut) FlushFileSystem(drive);
        ASSERT_TRUE(image.RemountOnAnotherDevice());
        StopStorage();
        const ToolResult next = Simulate({}, crashing);

        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
        const LinkFacts back = LinkAt(OnDrive(AppFolder));
        EXPECT_EQ(back.inode, link.inode);
        EXPECT_EQ(back.target, link.target);
        EXPECT_NE(back.device, link.device);
        EXPECT_EQ(AppTree(), before);
        EXPECT_TRUE(ReadTree(UsersBuild()) == users);
        EXPECT_EQ(ProductNamesBesideTheJournalMark(), CleanProduct);
    }
}
