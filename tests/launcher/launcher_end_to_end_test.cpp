// The launcher library in the host simulator, against a local update storage
// served over HTTPS on 127.0.0.1 (the build's storage address and test
// authority). Each test checks the simulator's lines and the files on disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QelBuildConfig.h"
#include "TestFiles.h"
#include "ToolProcess.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

using quelmarin::testing::BackgroundTool;
using quelmarin::testing::CopyFile;
using quelmarin::testing::EndedProcessId;
using quelmarin::testing::Exists;
using quelmarin::testing::MakeFolders;
using quelmarin::testing::ReadAll;
using quelmarin::testing::ReadTree;
using quelmarin::testing::RunTool;
using quelmarin::testing::TempDir;
using quelmarin::testing::ToolEnvironment;
using quelmarin::testing::ToolResult;
using quelmarin::testing::ZipBuilder;
using Lines = std::vector<std::string>;
using Tree = quelmarin::testing::FileTree;

// The two sample builds' version strings, taken from the build configuration; every expected line
// that names a version is built from these, so no test reads a version from disk.
const std::string OldVersion = QEL_SAMPLE_APP_OLD_VERSION;
const std::string NewVersion = QEL_SAMPLE_APP_NEW_VERSION;

// Windows-style folders handed to the simulator through LocalAppData and AppData; each ends in a
// backslash so folder names can be appended directly, and OnDrive maps any of these paths under
// the temporary drive root.
const std::string LocalAppData = "C:\\Users\\u\\AppData\\Local\\";
const std::string RoamingAppData = "C:\\Users\\u\\AppData\\Roaming\\";
// The product folder holds the application folder, the launcher folder and whatever an update
// leaves beside them, such as the lock file or a downloaded archive, which several tests list with
// TopNames.
const std::string ProductFolder = LocalAppData + "Quelmarin";
const std::string AppFolder = ProductFolder + "\\quelmarin-creo";
// The path the host loads the application from; it appears verbatim in the Started and Loaded
// lines, so matching them proves the application ran from the installed folder.
const std::string AppDll = AppFolder + "\\bin\\quelmarin-creo.dll";
const std::string LauncherFolder = ProductFolder + "\\quelmarin-launcher";
// SetUp copies the launcher library to this path, and Simulate passes the same path with
// --launcher.
const std::string LauncherDll = LauncherFolder + "\\bin\\quelmarin-launcher.dll";
// SetUp installs the sample updater here; one test deletes it to run without an updater.
const std::string UpdaterExe = RoamingAppData + "Quelmarin Technologies, LLC\\Quelmarin\\updater.exe";

// ----- Expected lines -----

std::string Text(const std::string& text) { return "message: MESSAGE_TXT_S | " + text; }
// Message-area lines carry the message key after "message:"; Text, Info and Error differ only in
// that key, so a wrong severity fails a comparison just as wrong text does.
std::string Info(const std::string& text) { return "message: MESSAGE_INFO_S | " + text; }
std::string Error(const std::string& text) { return "message: MESSAGE_ERROR_S | " + text; }
// A dialog line joins title, text and the button pressed, which is the scripted answer or "ok" for
// a report.
std::string Dialog(const std::string& title, const std::string& text, const std::string& pressed) {
    return "dialog: " + title + " | " + text + " | " + pressed;
}
// Reports shown in a dialog share this title and are closed with "ok".
std::string ErrorDialog(const std::string& text) {
    return Dialog("Please select an option to proceed.", text, "ok");
}
// The sample application prints this line when it starts and names the DLL it was loaded from;
// Stopped is its line when it leaves the host.
std::string Started(const std::string& version) {
    return "message: QEL_SAMPLE_APP_S | Quelmarin sample application " + version + " started from " + AppDll;
}
std::string Stopped(const std::string& version) {
    return "message: QEL_SAMPLE_APP_S | Quelmarin sample application " + version + " stopped";
}
// The host's load of the application DLL with result 0; a refused load shows another number in
// place of the 0.
const std::string Loaded = "load: " + AppDll + " -> 0";

// Each "\\n" is a backslash and an n, standing for a line break inside the question, so the whole
// dialog stays one output line and compares as one.
std::string Question(const std::string& installed, const std::string& latest, const std::string& answer) {
    return Dialog("Quelmarin Update Available",
                  "A Quelmarin update is available!\\n\\nCurrent Version: " + installed + "\\nNew Version: " + latest +
                      "\\n\\nWould you like to update now?",
                  answer);
}

// Shown in the message area after a quiet check at start-up, and in a dialog when the update
// command finds nothing newer.
const std::string UpToDate = "Your version of Quelmarin is up to date.";
const std::string UpgradeComplete =
    "Upgrade complete!\\n\\nTo complete the installation, \\nyou may want to restart Creo.";
// The closing report of every accepted update that stops before deployment; tests expect it as an
// Error line just before initialization ends.
const std::string DownloadFailedReport = "Could not download the update properly.\\n\\nPlease contact Quelmarin support.";
// The dialog that ends a failed first installation; afterwards the host has no application to load
// and its unload reports -2.
const std::string InstallFailedDialog = ErrorDialog(
    "Something went wrong!\\n\\nWe weren't able to download/deploy the Quelmarin application.\\n\\n"
    "Please contact Quelmarin support.");

// The message-area lines of a download that reaches the storage, up to the
// download itself.
Lines DownloadStart(const std::string& installed) {
    return {Info("Checking for updates from the Quelmarin Server..."),
            Error("An update is needed."),
            Text("Found an update for Quelmarin..."),
            Text("Current Quelmarin Version - " + installed),
            Text("Latest Quelmarin Version - " + NewVersion),
            Info("Downloading update for Quelmarin...")};
}

// The lines of a first installation's deployment.
Lines InstalledLines() {
    // A first installation has no running application to stop, so only the two progress lines
    // appear here; each test adds the Started and Loaded lines after them.
    return {Text("Download complete! Deploying the update..."),
            Text("Successfully updated to the latest version of Quelmarin! Please check the message log for more "
                 "info.")};
}

