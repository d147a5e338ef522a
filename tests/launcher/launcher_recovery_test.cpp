// Recovery of an update that did not end: the next start-up, and each
// update check, put back the build that worked and remove the leftovers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"

namespace {

using namespace quelmarin::testing;

// The faults of the preloaded library: the variable's text makes the
// rename or removal that matches it fail, or kills the process right after
// a rename; more faults follow as further variables and texts.
ToolEnvironment RenameFault(const std::string& variable, const std::string& suffix, const ToolEnvironment& more = {}) {
    ToolEnvironment environment = {
        {"LD_PRELOAD", QEL_RENAME_FAULTS}, {variable, suffix}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

// What the user is told of a kept build that could not go back into place.
std::string KeptNotice(const std::string& version, bool noLock) {
    return "The last Quelmarin update did not finish, and version " + version + " could not be put back" +
           (noLock ? ", as the application's folder could not be locked" : "") +
           ". Both versions are kept, and no update is installed until it is back in place.\\n\\nPlease contact "
           "Quelmarin support.";
}
const std::string KeptInTheWay =
    "The version kept from an unfinished update could not be put back, so the update was not installed.";

// A whole installation of the library in the product folder, as the kept
// build of a swap that never committed (named after an ended process): its
// POSIX path.
std::string PlantKeptBuild(const std::string& product, const std::string& library) {
    const std::string kept = product + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".old";
    MakeFolders(kept + "/bin");
    MakeFolders(kept + "/text");
    CopyFile(library, kept + "/bin/quelmarin-creo.dll");
    std::ofstream(kept + "/text/version.txt") << "kept\n";
    return kept;
}

// What an interrupted update left, whatever process made it (a pid that runs
// again after a restart belongs to another program), goes before the next
// update; names an update does not give stay.
TEST_F(LauncherEndToEnd, AnUpdateRemovesTheLeftoversOfAnInterruptedOne) {
    StartWithAnUpdatePublished();
    const std::string product = OnDrive(ProductFolder) + "/";
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(getpid());
    const Lines leftovers = {"update.zip." + ended + ".part",     "quelmarin-creo." + ended + ".new",
                             "quelmarin-creo." + ended + ".old",  "quelmarin-creo." + ended + ".del",
                             "quelmarin-creo." + running + ".new", "quelmarin-creo." + running + ".old",
                             "update.zip." + running + ".part",   "update.zip"};
    // Names an update does not give (a user's own copies among them) stay.
    const Lines kept = {"quelmarin-creo.notes", "quelmarin-creo.x1.old", "other.zip.part", "update.zip.part",
                        "quelmarin-creo.new", "quelmarin-creo.old", "quelmarin-creo.20240101.old",
                        "Quelmarin-Creo.777777.OLD", "quelmarin-creo.0" + ended + ".del"};
    for (const std::string& name : leftovers) {
        if (name.find(".zip") != std::string::npos) {
            std::ofstream(product + name) << "partial";
        } else {
            MakeFolders(product + name + "/bin");
            std::ofstream(product + name + "/bin/quelmarin-creo.dll") << "partial";
        }
    }
    for (const std::string& name : kept) std::ofstream(product + name) << "kept";

    const ToolResult result = Simulate({"--answer", "yes"});

    EXPECT_EQ(result.Lines(Text("Successfully updated")).size(), 1u) << Show(result.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    Lines expected = kept;
    expected.insert(expected.end(), CleanProduct.begin(), CleanProduct.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ProductNames(), expected);
}

// A host killed between moving the installed folder aside and moving the
// new build in: the next start, even offline, puts the installation back
// before it reaches the network, says so, loads it, and leaves nothing
// beside it.
TEST_F(LauncherEndToEnd, AnInterruptedSwapIsRepairedAtTheNextStart) {
    const Tree before = StartWithAnUpdatePublished();

    const ToolResult killed = Simulate({"--answer", "yes"}, RenameFault("QEL_KILL_AFTER_RENAME_TO", ".old"));
    ASSERT_EQ(killed.status, -1) << Show(killed.Lines());
    ASSERT_FALSE(Exists(OnDrive(AppFolder)));
    // The archive went once the build was prepared from it.
    ASSERT_FALSE(Exists(OnDrive(ProductFolder) + "/update.zip"));

    StopStorage();
    const ToolResult next = Simulate();

    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// A new build that brings the host down while it loads: the swap was never
// committed, so the next start, offline too, puts the installed build back
// and says so; the update is offered again once the storage is back.
TEST_F(LauncherEndToEnd, ABuildThatCrashesTheHostIsPutBackAtTheNextStart) {
    const Tree before = StartWithAnUpdatePublished();
    const ToolEnvironment crashing = {{"QEL_SAMPLE_APP_CRASH", NewVersion}};

    const ToolResult crashed = Simulate({"--answer", "yes"}, crashing);
    ASSERT_NE(crashed.status, 0) << Show(crashed.Lines());
    ASSERT_TRUE(crashed.Lines("initialize:").empty()) << Show(crashed.Lines());
    // The new build is in place; the installed one waits whole beside it.
    ASSERT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    const Lines kept = NamesEndingIn(ProductNames(), ".old");
    ASSERT_EQ(kept.size(), 1u) << Show(ProductNames());
    EXPECT_TRUE(ReadAll(OnDrive(ProductFolder) + "/" + kept[0] + "/bin/quelmarin-creo.dll") ==
                ReadAll(QEL_SAMPLE_APP_OLD));

    StopStorage();
    const ToolResult next = Simulate({}, crashing);

    EXPECT_EQ(next.status, 0) << next.err << Show(next.Lines());
    EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);

    StartStorage();
    const ToolResult again = Simulate({"--answer", "no"}, crashing);
    EXPECT_EQ(again.Lines("dialog:"), (Lines{Question(OldVersion, NewVersion, "no")})) << Show(again.Lines());
}

// An application folder that is the user's own link to a build kept
// elsewhere, set aside as that link by an update that never committed: a
// new build that brings the host down while it loads, a host killed right
// after the link is set aside, a new build the host refuses whose way back
// fails. The next start, offline too, knows the link for the user's and puts
// that very link back, as it would a folder; what it leads to is never
// changed.
TEST_F(LauncherEndToEnd, TheUsersLinkSetAsideIsPutBackAtTheNextStart) {
    const ToolEnvironment crashing = {{"QEL_SAMPLE_APP_CRASH", NewVersion}};
    struct Case {
        const char* name;
        bool relative;
        Lines options;
        ToolEnvironment faults;
        bool crashed;  // the run ends without the host's orderly end
    } cases[] = {
        {"the new build crashes the host while it loads", false, {}, crashing, true},
        {"the new build crashes the host, a relative link", true, {}, crashing, true},
        {"killed once the link is set aside", false, {}, RenameFault("QEL_KILL_AFTER_RENAME_TO", ".old"), true},
        {"the host refuses the new build and the link cannot go back", false, {"--load-error", "2:-1"},
         RenameFault("QEL_FAIL_RENAME_FROM", ".old"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        StartStorage();
        const LinkFacts link = LinkApplicationFolder(c.relative);
        const Tree before = AppTree();
        const Tree users = ReadTree(UsersBuild());
        Lines options = {"--answer", "yes"};
        options.insert(options.end(), c.options.begin(), c.options.end());

        const ToolResult run = Simulate(options, c.faults);
        EXPECT_EQ(run.status != 0, c.crashed) << Show(run.Lines());
        EXPECT_FALSE(LinkAt(OnDrive(AppFolder)) == link) << Show(ProductNames());

        // The new build would bring the host down again, were it loaded.
        StopStorage();
        const ToolResult next = Simulate({}, crashing);

        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
        EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link);
        EXPECT_EQ(AppTree(), before);
        EXPECT_TRUE(ReadTree(UsersBuild()) == users);
        EXPECT_EQ(ProductNames(), CleanProduct);
    }
}

// Killed once the commit has begun (the replaced build renamed for
// removal, still whole): the new build has loaded and stays; nothing puts
// the replaced one back.
TEST_F(LauncherEndToEnd, AKillDuringTheCommitKeepsTheNewBuild) {
    StartWithAnUpdatePublished();

    const ToolResult killed = Simulate({"--answer", "yes"}, RenameFault("QEL_KILL_AFTER_RENAME_TO", ".del"));
    ASSERT_EQ(killed.status, -1) << Show(killed.Lines());
    ASSERT_EQ(killed.Lines(Started(NewVersion)).size(), 1u) << Show(killed.Lines());
    const Lines removing = NamesEndingIn(ProductNames(), ".del");
    ASSERT_EQ(removing.size(), 1u) << Show(ProductNames());
    ASSERT_TRUE(ReadAll(OnDrive(ProductFolder) + "/" + removing[0] + "/bin/quelmarin-creo.dll") ==
                ReadAll(QEL_SAMPLE_APP_OLD));

    StopStorage();
    const ToolResult next = Simulate();

    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Events(next), OfflineStart(NewVersion)) << Show(next.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// The host refuses the new build and the installed one cannot be put back
// (its rename fails): both builds stay whole, the user is told in a dialog,
// even at start-up, that Quelmarin stays stopped until Creo starts again,
// and the next start puts the installed one back.
TEST_F(LauncherEndToEnd, ARestoreThatFailsKeepsBothBuilds) {
    const Tree before = StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "yes", "--load-error", "2:-1"},
                                       RenameFault("QEL_FAIL_RENAME_FROM", ".old"));

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "yes")},
                    DownloadStart(OldVersion),
                    {Text("Download complete! Deploying the update..."), Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "load: " + AppDll + " -> -1",
                     Error("The installed application could not be put back."),
                     ErrorDialog("Quelmarin could not be updated, and the installed version could not be put back "
                                 "in place, so Quelmarin stays stopped until Creo starts again.\\n\\nPlease contact "
                                 "Quelmarin support."),
                     "initialize: 0", "terminate: done"}}))
        << Show(result.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    const Lines kept = NamesEndingIn(ProductNames(), ".old");
    ASSERT_EQ(kept.size(), 1u) << Show(ProductNames());
    EXPECT_EQ(ReadTree(OnDrive(ProductFolder) + "/" + kept[0]), before);

    StopStorage();
    const ToolResult next = Simulate();

    EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// A commit whose rename fails (the kept folder is held open) gives the kept
// build up all the same: without its library it is no longer whole, and
// nothing puts it back; the user is told of success, and the next start
// keeps the update. Only when nothing of it can be removed either does the
// user learn that the previous version comes back at the next start, which
// then happens; the session that made the swap leaves it alone meanwhile.
TEST_F(LauncherEndToEnd, ACommitWhoseRenameFailsGivesUpTheKeptBuildAnotherWay) {
    struct Case {
        const char* name;
        ToolEnvironment faults;
        bool committed;
    } cases[] = {
        {"the rename fails", RenameFault("QEL_FAIL_RENAME_FROM", ".old"), true},
        {"the rename and every removal fail",
         RenameFault("QEL_FAIL_RENAME_FROM", ".old", {{"QEL_FAIL_REMOVE_IN", ".old/"}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        StartStorage();
        const Tree before = AppTree();

        const ToolResult result = Simulate({"--answer", "yes", "--command", "quelmarin_update"}, c.faults);

        EXPECT_EQ(result.status, 0) << result.err;
        Lines deployed = DeployedLines(OldVersion);
        Lines told = {Info(UpgradeComplete)};
        if (!c.committed) {
            deployed.pop_back();
            told = {Error("Quelmarin was updated, but the previous version could not be set aside, so it will "
                          "return the next time Creo starts.\\n\\nPlease contact Quelmarin support.")};
        }
        EXPECT_EQ(Events(result),
                  Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                         Question(OldVersion, NewVersion, "yes")},
                        DownloadStart(OldVersion), deployed, told,
                        {"initialize: 0", Dialog("Please select an option to proceed.", UpToDate, "ok"),
                         "command: quelmarin_update -> 0", Stopped(NewVersion), "unload: Quelmarin -> 0",
                         "terminate: done"}}))
            << Show(result.Lines());
        EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
        if (c.committed) {
            EXPECT_EQ(ProductNames(), CleanProduct);
        } else {
            const Lines kept = NamesEndingIn(ProductNames(), ".old");
            ASSERT_EQ(kept.size(), 1u) << Show(ProductNames());
            EXPECT_EQ(ReadTree(OnDrive(ProductFolder) + "/" + kept[0]), before);
        }

        StopStorage();
        const ToolResult next = Simulate();

        if (c.committed) {
            EXPECT_EQ(Events(next), OfflineStart(NewVersion)) << Show(next.Lines());
            EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
        } else {
            EXPECT_EQ(Events(next), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(next.Lines());
            EXPECT_EQ(AppTree(), before);
        }
        EXPECT_EQ(ProductNames(), CleanProduct);
    }
}

// A whole kept build that cannot go back into place (every rename of it
// fails, or the update lock cannot be taken at all: a folder stands at its
// path) is never passed over: start-up says so in the message area and the
// command in a dialog, and both builds stay.
TEST_F(LauncherEndToEnd, AKeptBuildThatCannotGoBackIsToldOf) {
    struct Case {
        const char* name;
        ToolEnvironment faults;
        bool noLock;
    } cases[] = {
        {"its rename fails", RenameFault("QEL_FAIL_RENAME_FROM", ".old"), false},
        {"the lock cannot be taken", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        const Tree before = AppTree();
        const std::string kept = PlantKeptBuild(OnDrive(ProductFolder), QEL_SAMPLE_APP_LOWER);
        const Tree keptBefore = ReadTree(kept);
        if (c.noLock) MakeFolders(OnDrive(AppFolder) + ".lock");

        const ToolResult result = Simulate({"--command", "quelmarin_update"}, c.faults);

        EXPECT_EQ(result.status, 0) << result.err;
        const std::string notice = KeptNotice(LowerVersion, c.noLock);
        EXPECT_EQ(Events(result),
                  (Lines{Error(notice), Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion),
                         Loaded, Error(CheckFailed(NoUpdateInformation)), "initialize: 0", ErrorDialog(notice),
                         ErrorDialog(CheckFailed(NoUpdateInformation)), "command: quelmarin_update -> -4",
                         Stopped(OldVersion), "unload: Quelmarin -> 0", "terminate: done"}))
            << Show(result.Lines());
        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(ReadTree(kept), keptBefore);
    }
}

// While a kept build cannot go back into place, no update goes in: the next
// start would put the kept build back over it. Once the fault is gone, the
// next start puts the kept build back, as for any swap that never
// committed.
TEST_F(LauncherEndToEnd, AKeptBuildThatCannotGoBackKeepsUpdatesOut) {
    const Tree before = StartWithAnUpdatePublished();
    const std::string kept = PlantKeptBuild(OnDrive(ProductFolder), QEL_SAMPLE_APP_LOWER);
    const Tree keptBefore = ReadTree(kept);
    StorageRequests();
    Lines checked = DownloadStart(OldVersion);
    checked.pop_back();

    // No at start-up, yes when the user runs the command (after the notice).
    const ToolResult result =
        Simulate({"--answer", "no", "--command", "quelmarin_update", "--answer", "ok", "--answer", "yes"},
                 RenameFault("QEL_FAIL_RENAME_FROM", ".old"));

    EXPECT_EQ(result.status, 0) << result.err;
    const std::string notice = KeptNotice(LowerVersion, false);
    EXPECT_EQ(Events(result),
              Join({{Error(notice), Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "no"), "initialize: 0", ErrorDialog(notice),
                     Question(OldVersion, NewVersion, "yes")},
                    checked,
                    {Error(KeptInTheWay), ErrorDialog(KeptInTheWay + "\\n\\nPlease contact Quelmarin support."),
                     "command: quelmarin_update -> 0", Stopped(OldVersion), "unload: Quelmarin -> 0",
                     "terminate: done"}}))
        << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ReadTree(kept), keptBefore);
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }

    StopStorage();
    const ToolResult next = Simulate();

    EXPECT_EQ(Events(next), OfflineStart(LowerVersion, {PutBack(LowerVersion)})) << Show(next.Lines());
    EXPECT_EQ(AppTree(), keptBefore);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// Nor does a first installation go in beside such a kept build: start-up
