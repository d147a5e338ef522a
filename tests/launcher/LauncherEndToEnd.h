#pragma once
// The launcher library in the host simulator, against a local update storage
// served over HTTPS on 127.0.0.1 (the build's storage address and test
// authority): the fixture of the end-to-end tests, with the lines they
// expect and the files they look at.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "ToolProcess.h"
#include "support/TempDir.h"

namespace quelmarin {
namespace testing {

using Lines = std::vector<std::string>;
using Tree = FileTree;

extern const std::string LowerVersion;  // a build below both
extern const std::string OldVersion;    // the installed build
extern const std::string NewVersion;    // the published build

// The user's machine, in Windows form.
extern const std::string LocalAppData;
extern const std::string RoamingAppData;
extern const std::string ProductFolder;
extern const std::string AppFolder;
extern const std::string AppDll;
extern const std::string LauncherFolder;
extern const std::string LauncherDll;
extern const std::string UpdaterExe;

// ----- Expected lines -----

std::string Text(const std::string& text);
std::string Info(const std::string& text);
std::string Error(const std::string& text);
std::string Dialog(const std::string& title, const std::string& text, const std::string& pressed);
// An error dialog with the default title, answered OK.
std::string ErrorDialog(const std::string& text);
// The sample application's start and end lines.
std::string Started(const std::string& version);
std::string Stopped(const std::string& version);
// The update question.
std::string Question(const std::string& installed, const std::string& latest, const std::string& answer);
// The line of a recovery that put a build back.
std::string PutBack(const std::string& version);
// The quiet and interactive reports of a failed launcher step.
std::string CheckFailed(const std::string& cause);

extern const std::string Loaded;  // the application's library loaded
extern const std::string UpToDate;
// What a check says in a session that loaded nothing of the application.
extern const std::string NotStarted;
extern const std::string UpgradeComplete;
extern const std::string DownloadFailedReport;
extern const std::string RestartFailedReport;
extern const std::string InstallFailedDialog;
extern const std::string AnotherSession;
extern const std::string NoUpdateInformation;  // the causes of a failed launcher step
extern const std::string NoUpdater;

// The message-area lines of a download that reaches the storage, up to the
// download itself.
Lines DownloadStart(const std::string& installed);
// The lines of a first installation's deployment.
Lines InstalledLines();
// The lines of a checked download's deployment: the application leaves the
// host only for the swap and comes back as the new build.
Lines DeployedLines(const std::string& installed);
// The events of a start that finds the old version installed and the new
// one published, the user answering yes: the update goes through.
Lines UpdatedAtStart();
// The same, but the host refuses the new build: the installed one goes back
// into its place and into the host.
Lines RefusedAtStart();
Lines Join(std::initializer_list<Lines> parts);
// The events of a start with the version installed and the storage out of
// reach, after what the repair said.
Lines OfflineStart(const std::string& version, const Lines& repaired = {});

// ----- Output and files -----

// The simulator's dialogs, message-area lines, loads, unloads, commands and
// start and end.
Lines Events(const ToolResult& result);
// Lines one per line, for a failure's report.
std::string Show(const Lines& lines);
void CopyTree(const std::string& from, const std::string& to);
// The names directly inside a folder's tree.
Lines TopNames(const Tree& tree);
// The product folder's names once an update has ended, well or not: the
// application, its lock file and the launcher, and nothing else.
extern const Lines CleanProduct;
// The names that end in the suffix.
Lines NamesEndingIn(const Lines& names, const std::string& suffix);

// A link as it stands: its own device and inode, and its text; all empty
// for what is no link.
struct LinkFacts {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string target;
    bool IsLink() const { return !target.empty(); }
    bool operator==(const LinkFacts& other) const {
        return device == other.device && inode == other.inode && target == other.target;
    }
};
LinkFacts LinkAt(const std::string& path);

// ----- The fixture -----

class LauncherEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Where a Windows path on drive C: lies here.
    std::string OnDrive(std::string windowsPath) const;

    void InstallUpdater();
    void InstallApp(const std::string& library);
    // Publishes the library as its version (or as the one "--latest" names).
    void Publish(const std::string& library, const Lines& options = {"--build", "2 M180"});
    std::string ArchiveOf(const std::string& version) const;

    // The storage server on the build's fixed port; a port still held by a
    // server of an earlier test, or of a test run in another build tree
    // (they share the port), is waited for.
    // faults: "--fault" options of the server (a path answered as a broken
    // network would).
    void StartStorage(const Lines& faults = {});
    // Stops it: from then on the storage is out of reach.
    void StopStorage();
    // The requests the storage has answered since the last call.
    Lines StorageRequests();

    // The host simulator's command line and environment for the options.
    Lines SimulatorCommand(const Lines& options) const;
    ToolEnvironment SimulatorEnvironment(const ToolEnvironment& extra) const;
    ToolResult Simulate(const Lines& options = {}, const ToolEnvironment& extra = {});
    // Runs the rest of a simulation started in the background: its output
    // after the lines already read (given in seen) and its exit status.
    ToolResult FinishSimulation(BackgroundTool& simulator, const Lines& seen);
    // Reads the background simulation's lines into seen, up to and with the
    // first that starts with prefix; false when none comes.
    bool ReadUntil(BackgroundTool& simulator, const std::string& prefix, Lines& seen);

    Tree AppTree() const;
    Lines ProductNames() const;
    // ProductNames without the mark that the faults library leaves where it
    // has the journal commit ("journal-commit", DiskFaults.h).
    Lines ProductNamesBesideTheJournalMark() const;

    // The folder of the user's own where the installed build is kept when
    // the application folder is the user's link to it.
    std::string UsersBuild() const;
    // Moves the installed build to UsersBuild and makes the application
    // folder the user's link to it, by its absolute path or relative to the
    // product folder: the link as it then stands.
    LinkFacts LinkApplicationFolder(bool relative = false);

    // A new, empty machine and storage for the next case of a table.
    void StartEmpty();
    // A new machine and storage for the next case of a table: the old
    // version installed, the new one published.
    void StartAfresh(const Lines& builds = {"--build", "2 M180"});
    // StartAfresh with the storage started, for an update (installed) or a
    // first installation (no application folder); what the application
    // folder holds then.
    Tree StartServing(bool installed);
    // The scene of most update tests: the old version installed, the new
    // one published and served. The application's files as they are then.
    Tree StartWithAnUpdatePublished();
    // The web service at a port on 127.0.0.1 (a server-environment file in
    // the product folder's config folder), with a user logged in: the
    // cached user file's path.
    std::string UseWebServiceWithCachedUser(int port);

    static std::string skipReason_;
    static std::string missingReason_;
    static int port_;
    static std::string certificates_;

    std::unique_ptr<TempDir> temp_;
    std::unique_ptr<BackgroundTool> server_;
    std::string drives_;
    std::string storage_;
    std::string updaterLog_;
};

}  // namespace testing
}  // namespace quelmarin