// The lines of a checked download's deployment: the application leaves the
// host only for the swap and comes back as the new build.
Lines DeployedLines(const std::string& installed) {
    // The old application stops and is unloaded before the new build starts and loads, so any
    // check that can fail has to run before the Stopped line; the failure tests rely on this
    // order.
    return {Text("Download complete! Deploying the update..."),
            Stopped(installed),
            "unload: Quelmarin -> 0",
            Started(NewVersion),
            Loaded,
            Text("Successfully updated to the latest version of Quelmarin! Please check the message log for more "
                 "info.")};
}

// Concatenates the parts in the given order; an empty part adds nothing, so a case can pass {} for
// a stretch it does not have.
Lines Join(std::initializer_list<Lines> parts) {
    Lines joined;
    for (const Lines& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// ----- Files -----

void CopyTree(const std::string& from, const std::string& to) {
    // ReadTree keys carry their own leading separator, so appending a key to either root gives the
    // matching path; entries whose value is "<dir>" become folders and every other entry is copied
    // as a file.
    MakeFolders(to);
    for (const auto& entry : ReadTree(from)) {
        if (entry.second == "<dir>") {
            MakeFolders(to + entry.first);
        } else {
            CopyFile(from + entry.first, to + entry.first);
        }
    }
}

// Only lines with these prefixes count as events; "call:" and trace lines are left out, so most
// expected sequences list messages, dialogs, loads, commands and the host's initialize and
// terminate steps.
const Lines EventKinds = {"dialog:", "message:", "load:", "unload:", "exit-unload:", "command:", "initialize:",
                          "terminate:"};

Lines Events(const ToolResult& result) { return result.LinesOf(EventKinds); }

// Joins the lines one per row for the failure output of an expectation.
std::string Show(const Lines& lines) {
    std::string shown;
    for (const std::string& line : lines) shown += line + "\n";
    return shown;
}

// ----- The fixture -----

class LauncherEndToEnd : public ::testing::Test {
protected:
    // Runs once for the whole suite. A storage address that is not HTTPS on loopback, or an empty
    // CA bundle setting, makes every test skip rather than fail; the port and certificate folder
    // found here are shared by all tests.
    static void SetUpTestSuite() {
        const std::string url = QEL_UPDATE_STORAGE_URL;
        const std::string loopback = "https://127.0.0.1:";
        const std::string bundle = QEL_CA_BUNDLE;
        // rfind starting at position 0 serves as a starts-with test.
        if (url.rfind(loopback, 0) != 0 || bundle.empty()) {
            skipReason_ = "the build's update storage is not on 127.0.0.1 with a test authority (" + url + ")";
            return;
        }
        port_ = std::atoi(url.c_str() + loopback.size());
        // The authority the build trusts, with the server's certificate
        // beside it (configuring the tests makes them).
        certificates_ = bundle.substr(0, bundle.rfind('/'));
        // The build does claim a loopback storage here, so missing certificate files are recorded
        // and turned into a failure of each test in SetUp, not a skip.
        if (!Exists(bundle) || !Exists(certificates_ + "/server.pem") || !Exists(certificates_ + "/server.key")) {
            missingReason_ = "no test authority with a server certificate in " + certificates_;
        }
    }

    // Each test gets a fresh temporary tree: a drive root whose "c" folder stands for C:, a
    // storage root and the updater log path. The launcher, its text folder and the updater are
    // installed, but the application is not; each test installs what it needs.
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        // A fatal assertion in SetUp stops the test before its body runs.
        ASSERT_TRUE(missingReason_.empty()) << missingReason_;
        temp_ = std::make_unique<TempDir>("qellaunch");
        drives_ = temp_->Sub("drives");
        storage_ = temp_->Sub("storage");
        MakeFolders(drives_ + "/c");
        MakeFolders(storage_);
        // Only a path; Simulate passes it to the sample updater through the environment, and tests
        // that expect no updater run check that the file was never created.
        updaterLog_ = temp_->Sub("updater.log");

        MakeFolders(OnDrive(LauncherFolder) + "/bin");
        CopyFile(QEL_LAUNCHER_LIBRARY, OnDrive(LauncherDll));
        CopyTree(QEL_LAUNCHER_TEXT_DIR, OnDrive(LauncherFolder) + "/text");
        InstallUpdater();
    }

    // StartAfresh also calls this; server_ is left set here, and the next StartStorage replaces
    // it.
    void TearDown() override {
        if (server_) server_->Stop(SIGTERM);
    }

    // Where a Windows path on drive C: lies here.
    std::string OnDrive(std::string windowsPath) const {
        for (char& c : windowsPath) {
            if (c == '\\') c = '/';
        }
        return drives_ + "/c" + windowsPath.substr(2);
    }

    void InstallUpdater() {
        // The updater's folder is everything before its last backslash.
        MakeFolders(OnDrive(UpdaterExe.substr(0, UpdaterExe.rfind('\\'))));
        CopyFile(QEL_SAMPLE_UPDATER, OnDrive(UpdaterExe));
        // The copied file must be executable for the launcher to run it.
        chmod(OnDrive(UpdaterExe).c_str(), 0755);
    }

    // version.txt gets "installed", which no sample build writes, so a replaced folder shows in
    // that file; the update tests check that it then holds the new build's text.
    void InstallApp(const std::string& library) {
        MakeFolders(OnDrive(AppFolder) + "/bin");
        MakeFolders(OnDrive(AppFolder) + "/text");
        CopyFile(library, OnDrive(AppDll));
        std::ofstream(OnDrive(AppFolder) + "/text/version.txt") << "installed\n";
    }

    // Publishes a library to the storage root with the given options, one "2 M180" build by
    // default. The fatal assertion ends only this helper, not the calling test, which then goes
    // on.
    void Publish(const std::string& library, const Lines& options = {"--build", "2 M180"}) {
        Lines command = {QEL_UPDATE_STORAGE_TOOL, "--root", storage_, "--library", library};
        command.insert(command.end(), options.begin(), options.end());
        const ToolResult published = RunTool(command);
        ASSERT_EQ(published.status, 0) << published.err;
    }

    // Where the storage keeps the archive of the default "2 M180" build, which the failure table
    // damages before the server starts.
    std::string ArchiveOf(const std::string& version) const {
        return storage_ + "/creo/" + version + "/2/M180/quelmarin-v" + version + ".zip";
    }

    // The storage server on the build's fixed port; a port still held by a
    // server of an earlier test, or of a test run in another build tree
    // (they share the port), is waited for.
    // faults: "--fault" options of the server (a path answered as a broken
    // network would).
    void StartStorage(const Lines& faults = {}) {
        // Tries for up to 60 seconds: each start waits up to 5 s for the "listening:" line, and a
        // server that does not print it is killed and another started 100 ms later. Fatal
        // assertions here end only this helper.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            server_ = std::make_unique<BackgroundTool>();
            Lines command = {QEL_STORAGE_SERVER, "--root", storage_, "--cert", certificates_ + "/server.pem",
                             "--key", certificates_ + "/server.key", "--port", std::to_string(port_)};
            command.insert(command.end(), faults.begin(), faults.end());
            ASSERT_TRUE(server_->Start(command));
            std::string line;
            // The server's first line tells whether it holds the port; any other line, or none,
            // counts as a failed attempt.
            if (server_->ReadLine(line, 5000) && line.rfind("listening:", 0) == 0) return;
            server_->Stop(SIGKILL);
            server_.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "the storage server cannot listen on port " << port_;
    }

    // The requests the storage has answered since the last call.
    Lines StorageRequests() {
        // Drains the server's output, each line waiting up to 300 ms, so the call returns once the
        // server has been quiet that long and later calls see only newer requests. Without a
        // server the list is empty.
        Lines requests;
        std::string line;
        while (server_ && server_->ReadLine(line, 300)) requests.push_back(line);
        return requests;
    }

    ToolResult Simulate(const Lines& options = {}, const ToolEnvironment& extra = {}) {
        // The simulator is given the launcher's Windows path; options follow, such as scripted
        // answers, commands or --trace.
        Lines command = {QEL_HOST_SIMULATOR, "--launcher", LauncherDll};
        command.insert(command.end(), options.begin(), options.end());
        ToolEnvironment environment = {
            {"QEL_DRIVE_ROOT", drives_},
            {"LocalAppData", LocalAppData},
            {"AppData", RoamingAppData},
            {"USERNAME", "u"},
            {"QEL_SAMPLE_UPDATER_LOG", updaterLog_},
            // Nothing between the launcher and the loopback storage.
            {"NO_PROXY", "*"},
            {"no_proxy", "*"},
        };
        // Extra variables go after the defaults; the tests only add variables the defaults do not
        // set.
        environment.insert(environment.end(), extra.begin(), extra.end());
        // The result carries the exit status, the error output and the lines the tests inspect.
        return RunTool(command, environment);
    }

    // A snapshot of the installed folder, compared before and after a run to show that nothing
    // changed.
    Tree AppTree() const { return ReadTree(OnDrive(AppFolder)); }

    // A new machine and storage for the next case of a table: the old
    // version installed, the new one published.
    void StartAfresh(const Lines& builds = {"--build", "2 M180"}) {
        // Tearing down stops the server and SetUp replaces the temporary tree, so the caller must
        // start the storage again; that gap lets a case damage the published archive first.
        TearDown();
        SetUp();
        InstallApp(QEL_SAMPLE_APP_OLD);
        Publish(QEL_SAMPLE_APP_NEW, builds);
    }

    // Set once by SetUpTestSuite and shared by every test in the suite.
    static std::string skipReason_;
    static std::string missingReason_;
    static int port_;
    static std::string certificates_;

    // Per-test state, replaced by each SetUp.
    std::unique_ptr<TempDir> temp_;
    std::unique_ptr<BackgroundTool> server_;
    std::string drives_;
    std::string storage_;
    std::string updaterLog_;
};

std::string LauncherEndToEnd::skipReason_;
std::string LauncherEndToEnd::missingReason_;
int LauncherEndToEnd::port_ = 0;
std::string LauncherEndToEnd::certificates_;

TEST_F(LauncherEndToEnd, FirstInstallationDeploysAndLoadsTheLatestBuild) {
    // With no application installed, the launcher downloads the published build and starts it, and
    // the quiet check after loading finds it up to date.
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    // --trace adds the simulator's call lines, which the checks below read.
    const ToolResult result = Simulate({"--trace"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("No existing Quelmarin installation found.")}, DownloadStart("0.0.0.0"), InstalledLines(),
                    {Started(NewVersion), Loaded, Info(UpToDate), "initialize: 0", Stopped(NewVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}}))
        << Show(result.Lines());

    // The build is deployed whole, and nothing is left beside it.
    const Tree app = AppTree();
    // Comparing inside EXPECT_TRUE reports a mismatch without printing both library files.
    EXPECT_TRUE(app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    EXPECT_EQ(app.count("/text/version.txt"), 1u);
    const Tree product = ReadTree(OnDrive(ProductFolder));
    // A successful deployment leaves neither the downloaded archive nor the swap folders.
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
    // Every message file starting with "qel", other than the sample application's own, must be the
    // launcher's message file used with a MESSAGE_ key.
    for (const std::string& line : result.Lines("call: ProMessageDisplayTexts | qel")) {
        if (line.find("qelsampleapp.txt") != std::string::npos) continue;
        EXPECT_EQ(line.rfind("call: ProMessageDisplayTexts | qellaunchmsg.txt | MESSAGE_", 0), 0u) << line;
    }

    // The launcher's own update went to the updater first.
    EXPECT_EQ(ReadAll(updaterLog_), "updater: /checknow\nupdater: -minuseractions\nupdater: -url\nupdater: " +
                                        std::string(QEL_UPDATE_STORAGE_URL) + "launcher/update.txt\n");
    // In order: the version list, the archive, the launcher's update text, then the version list
    // again for the quiet check after loading.
    EXPECT_EQ(StorageRequests(), (Lines{"request: GET /creo/latest_version.txt -> 200",
                                        "request: GET /creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion +
                                            ".zip -> 200",
                                        "request: GET /launcher/update.txt -> 200",
                                        "request: GET /creo/latest_version.txt -> 200"}));
}

// The archive fetched is the build for the running host, else the newest one
// below it; without one the installation fails.
TEST_F(LauncherEndToEnd, TheBuildFollowsTheHostRelease) {
    // Three builds of the new version: two of release "2" on either side of M180 and one dotted
    // build. Each case removes the application folder and so starts as a first installation,
    // against the same running storage.
    Publish(QEL_SAMPLE_APP_NEW, {"--build", "2 M170", "--build", "2 M190", "--build", "5.0.2.0"});
    StartStorage();
    const std::string latest = "/creo/" + NewVersion + "/";
    const std::string archive = "/quelmarin-v" + NewVersion + ".zip -> 200";
    struct Case {
        const char* name;
        // Simulator options that set the host's release and date code.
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
        // With the application folder gone, each case is a first installation.
        TempDir::RemoveTree(OnDrive(AppFolder));

        const ToolResult result = Simulate(c.host);

        EXPECT_EQ(result.status, 0) << result.err;
        Lines archives;
        // Only archive requests are compared; the version-list and update-text requests vary with
        // the path each case takes.
        for (const std::string& request : StorageRequests()) {
            if (request.find(".zip") != std::string::npos) archives.push_back(request);
        }
        // With release 31, M180 gets M170, the newest build below it, not M190; M160 lies below
        // both builds of that release, so nothing fits.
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
                             InstallFailedDialog, "initialize: 0", "unload: (none) -> -2", "terminate: done"}}))
                << Show(result.Lines());
            // A failed first installation leaves no application folder.
            EXPECT_FALSE(Exists(OnDrive(AppFolder)));
        }
    }
}