// says why it installed nothing, and the kept build stays.
TEST_F(LauncherEndToEnd, AKeptBuildThatCannotGoBackKeepsAFirstInstallationOut) {
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const std::string kept = PlantKeptBuild(OnDrive(ProductFolder), QEL_SAMPLE_APP_LOWER);
    const Tree keptBefore = ReadTree(kept);
    Lines checked = DownloadStart("0.0.0.0");
    checked.pop_back();

    const ToolResult result = Simulate({}, RenameFault("QEL_FAIL_RENAME_FROM", ".old"));

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Error(KeptNotice(LowerVersion, false)), Info("No existing Quelmarin installation found.")},
                    checked,
                    {Error(KeptInTheWay), InstallFailedDialog, "initialize: 0", "terminate: done"}}))
        << Show(result.Lines());
    EXPECT_FALSE(Exists(OnDrive(AppFolder)));
    EXPECT_EQ(ReadTree(kept), keptBefore);
}

// The archive's names beside the application folder are leftovers whatever
// stands there (a folder, a link), and the archive's own name in whatever
// letter case the disk has it (the download's path meets it): they go,
// without following the link, and the update downloads and completes.
TEST_F(LauncherEndToEnd, TheArchiveNamesAreLeftoversWhateverTheyAre) {
    const std::string ended = std::to_string(EndedProcessId());
    const std::string part = "update.zip." + ended + ".part";
    struct Case {
        const char* name;
        Lines entries;
        bool link;
    } cases[] = {
        {"a folder named as the archive", {"update.zip"}, false},
        {"a folder named as the archive in another letter case", {"UPDATE.Zip"}, false},
        {"folders named as the archive and as a stale partial download", {"update.zip", part}, false},
        {"a link named as the archive", {"update.zip"}, true},
        {"a link named as a partial download", {part}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        StartStorage();
        const std::string local = OnDrive(LocalAppData);
        MakeFolders(local + "/victimdir");
        std::ofstream(local + "/victimdir/precious.txt") << "precious";
        for (const std::string& name : c.entries) {
            const std::string entry = OnDrive(ProductFolder) + "/" + name;
            if (c.link) {
                ASSERT_EQ(symlink((local + "/victimdir").c_str(), entry.c_str()), 0);
            } else {
                MakeFolders(entry + "/sub");
                std::ofstream(entry + "/sub/stale.txt") << "stale";
            }
        }

        const ToolResult result = Simulate({"--answer", "yes"});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Events(result), UpdatedAtStart()) << Show(result.Lines());
        EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
        EXPECT_EQ(ProductNames(), CleanProduct);
        EXPECT_EQ(ReadAll(local + "/victimdir/precious.txt"), "precious");
    }
}

