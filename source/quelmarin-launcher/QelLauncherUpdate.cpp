#include "quelmarin-launcher/QelLauncherUpdate.h"

#include "common/server/QelGlobal.h"
#include "platform/toolkit/ProToolkit.h"
#include "quelmarin-launcher/QelLauncherHost.h"
#include "quelmarin-launcher/QelLauncherUi.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

namespace quelmarin {

namespace {

const char* const kCommandName = "quelmarin_update";
constexpr int kCommandPriority = 5;
const char* const kLabelKey = "QUELMARIN_UPDATE_TEXT";
const char* const kHelpKey = "QUELMARIN_UPDATE_HELP";
const char* const kDescriptionKey = "QUELMARIN_UPDATE_DESC";
const wchar_t* const kCommandMessageFile = L"qellaunchcmd.txt";
const char* const kCommandIcon = "quelmarin_update.png";
const wchar_t* const kArchiveName = L"update.zip";

const wchar_t* const kUpToDate = L"Your version of Quelmarin is up to date.";
const wchar_t* const kUpdateAvailable = L"A Quelmarin update is available!\n\n";
const wchar_t* const kCurrentVersion = L"Current Version: ";
const wchar_t* const kNewVersion = L"New Version: ";
const wchar_t* const kUpdateNow = L"\n\nWould you like to update now?";
const wchar_t* const kUpdateTitle = L"Quelmarin Update Available";
const wchar_t* const kNotRunning = L"Quelmarin application isn't running - proceeding with update.";
const wchar_t* const kDownloadFailedReport = L"Could not download the update properly.\n\n";
const wchar_t* const kRestartFailedReport = L"Could not start the application properly after the update.\n\n";
const wchar_t* const kPreviousKept =
    L"The previous version could not be put back either. It is kept, and goes back into place when Creo starts "
    L"again.\n\n";
const wchar_t* const kNotUnloadedReport =
    L"The Quelmarin application could not be unloaded, so the update was not installed.\n\n";
const wchar_t* const kCheckFailed = L"Could not check for Quelmarin updates: ";
const wchar_t* const kNoUpdateInformation = L"the update information could not be read.";
const wchar_t* const kNoUpdater = L"the updater is missing.";
const wchar_t* const kUpdaterNotStarted = L"the updater could not be started.";
const wchar_t* const kPutBack = L"The last Quelmarin update did not finish, so ";
const wchar_t* const kPutBackVersion = L"version ";
const wchar_t* const kPutBackUnknown = L"the previous version";
const wchar_t* const kPutBackEnd = L" was put back.";
const wchar_t* const kUpgradeComplete = L"Upgrade complete!";
const wchar_t* const kRestartHint = L"\n\nTo complete the installation, \nyou may want to restart ";
const wchar_t* const kSomethingWrong = L"Something went wrong.";

const wchar_t* const kLocalInstallation = L"This is a local installation of Quelmarin. Skipping automatic update...";
const wchar_t* const kCheckingServer = L"Checking for updates from the Quelmarin Server...";
const wchar_t* const kCannotDownload =
    L"Could not download update for Quelmarin... please see the message log for more information.";
const wchar_t* const kFoundUpdate = L"Found an update for Quelmarin...";
const wchar_t* const kCurrentQuelmarin = L"Current Quelmarin Version - ";
const wchar_t* const kLatestQuelmarin = L"Latest Quelmarin Version - ";
const wchar_t* const kDownloading = L"Downloading update for Quelmarin...";
const wchar_t* const kCannotDownloadHint = L"Could not download update for Quelmarin... ";
const wchar_t* const kAnotherSession =
    L"Another Quelmarin session is updating this application. Please try again when it has finished.";
const wchar_t* const kCannotLock =
    L"The Quelmarin update could not lock the application's folder, so nothing was changed.";
const wchar_t* const kDeploying = L"Download complete! Deploying the update...";
const wchar_t* const kCannotDeploy = L"Could not deploy the Quelmarin update... please contact Quelmarin support.";
const wchar_t* const kUpdated = L"Successfully updated to the latest version of Quelmarin!";

QelString Dotted(const QelVersion& version) { return version.ToString('.'); }

// The build archive: "update.zip" in the product data folder, beside the
// application folder.
QelFile ArchiveOf(const QelFile& applicationFolder) {
    return QelFile(applicationFolder.GetParent().GetFullPath() + kArchiveName);
}

enum class UpdateOutcome;
QelLauncherResult UpdateApplication(QelLauncherApplication& application, bool replaceLoaded, UpdateOutcome& outcome);

// The command's action as the host calls it: always the interactive check.
// Nothing may escape into the host: whatever does ends the check as a failure.
int UpdateCommandAction(uiCmdCmdId, uiCmdValue*, void*) {
    try {
        return OnUpdateCommand(true);
    } catch (...) {
        ReportUnexpectedFailure();
        return static_cast<int>(PRO_TK_GENERAL_ERROR);
    }
}

uiCmdAccessState UpdateCommandAccessState(uiCmdAccessMode mode) {
    try {
        return static_cast<uiCmdAccessState>(UpdateCommandAccess(mode));
    } catch (...) {
        return ACCESS_AVAILABLE;
    }
}

// The final report of one application: a dialog when the user asked, a
// message-area line at start-up.
void Report(const QelString& text, bool interactive) {
    if (interactive) {
        QelLauncherUi::ShowInfoDialog(text, QelString());
    } else {
        QelLauncherUi::ShowInfo(text);
    }
}

void ReportError(const QelString& text, bool interactive) {
    if (interactive) {
        QelLauncherUi::ShowErrorDialog(text, QelString(), {QelLauncherUi::ButtonOk}, QelLauncherUi::ButtonOk);
    } else {
        QelLauncherUi::ShowError(text);
    }
}

// How an accepted update ended: the reports differ.
enum class UpdateOutcome {
    Updated,
    // Nothing to do: the installed build is the latest (another session
    // may have put it there).
    UpToDate,
    // Nothing changed: no build, or none that could be deployed.
    NotDeployed,
    // The application would not leave the host; nothing changed.
    NotUnloaded,
    // The host refused the new build; the installed one is back.
    NotLoaded,
    // The host refused the new build, and the installed one could not be
    // put back: both are kept for the next start-up's recovery.
    NotRestored,
};

// The update check's failed first step in the user's words.
QelString LauncherStepFailure(const QelLauncherResult& result) {
    const int code = result.GetCode();
    if (code == QelErrorCode::ITEM_NOT_FOUND) return kCheckFailed + QelString(kNoUpdateInformation);
    if (code == QelErrorCode::DOES_NOT_EXIST) return kCheckFailed + QelString(kNoUpdater);
    return kCheckFailed + QelString(kUpdaterNotStarted);
}

// Under the application's update lock: repairs what an interrupted update
// left, says which version was put back, and takes the installed version
// from the disk (another session may have changed it).
void RepairUnderLock(QelLauncherApplication& application, const QelFile& applicationFolder) {
    QelVersion restored;
    if (QelVersionBuilds::RemoveUpdateLeftovers(applicationFolder, ArchiveOf(applicationFolder), &restored)) {
        const QelString version = restored.IsEmpty() ? QelString(kPutBackUnknown)
                                                     : kPutBackVersion + Dotted(restored);
        QelLauncherUi::ShowInfo(kPutBack + version + kPutBackEnd);
    }
    const QelVersion onDisk = application.GetDllFile().GetFileVersion();
    if (!onDisk.IsEmpty()) application.SetInstalledVersion(onDisk);
}

// The downloaded archive, removed when the update ends, however it ends.
class DownloadedArchive {
public:
    explicit DownloadedArchive(const QelFile& archive) : m_archive(archive) {}
    ~DownloadedArchive() {
        try {
            QelVersionBuilds::RemoveArchive(m_archive);
        } catch (...) {
        }
    }
    DownloadedArchive(const DownloadedArchive&) = delete;
    DownloadedArchive& operator=(const DownloadedArchive&) = delete;

private:
    QelFile m_archive;
};

// The application as this session has it in the host during an update: it
// is unloaded only for the swap of its folder, and whatever happens after
// that (a failure, an exception), it is loaded again before the update
// returns: the new build once it is in place, else the installed one.
class LoadedInHost {
public:
    explicit LoadedInHost(QelLauncherApplication& application) : m_application(application) {}
    ~LoadedInHost() {
        try {
            if (m_reloadOnExit) LoadApplication(m_application);
        } catch (...) {
        }
    }
    LoadedInHost(const LoadedInHost&) = delete;
    LoadedInHost& operator=(const LoadedInHost&) = delete;