TEST_F(LauncherEndToEnd, AnUpToDateStartReportsInTheMessageAreaOnly) {
    // The installed build is the published one, so start-up reports only in the message area and
    // asks nothing.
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
    // The updater still runs at start-up even though the application is current.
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
    // Each step's name is recorded once, at the first line starting with its prefix, so the list
    // is the order of first appearances; a step that never appears leaves its name out and the
    // comparison fails.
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
    // The old build is installed and the new one published; the start-up question is answered yes.
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    const ToolResult result = Simulate({"--answer", "yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "yes")},
                    DownloadStart(OldVersion), DeployedLines(OldVersion),
                    {Info(UpgradeComplete), "initialize: 0", Stopped(NewVersion), "unload: Quelmarin -> 0",
                     "terminate: done"}}))
        << Show(result.Lines());

    const Tree app = AppTree();
    EXPECT_TRUE(app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    // The old folder went whole: its own files are gone.
    EXPECT_EQ(app.at("/text/version.txt"), "Quelmarin sample application " + NewVersion + "\n");
    EXPECT_FALSE(Exists(OnDrive(ProductFolder) + "/update.zip"));
}

TEST_F(LauncherEndToEnd, TheCommandAsksAndReportsInDialogs) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    // No at start-up, yes when the user runs the command.
    const ToolResult result = Simulate({"--answer", "no", "--command", "quelmarin_update", "--answer", "yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    // Scripted answers are used in order: the first at start-up, the second by the command, which
    // reports completion in a dialog rather than the message area.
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
    // A second run on the same disk: the command now finds nothing newer and says so in a dialog.
    EXPECT_EQ(again.LinesOf({"dialog:", "command:"}),
              (Lines{Dialog("Please select an option to proceed.", UpToDate, "ok"), "command: quelmarin_update -> 0"}))
        << Show(again.Lines());
}

TEST_F(LauncherEndToEnd, AnUpdateAnsweredNoChangesNothing) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const Tree before = AppTree();

    const ToolResult result = Simulate({"--answer", "no"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "no"), "initialize: 0", Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}))
        << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    // No archive was requested: a declined update stops before any download.
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }
}

