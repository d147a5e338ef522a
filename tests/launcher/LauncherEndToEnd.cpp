/*
 * Builds the lines the end-to-end tests expect from the host simulator, and runs the fixture that
 * stages a Windows-shaped machine under a temporary folder, an update published into a local
 * storage folder, and an HTTPS storage server on the loopback port. SetUpTestSuite reads the
 * build's storage address once and records a skip or a missing reason in statics. SetUp checks
 * those reasons, then lays out the drive and storage folders and installs the launcher and the
 * updater. OnDrive maps every Windows path into drives_, and the Start helpers reset the whole
 * machine by running TearDown and SetUp again before staging a case.
 */
#include "LauncherEndToEnd.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "QelBuildConfig.h"

namespace quelmarin {
namespace testing {

// The three sample versions come from the build configuration; the header has LowerVersion below
// both of the others, OldVersion installed and NewVersion published.
const std::string LowerVersion = QEL_SAMPLE_APP_LOWER_VERSION;
const std::string OldVersion = QEL_SAMPLE_APP_OLD_VERSION;
const std::string NewVersion = QEL_SAMPLE_APP_NEW_VERSION;

// Windows paths of a user named u; OnDrive turns each of them into a path under drives_/c.
const std::string LocalAppData = "C:\\Users\\u\\AppData\\Local\\";
const std::string RoamingAppData = "C:\\Users\\u\\AppData\\Roaming\\";
const std::string ProductFolder = LocalAppData + "Quelmarin";
const std::string AppFolder = ProductFolder + "\\quelmarin-creo";
const std::string AppDll = AppFolder + "\\bin\\quelmarin-creo.dll";
const std::string LauncherFolder = ProductFolder + "\\quelmarin-launcher";
const std::string LauncherDll = LauncherFolder + "\\bin\\quelmarin-launcher.dll";
const std::string UpdaterExe = RoamingAppData + "Quelmarin Technologies, LLC\\Quelmarin\\updater.exe";

// ----- Expected lines -----

std::string Text(const std::string& text) { return "message: MESSAGE_TXT_S | " + text; }
// A message line is the kind, then the message-area name, then the text after a bar; Info and
// Error differ from Text only in that name.
std::string Info(const std::string& text) { return "message: MESSAGE_INFO_S | " + text; }
std::string Error(const std::string& text) { return "message: MESSAGE_ERROR_S | " + text; }
// E.g. Dialog("T", "x", "ok") gives "dialog: T | x | ok".
std::string Dialog(const std::string& title, const std::string& text, const std::string& pressed) {
    return "dialog: " + title + " | " + text + " | " + pressed;
}
std::string ErrorDialog(const std::string& text) { return Dialog("Please select an option to proceed.", text, "ok"); }
std::string Started(const std::string& version) {
    return "message: QEL_SAMPLE_APP_S | Quelmarin sample application " + version + " started from " + AppDll;
}
std::string Stopped(const std::string& version) {
    return "message: QEL_SAMPLE_APP_S | Quelmarin sample application " + version + " stopped";
}
std::string Question(const std::string& installed, const std::string& latest, const std::string& answer) {
    // The dialog text holds a backslash followed by n, not a line break, so the whole dialog is
    // matched as one output line.
    return Dialog("Quelmarin Update Available",
                  "A Quelmarin update is available!\\n\\nCurrent Version: " + installed + "\\nNew Version: " + latest +
                      "\\n\\nWould you like to update now?",
                  answer);
}
std::string PutBack(const std::string& version) {
    return Info("The last Quelmarin update did not finish, so version " + version + " was put back.");
}
std::string CheckFailed(const std::string& cause) { return "Could not check for Quelmarin updates: " + cause; }

// The host's load of the application library, reporting 0; RefusedAtStart expects -1 for the
// refused build instead.
const std::string Loaded = "load: " + AppDll + " -> 0";
const std::string UpToDate = "Your version of Quelmarin is up to date.";
const std::string NotStarted = "Quelmarin did not start in this Creo session. Please restart Creo to use it.";
const std::string UpgradeComplete =
    "Upgrade complete!\\n\\nTo complete the installation, \\nyou may want to restart Creo.";
const std::string DownloadFailedReport = "Could not download the update properly.\\n\\nPlease contact Quelmarin support.";
const std::string RestartFailedReport =
    "Could not start the application properly after the update.\\n\\nPlease contact Quelmarin support.";
// Built during static initialization; this one needs only literals, but Loaded and the path
// constants use constants defined above them in this file, so their order must stay.
const std::string InstallFailedDialog = ErrorDialog(
    "Something went wrong!\\n\\nWe weren't able to download/deploy the Quelmarin application.\\n\\n"
    "Please contact Quelmarin support.");
const std::string AnotherSession =
    "Another Quelmarin session is updating this application. Please try again when it has finished.";
const std::string NoUpdateInformation = "the update information could not be read.";
const std::string NoUpdater = "the updater is missing.";

// The latest version shown is always NewVersion, since every published case here publishes that
// build.
Lines DownloadStart(const std::string& installed) {
    return {Info("Checking for updates from the Quelmarin Server..."),
            Error("An update is needed."),
            Text("Found an update for Quelmarin..."),
            Text("Current Quelmarin Version - " + installed),
            Text("Latest Quelmarin Version - " + NewVersion),
            Info("Downloading update for Quelmarin...")};
}

Lines InstalledLines() {
    return {Text("Download complete! Deploying the update..."),
            Text("Successfully updated to the latest version of Quelmarin! Please check the message log for more "
                 "info.")};
}

// Unlike InstalledLines, an installed build is stopped and unloaded, and NewVersion is started and
// loaded before the success line.
Lines DeployedLines(const std::string& installed) {
    return {Text("Download complete! Deploying the update..."),
            Stopped(installed),
            "unload: Quelmarin -> 0",
            Started(NewVersion),
            Loaded,
            Text("Successfully updated to the latest version of Quelmarin! Please check the message log for more "
                 "info.")};
}

// Traced: found OldVersion, start and load, the question answered yes, the download lines, the
// swap to NewVersion, the completion notice, then host initialize and the shutdown of NewVersion.
Lines UpdatedAtStart() {
    return Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                  Question(OldVersion, NewVersion, "yes")},
                 DownloadStart(OldVersion), DeployedLines(OldVersion),
                 {Info(UpgradeComplete), "initialize: 0", Stopped(NewVersion), "unload: Quelmarin -> 0",
                  "terminate: done"}});
}