    // The unload's result; "not running" (PRO_TK_BAD_INPUTS) counts as
    // done.
    QelLauncherResult Unload() {
        QelLauncherResult result = UnloadApplication(m_application);
        if (result == static_cast<int>(PRO_TK_BAD_INPUTS)) {
            QelLauncherUi::ShowText(kNotRunning);
            return QelLauncherResult();
        }
        // Only what was running is put back.
        m_reloadOnExit = !result.IsFailed();
        return result;
    }
    QelLauncherResult Load() {
        m_reloadOnExit = false;
        return LoadApplication(m_application);
    }

private:
    QelLauncherApplication& m_application;
    bool m_reloadOnExit = false;
};

// A result with a message built from a toolkit error.
QelLauncherResult ToolkitFailure(int toolkitError, const QelString& message) {
    QelLauncherResult result(toolkitError);
    result.SetMessage(message);
    return result;
}

}  // namespace

void ReportUnexpectedFailure() {
    try {
        QelLauncherUi::ShowErrorDialog(QelString(kSomethingWrong) + L"\n\n" + SupportContactText, QelString(),
                                       {QelLauncherUi::ButtonOk}, QelLauncherUi::ButtonOk);
    } catch (...) {
    }
}

QelLauncherResult RegisterUpdateCommand() {
    uiCmdCmdId command = 0;
    QelLauncherResult result;
    result = QelLauncherResult(static_cast<int>(ProCmdActionAdd(kCommandName, &UpdateCommandAction, kCommandPriority,
                                                                &UpdateCommandAccessState, PRO_B_FALSE,
                                                                PRO_B_FALSE, &command)));
    result = QelLauncherResult(
        static_cast<int>(ProCmdDesignate(command, kLabelKey, kHelpKey, kDescriptionKey, kCommandMessageFile)));
    result = QelLauncherResult(static_cast<int>(ProCmdIconSet(command, kCommandIcon)));
    return result;
}

int UpdateCommandAccess(int /*accessMode*/) { return ACCESS_AVAILABLE; }

int OnUpdateCommand(bool interactive) {
    // An interrupted update is repaired before anything goes to the network,
    // whatever the network does.
    for (QelLauncherApplication& application : QelLauncherApplications::Instance()->GetApplications()) {
        RecoverApplication(application);
    }
    const QelLauncherResult launcher = UpdateLauncher();
    if (launcher.IsFailed()) {
        ReportError(LauncherStepFailure(launcher), interactive);
        return launcher.GetToolkitError();
    }
    CheckAllApplications(interactive);
    return 0;
}

QelLauncherResult UpdateLauncher() { return QelLauncherResult(QelVersionBuilds::CheckLauncherUpdates(true)); }

std::vector<QelLauncherResult> CheckAllApplications(bool interactive) {
    std::vector<QelLauncherResult> results;
    for (QelLauncherApplication& application : QelLauncherApplications::Instance()->GetApplications()) {
        results.push_back(CheckApplicationUpdate(application, interactive));
    }
    return results;
}

QelLauncherResult CheckApplicationUpdate(QelLauncherApplication& application, bool interactive) {
    const QelString productWord = GetProductWord();
    const QelVersion hostVersion = GetHostVersion();
    const QelVersion installed = application.GetInstalledVersion();
    QelVersionBuilds list;

    QelLauncherResult result(QelVersionBuilds::CheckForUpdate(installed, productWord, hostVersion, list));
    if (!result.IsFailed()) {
        Report(kUpToDate, interactive);
        return result;
    }

    if (result.GetCode() != QelErrorCode::ITEM_FOUND) {
        ReportError(result.HasMessage() ? result.GetMessage() : QelString(kSomethingWrong), interactive);
        return QelLauncherResult(result.GetToolkitError());
    }

    const QelString question = QelString(kUpdateAvailable) + kCurrentVersion + Dotted(installed) + L"\n" +
                               kNewVersion + Dotted(list.GetLatestVersion()) + kUpdateNow;
    if (!QelLauncherUi::IsYes(QelLauncherUi::AskYesNo(question, kUpdateTitle))) {
        return QelLauncherResult(static_cast<int>(PRO_TK_E_FOUND));
    }

    // Everything that can fail without touching the installation comes
    // first; the application leaves the host only for the swap and is back
    // in it (the new build, or else the installed one) before this returns.
    UpdateOutcome outcome = UpdateOutcome::NotDeployed;
    result = UpdateApplication(application, true, outcome);
    switch (outcome) {
        case UpdateOutcome::Updated:
            Report(QelString(kUpgradeComplete) + kRestartHint + productWord.MakeTitleCase() + L".", interactive);
            return QelLauncherResult();
        case UpdateOutcome::UpToDate:
            Report(kUpToDate, interactive);
            return QelLauncherResult();
        case UpdateOutcome::NotUnloaded:
            ReportError(kNotUnloadedReport + SupportContactText, interactive);
            break;
        case UpdateOutcome::NotLoaded:
            ReportError(kRestartFailedReport + SupportContactText, interactive);
            break;
        case UpdateOutcome::NotRestored:
            ReportError(kRestartFailedReport + QelString(kPreviousKept) + SupportContactText, interactive);
            break;
        case UpdateOutcome::NotDeployed:
            ReportError(kDownloadFailedReport + SupportContactText, interactive);
            break;
    }
    return QelLauncherResult(result.GetToolkitError());
}

QelLauncherResult DownloadApplicationUpdate(QelLauncherApplication& application) {
    UpdateOutcome outcome = UpdateOutcome::NotDeployed;
    return UpdateApplication(application, false, outcome);
}

void RecoverApplication(QelLauncherApplication& application) {
    const QelFile applicationFolder = application.GetApplicationDirectory();
    // A session that is updating the application right now is left alone.
    const QelUpdateLock lock(applicationFolder);
    if (lock.IsHeld()) RepairUnderLock(application, applicationFolder);
}

namespace {

QelLauncherResult UpdateApplication(QelLauncherApplication& application, bool replaceLoaded,
                                    UpdateOutcome& outcome) {
    outcome = UpdateOutcome::NotDeployed;
    const QelString productWord = GetProductWord();
    const QelVersion hostVersion = GetHostVersion();
    const QelVersion installed = application.GetInstalledVersion();
    QelVersionBuilds list;

    const QelServerEnvironment& environment = QelGlobal::Instance().GetServerEnvironment();
    if (environment.IsLocal() || environment.IsCustom()) {
        QelLauncherUi::ShowError(kLocalInstallation);
        return QelLauncherResult(QelError(QelErrorCode::CANT_ACCESS, kLocalInstallation));
    }

    QelLauncherUi::ShowInfo(kCheckingServer);
    QelLauncherResult result(QelVersionBuilds::CheckForUpdate(installed, productWord, hostVersion, list));
    if (result.HasMessage()) QelLauncherUi::ShowError(result.GetMessage());
    if (!result.IsFailed()) {
        outcome = UpdateOutcome::UpToDate;
        return result;
    }

    if (result.GetCode() != QelErrorCode::ITEM_FOUND) {
        QelLauncherUi::ShowError(result.GetMessage());
        QelLauncherUi::ShowError(kCannotDownload);
        return ToolkitFailure(PRO_TK_CANT_ACCESS, kCannotDownload);
    }

    QelLauncherUi::ShowText(kFoundUpdate);
    const QelFile dll = application.GetDllFile();
    const QelFile applicationFolder = dll.GetParent().GetParent();
    QelFile_zip archive(ArchiveOf(applicationFolder));
    const QelVersion latest = list.GetLatestVersion();

    QelLauncherUi::ShowText(kCurrentQuelmarin + Dotted(installed));
    QelLauncherUi::ShowText(kLatestQuelmarin + Dotted(latest));

    // From the download to the commit no other session touches the
    // application's files; one that finds the lock taken changes nothing.
    const QelUpdateLock lock(applicationFolder);
    if (!lock.IsHeld()) {
        const QelString report = kCannotDownloadHint + MessageLogHintText;
        QelLauncherUi::ShowError(lock.IsHeldElsewhere() ? kAnotherSession : kCannotLock);
        QelLauncherUi::ShowError(report);
        return ToolkitFailure(PRO_TK_CANT_ACCESS, report);
    }
    // The record now holds the version on the disk: another session may
    // have installed the latest build meanwhile.
    RepairUnderLock(application, applicationFolder);
    if (!(application.GetInstalledVersion() < latest)) {
        outcome = UpdateOutcome::UpToDate;
        return QelLauncherResult();
    }

    const DownloadedArchive downloadedArchive(archive);
    QelLauncherUi::ShowInfo(kDownloading);
    const QelError downloaded = QelVersionBuilds::DownloadBuild(list, productWord, hostVersion, archive);
    if (downloaded.IsError()) {
        const QelString report = kCannotDownloadHint + MessageLogHintText;
        QelLauncherUi::ShowError(downloaded.GetMessage());
        QelLauncherUi::ShowError(report);
        return ToolkitFailure(PRO_TK_CANT_ACCESS, report);
    }

    QelLauncherUi::ShowText(kDeploying);
    QelError deployed = QelVersionBuilds::PrepareBuild(applicationFolder, archive, latest);
    if (deployed.GetCode() == QelErrorCode::CANT_OPEN) {
        // The build lacks the library or its text folder.
        QelLauncherUi::ShowText(deployed.GetMessage());
        return QelLauncherResult(QelError(QelErrorCode::CANT_OPEN, deployed.GetMessage()));
    }

    LoadedInHost host(application);
    if (!deployed.IsError() && replaceLoaded) {
        const QelLauncherResult unloaded = host.Unload();
        if (unloaded.IsFailed()) {
            // Still loaded: its folder must stay as it is.
            QelVersionBuilds::DiscardPreparedBuild(applicationFolder);
            outcome = UpdateOutcome::NotUnloaded;
            return unloaded;
        }
    }
    if (!deployed.IsError()) deployed = QelVersionBuilds::SwapInBuild(applicationFolder);
    if (deployed.IsError()) {
        QelLauncherUi::ShowError(deployed.GetMessage());
        QelLauncherUi::ShowText(kCannotDeploy);
        return ToolkitFailure(PRO_TK_CANT_MODIFY, kCannotDeploy);
    }

    // A first installation commits at once: there is no build it could go
    // back to. An update commits only once the host has loaded the new
    // build; should the host go down while loading it, the next start-up
    // puts the installed build back.
    if (replaceLoaded) {
        const QelLauncherResult loaded = host.Load();
        if (loaded.IsFailed()) {
            // The host refused the new build: the installed one goes back
            // into its folder and into the host.
            const QelError restored = QelVersionBuilds::RestorePreviousBuild(applicationFolder);
            outcome = UpdateOutcome::NotLoaded;
            if (!restored.IsError()) {
                LoadApplication(application);
            } else if (restored.GetCode() != QelErrorCode::DOES_NOT_EXIST) {
                // Nothing is given up: both builds stay for the next start.
                QelLauncherUi::ShowError(restored.GetMessage());
                outcome = UpdateOutcome::NotRestored;
            }
            return loaded;
        }
    }
    // Should the commit fail, the kept build goes back at the next start-up
    // and the update is offered again.
    QelVersionBuilds::CommitBuild(applicationFolder);

    outcome = UpdateOutcome::Updated;
    application.SetInstalledVersion(dll.GetFileVersion());
    QelLauncherUi::ShowText(QelString(kUpdated) + L" " + MessageLogHintText);
    return QelLauncherResult();
}

}  // namespace

}  // namespace quelmarin