// A build that cannot be had or cannot be deployed leaves the installed
// application as it was, and the next start loads it.
TEST_F(LauncherEndToEnd, AFailedUpdateKeepsTheInstalledApplication) {
    // Each case sets up afresh, publishes its builds, may damage the default archive, and only
    // then starts the server; downloads tells whether the archive arrives and its deployment is
    // what fails.
    struct Case {
        const char* name;
        // The captureless lambdas below convert to this plain function pointer.
        void (*damage)(const std::string& archive);
        bool downloads;  // the archive arrives, its deployment fails
        // A default member initializer: cases that leave it out publish the default build.
        Lines builds = {"--build", "2 M180"};
    } cases[] = {
        {"missing archive", [](const std::string& archive) { std::remove(archive.c_str()); }, false},
        {"a build for another host only", [](const std::string&) {}, false, {"--build", "2 M190"}},
        {"corrupt archive",
         [](const std::string& archive) {
             const std::string bytes = ReadAll(archive);
             // Keeps only the first half of the archive, which cuts off the zip central directory
             // at its end.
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
             // Entries whose paths climb out of the top folder through "..", one directly and one
             // after a real folder; the case then checks that nothing named "escaped" appears
             // anywhere in the temporary tree.
             zip.AddFile(top + "../../../escaped.txt", "escaped");
             zip.AddFile(top + "text/../../../../escaped.txt", "escaped");
             zip.WriteTo(archive);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh(c.builds);
        // Only the default build's archive exists at this path; the other-host case has nothing
        // there to damage.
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
            // Our own message with the reason, any path in the user's form.
            const std::string extraction = Error("The update package could not be extracted: ");
            EXPECT_EQ((at + 1)->rfind(extraction, 0), 0u) << *(at + 1);
            EXPECT_GT((at + 1)->size(), extraction.size());
            // The reason must not mix path separators, show a temporary path, or contain C++
            // library type names.
            for (const char* foreign : {"\\/", "/\\", "/tmp/", "std::", "basic_"}) {
                EXPECT_EQ((at + 1)->find(foreign), std::string::npos) << *(at + 1);
            }
            failure = {deploying, *(at + 1),
                       Text("Could not deploy the Quelmarin update... please contact Quelmarin support.")};
        } else {
            // A missing archive fails as a download; a host with no build published for it fails
            // earlier, when the build is chosen.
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

        // Neither the installed folder nor the product folder shows a trace of the attempt, and no
        // entry of the whole temporary tree bears the escaped names.
        EXPECT_EQ(AppTree(), before);
        const Tree product = ReadTree(OnDrive(ProductFolder));
        EXPECT_EQ(product.count("/quelmarin-creo.new"), 0u);
        EXPECT_EQ(product.count("/quelmarin-creo.old"), 0u);
        for (const auto& entry : ReadTree(temp_->Path())) {
            EXPECT_EQ(entry.first.find("escaped"), std::string::npos) << entry.first;
        }

        // The next start of the host finds the old application and loads it.
        const ToolResult next = Simulate({"--answer", "no"});
        // Only the found line, the sample application's lines, loads and dialogs are compared, so
        // the check does not depend on the other lines of the start.
        EXPECT_EQ(next.LinesOf({"message: MESSAGE_INFO_S | Found", "message: QEL_SAMPLE_APP_S", "load:", "dialog:"}),
                  (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                         Question(OldVersion, NewVersion, "no"), Stopped(OldVersion)}))
            << Show(next.Lines());
    }
}


// The names directly inside the product folder.
std::vector<std::string> TopNames(const Tree& tree) {
    std::vector<std::string> names;
    for (const auto& entry : tree) {
        // Keys start with "/", so a key with no further "/" lies directly in the folder: "/a"
        // counts, "/a/bin" does not. Names come in the tree's own order, which the expected lists
        // follow.
        if (entry.first.find('/', 1) == std::string::npos) names.push_back(entry.first.substr(1));
    }
    return names;
}

// A redirect's body is no data: not as the version list, not as the
// archive. Nothing is saved or changed, and the application runs on.
TEST_F(LauncherEndToEnd, ARedirectIsNoAnswer) {
    // Each case answers one path with a redirect; only the archive case gets to the question and
    // needs an answer.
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
        // The fault option names the path and how the server answers it.
        StartStorage({"--fault", c.path + "=redirect"});
        const Tree before = AppTree();

        // Without a list there is no question.
        const ToolResult result = Simulate(c.failure.empty() ? Lines{} : Lines{"--answer", "yes"});

        // No answer is scripted when no question comes, which keeps the status at 0; the
        // two-session test expects 3 when a scripted answer is left over.
        EXPECT_EQ(result.status, 0) << result.err;
        // Neither case may report a finished download or a successful update.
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
        // Only the application, its lock and the launcher remain: nothing from the redirect was
        // saved.
        EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))),
                  (Lines{"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher"}));
    }
}

