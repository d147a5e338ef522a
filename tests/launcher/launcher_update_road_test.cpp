// The update road end to end: a first installation, an update the user
// accepts or declines, and the failures that leave the installed
// application as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "QelBuildConfig.h"
#include "support/ZipBuilder.h"

#include "LauncherEndToEnd.h"

namespace {

using namespace quelmarin::testing;

TEST_F(LauncherEndToEnd, FirstInstallationDeploysAndLoadsTheLatestBuild) {
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    const ToolResult result = Simulate({"--trace"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"), InstalledLines(),
                    {Started(NewVersion), Loaded, Info(UpToDate), "initialize: 0", Stopped(NewVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}}))
        << Show(result.Lines());

    // The build is deployed whole, and nothing is left beside it.
    const Tree app = AppTree();
    EXPECT_TRUE(app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    EXPECT_EQ(app.count("/text/version.txt"), 1u);
    const Tree product = ReadTree(OnDrive(ProductFolder));
    EXPECT_EQ(product.count("/update.zip"), 0u);
    EXPECT_EQ(product.count("/quelmarin-creo.new"), 0u);
    EXPECT_EQ(product.count("/quelmarin-creo.old"), 0u);

    // The host was told about the launcher's resources and command, and every
    // line went to the launcher's own message file.
    EXPECT_EQ(result.Lines("call: ProUIResourcepathStore"),
              (Lines{"call: ProUIResourcepathStore | " + LauncherFolder + "\\text\\resource -> 0"}));
    EXPECT_EQ(result.Lines("call: ProCmd"),
              (Lines{"call: ProCmdActionAdd | quelmarin_update | priority 5 | non-active 0 | accessory 0 -> 0 | id 1",
                     "call: ProCmdDesignate | id 1 | QUELMARIN_UPDATE_TEXT | QUELMARIN_UPDATE_HELP | "
                     "QUELMARIN_UPDATE_DESC | qellaunchcmd.txt -> 0",
                     "call: ProCmdIconSet | id 1 | quelmarin_update.png -> 0"}));
    EXPECT_EQ(result.Lines("call: ProRibbonDefinitionfileLoad"),
              (Lines{"call: ProRibbonDefinitionfileLoad | quelmarin_launcher.rbn -> 0"}));
    for (const std::string& line : result.Lines("call: ProMessageDisplayTexts | qel")) {
        if (line.find("qelsampleapp.txt") != std::string::npos) continue;
        EXPECT_EQ(line.rfind("call: ProMessageDisplayTexts | qellaunchmsg.txt | MESSAGE_", 0), 0u) << line;
    }

    // The launcher's own update went to the updater first.
    EXPECT_EQ(ReadAll(updaterLog_), "updater: /checknow\nupdater: -minuseractions\nupdater: -url\nupdater: " +
                                        std::string(QEL_UPDATE_STORAGE_URL) + "launcher/update.txt\n");
    EXPECT_EQ(StorageRequests(), (Lines{"request: GET /creo/latest_version.txt -> 200",
                                        "request: GET /creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion +
                                            ".zip -> 200",
                                        "request: GET /launcher/update.txt -> 200",
                                        "request: GET /creo/latest_version.txt -> 200"}));
}

// A first installation has no build to guard: it installs the build the
// archive holds, even one below the listed version, and later checks read
// its version from its library.
TEST_F(LauncherEndToEnd, AFirstInstallationTakesTheBuildTheArchiveHolds) {
    Publish(QEL_SAMPLE_APP_NEW);
    const std::string top = "quelmarin-creo-v" + NewVersion + "/";
    ZipBuilder zip;
    zip.AddFile(top + "bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_LOWER));
    zip.AddFile(top + "text/version.txt", "lower");
    zip.WriteTo(ArchiveOf(NewVersion));
    StartStorage();

    const ToolResult result = Simulate({"--answer", "no"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"), InstalledLines(),
                    {Started(LowerVersion), Loaded, Question(LowerVersion, NewVersion, "no"), "initialize: 0",
                     Stopped(LowerVersion), "unload: Quelmarin -> 0", "terminate: done"}}))
        << Show(result.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_LOWER));
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// The archive fetched is the build for the running host, else the newest one
// below it; without one the installation fails.
TEST_F(LauncherEndToEnd, TheBuildFollowsTheHostRelease) {
    Publish(QEL_SAMPLE_APP_NEW, {"--build", "2 M170", "--build", "2 M190", "--build", "5.0.2.0"});
    StartStorage();
    const std::string latest = "/creo/" + NewVersion + "/";
    const std::string archive = "/quelmarin-v" + NewVersion + ".zip -> 200";
    struct Case {
        const char* name;
        Lines host;
        std::string fetched;  // the archive request, empty when none fits
    } cases[] = {
        {"an older build of the same release", {"--release", "31", "--datecode", "M180"},
         "request: GET " + latest + "2/M170" + archive},
        {"the exact build of a dotted release", {"--release", "35", "--datecode", "5.0.2.0"},
         "request: GET " + latest + "5/5.0.2.0" + archive},
        {"no build for this host", {"--release", "31", "--datecode", "M160"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::RemoveTree(OnDrive(AppFolder));

        const ToolResult result = Simulate(c.host);

        EXPECT_EQ(result.status, 0) << result.err;
        Lines archives;
        for (const std::string& request : StorageRequests()) {
            if (request.find(".zip") != std::string::npos) archives.push_back(request);
        }
        if (!c.fetched.empty()) {
            EXPECT_EQ(archives, Lines{c.fetched});
            EXPECT_EQ(Events(result), Join({{Info("No existing Quelmarin installation found.")},
                                            DownloadStart("0.0.0.0"), InstalledLines(),
                                            {Started(NewVersion), Loaded, Info(UpToDate), "initialize: 0",
                                             Stopped(NewVersion), "unload: Quelmarin -> 0", "terminate: done"}}))
                << Show(result.Lines());
            EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
        } else {
            EXPECT_TRUE(archives.empty()) << Show(archives);
            EXPECT_EQ(Events(result),
                      Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"),
                            {Error("Couldn't find a build that matches the desired configuration"),
                             Error("Could not download update for Quelmarin... Please check the message log for "
                                   "more info."),
                             InstallFailedDialog, "initialize: 0", "terminate: done"}}))
                << Show(result.Lines());
            EXPECT_FALSE(Exists(OnDrive(AppFolder)));
        }
    }
}

TEST_F(LauncherEndToEnd, AnUpToDateStartReportsInTheMessageAreaOnly) {
    InstallApp(QEL_SAMPLE_APP_NEW);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const Tree before = AppTree();

    const ToolResult result = Simulate({"--trace"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              (Lines{Info("Found Quelmarin Application - v" + NewVersion), Started(NewVersion), Loaded,
                     Info(UpToDate), "initialize: 0", Stopped(NewVersion), "unload: Quelmarin -> 0",
                     "terminate: done"}))
        << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_NE(ReadAll(updaterLog_).find("updater: /checknow"), std::string::npos);

    // The start-up steps in their order: the UI resource folder, the
    // application information (the host's release), the command, the
    // application's load, the ribbon, and last the quiet check.
    const std::pair<const char*, std::string> steps[] = {
        {"resources", "call: ProUIResourcepathStore"},
        {"host release", "call: ProToolkitHostReleaseGet"},
        {"command", "call: ProCmdActionAdd"},
        {"found", Info("Found Quelmarin Application")},
        {"load", "load: "},
        {"ribbon", "call: ProRibbonDefinitionfileLoad"},
        {"quiet check", Info(UpToDate)},
        {"end", "initialize: "},
    };
    Lines order;
    for (const std::string& line : result.Lines()) {
        for (const auto& step : steps) {
            if (line.rfind(step.second, 0) == 0 && std::find(order.begin(), order.end(), step.first) == order.end()) {
                order.push_back(step.first);
            }
        }
    }
    EXPECT_EQ(order, (Lines{"resources", "host release", "command", "found", "load", "ribbon", "quiet check", "end"}))
        << Show(result.Lines());
}

TEST_F(LauncherEndToEnd, AnUpdateAnsweredYesReplacesTheApplication) {
    StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result), UpdatedAtStart()) << Show(result.Lines());

    const Tree app = AppTree();
    EXPECT_TRUE(app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    // The old folder went whole: its own files are gone.
    EXPECT_EQ(app.at("/text/version.txt"), "Quelmarin sample application " + NewVersion + "\n");
    EXPECT_FALSE(Exists(OnDrive(ProductFolder) + "/update.zip"));
}

TEST_F(LauncherEndToEnd, TheCommandAsksAndReportsInDialogs) {
    StartWithAnUpdatePublished();

    // No at start-up, yes when the user runs the command.
    const ToolResult result = Simulate({"--answer", "no", "--command", "quelmarin_update", "--answer", "yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "no"), "initialize: 0", Question(OldVersion, NewVersion, "yes")},
                    DownloadStart(OldVersion), DeployedLines(OldVersion),
                    {Dialog("Please select an option to proceed.", UpgradeComplete, "ok"),
                     "command: quelmarin_update -> 0", Stopped(NewVersion), "unload: Quelmarin -> 0",
                     "terminate: done"}}))
        << Show(result.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));

