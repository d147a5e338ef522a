// What the user is told when the update check or the start-up cannot go
// on: the launcher's own update step, an unreachable storage, a broken
// installation, a build the host will not start.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"

namespace {

using namespace quelmarin::testing;

// A launcher step that fails ends the check before the applications (no
// version list is asked for), and the user is told why: an error line at
// start-up, a dialog for the command.
TEST_F(LauncherEndToEnd, AFailedLauncherStepIsReportedAndEndsTheCheck) {
    // Each case names a way to break the launcher's own update step, the cause text the user
    // should see, the HTTP status the update text request gets, and the code the update command
    // returns. prepare is a plain function pointer, so the lambdas below must capture nothing.
    struct Case {
        const char* name;
        // prepare gets the updater's path on the drive and the storage folder; none of the cases
        // shown uses the test reference.
        void (*prepare)(LauncherEndToEnd& test, const std::string& updater, const std::string& storage);
        std::string cause;
        std::string status;  // the update text's HTTP status
        std::string result;  // the command's
    } cases[] = {
        {"no updater",
         [](LauncherEndToEnd&, const std::string& updater, const std::string&) { std::remove(updater.c_str()); },
         NoUpdater, "200", "-23"},
        {"an updater that cannot be started",
         [](LauncherEndToEnd&, const std::string& updater, const std::string&) { chmod(updater.c_str(), 0644); },
         "the updater could not be started.", "200", "-1"},
        {"no update text",
         [](LauncherEndToEnd&, const std::string&, const std::string& storage) {
             // With the update text removed, its request gets 404 rather than 200.
             std::remove((storage + "/launcher/update.txt").c_str());
         },
         NoUpdateInformation, "404", "-4"},
        // The product word must be there in exactly that case.
        {"an update text without the product word",
         [](LauncherEndToEnd&, const std::string&, const std::string& storage) {
             // The text is rewritten with content that lacks the product word, so it is still
             // served with 200 but read as no update information.
             std::ofstream(storage + "/launcher/update.txt", std::ios::trunc) << "quelmarin launcher update\n";
         },
         NoUpdateInformation, "200", "-4"},
    };
    // Each case starts afresh, so a removed updater or rewritten text from one case does not carry
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        // prepare runs before StartStorage, so the storage starts with the file already removed or
        // rewritten.
        c.prepare(*this, OnDrive(UpdaterExe), storage_);
        StartStorage();
        // The application's files are captured now so that the check can be shown to change
        // nothing.
        const Tree before = AppTree();

        const ToolResult result = Simulate({"--command", "quelmarin_update"});

        EXPECT_EQ(result.status, 0) << result.err;
        // The check fails twice with the same cause: once at start-up, told as an error line, and
        // once for the command, told as a dialog. The command then returns the case's code, for
        // example -23 for a missing updater.
        EXPECT_EQ(Events(result),
                  (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                         Error(CheckFailed(c.cause)), "initialize: 0", ErrorDialog(CheckFailed(c.cause)),
                         "command: quelmarin_update -> " + c.result, Stopped(OldVersion), "unload: Quelmarin -> 0",
                         "terminate: done"}))
            << Show(result.Lines());
        // Both checks ask only for the launcher's update text, so two identical requests are
        // expected and no version list is requested.
        const std::string request = "request: GET /launcher/update.txt -> " + c.status;
        EXPECT_EQ(StorageRequests(), (Lines{request, request}));
        // No updater log is expected in any case, even when the updater file exists but is not
        // executable.
        EXPECT_FALSE(Exists(updaterLog_));
        EXPECT_EQ(AppTree(), before);
    }
}

// Two runs share one setup with no storage started: first with nothing installed, then with the
// old build installed.
TEST_F(LauncherEndToEnd, AnUnreachableStorage) {
    // No server: nothing can be installed.
    const ToolResult first = Simulate({"--trace"});
    EXPECT_EQ(first.status, 0) << first.err;
    // The same version error is expected twice in the first run's events.
    const std::string noVersion = "Couldn't retrieve proper version from the server.";
    EXPECT_EQ(Events(first),
              (Lines{Info("No existing Quelmarin installation found."),
                     Info("Checking for updates from the Quelmarin Server..."), Error(noVersion), Error(noVersion),
                     Error("Could not download update for Quelmarin... please see the message log for more "
                           "information."),
                     InstallFailedDialog, "initialize: 0", "terminate: done"}))
        << Show(first.Lines());
    // The installation failed, so the ribbon definition is never loaded, and neither the
    // application folder nor an update archive appears on the drive.
    EXPECT_TRUE(first.Lines("call: ProRibbonDefinitionfileLoad").empty());
    EXPECT_FALSE(Exists(OnDrive(AppFolder)));
    EXPECT_FALSE(Exists(OnDrive(ProductFolder) + "/update.zip"));

    // An installed application still starts; the check ends at the
    // launcher's update text, and says so.
    InstallApp(QEL_SAMPLE_APP_OLD);
    // The storage is still not started, so the update text cannot be fetched; the check fails with
    // NoUpdateInformation and the command returns -4.
    const ToolResult installed = Simulate({"--command", "quelmarin_update"});
    EXPECT_EQ(Events(installed),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Error(CheckFailed(NoUpdateInformation)), "initialize: 0",
                     ErrorDialog(CheckFailed(NoUpdateInformation)), "command: quelmarin_update -> -4",
                     Stopped(OldVersion), "unload: Quelmarin -> 0", "terminate: done"}))
        << Show(installed.Lines());
}