// A network that answers too slowly, or without end: each transfer ends at
// its bound (shortened here through QEL_TRANSFER_LIMITS), the host runs on,
// nothing is left on disk and the application stays loaded. Unbounded, the
// host would hang here past the tool's minute, or die of lack of memory.
TEST_F(LauncherEndToEnd, SlowAndEndlessAnswersEndAtTheirBounds) {
    // Each case paces or never ends the answer for one path, under transfer limits short enough
    // for the run to finish.
    const std::string archive = "/creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion + ".zip";
    const std::string list = "/creo/latest_version.txt";
    const Lines downloadFailure = {
        Error("Could not download the update package properly."),
        Error("Could not download update for Quelmarin... Please check the message log for more info."),
        Error(DownloadFailedReport)};
    struct Case {
        const char* name;
        std::string fault;
        bool listFails;  // else the archive does
    } cases[] = {
        {"paced version list", list + "=pace:31", true},
        {"endless version list", list + "=endless", true},
        {"paced archive", archive + "=pace:31", false},
        {"endless archive", archive + "=endless", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh, then pads the published list with 20000 blanks so a paced
        // answer takes longer than the shortened limits allow.
        StartAfresh();
        // A list far longer than its pace delivers in the time the tool
        // allows (blanks are JSON's own padding).
        std::ofstream(storage_ + list, std::ios::app) << std::string(20000, ' ');
        StartStorage({"--fault", c.fault});
        const Tree before = AppTree();

        // List cases also run the command, so the list is fetched at start-up and again on the
        // command; archive cases accept the start-up question. QEL_TRANSFER_LIMITS shortens the
        // transfer bounds for this run only.
        const ToolResult result =
            Simulate(c.listFails ? Lines{"--command", "quelmarin_update"} : Lines{"--answer", "yes"},
                     {{"QEL_TRANSFER_LIMITS", "send=2,send-bytes=4000000,download=2,download-bytes=4000000"}});

        EXPECT_EQ(result.status, 0) << result.err << Show(result.Lines());
        if (c.listFails) {
            // At start-up and on the command alike: no list, no question.
            EXPECT_EQ(result.Lines(Error("Couldn't retrieve proper version from the server.")).size(), 1u)
                << Show(result.Lines());
            // The command reports the missing list in a dialog, where start-up reported it in the
            // message area.
            EXPECT_EQ(result.LinesOf({"dialog:", "command:"}),
                      (Lines{ErrorDialog("Couldn't retrieve proper version from the server."),
                             "command: quelmarin_update -> 0"}))
                << Show(result.Lines());
        } else {
            const Lines events = Events(result);
            // std::search finds the three failure lines as one consecutive run anywhere in the
            // events.
            const auto at = std::search(events.begin(), events.end(), downloadFailure.begin(), downloadFailure.end());
            EXPECT_NE(at, events.end()) << Show(events);
        }
        // A single unload, the one at termination, shows that the application never left the host.
        EXPECT_EQ(result.Lines("unload: Quelmarin -> 0").size(), 1u) << Show(result.Lines());
        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))),
                  (Lines{"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher"}));
    }
}