    // Up to date now: the command says so in a dialog.
    const ToolResult again = Simulate({"--command", "quelmarin_update"});
    EXPECT_EQ(again.LinesOf({"dialog:", "command:"}),
              (Lines{Dialog("Please select an option to proceed.", UpToDate, "ok"), "command: quelmarin_update -> 0"}))
        << Show(again.Lines());
}

TEST_F(LauncherEndToEnd, AnUpdateAnsweredNoChangesNothing) {
    const Tree before = StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "no"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "no"), "initialize: 0", Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}))
        << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }
}


// A build that cannot be had or cannot be deployed leaves the installed
// application as it was, loaded, with nothing beside it (the archive
// included), and the next start loads it.
TEST_F(LauncherEndToEnd, AFailedUpdateKeepsTheInstalledApplication) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& archive);
        bool downloads;  // the archive arrives, its deployment fails
        Lines builds = {"--build", "2 M180"};
        // The deployment's reason; empty for any extraction failure.
        std::string reason = "";
    } cases[] = {
        {"missing archive", [](const std::string& archive) { std::remove(archive.c_str()); }, false},
        {"a build for another host only", [](const std::string&) {}, false, {"--build", "2 M190"}},
        {"corrupt archive",
         [](const std::string& archive) {
             const std::string bytes = ReadAll(archive);
             ZipBuilder::WriteFile(archive, bytes.substr(0, bytes.size() / 2));
         },
         true},
        {"hostile archive",
         [](const std::string& archive) {
             const std::string top = "quelmarin-creo-v" + NewVersion + "/";
             ZipBuilder zip;
             zip.AddFolder(top);
             zip.AddFile(top + "bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_NEW));
             zip.AddFile(top + "text/version.txt", "hostile");
             zip.AddFile(top + "../../../escaped.txt", "escaped");
             zip.AddFile(top + "text/../../../../escaped.txt", "escaped");
             zip.WriteTo(archive);
         },
         true},
        // The list names the new version, the archive holds a lower one.
        {"a build below the latest version",
         [](const std::string& archive) {
             const std::string top = "quelmarin-creo-v" + NewVersion + "/";
             ZipBuilder zip;
             zip.AddFile(top + "bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_LOWER));
             zip.AddFile(top + "text/version.txt", "lower");
             zip.WriteTo(archive);
         },
         true,
         {"--build", "2 M180"},
         "The update package holds version " + LowerVersion + " instead of " + NewVersion +
             ", so it was not installed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh(c.builds);
        if (c.builds[1] == "2 M180") c.damage(ArchiveOf(NewVersion));
        StartStorage();
        const Tree before = AppTree();

        const ToolResult result = Simulate({"--answer", "yes"});

        EXPECT_EQ(result.status, 0) << result.err;
        Lines failure;
        if (c.downloads) {
            // The extraction's own reason, then the deployment's report.
            const Lines events = Events(result);
            const std::string deploying = Text("Download complete! Deploying the update...");
            auto at = std::find(events.begin(), events.end(), deploying);
            ASSERT_NE(at, events.end()) << Show(events);
            ASSERT_NE(at + 1, events.end());
            if (!c.reason.empty()) {
                EXPECT_EQ(*(at + 1), Error(c.reason));
            } else {
                // Our own message with the reason, any path in the user's form.
                const std::string extraction = Error("The update package could not be extracted: ");
                EXPECT_EQ((at + 1)->rfind(extraction, 0), 0u) << *(at + 1);
                EXPECT_GT((at + 1)->size(), extraction.size());
                for (const char* foreign : {"\\/", "/\\", "/tmp/", "std::", "basic_"}) {
                    EXPECT_EQ((at + 1)->find(foreign), std::string::npos) << *(at + 1);
                }
            }
            failure = {deploying, *(at + 1),
                       Text("Could not deploy the Quelmarin update... please contact Quelmarin support.")};
        } else {
            failure = {Error(c.builds[1] == "2 M180" ? "Could not download the update package properly."
                                                      : "Couldn't find a build that matches the desired configuration"),
                       Error("Could not download update for Quelmarin... Please check the message log for more "
                             "info.")};
        }
        // Everything that can fail is done before the application leaves
        // the host: it runs on as it was.
        EXPECT_EQ(Events(result),
                  Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                         Question(OldVersion, NewVersion, "yes")},
                        DownloadStart(OldVersion), failure,
                        {Error(DownloadFailedReport), "initialize: 0", Stopped(OldVersion),
                         "unload: Quelmarin -> 0", "terminate: done"}}))
            << Show(result.Lines());

        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(ProductNames(), CleanProduct);
        for (const auto& entry : ReadTree(temp_->Path())) {
            EXPECT_EQ(entry.first.find("escaped"), std::string::npos) << entry.first;
        }

        // The next start of the host finds the old application and loads it.
        const ToolResult next = Simulate({"--answer", "no"});
        EXPECT_EQ(next.LinesOf({"message: MESSAGE_INFO_S | Found", "message: QEL_SAMPLE_APP_S", "load:", "dialog:"}),
                  (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                         Question(OldVersion, NewVersion, "no"), Stopped(OldVersion)}))
            << Show(next.Lines());
    }
}