// A leftover named after a process that runs (ids are given again after a
// restart) is still a leftover: the update lock proves no update uses it.
TEST_F(LauncherEndToEnd, ALeftoverNamedAfterARunningProcessIsRepaired) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    const Tree before = AppTree();
    const std::string running = std::to_string(getpid());
    const std::string product = OnDrive(ProductFolder) + "/";
    ASSERT_EQ(rename(OnDrive(AppFolder).c_str(), (product + "quelmarin-creo." + running + ".old").c_str()), 0);
    MakeFolders(product + "quelmarin-creo." + running + ".new/bin");

    const ToolResult result = Simulate();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result), OfflineStart(OldVersion, {PutBack(OldVersion)})) << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// The update command repairs before anything goes to the network, whatever
// becomes of the launcher's own step: here the installation was moved to
// an old folder's name during the session.
TEST_F(LauncherEndToEnd, TheCommandRepairsBeforeTheNetwork) {
    struct Case {
        const char* name;
        bool storage;
        bool updater;
        std::string cause;
        std::string result;
    } cases[] = {
        {"offline", false, true, NoUpdateInformation, "-4"},
        {"without the updater", true, false, NoUpdater, "-23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        if (!c.updater) std::remove(OnDrive(UpdaterExe).c_str());
        if (c.storage) StartStorage();
        const Tree before = AppTree();
        const std::string go = temp_->Sub("go");

        BackgroundTool simulator;
        ASSERT_TRUE(simulator.Start(
            SimulatorCommand({"--wait-at", "command:1=" + go, "--command", "quelmarin_update"}),
            SimulatorEnvironment({})));
        Lines seen;
        ASSERT_TRUE(ReadUntil(simulator, "waiting:", seen)) << Show(seen);
        const std::string moved = OnDrive(ProductFolder) + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".old";
        ASSERT_EQ(rename(OnDrive(AppFolder).c_str(), moved.c_str()), 0);
        std::ofstream(go) << "go";
        const ToolResult result = FinishSimulation(simulator, seen);

        EXPECT_EQ(result.status, 0) << Show(result.Lines());
        const Lines events = Events(result);
        const auto command = std::find(events.begin(), events.end(), "initialize: 0");
        ASSERT_NE(command, events.end()) << Show(events);
        EXPECT_EQ(Lines(command + 1, events.end()),
                  (Lines{PutBack(OldVersion), ErrorDialog(CheckFailed(c.cause)),
                         "command: quelmarin_update -> " + c.result, Stopped(OldVersion), "unload: Quelmarin -> 0",
                         "terminate: done"}))
            << Show(events);
        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(ProductNames(), CleanProduct);
    }
}

// A leftover whose names would mean something else as Windows paths (the
// folder itself, a folder two levels up, a cut-short name) or that holds
// links: start-up removes it by the names on the disk, never leaves it, and
// goes on.
TEST_F(LauncherEndToEnd, ALeftoverIsRemovedWithinItself) {
    const Tree before = StartWithAnUpdatePublished();
    const std::string local = OnDrive(LocalAppData);
    const std::string leftover = OnDrive(ProductFolder) + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".new";
    MakeFolders(local + "/victimdir");
    std::ofstream(local + "/victimdir/precious.txt") << "precious";
    PlantStrayLeftover(leftover, local + "/victimdir");

    StopStorage();
    const ToolResult next = Simulate();

    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Events(next), OfflineStart(OldVersion)) << Show(next.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
    EXPECT_EQ(ReadAll(local + "/victimdir/precious.txt"), "precious");
}

}  // namespace