// A listener whose queue is full: the kernel drops every further attempt to
// connect, as a network that swallows packets does.
class DroppingListener {
public:
    // Binds loopback on the given port, or on one the kernel picks when 0 is given, and listens
    // with a backlog of 0. On any failure it returns with port 0, which the tests assert against.
    explicit DroppingListener(int port = 0) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        // Lets the storage port be bound again right after a server of an earlier test released
        // it.
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        socklen_t length = sizeof(address);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        // getsockname gives the port actually bound, the kernel's choice when 0 was asked for.
        port_ = ntohs(address.sin_port);
        // Connections the listener never accepts fill its queue.
        for (int i = 0; i < 2; ++i) {
            // Nonblocking, so connect returns at once while the handshake completes in the
            // background.
            const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            fillers_.push_back(filler);
        }
        // Gives the handshakes time to complete and fill the queue before the test starts the
        // simulator.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Each descriptor it opened is closed here, and copying is deleted so none can be closed
    // twice.
    ~DroppingListener() {
        for (const int filler : fillers_) close(filler);
        if (listener_ >= 0) close(listener_);
    }
    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;

    int Port() const { return port_; }

private:
    // The listening socket's descriptor; it stays -1 when no socket was created.
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// Start-up on a network that silently drops packets, with the user logged
// in: the session restore waits out its connect limit, and the requests that
// follow it (the launcher's update text) do not wait it out again. The
// cached session survives the offline start.
TEST_F(LauncherEndToEnd, ASilentNetworkIsWaitedForOnceAtStartUp) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    // The API address and the storage port both lead to dropping listeners, and no storage server
    // is started, so no connection is ever answered.
    const DroppingListener api;
    // This binds the build's storage port; the assertion below fails the test when it is held
    // elsewhere.
    const DroppingListener storage(port_);
    ASSERT_GT(api.Port(), 0);
    ASSERT_EQ(storage.Port(), port_);
    // The server configuration points the API and app addresses at the dropping listener.
    MakeFolders(OnDrive(ProductFolder) + "/config");
    std::ofstream(OnDrive(ProductFolder) + "/config/quelmarin-server.txt")
        << "QUELMARIN_INSTALLATION_NAME = Trial\r\n"
        << "QUELMARIN_API_URL = http://127.0.0.1:" << api.Port() << "/api/v1/\r\n"
        << "QUELMARIN_APP_URL = http://127.0.0.1:" << api.Port() << "/\r\n";
    MakeFolders(OnDrive(ProductFolder) + "/cache");
    const std::string userFile = OnDrive(ProductFolder) + "/cache/user.json";
    // A cached session for the start-up to restore; its bytes are read back afterwards to show the
    // offline start left it unchanged.
    std::ofstream(userFile) << "{\"email\":\"a@b.example\",\"authentication_token\":\"t0ken\"}";
    const std::string cached = ReadAll(userFile);

    // The timing covers the whole simulator run, every connect limit included.
    const auto started = std::chrono::steady_clock::now();
    // A full connect limit and a much shorter one; the test expects the full one to be waited out
    // once only.
    const ToolResult result =
        Simulate({}, {{"QEL_TRANSFER_LIMITS", "connect-ms=4000,silent-connect-ms=300"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.LinesOf({"message: QEL_SAMPLE_APP_S", "load:"}),
              (Lines{Started(OldVersion), Loaded, Stopped(OldVersion)}))
        << Show(result.Lines());
    // One full connect limit (4 s) and a short one; two full ones would be 8 s.
    EXPECT_LT(seconds, 6.5) << Show(result.Lines());
    EXPECT_EQ(ReadAll(userFile), cached);
}

// A new build the host refuses to load: the installed one goes back into
// its folder and into the host, and the failure is reported.
TEST_F(LauncherEndToEnd, ANewBuildTheHostRefusesGivesBackTheInstalledOne) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const Tree before = AppTree();

    // --load-error "2:-1" makes the second load, that of the new build after the swap, return -1,
    // as the expected lines show; the first load at start-up succeeds.
    const ToolResult result = Simulate({"--answer", "yes", "--load-error", "2:-1"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Question(OldVersion, NewVersion, "yes")},
                    DownloadStart(OldVersion),
                    {Text("Download complete! Deploying the update..."), Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "load: " + AppDll + " -> -1", Started(OldVersion), Loaded,
                     Error("Could not start the application properly after the update.\\n\\nPlease contact "
                           "Quelmarin support."),
                     "initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0", "terminate: done"}}))
        << Show(result.Lines());
    // The installed folder is back exactly as before, and no swap folder or archive remains beside
    // it.
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))),
              (Lines{"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher"}));
}

const std::string AnotherSession =
    "Another Quelmarin session is updating this application. Please try again when it has finished.";

// While another process holds the application's update lock, an accepted
// update downloads nothing and changes nothing; once it is free the update
// goes through.
TEST_F(LauncherEndToEnd, AnUpdateLockedByAnotherSessionTouchesNothing) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const Tree before = AppTree();
    // A file beside the application folder, the same lock file TopNames lists after any update.
    const std::string lockFile = OnDrive(AppFolder) + ".lock";
    // O_CLOEXEC keeps the descriptor out of the tools started while it is open, so only this
    // process holds the lock.
    const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    // An exclusive lock taken without waiting; the simulator's launcher must find it held.
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const Lines productBefore = TopNames(ReadTree(OnDrive(ProductFolder)));
    // Discards what the server has printed so far, so the later loop sees only this run's
    // requests.
    StorageRequests();
    // Up to the download, which does not come.
    Lines checked = DownloadStart(OldVersion);
    // A locked update stops before its download, so DownloadStart's last line is dropped.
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
    EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))), productBefore);
    for (const std::string& request : StorageRequests()) {
        EXPECT_EQ(request.find(".zip"), std::string::npos) << request;
    }

    // Closing the only descriptor releases the lock, and the same update then goes through.
    close(lock);
    const ToolResult free = Simulate({"--answer", "yes"});
    EXPECT_EQ(free.Lines(Text("Successfully updated")).size(), 1u) << Show(free.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
}

