// What the user reads when the swap of a new build fails part-way, at each
// point where a rename or a flush can fail or the file system turn
// read-only, at start-up (message-area lines) and from the update command
// (dialogs): every text of an outcome agrees with what runs and with what
// the next start does. Either the installed build is back and runs, or the
// new build runs and the installed one returns at the next start (no line
// then reads as a failure), or no build runs: the user is told, in a
// dialog whichever way the check ran, and the next start puts the
// installed build back. An application folder that is the user's own link
// to a build kept elsewhere fares as a folder does, at every point: the
// same lines, the same build at the end, and that very link back in place
// at the next start, with nothing it leads to changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DiskFaults.h"
#include "LauncherEndToEnd.h"

namespace {

using namespace quelmarin::testing;

const std::string ReturnsReport =
    "Quelmarin was updated, but the previous version could not be set aside, so it will return the next time "
    "Creo starts.\\n\\nPlease contact Quelmarin support.";
const std::string StoppedReport =
    "Quelmarin could not be updated, and the installed version could not be put back in place, so Quelmarin stays "
    "stopped until Creo starts again.\\n\\nPlease contact Quelmarin support.";
const std::string NotPutBack = Error("The installed application could not be put back.");

// How the swap ended, which says what runs once the update has ended.
enum class Outcome {
    InstalledRuns,  // the swap was undone
    NewRuns,        // the installed build returns at the next start
    NoneRuns,
};

// Where the check ran: start-up's quiet check, or the update command (the
// question at start-up answered no).
enum class Form { AtStartUp, FromTheCommand };

// What the application folder is: the installed build's own folder, or the
// user's link to the build kept elsewhere.
enum class Layout { Folder, UsersLink };

// The outcome's report in the form's way: a message-area line at start-up,
// a dialog from the command; a session left without the application is
// always told in a dialog.
std::string Report(Outcome outcome, Form form) {
    if (outcome == Outcome::NoneRuns) return ErrorDialog(StoppedReport);
    const std::string text = outcome == Outcome::NewRuns ? ReturnsReport : DownloadFailedReport;
    return form == Form::AtStartUp ? Error(text) : ErrorDialog(text);
}

TEST_F(LauncherEndToEnd, EveryTextOfAFailedSwapSaysWhatRuns) {
    // The journal commits the rename before the file system turns
    // read-only, so the next start finds it made.
    const ToolEnvironment readOnlyAfterOld = {{"QEL_READ_ONLY_AFTER_RENAME_TO", ".old"},
                                             {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"}};
    const ToolEnvironment readOnlyAfterNew = {{"QEL_READ_ONLY_AFTER_RENAME_TO", "/quelmarin-creo"},
                                              {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"}};
    const std::string refused = "load: " + AppDll + " -> -1";
    // The swap's flush of the product folder fails, not the flushes before
    // the installed build is set aside (a link's record among them).
    const ToolEnvironment swapFlushFails = {{"QEL_FAIL_FSYNC_OF", "/Quelmarin"},
                                            {"QEL_FAIL_FSYNC_FROM_RENAME_TO", ".old"}};
    const auto with = [](ToolEnvironment faults, const ToolEnvironment& more) {
        faults.insert(faults.end(), more.begin(), more.end());
        return faults;
    };
    struct Case {
        const char* name;
        bool readOnlyDisk;  // on an ext4 drive that turns read-only on a fault
        ToolEnvironment faults;
        bool newBuildRefused;
        Outcome outcome;
        Lines steps;      // from the unload for the swap to the report
        Lines repaired;   // what the next start says of its repair
    } cases[] = {
        {"read-only once the installed build is set aside", true, readOnlyAfterOld, false, Outcome::NoneRuns,
         {NotPutBack}, {PutBack(OldVersion)}},
        {"read-only once the new build has the application's name", true, readOnlyAfterNew, false,
         Outcome::NewRuns, {Started(NewVersion), Loaded}, {PutBack(OldVersion)}},
        {"the same, and the host refuses the new build", true, readOnlyAfterNew, true, Outcome::NoneRuns,
         {refused, NotPutBack}, {PutBack(OldVersion)}},
        // The product folder holds the renamed folders.
        {"the product folder's flush fails", false, swapFlushFails, false, Outcome::InstalledRuns,
         {Error("The installed application could not be replaced."),
          Text("Could not deploy the Quelmarin update... please contact Quelmarin support."), Started(OldVersion),
          Loaded},
         {}},
        {"the flush fails and the installed build cannot go back", false,
         with(swapFlushFails, {{"QEL_FAIL_RENAME_FROM", ".old"}}), false, Outcome::NewRuns,
         {Started(NewVersion), Loaded}, {PutBack(OldVersion)}},
        {"the flush fails, and read-only once the new build steps aside to let the installed one back", true,
         with(swapFlushFails, {{"QEL_READ_ONLY_AFTER_RENAME_TO", ".del"}, {"QEL_COMMIT_BEFORE_SHUT_DOWN", "1"}}),
         false, Outcome::NoneRuns, {NotPutBack}, {PutBack(OldVersion)}},
        // The commit's rename is lost with the journal: the installed build
        // returns, as the report says.
        {"read-only once the commit has renamed the installed build", true,
         {{"QEL_READ_ONLY_AFTER_RENAME_TO", ".del"}}, false, Outcome::NewRuns, {Started(NewVersion), Loaded},
         {PutBack(OldVersion)}},
        // Nothing of the kept build goes: neither what it holds nor the
        // build itself (a link goes as itself).
        {"the commit's rename and every removal fail", false,
         {{"QEL_FAIL_RENAME_FROM", ".old"}, {"QEL_FAIL_REMOVE_IN", ".old"}}, false, Outcome::NewRuns,
         {Started(NewVersion), Loaded}, {PutBack(OldVersion)}},
        {"the host refuses the new build and the installed one cannot go back", false,
         {{"QEL_FAIL_RENAME_FROM", ".old"}}, true, Outcome::NoneRuns, {refused, NotPutBack}, {PutBack(OldVersion)}},
    };
    std::string noReadOnlyDisk;
    bool first = true;
    for (const Case& c : cases) {
        for (const Layout layout : {Layout::Folder, Layout::UsersLink}) {
            for (const Form form : {Form::AtStartUp, Form::FromTheCommand}) {
                SCOPED_TRACE(std::string(c.name) + (layout == Layout::UsersLink ? ", the user's link" : ", a folder") +
                             (form == Form::AtStartUp ? ", at start-up" : ", from the command"));
                if (!first) StartEmpty();
                first = false;
                const std::string drive = OnDrive("C:\\");
                Ext4Image image(temp_->Sub("drive.img"), drive, 60, ",errors=remount-ro");
                if (c.readOnlyDisk) {
                    noReadOnlyDisk = MoveDriveOntoImage(drive, temp_->Sub("seed"), image);
                    if (noReadOnlyDisk.empty() && !CanRaiseFileSystemError(drive)) {
                        noReadOnlyDisk = "this system cannot raise an ext4 error on demand";
                    }
                    if (!noReadOnlyDisk.empty()) continue;
                }
                const Tree before = StartWithAnUpdatePublished();
                const LinkFacts link = layout == Layout::UsersLink ? LinkApplicationFolder() : LinkFacts();
                const Tree users = ReadTree(UsersBuild());
                if (c.readOnlyDisk) FlushFileSystem(drive);
                Lines options = form == Form::AtStartUp
                                    ? Lines{"--answer", "yes"}
                                    : Lines{"--answer", "no", "--command", "quelmarin_update", "--answer", "yes"};
                if (c.newBuildRefused) options.insert(options.end(), {"--load-error", "2:-1"});

                const ToolResult run = Simulate(options, Faults(c.faults));

                EXPECT_EQ(run.status, 0) << run.err;
                const Lines events = Events(run);
                const auto unloaded = std::find(events.begin(), events.end(), "unload: Quelmarin -> 0");
                const auto ended = std::find_if(unloaded, events.end(), [form](const std::string& line) {
                    return line.rfind(form == Form::AtStartUp ? "initialize:" : "command:", 0) == 0;
                });
                ASSERT_NE(ended, events.end()) << Show(events);
                Lines told = c.steps;
                told.push_back(Report(c.outcome, form));
                EXPECT_EQ(Lines(unloaded + 1, ended), told) << Show(events);
                const std::string runs = c.outcome == Outcome::InstalledRuns ? OldVersion
                                         : c.outcome == Outcome::NewRuns     ? NewVersion
                                                                             : "";
                const Lines atTheEnd = runs.empty() ? Lines{"terminate: done"}
                                                    : Lines{Stopped(runs), "unload: Quelmarin -> 0", "terminate: done"};
                EXPECT_EQ(Lines(ended + 1, events.end()), atTheEnd) << Show(events);

                if (c.readOnlyDisk) {
                    ASSERT_TRUE(image.Remount());
                }
                StopStorage();
                const ToolResult next = Simulate();

                EXPECT_EQ(next.status, 0) << next.err;
                EXPECT_EQ(Events(next), OfflineStart(OldVersion, c.repaired)) << Show(next.Lines());
                EXPECT_EQ(AppTree(), before);
                EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link);
                EXPECT_TRUE(ReadTree(UsersBuild()) == users);
                // Nothing is left beside the application.
                EXPECT_EQ(ProductNamesBesideTheJournalMark(), CleanProduct);
            }
        }
    }
    if (!noReadOnlyDisk.empty()) GTEST_SKIP() << "the cases on a read-only disk did not run: " << noReadOnlyDisk;
}

// Once an update has left nothing of the application loaded, however it
// ended (no build in the application's place, or none that Creo would
// load), the command run again in the same session says that Quelmarin
// stays stopped, and asks nothing: whatever stands in the application's
// place is no installed version that runs until the next start.
TEST_F(LauncherEndToEnd, TheCommandRunAgainAfterAStoppedUpdateSaysItStaysStopped) {
    struct Case {
        const char* name;
        Lines loadErrors;
        ToolEnvironment faults;
        Lines repaired;  // what the next start says it put back
    } cases[] = {
        {"the installed build cannot go back", {"--load-error", "2:-1"}, Faults({{"QEL_FAIL_RENAME_FROM", ".old"}}),
         {PutBack(OldVersion)}},
        {"Creo refuses the new build, and then the installed one",
         {"--load-error", "2:-1", "--load-error", "3:-1"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) StartEmpty();
        const Tree before = StartWithAnUpdatePublished();

        Lines options = {"--answer", "no", "--command", "quelmarin_update", "--answer", "yes", "--command",
                         "quelmarin_update"};
        options.insert(options.end(), c.loadErrors.begin(), c.loadErrors.end());
        const ToolResult run = Simulate(options, c.faults);

        EXPECT_EQ(run.status, 0) << run.err;
        const Lines events = Events(run);
        const auto first = std::find(events.begin(), events.end(), "command: quelmarin_update -> 0");
        ASSERT_NE(first, events.end()) << Show(events);
        EXPECT_EQ(Lines(first + 1, events.end()),
                  (Lines{ErrorDialog(StoppedReport), "command: quelmarin_update -> 0", "terminate: done"}))
            << Show(events);

        StopStorage();
        const ToolResult next = Simulate();
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(Events(next), OfflineStart(OldVersion, c.repaired)) << Show(next.Lines());
        EXPECT_EQ(AppTree(), before);
    }
}

}  // namespace