// Each case installs the old build while the storage publishes that same version, so no update is
// offered and only the start-up handling of the installed build is seen.
TEST_F(LauncherEndToEnd, StartUpRoadsOfABrokenInstallation) {
    Publish(QEL_SAMPLE_APP_OLD);  // the installed version is the latest
    StartStorage();
    // textFolder false removes the installed text folder, options go to the simulator, environment
    // adds variables to the run, and ribbon says whether the ribbon definition must be loaded
    // once.
    struct Case {
        const char* name;
        bool textFolder;
        Lines options;
        Lines expected;
        bool ribbon;
        ToolEnvironment environment = {};
    } cases[] = {
        {"no text folder",
         false,
         {},
         {Info("Found Quelmarin Application - v" + OldVersion),
          ErrorDialog("Something went wrong with the Quelmarin installation.\\n\\nNo \"text\" subdirectory "
                      "found.\\n\\nPlease contact Quelmarin support."),
          "initialize: 0", "terminate: done"},
         true},
        {"built for a newer host",
         true,
         {"--load-error", "1:-98"},
         {Info("Found Quelmarin Application - v" + OldVersion), "load: " + AppDll + " -> -98",
          ErrorDialog("Oops! Looks like the deployed DLL \"Quelmarin\" is for a newer build/version of "
                      "Creo.\\n\\nPlease contact Quelmarin support."),
          "initialize: 0", "terminate: done"},
         true},
        // Any other refusal is told, and the start-up goes on.
        {"refused for another reason",
         true,
         {"--load-error", "1:-33"},
         {Info("Found Quelmarin Application - v" + OldVersion), "load: " + AppDll + " -> -33",
          ErrorDialog("The application \"Quelmarin\" could not be started.\\n\\nCreo reported error "
                      "-33.\\n\\nPlease contact Quelmarin support."),
          Info(NotStarted), "initialize: 0", "terminate: done"},
         true},
        {"the application's own start fails",
         true,
         {},
         {Info("Found Quelmarin Application - v" + OldVersion), "load: " + AppDll + " -> -3",
          ErrorDialog("The application \"Quelmarin\" could not be started.\\n\\nCreo reported error -3 "
                      "(broken).\\n\\nPlease contact Quelmarin support."),
          Info(NotStarted), "initialize: 0", "terminate: done"},
         true,
         {{"QEL_SAMPLE_APP_FAIL", "broken"}}},
    };
    // No StartAfresh separates the cases; InstallApp runs again for every case, and each run is
    // traced.
    for (const auto& c : cases) {
        InstallApp(QEL_SAMPLE_APP_OLD);
        // Only the case without a text folder removes it, after the install.
        if (!c.textFolder) TempDir::RemoveTree(OnDrive(AppFolder) + "/text");
        Lines options = c.options;
        options.push_back("--trace");
        const ToolResult result = Simulate(options, c.environment);
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(Events(result), c.expected) << c.name << "\n" << Show(result.Lines());
        // Every case shown expects the ribbon definition to be loaded exactly once, even when the
        // application does not start.
        EXPECT_EQ(result.Lines("call: ProRibbonDefinitionfileLoad").size(), c.ribbon ? 1u : 0u) << c.name;
    }
}

// A first installation whose build the host will not start: installed,
// then the refusal is told, and the start-up goes on.
TEST_F(LauncherEndToEnd, AFirstInstallationTheHostWillNotStartIsReported) {
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    // The simulated host reports -1 for the load, which comes after the installation has finished.
    const ToolResult result = Simulate({"--load-error", "1:-1"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"), InstalledLines(),
                    {"load: " + AppDll + " -> -1",
                     ErrorDialog("The application \"Quelmarin\" could not be started.\\n\\nCreo reported "
                                 "error -1.\\n\\nPlease contact Quelmarin support."),
                     Info(NotStarted), "initialize: 0", "terminate: done"}}))
        << Show(result.Lines());
    // The product folder ends with the names CleanProduct lists, so the refused start leaves the
    // installation in place with nothing extra beside it.
    EXPECT_EQ(ProductNames(), CleanProduct);
}

}  // namespace