// A redirect's body is no data: not as the version list, not as the
// archive. Nothing is saved or changed, and the application runs on.
TEST_F(LauncherEndToEnd, ARedirectIsNoAnswer) {
    struct Case {
        const char* name;
        std::string path;
        Lines failure;
    } cases[] = {
        {"archive", "/creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion + ".zip",
         {Error("Could not download the update package properly."),
          Error("Could not download update for Quelmarin... Please check the message log for more info.")}},
        {"version list", "/creo/latest_version.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        StartStorage({"--fault", c.path + "=redirect"});
        const Tree before = AppTree();

        // Without a list there is no question.
        const ToolResult result = Simulate(c.failure.empty() ? Lines{} : Lines{"--answer", "yes"});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.Lines(Text("Download complete!")).empty()) << Show(result.Lines());
        EXPECT_TRUE(result.Lines(Text("Successfully updated")).empty()) << Show(result.Lines());
        if (!c.failure.empty()) {
            EXPECT_EQ(Events(result),
                      Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                             Question(OldVersion, NewVersion, "yes")},
                            DownloadStart(OldVersion), c.failure,
                            {Error(DownloadFailedReport), "initialize: 0", Stopped(OldVersion),
                             "unload: Quelmarin -> 0", "terminate: done"}}))
                << Show(result.Lines());
        } else {
            EXPECT_EQ(result.Lines(Error("Couldn't retrieve proper version from the server.")).size(), 1u)
                << Show(result.Lines());
        }
        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(ProductNames(), CleanProduct);
    }
}