// The load after the swap reports -1, so OldVersion is started and loaded again, the restart
// failure is reported, and the shutdown stops OldVersion rather than NewVersion.
Lines RefusedAtStart() {
    return Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion), Loaded,
                  Question(OldVersion, NewVersion, "yes")},
                 DownloadStart(OldVersion),
                 {Text("Download complete! Deploying the update..."), Stopped(OldVersion), "unload: Quelmarin -> 0",
                  "load: " + AppDll + " -> -1", Started(OldVersion), Loaded, Error(RestartFailedReport),
                  "initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0", "terminate: done"}});
}

// Concatenates the parts in the given order; an empty part adds nothing.
Lines Join(std::initializer_list<Lines> parts) {
    Lines joined;
    for (const Lines& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The repair's lines come first, then a normal start whose check fails with NoUpdateInformation
// and which ends as usual.
Lines OfflineStart(const std::string& version, const Lines& repaired) {
    return Join({repaired,
                 {Info("Found Quelmarin Application - v" + version), Started(version), Loaded,
                  Error(CheckFailed(NoUpdateInformation)), "initialize: 0", Stopped(version), "unload: Quelmarin -> 0",
                  "terminate: done"}});
}

// ----- Output and files -----

namespace {
// The prefixes of the simulator's event lines; Events hands them to ToolResult::LinesOf.
const Lines EventKinds = {"dialog:", "message:", "load:", "unload:", "exit-unload:", "command:", "initialize:",
                          "terminate:"};
}  // namespace

Lines Events(const ToolResult& result) { return result.LinesOf(EventKinds); }

std::string Show(const Lines& lines) {
    std::string shown;
    // Every line, the last one included, ends in a newline.
    for (const std::string& line : lines) shown += line + "\n";
    return shown;
}

// Entries whose value is "<dir>" become folders; every other entry is copied as a file to the same
// relative path under to.
void CopyTree(const std::string& from, const std::string& to) {
    MakeFolders(to);
    for (const auto& entry : ReadTree(from)) {
        if (entry.second == "<dir>") {
            MakeFolders(to + entry.first);
        } else {
            CopyFile(from + entry.first, to + entry.first);
        }
    }
}

Lines TopNames(const Tree& tree) {
    Lines names;
    for (const auto& entry : tree) {
        // Tree keys start with "/", so searching for a second "/" from index 1 keeps only
        // top-level entries: "/bin" gives "bin", and "/bin/x.dll" is skipped.
        if (entry.first.find('/', 1) == std::string::npos) names.push_back(entry.first.substr(1));
    }
    return names;
}

const Lines CleanProduct = {"quelmarin-creo", "quelmarin-creo.lock", "quelmarin-launcher"};

Lines NamesEndingIn(const Lines& names, const std::string& suffix) {
    Lines found;
    for (const std::string& name : names) {
        // The name must be strictly longer than the suffix: with ".tmp", "a.tmp" is found but
        // ".tmp" is not.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

LinkFacts LinkAt(const std::string& path) {
    LinkFacts facts;
    struct stat info {};
    // lstat looks at the link itself; a missing path or one that is no link gives all-empty facts.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return facts;
    char target[4096];
    // readlink writes no terminating zero, so the target is taken by its length; an error of -1 or
    // an empty result also gives empty facts.
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0) return facts;
    // The link's own device and inode are kept, so two equal LinkFacts mean the same link still
    // stands, not just one with the same text.
    facts.device = info.st_dev;
    facts.inode = info.st_ino;
    facts.target.assign(target, static_cast<size_t>(length));
    return facts;
}

// ----- The fixture -----

std::string LauncherEndToEnd::skipReason_;
std::string LauncherEndToEnd::missingReason_;
int LauncherEndToEnd::port_ = 0;
std::string LauncherEndToEnd::certificates_;

void LauncherEndToEnd::SetUpTestSuite() {
    const std::string url = QEL_UPDATE_STORAGE_URL;
    const std::string loopback = "https://127.0.0.1:";
    const std::string bundle = QEL_CA_BUNDLE;
    // A build whose storage is elsewhere, or that has no bundle, is skipped; a loopback build
    // whose certificate files are absent fails instead, in SetUp.
    if (url.rfind(loopback, 0) != 0 || bundle.empty()) {
        skipReason_ = "the build's update storage is not on 127.0.0.1 with a test authority (" + url + ")";
        return;
    }
    port_ = std::atoi(url.c_str() + loopback.size());
    // The authority the build trusts, with the server's certificate beside
    // it (configuring the tests makes them).
    certificates_ = bundle.substr(0, bundle.rfind('/'));
    if (!Exists(bundle) || !Exists(certificates_ + "/server.pem") || !Exists(certificates_ + "/server.key")) {
        missingReason_ = "no test authority with a server certificate in " + certificates_;
    }
}

// GTEST_SKIP leaves SetUp and skips the test, and the ASSERT stops a build that lacks its
// certificates before any folder is made.
void LauncherEndToEnd::SetUp() {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(missingReason_.empty()) << missingReason_;
    temp_ = std::make_unique<TempDir>("qellaunch");
    drives_ = temp_->Sub("drives");
    storage_ = temp_->Sub("storage");
    // drives_/c must exist before any OnDrive path is made, since every Windows path maps below
    // it.
    MakeFolders(drives_ + "/c");
    MakeFolders(storage_);
    updaterLog_ = temp_->Sub("updater.log");

    MakeFolders(OnDrive(LauncherFolder) + "/bin");
    CopyFile(QEL_LAUNCHER_LIBRARY, OnDrive(LauncherDll));
    CopyTree(QEL_LAUNCHER_TEXT_DIR, OnDrive(LauncherFolder) + "/text");
    InstallUpdater();
}

void LauncherEndToEnd::TearDown() { StopStorage(); }

// Backslashes become slashes and the first two characters, the drive letter and its colon, are
// dropped: LauncherDll maps to
// drives_/c/Users/u/AppData/Local/Quelmarin/quelmarin-launcher/bin/quelmarin-launcher.dll.
std::string LauncherEndToEnd::OnDrive(std::string windowsPath) const {
    for (char& c : windowsPath) {
        if (c == '\\') c = '/';
    }
    return drives_ + "/c" + windowsPath.substr(2);
}

void LauncherEndToEnd::InstallUpdater() {
    // The updater's folder is everything before its last backslash.
    MakeFolders(OnDrive(UpdaterExe.substr(0, UpdaterExe.rfind('\\'))));
    CopyFile(QEL_SAMPLE_UPDATER, OnDrive(UpdaterExe));
    // CopyFile writes a plain file, so the execute bits are set here for the simulator to run it.
    chmod(OnDrive(UpdaterExe).c_str(), 0755);
}

void LauncherEndToEnd::InstallApp(const std::string& library) {
    MakeFolders(OnDrive(AppFolder) + "/bin");
    MakeFolders(OnDrive(AppFolder) + "/text");
    CopyFile(library, OnDrive(AppDll));
    std::ofstream(OnDrive(AppFolder) + "/text/version.txt") << "installed\n";
}

void LauncherEndToEnd::Publish(const std::string& library, const Lines& options) {
    // The storage tool receives its root and the library, then the options, by default "--build"
    // "2 M180"; an ASSERT failure here leaves only this helper, and the calling test goes on.
    Lines command = {QEL_UPDATE_STORAGE_TOOL, "--root", storage_, "--library", library};
    command.insert(command.end(), options.begin(), options.end());
    const ToolResult published = RunTool(command);
    ASSERT_EQ(published.status, 0) << published.err;
}

// The path follows the default "--build 2 M180": version 1.0 gives
// storage_/creo/1.0/2/M180/quelmarin-v1.0.zip.
std::string LauncherEndToEnd::ArchiveOf(const std::string& version) const {
    return storage_ + "/creo/" + version + "/2/M180/quelmarin-v" + version + ".zip";
}

// Each try starts a server and waits up to 5000 for its first line; unless that line starts with
// "listening:", the server is killed and a new try starts 100 later, until 60 seconds have passed.
void LauncherEndToEnd::StartStorage(const Lines& faults) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        server_ = std::make_unique<BackgroundTool>();
        Lines command = {QEL_STORAGE_SERVER, "--root", storage_, "--cert", certificates_ + "/server.pem",
                         "--key", certificates_ + "/server.key", "--port", std::to_string(port_)};
        command.insert(command.end(), faults.begin(), faults.end());
        ASSERT_TRUE(server_->Start(command));
        std::string line;
        if (server_->ReadLine(line, 5000) && line.rfind("listening:", 0) == 0) return;
        server_->Stop(SIGKILL);
        server_.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "the storage server cannot listen on port " << port_;
}

void LauncherEndToEnd::StopStorage() {
    // Resetting server_ also makes StorageRequests return nothing afterwards.
    if (server_) server_->Stop(SIGTERM);
    server_.reset();
}

Lines LauncherEndToEnd::StorageRequests() {
    Lines requests;
    std::string line;
    while (server_ && server_->ReadLine(line, 300)) requests.push_back(line);
    return requests;
}

Lines LauncherEndToEnd::SimulatorCommand(const Lines& options) const {
    Lines command = {QEL_HOST_SIMULATOR, "--launcher", LauncherDll};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

// QEL_DRIVE_ROOT points the simulator at drives_, and the Windows variables match the constants
// above; the extras are appended after the defaults.
ToolEnvironment LauncherEndToEnd::SimulatorEnvironment(const ToolEnvironment& extra) const {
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
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

ToolResult LauncherEndToEnd::Simulate(const Lines& options, const ToolEnvironment& extra) {
    return RunTool(SimulatorCommand(options), SimulatorEnvironment(extra));
}

// The matching line is kept in seen too, and each line may take up to 60000 to come.
bool LauncherEndToEnd::ReadUntil(BackgroundTool& simulator, const std::string& prefix, Lines& seen) {
    std::string line;
    while (simulator.ReadLine(line, 60000)) {
        seen.push_back(line);
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The lines already read come first, so result.out holds the whole output for Events; err stays
// empty.
ToolResult LauncherEndToEnd::FinishSimulation(BackgroundTool& simulator, const Lines& seen) {
    ToolResult result;
    for (const std::string& line : seen) result.out += line + "\n";
    std::string line;
    while (simulator.ReadLine(line, 60000)) result.out += line + "\n";
    // Its output has ended: it is exiting, and signal 0 only waits for it.
    result.status = simulator.Stop(0);
    return result;
}

Tree LauncherEndToEnd::AppTree() const { return ReadTree(OnDrive(AppFolder)); }

Lines LauncherEndToEnd::ProductNames() const { return TopNames(ReadTree(OnDrive(ProductFolder))); }

Lines LauncherEndToEnd::ProductNamesBesideTheJournalMark() const {
    Lines names = ProductNames();
    // Removes every "journal-commit" entry, wherever it stands in the list.
    names.erase(std::remove(names.begin(), names.end(), "journal-commit"), names.end());
    return names;
}

// LocalAppData\MyBuild, a sibling of the product folder.
std::string LauncherEndToEnd::UsersBuild() const { return OnDrive(LocalAppData + "MyBuild"); }

// The relative target "../MyBuild" resolves from the link's own folder, the product folder, to the
// same place as UsersBuild; failures are EXPECTs, so the link's facts are still read and returned.
LinkFacts LauncherEndToEnd::LinkApplicationFolder(bool relative) {
    const std::string folder = OnDrive(AppFolder);
    EXPECT_EQ(rename(folder.c_str(), UsersBuild().c_str()), 0) << folder;
    const std::string target = relative ? "../MyBuild" : UsersBuild();
    EXPECT_EQ(symlink(target.c_str(), folder.c_str()), 0) << folder;
    return LinkAt(folder);
}

// TearDown stops the server, freeing the port, before SetUp replaces temp_ with new drive and
// storage folders.
void LauncherEndToEnd::StartEmpty() {
    TearDown();
    SetUp();
}

Tree LauncherEndToEnd::StartServing(bool installed) {
    StartAfresh();
    // StartAfresh always installs OldVersion, so a first installation removes the application
    // folder again and reports an empty tree.
    if (!installed) TempDir::RemoveTree(OnDrive(AppFolder));
    StartStorage();
    return installed ? AppTree() : Tree();
}

// Resets the machine, installs OldVersion and publishes NewVersion with the given build options.
void LauncherEndToEnd::StartAfresh(const Lines& builds) {
    StartEmpty();
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW, builds);
}

// Unlike StartAfresh, it keeps the current machine as SetUp left it and also starts the server.
Tree LauncherEndToEnd::StartWithAnUpdatePublished() {
    InstallApp(QEL_SAMPLE_APP_OLD);
    Publish(QEL_SAMPLE_APP_NEW);
    StartStorage();
    return AppTree();
}

// The server file is written with CRLF line ends, and the user file holds a fixed email and token,
// so the launcher sees a logged-in user at that port.
std::string LauncherEndToEnd::UseWebServiceWithCachedUser(int port) {
    MakeFolders(OnDrive(ProductFolder) + "/config");
    std::ofstream(OnDrive(ProductFolder) + "/config/quelmarin-server.txt")
        << "QUELMARIN_INSTALLATION_NAME = Trial\r\n"
        << "QUELMARIN_API_URL = http://127.0.0.1:" << port << "/api/v1/\r\n"
        << "QUELMARIN_APP_URL = http://127.0.0.1:" << port << "/\r\n";
    MakeFolders(OnDrive(ProductFolder) + "/cache");
    const std::string userFile = OnDrive(ProductFolder) + "/cache/user.json";
    std::ofstream(userFile) << "{\"email\":\"a@b.example\",\"authentication_token\":\"t0ken\"}";
    return userFile;
}

}  // namespace testing
}  // namespace quelmarin