// A lock that cannot be taken at all (here its path is a folder) stops the
// update the same way: nothing is downloaded or changed.
TEST_F(LauncherEndToEnd, AnUpdateThatCannotLockTouchesNothing) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const Tree before = AppTree();
    // A folder at the lock path cannot be opened as the lock file.
    ASSERT_EQ(mkdir((OnDrive(AppFolder) + ".lock").c_str(), 0755), 0);
    // Discards earlier server output so the loop below sees only this run's requests.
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

// A host that died in the middle of an update left its partial download and
// folders; the next update removes them (of ended processes only) first.
TEST_F(LauncherEndToEnd, AnUpdateRemovesTheLeftoversOfAnInterruptedOne) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const std::string product = OnDrive(ProductFolder) + "/";
    // The test treats names carrying this ended id as leftovers, and names carrying its own
    // running id as those of a live process.
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(getpid());
    const Lines leftovers = {"update.zip." + ended + ".part", "quelmarin-creo." + ended + ".new",
                             "quelmarin-creo." + ended + ".old"};
    // Those of a running process, and names an update does not give (a
    // user's own copies among them), stay.
    const Lines kept = {"quelmarin-creo." + running + ".new", "update.zip." + running + ".part",
                        "quelmarin-creo.notes", "quelmarin-creo.x1.old", "other.zip.part", "update.zip.part",
                        "quelmarin-creo.new", "quelmarin-creo.old", "quelmarin-creo.20240101.old",
                        "Quelmarin-Creo.777777.OLD"};
    // Archive leftovers are plain files; folder leftovers hold a DLL, as a partial swap would.
    for (const std::string& name : leftovers) {
        if (name.find(".zip.") != std::string::npos) {
            std::ofstream(product + name) << "partial";
        } else {
            MakeFolders(product + name + "/bin");
            std::ofstream(product + name + "/bin/quelmarin-creo.dll") << "partial";
        }
    }
    // Every kept name is a file with "kept", covering a live id, no id, a non-numeric id, a
    // date-like id, other archive names and different letter case.
    for (const std::string& name : kept) std::ofstream(product + name) << "kept";

    const ToolResult result = Simulate({"--answer", "yes"});

    EXPECT_EQ(result.Lines(Text("Successfully updated")).size(), 1u) << Show(result.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    // After the update the product folder holds exactly the kept names plus the application, its
    // lock and the launcher, sorted as the tree lists them.
    Lines expected = kept;
    expected.insert(expected.end(), {"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))), expected);
}

// A host killed between moving the installed folder aside and moving the
// new build in: the next start, even offline, puts the installation back
// before it reaches the network, loads it, and leaves nothing beside it.
TEST_F(LauncherEndToEnd, AnInterruptedSwapIsRepairedAtTheNextStart) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    const Tree before = AppTree();

    // The preloaded library kills the simulator right after a rename to a name ending ".old";
    // ASAN_OPTIONS keeps AddressSanitizer from rejecting a library loaded ahead of it.
    const ToolResult killed = Simulate({"--answer", "yes"}, {{"LD_PRELOAD", QEL_KILL_AFTER_RENAME},
                                                             {"QEL_KILL_AFTER_RENAME_TO", ".old"},
                                                             {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    // The run must end with status -1 and with the application folder no longer in place.
    ASSERT_EQ(killed.status, -1) << Show(killed.Lines());
    ASSERT_FALSE(Exists(OnDrive(AppFolder)));

    // The storage is out of reach from now on.
    server_->Stop(SIGTERM);
    // With the server gone, the repair must happen while the storage is out of reach.
    server_.reset();
    const ToolResult next = Simulate();

    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.LinesOf({"message: MESSAGE_INFO_S | Found", "message: MESSAGE_INFO_S | No existing",
                            "message: QEL_SAMPLE_APP_S", "load:"}),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     Stopped(OldVersion)}))
        << Show(next.Lines());
    EXPECT_EQ(AppTree(), before);
    // Besides the restored folder, its lock and the launcher, only the downloaded update.zip
    // remains.
    EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))),
              (Lines{"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher", "update.zip"}));
}

// Two host sessions that accept the same update at once: one updates, the
// other finds it done or under way; the installation ends whole and nothing
// is left beside it.
TEST_F(LauncherEndToEnd, TwoSessionsUpdatingAtOnceLeaveOneWholeInstallation) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    ToolResult results[2];
    // The second session runs on its own thread while the first runs on this one, against the same
    // disk and storage.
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
        // A session never asked leaves its scripted answer unused, and the test expects status 3
        // for it instead of 0.
        const bool unasked = result.Lines("dialog: Quelmarin Update Available").empty();
        EXPECT_EQ(result.status, unasked ? 3 : 0) << result.err;
        EXPECT_TRUE(done || other || upToDate) << Show(result.Lines());
        EXPECT_TRUE(result.Lines(Text("Could not deploy")).empty()) << Show(result.Lines());
        updated += done ? 1 : 0;
    }
    // At least one session must have updated; both may, one after the other.
    EXPECT_GE(updated, 1);
    const Tree app = AppTree();
    EXPECT_TRUE(app.at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    EXPECT_EQ(app.at("/text/version.txt"), "Quelmarin sample application " + NewVersion + "\n");
    EXPECT_EQ(TopNames(ReadTree(OnDrive(ProductFolder))),
              (Lines{"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher"}));
}

TEST_F(LauncherEndToEnd, TheLocalEnvironmentDownloadsNothing) {
    // The server configuration names a local installation, with its addresses on loopback ports
    // nothing here serves.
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
                     InstallFailedDialog, "initialize: 0", "unload: (none) -> -2", "terminate: done"}))
        << Show(first.Lines());
    // A first installation that fails this way does not load the ribbon.
    EXPECT_TRUE(first.Lines("call: ProRibbonDefinitionfileLoad").empty());
    EXPECT_FALSE(Exists(OnDrive(AppFolder)));
    // The storage answered no request at all.
    EXPECT_TRUE(StorageRequests().empty());

    // An update the user accepts is skipped the same way, before the
    // application leaves the host: it runs on.
    InstallApp(QEL_SAMPLE_APP_OLD);
    const Tree before = AppTree();
    // With a build installed the question is still asked, but the accepted update is skipped
    // before anything changes.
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

