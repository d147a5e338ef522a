// A FIFO where the launcher reads a file never holds the host's start-up:
// the start ends, and what cannot be read counts as missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "LauncherEndToEnd.h"

namespace {

using namespace quelmarin::testing;

// Offline starts with a FIFO as the library of a dead update's kept build
// (its text folder there), as the installed library, and as the cached user
// file: each start ends. A kept build whose library is no file is not whole,
// so it never goes back over the installed one, and goes; an installed
// library that is no file is no installation; a user file that cannot be
// read is no session. The application's folder stays as it was.
TEST_F(LauncherEndToEnd, AFifoWhereAFileIsReadNeverHoldsTheStart) {
    std::string reason;
    if (!MakeFifo(temp_->Sub("probe"), reason)) GTEST_SKIP() << reason;
    const std::string noVersion = "Couldn't retrieve proper version from the server.";
    const Lines notInstalled = {
        Info("No existing Quelmarin installation found."), Info("Checking for updates from the Quelmarin Server..."),
        Error(noVersion), Error(noVersion),
        Error("Could not download update for Quelmarin... please see the message log for more information."),
        InstallFailedDialog, "initialize: 0", "terminate: done"};
    struct Case {
        const char* name;
        std::function<std::string()> plant;  // makes the scene; the FIFO's path
        Lines events;
        Lines product;
    } cases[] = {
        {"the library of a dead kept build",
         [&] {
             const std::string kept =
                 OnDrive(ProductFolder) + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".old";
             MakeFolders(kept + "/bin");
             MakeFolders(kept + "/text");
             return kept + "/bin/quelmarin-creo.dll";
         },
         OfflineStart(OldVersion), CleanProduct},
        {"the installed library",
         [&] {
             unlink(OnDrive(AppDll).c_str());
             return OnDrive(AppDll);
         },
         notInstalled, CleanProduct},
        {"the cached user file",
         [&] {
             MakeFolders(OnDrive(ProductFolder) + "/cache");
             return OnDrive(ProductFolder) + "/cache/user.json";
         },
         OfflineStart(OldVersion), Join({{"cache"}, CleanProduct})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        ASSERT_TRUE(MakeFifo(c.plant(), reason)) << reason;
        const Tree before = AppTree();

        // Killed after 60 s, should it wait.
        const ToolResult result = Simulate();

        EXPECT_EQ(result.status, 0) << Show(result.Lines());
        EXPECT_EQ(Events(result), c.events) << Show(result.Lines());
        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(ProductNames(), c.product);
    }
}

}  // namespace