// A new build the host refuses to load: the installed one goes back into
// its folder and into the host, and the failure is reported.
TEST_F(LauncherEndToEnd, ANewBuildTheHostRefusesGivesBackTheInstalledOne) {
    const Tree before = StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "yes", "--load-error", "2:-1"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result), RefusedAtStart()) << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

// An application the host will not unload (for any reason but "not
// running") keeps its folder: the update stops before the swap, says why,
// and leaves nothing beside it.
TEST_F(LauncherEndToEnd, AnUnloadThatFailsStopsBeforeTheSwap) {
    const Tree before = StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "yes", "--unload-error", "1:-1"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "yes")},
                    DownloadStart(OldVersion),
                    {Text("Download complete! Deploying the update..."), "unload: Quelmarin -> -1",
                     Error("The Quelmarin application could not be unloaded, so the update was not "
                           "installed.\\n\\nPlease contact Quelmarin support."),
                     "initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0", "terminate: done"}}))
        << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

TEST_F(LauncherEndToEnd, TheLocalEnvironmentDownloadsNothing) {
    MakeFolders(OnDrive(ProductFolder) + "/config");
    std::ofstream(OnDrive(ProductFolder) + "/config/quelmarin-server.txt")
        << "QUELMARIN_INSTALLATION_NAME = Local\r\n"
        << "QUELMARIN_API_URL = http://127.0.0.1:3000/api/v1/\r\n"
        << "QUELMARIN_APP_URL = http://127.0.0.1:3001/\r\n";
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    // Without an installed version the first installation fails, and the
    // start-up ends without the ribbon.
    const ToolResult first = Simulate({"--trace"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Events(first),
              (Lines{Info("No existing Quelmarin installation found."),
                     Error("This is a local installation of Quelmarin. Skipping automatic update..."),
                     InstallFailedDialog, "initialize: 0", "terminate: done"}))
        << Show(first.Lines());
    EXPECT_TRUE(first.Lines("call: ProRibbonDefinitionfileLoad").empty());
    EXPECT_FALSE(Exists(OnDrive(AppFolder)));
    EXPECT_TRUE(StorageRequests().empty());

    // An update the user accepts is skipped the same way, before the
    // application leaves the host: it runs on.
    InstallApp(QEL_SAMPLE_APP_OLD);
    const Tree before = AppTree();
    const ToolResult update = Simulate({"--answer", "yes"});
    EXPECT_EQ(Events(update),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "yes"),
                     Error("This is a local installation of Quelmarin. Skipping automatic update..."),
                     Error(DownloadFailedReport), "initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0",
                     "terminate: done"}))
        << Show(update.Lines());
    EXPECT_EQ(AppTree(), before);
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }
}

}  // namespace