TEST_F(LauncherEndToEnd, WithoutTheUpdaterTheCheckEndsBeforeTheApplications) {
    // Without the updater, the command returns -23 and no application check follows.
    std::remove(OnDrive(UpdaterExe).c_str());
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();

    const ToolResult result = Simulate({"--command", "quelmarin_update"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     "initialize: 0", "command: quelmarin_update -> -23", Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}))
        << Show(result.Lines());
    // The update text is fetched twice, at start-up and by the command, and the version list
    // never.
    EXPECT_EQ(StorageRequests(),
              (Lines{"request: GET /launcher/update.txt -> 200", "request: GET /launcher/update.txt -> 200"}));
    // The updater never ran, so its log was never written.
    EXPECT_FALSE(Exists(updaterLog_));
}

// The launcher's update text must name the product, in exactly that case;
// without it the check ends before the applications, as without the updater.
TEST_F(LauncherEndToEnd, AnUpdateTextWithoutTheProductWordEndsTheCheck) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    // The published update text names the product in lower case only.
    Publish(QEL_SAMPLE_APP_NEW, {"--build", "2 M180", "--launcher-text", "quelmarin launcher update\n"});
    StartStorage();
    const Tree before = AppTree();

    const ToolResult result = Simulate({"--command", "quelmarin_update"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     "initialize: 0", "command: quelmarin_update -> -4", Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}))
        << Show(result.Lines());
    EXPECT_EQ(StorageRequests(),
              (Lines{"request: GET /launcher/update.txt -> 200", "request: GET /launcher/update.txt -> 200"}));
    EXPECT_FALSE(Exists(updaterLog_));
    EXPECT_EQ(AppTree(), before);
}

TEST_F(LauncherEndToEnd, AnUnreachableStorage) {
    // No server: nothing can be installed.
    const ToolResult first = Simulate({"--trace"});
    EXPECT_EQ(first.status, 0) << first.err;
    // The version list fails twice during the first installation, as the expected lines show.
    const std::string noVersion = "Couldn't retrieve proper version from the server.";
    EXPECT_EQ(Events(first),
              (Lines{Info("No existing Quelmarin installation found."),
                     Info("Checking for updates from the Quelmarin Server..."), Error(noVersion), Error(noVersion),
                     Error("Could not download update for Quelmarin... please see the message log for more "
                           "information."),
                     InstallFailedDialog, "initialize: 0", "unload: (none) -> -2", "terminate: done"}))
        << Show(first.Lines());
    EXPECT_TRUE(first.Lines("call: ProRibbonDefinitionfileLoad").empty());
    EXPECT_FALSE(Exists(OnDrive(AppFolder)));
    EXPECT_FALSE(Exists(OnDrive(ProductFolder) + "/update.zip"));

    // An installed application still starts; the check ends at the
    // launcher's update text.
    InstallApp(QEL_SAMPLE_APP_OLD);
    // With the storage down, the command ends at the launcher's update text and returns -4, as it
    // does for a text without the product word.
    const ToolResult installed = Simulate({"--command", "quelmarin_update"});
    EXPECT_EQ(Events(installed),
              (Lines{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                     "initialize: 0", "command: quelmarin_update -> -4", Stopped(OldVersion),
                     "unload: Quelmarin -> 0", "terminate: done"}))
        << Show(installed.Lines());
}

TEST_F(LauncherEndToEnd, StartUpRoadsOfABrokenInstallation) {
    // The installed version is published as the latest, so no update is offered and the cases
    // differ only in how the start goes.
    Publish(QEL_SAMPLE_APP_OLD);  // the installed version is the latest
    StartStorage();
    struct Case {
        const char* name;
        // Whether the case keeps the application's text folder.
        bool textFolder;
        Lines options;
        Lines expected;
        // Whether one ribbon load is expected, none otherwise.
        bool ribbon;
    } cases[] = {
        {"no text folder",
         false,
         {},
         {Info("Found Quelmarin Application - v" + OldVersion),
          ErrorDialog("Something went wrong with the Quelmarin installation.\\n\\nNo \"text\" subdirectory "
                      "found.\\n\\nPlease contact Quelmarin support."),
          "initialize: 0", "unload: (none) -> -2", "terminate: done"},
         true},
        {"built for a newer host",
         true,
         {"--load-error", "1:-98"},
         {Info("Found Quelmarin Application - v" + OldVersion), "load: " + AppDll + " -> -98",
          ErrorDialog("Oops! Looks like the deployed DLL \"Quelmarin\" is for a newer build/version of "
                      "Creo.\\n\\nPlease contact Quelmarin support."),
          "initialize: 0", "unload: (none) -> -2", "terminate: done"},
         true},
        {"refused for another reason",
         true,
         {"--load-error", "1:-33"},
         {Info("Found Quelmarin Application - v" + OldVersion), "load: " + AppDll + " -> -33", Info(UpToDate),
          "initialize: 0", "unload: (none) -> -2", "terminate: done"},
         true},
    };
    for (const auto& c : cases) {
        // Reinstalling over the last case's folder restores the DLL and the text folder before
        // each case.
        InstallApp(QEL_SAMPLE_APP_OLD);
        if (!c.textFolder) TempDir::RemoveTree(OnDrive(AppFolder) + "/text");
        Lines options = c.options;
        // --trace adds the call lines the ribbon check reads.
        options.push_back("--trace");
        const ToolResult result = Simulate(options);
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(Events(result), c.expected) << c.name << "\n" << Show(result.Lines());
        EXPECT_EQ(result.Lines("call: ProRibbonDefinitionfileLoad").size(), c.ribbon ? 1u : 0u) << c.name;
    }
}

}  // namespace
