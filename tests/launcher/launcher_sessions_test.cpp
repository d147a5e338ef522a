// Sessions that update the same application: one at a time, under the
// update lock, and none redoes what another has done.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "LauncherEndToEnd.h"

namespace {

using namespace quelmarin::testing;

// While another process holds the application's update lock, an accepted
// update downloads nothing and changes nothing; once it is free the update
// goes through.
TEST_F(LauncherEndToEnd, AnUpdateLockedByAnotherSessionTouchesNothing) {
    const Tree before = StartWithAnUpdatePublished();
    const std::string lockFile = OnDrive(AppFolder) + ".lock";
    const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const Lines productBefore = ProductNames();
    StorageRequests();
    // Up to the download, which does not come.
    Lines checked = DownloadStart(OldVersion);
    checked.pop_back();

    const ToolResult locked = Simulate({"--answer", "yes"});

    EXPECT_EQ(locked.status, 0) << locked.err;
    EXPECT_EQ(Events(locked),
              Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "yes")},
                    checked,
                    {Error(AnotherSession),
                     Error("Could not download update for Quelmarin... Please check the message log for more info."),
                     Error(DownloadFailedReport), "initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0",
                     "terminate: done"}}))
        << Show(locked.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), productBefore);
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }

    close(lock);
    const ToolResult free = Simulate({"--answer", "yes"});
    EXPECT_EQ(free.Lines(Text("Successfully updated")).size(), 1u) << Show(free.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
}

// A lock that cannot be taken at all (here its path is a folder) stops the
// update the same way: nothing is downloaded or changed.
TEST_F(LauncherEndToEnd, AnUpdateThatCannotLockTouchesNothing) {
    const Tree before = StartWithAnUpdatePublished();
    ASSERT_EQ(mkdir((OnDrive(AppFolder) + ".lock").c_str(), 0755), 0);
    StorageRequests();

    const ToolResult result = Simulate({"--answer", "yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.Lines(Error("The Quelmarin update could not lock the application's folder")).size(), 1u)
        << Show(result.Lines());
    EXPECT_TRUE(result.Lines(Text("Successfully updated")).empty()) << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }
}


// Two host sessions that accept the same update at once: one updates, the
// other finds it done or under way; the installation ends whole and nothing
// is left beside it.
TEST_F(LauncherEndToEnd, TwoSessionsUpdatingAtOnceLeaveOneWholeInstallation) {
    StartWithAnUpdatePublished();

    ToolResult results[2];
    std::thread second([&]() { results[1] = Simulate({"--answer", "yes"}); });
    results[0] = Simulate({"--answer", "yes"});
    second.join();

    int updated = 0;
    for (const ToolResult& result : results) {
        const bool done = result.Lines(Text("Successfully updated")).size() == 1;
        const bool other = result.Lines(Error(AnotherSession)).size() == 1;
        // A session whose check came after the other's update finds it done;
        // one that started after it is asked nothing, and its scripted
        // answer is left over.
        const bool upToDate = result.Lines(Info(UpToDate)).size() == 1 ||
                              result.Lines(Error("No update is needed.")).size() == 1;
        const bool unasked = result.Lines("dialog: Quelmarin Update Available").empty();
        EXPECT_EQ(result.status, unasked ? 3 : 0) << result.err;
        EXPECT_TRUE(done || other || upToDate) << Show(result.Lines());
        EXPECT_TRUE(result.Lines(Text("Could not deploy")).empty()) << Show(result.Lines());
        updated += done ? 1 : 0;
    }
    EXPECT_GE(updated, 1);
    const Tree app = AppTree();
    EXPECT_TRUE(app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    EXPECT_EQ(app.at("/text/version.txt"), "Quelmarin sample application " + NewVersion + "\n");
    EXPECT_EQ(ProductNames(),
              CleanProduct);
}

// A session held up while another updates the application: once it goes
// on, it finds the latest build on disk, downloads nothing, changes
// nothing, and reports the application up to date; when it had already
// asked (the update lock is taken only after the question) it looks at the
// disk again under the lock.
TEST_F(LauncherEndToEnd, ASessionDoesNotRedoAnUpdateAnotherOneFinished) {
    const Lines held = {Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded};
    Lines checked = DownloadStart(OldVersion);
    checked.pop_back();  // no download
    struct Case {
        const char* name;
        Lines options;  // the held session's, before its wait
        Lines expected;
    } cases[] = {
        {"held before its command",
         {"--answer", "no", "--wait-at", "command:1=", "--command", "quelmarin_update"},
         Join({held,
               {Question(OldVersion, NewVersion, "no"), "initialize: 0",
                Dialog("Please select an option to proceed.", UpToDate, "ok"), "command: quelmarin_update -> 0"}})},
        {"held in its question", {"--answer", "yes", "--wait-at", "dialog:1="},
         Join({held, {Question(OldVersion, NewVersion, "yes")}, checked, {Info(UpToDate), "initialize: 0"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        StartStorage();
        const std::string go = temp_->Sub("go");
        Lines options = c.options;
        for (std::string& option : options) {
            if (option.back() == '=') option += go;
        }

        BackgroundTool held;
        ASSERT_TRUE(held.Start(SimulatorCommand(options), SimulatorEnvironment({})));
        Lines seen;
        ASSERT_TRUE(ReadUntil(held, "waiting:", seen)) << Show(seen);
        const ToolResult other = Simulate({"--answer", "yes"});
        ASSERT_EQ(other.Lines(Text("Successfully updated")).size(), 1u) << Show(other.Lines());
        const Tree updated = AppTree();
        std::ofstream(go) << "go";
        const ToolResult result = FinishSimulation(held, seen);

        EXPECT_EQ(result.status, 0) << Show(result.Lines());
        EXPECT_EQ(Events(result),
                  Join({c.expected, {Stopped(OldVersion), "unload: Quelmarin -> 0", "terminate: done"}}))
            << Show(result.Lines());
        EXPECT_EQ(AppTree(), updated);
        EXPECT_EQ(ProductNames(), CleanProduct);
        int archives = 0;
        for (const std::string& request : StorageRequests()) {
            archives += request.find(".zip") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(archives, 1);
    }
}

}  // namespace
