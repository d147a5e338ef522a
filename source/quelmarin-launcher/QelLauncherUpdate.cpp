#include "quelmarin-launcher/QelLauncherUpdate.h"

#include <optional>
#include <set>

#include "common/server/QelGlobal.h"
#include "platform/toolkit/ProToolkit.h"
#include "quelmarin-launcher/QelLauncherDrives.h"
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
const wchar_t* const kArchiveName = L"update";
const wchar_t* const kArchiveExtension = L"zip";

const wchar_t* const kUpToDate = L"Your version of Quelmarin is up to date.";
const wchar_t* const kUpdateAvailable = L"A Quelmarin update is available!\n\n";
const wchar_t* const kCurrentVersion = L"Current Version: ";
const wchar_t* const kNewVersion = L"New Version: ";
const wchar_t* const kUpdateNow = L"\n\nWould you like to update now?";
const wchar_t* const kUpdateTitle = L"Quelmarin Update Available";
const wchar_t* const kNotRunning = L"Quelmarin application isn't running - proceeding with update.";
const wchar_t* const kDownloadFailedReport = L"Could not download the update properly.\n\n";
const wchar_t* const kRestartFailedReport = L"Could not start the application properly after the update.\n\n";
const wchar_t* const kStoppedReport =
    L"Quelmarin could not be updated, and the installed version could not be put back in place, so Quelmarin stays "
    L"stopped until Creo starts again.\n\n";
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
const wchar_t* const kKeptStart = L"The last Quelmarin update did not finish, and ";
const wchar_t* const kKeptNotPutBack = L" could not be put back";
const wchar_t* const kKeptNoLock = L", as the application's folder could not be locked";
const wchar_t* const kKeptEnd =
    L". Both versions are kept, and no update is installed until it is back in place.\n\n";
const wchar_t* const kKeptInTheWay =
    L"The version kept from an unfinished update could not be put back, so the update was not installed.";
const wchar_t* const kUpdatedUncommittedReport =
    L"Quelmarin was updated, but the previous version could not be set aside, so it will return the next time "
    L"Creo starts.\n\n";
const wchar_t* const kOutOfReachStart = L"The installed Quelmarin application at ";
const wchar_t* const kOutOfReachLink = L" cannot be reached now: the link ";
const wchar_t* const kOutOfReachTarget = L" leads to ";
const wchar_t* const kOutOfReachWaysOut =
    L", where no Quelmarin build is now (nothing is there, or an empty folder, as while a disk is not connected). "
    L"Connect the disk or share that holds it and start Creo again; or remove the link with \"rmdir ";
const wchar_t* const kOutOfReachEnd =
    L"\" (only the link goes, not what it leads to) so that Quelmarin installs afresh when Creo starts again.";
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
// application folder. Its name never depends on what stands at its path.
QelFile ArchiveOf(const QelFile& applicationFolder) {
    return QelFile(applicationFolder.GetParent(), kArchiveName, kArchiveExtension);
}

// "version 1.4.0.10", or "the previous version" when the library gave none.
QelString KeptVersionWords(const QelVersion& version) {
    return version.IsEmpty() ? QelString(kPutBackUnknown) : kPutBackVersion + Dotted(version);
}

// The user's notice of a kept build that should have gone back into place
// and did not: a rename failed, or the lock could not be taken (noLock).
QelString KeptBuildNotice(const QelVersion& version, bool noLock) {
    return kKeptStart + KeptVersionWords(version) + kKeptNotPutBack + (noLock ? kKeptNoLock : L"") + kKeptEnd +
           SupportContactText;
}

struct UpdateResult;
UpdateResult UpdateApplication(QelLauncherApplication& application, bool replaceLoaded);

// The command's action as the host calls it: always the interactive check.
// Nothing may escape into the host: whatever does ends the check as a failure.
int UpdateCommandAction(uiCmdCmdId, uiCmdValue*, void*) {
    try {
        const int drives = CommandDrivesCheck();
        if (drives != 0) return drives;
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

// How an accepted update ended, which says what the user is told.
enum class UpdateEnd {
    // Not an end: the next step follows (between the two stages: the new
    // build is ready beside the application folder).
    GoOn,
    Updated,
    // The new build runs, but the replaced one could not be given up (its
    // commit failed, or the swap could be neither made lasting nor undone):
    // it goes back into place at the next start-up.
    UpdatedUncommitted,
    // Nothing to do: the installed build is the latest (another session
    // may have put it there).
    UpToDate,
    // Nothing changed: no build, or none that could be deployed.
    NotDeployed,
    // Nothing changed: a build kept by an unfinished update could not be
    // put back, and no update goes in while it stays.
    KeptBuildStays,
    // The application would not leave the host; nothing changed.
    NotUnloaded,
    // The installed build lies behind the user's link and cannot be reached
    // now: nothing was downloaded or changed.
    OutOfReach,
    // The host refused the new build; the installed one is back.
    NotLoaded,
    // No build runs: neither could be left in the application's place, or
    // the host refused the new one and the installed one could not be put
    // back. The installed one is kept whole for the next start-up's
    // recovery.
    Stopped,
};

// What a stage (or a step) of an update came to: how it ended for the user,
// and the result the update's caller returns.
struct UpdateResult {
    UpdateEnd end;
    QelLauncherResult result;
};

// The applications that an update left with nothing of theirs loaded in
// the host in this session, by folder, whatever ended the update (no build
// in their place, or none the host would load): nothing of theirs runs
// until Creo starts again and the next start-up puts the installed build
// back and loads it, so no later check of this session may call them up
// to date, or touch them.
std::set<QelString>& StoppedApplications() {
    static std::set<QelString>* stopped = new std::set<QelString>();
    return *stopped;
}

bool StaysStopped(const QelLauncherApplication& application) {
    return StoppedApplications().count(application.GetApplicationDirectory().GetFullPath()) != 0;
}

// Tells the user that the application stays stopped: in a dialog even at
// start-up, as a line in the message area could pass unseen while the
// application the user expects is missing.
void ReportStopped() { ReportError(kStoppedReport + SupportContactText, true); }

// A path as one word of a command the user types at the Windows command
// prompt: between double quotes when it holds a space or a character the
// prompt reads as more than a letter of a name.
QelString CommandWord(const QelString& path) {
    return path.find_first_of(L" &()[]{}^=;!'+,`~") == QelString::npos ? path : L"\"" + path + L"\"";
}

// The user's words for an installed build behind the user's link that
// cannot be reached now: the application folder, the link and where it
// leads, and both ways out, each command between double quotes (on Windows
// rmdir removes a link to a folder without touching what it leads to).
QelString OutOfReachText(const QelLauncherApplication& application) {
    QelString folder = application.GetApplicationDirectory().GetFullPath();
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    QelUnreachableLink link;
    QelVersionBuilds::IsOutOfReach(application.GetApplicationDirectory(), &link);
    if (link.path.empty()) link.path = folder;
    return kOutOfReachStart + folder + kOutOfReachLink + link.path + kOutOfReachTarget + link.target +
           kOutOfReachWaysOut + CommandWord(link.path) + kOutOfReachEnd;
}

// The storage has nothing newer than the installed build: it is up to date
// when it runs in this session. When this session loaded nothing of it (its
// build was out of reach at start-up, the host refused it), it is not:
// only a new session starts it, as the update command says in a session
// started without the drives.
QelLauncherResult ReportNothingNewer(const QelLauncherApplication& application, bool interactive) {
    if (application.IsLoaded()) {
        Report(kUpToDate, interactive);
        return QelLauncherResult();
    }
    Report(NotStartedInSessionText, interactive);
    return QelLauncherResult(static_cast<int>(PRO_TK_BAD_CONTEXT));
}

// The update check's failed first step in the user's words.
QelString LauncherStepFailure(const QelLauncherResult& result) {
    const int code = result.GetCode();
    if (code == QelErrorCode::ITEM_NOT_FOUND) return kCheckFailed + QelString(kNoUpdateInformation);
    if (code == QelErrorCode::DOES_NOT_EXIST) return kCheckFailed + QelString(kNoUpdater);
    return kCheckFailed + QelString(kUpdaterNotStarted);
}

// Under the application's update lock: repairs what an interrupted update
// left, says which version was put back, and takes the installed version
// from the disk (another session may have changed it). What became of a
// kept build, its version in keptVersion; the caller tells of one that
// stays.
QelKeptBuild RepairUnderLock(QelLauncherApplication& application, const QelFile& applicationFolder,
                             QelVersion& keptVersion) {
    const QelKeptBuild kept =
        QelVersionBuilds::RemoveUpdateLeftovers(applicationFolder, ArchiveOf(applicationFolder), &keptVersion);
    if (kept == QelKeptBuild::PutBack) QelLauncherUi::ShowInfo(kPutBack + KeptVersionWords(keptVersion) + kPutBackEnd);
    const QelVersion onDisk = application.GetDllFile().GetFileVersion();
    if (!onDisk.IsEmpty()) application.SetInstalledVersion(onDisk);
    return kept;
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
// returns: the new build once it is in place, else the installed one;
// nothing when neither is whole in its place. An update that took the
// application out of the host, or tried to load it, and ends with nothing
// of it loaded, however it ended, leaves it stopped for the rest of the
// session (StoppedApplications).
class LoadedInHost {
public:
    explicit LoadedInHost(QelLauncherApplication& application) : m_application(application) {}
    ~LoadedInHost() {
        try {
            if (m_reloadOnExit) Load();
            if (m_leftOut) StoppedApplications().insert(m_application.GetApplicationDirectory().GetFullPath());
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
        m_leftOut = m_reloadOnExit;
        return result;
    }
    QelLauncherResult Load() {
        m_reloadOnExit = false;
        const QelLauncherResult loaded = LoadApplication(m_application);
        m_leftOut = loaded.IsFailed();
        return loaded;
    }
    // Nothing whole is in the application's place: nothing is loaded.
    void StayOut() {
        m_reloadOnExit = false;
        m_leftOut = true;
    }

private:
    QelLauncherApplication& m_application;
    bool m_reloadOnExit = false;
    // Nothing of the application is in the host, by this update's doing.
    bool m_leftOut = false;
};

// A result with a message built from a toolkit error.
QelLauncherResult ToolkitFailure(int toolkitError, const QelString& message) {
    QelLauncherResult result(toolkitError);
    result.SetMessage(message);
    return result;
}

// A build that could not be deployed: the reason, then the report.
UpdateResult NotDeployed(const QelError& reason) {
    QelLauncherUi::ShowError(reason.GetMessage());
    QelLauncherUi::ShowText(kCannotDeploy);
    return {UpdateEnd::NotDeployed, ToolkitFailure(PRO_TK_CANT_MODIFY, kCannotDeploy)};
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
    // The command repairs an interrupted update before anything goes to the
    // network, whatever the network does. The quiet form is start-up's,
    // which has repaired just before, ahead of loading anything.
    if (interactive) {
        for (QelLauncherApplication& application : QelLauncherApplications::Instance()->GetApplications()) {
            RecoverApplication(application, true);
        }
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
    // Nothing of this application runs, and what stands in its place is no
    // installed version: only the next start-up can say what is installed.
    if (StaysStopped(application)) {
        ReportStopped();
        return QelLauncherResult(static_cast<int>(PRO_TK_CANT_MODIFY));
    }
    // Nothing is asked of the storage for an installation that cannot be
    // reached: no version is known, and nothing may go in its place. The
    // quiet form is start-up's, which has told the user already.
    if (IsOutOfReach(application)) {
        if (interactive) ReportOutOfReach(application, true);
        return QelLauncherResult(static_cast<int>(PRO_TK_CANT_ACCESS));
    }
    const QelString productWord = GetProductWord();
    const QelVersion hostVersion = GetHostVersion();
    const QelVersion installed = application.GetInstalledVersion();
    QelVersionBuilds list;

    QelLauncherResult result(QelVersionBuilds::CheckForUpdate(installed, productWord, hostVersion, list));
    if (!result.IsFailed()) return ReportNothingNewer(application, interactive);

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
    const UpdateResult update = UpdateApplication(application, true);
    switch (update.end) {
        case UpdateEnd::Updated:
            Report(QelString(kUpgradeComplete) + kRestartHint + productWord.MakeTitleCase() + L".", interactive);
            return QelLauncherResult();
        case UpdateEnd::UpToDate:
            return ReportNothingNewer(application, interactive);
        case UpdateEnd::UpdatedUncommitted:
            ReportError(kUpdatedUncommittedReport + SupportContactText, interactive);
            break;
        case UpdateEnd::KeptBuildStays:
            ReportError(kKeptInTheWay + QelString(L"\n\n") + SupportContactText, interactive);
            break;
        case UpdateEnd::NotUnloaded:
            ReportError(kNotUnloadedReport + SupportContactText, interactive);
            break;
        case UpdateEnd::NotLoaded:
            ReportError(kRestartFailedReport + SupportContactText, interactive);
            break;
        case UpdateEnd::Stopped:
            ReportStopped();
            break;
        case UpdateEnd::OutOfReach:
            // The message area has it already.
            if (interactive) ReportOutOfReach(application, true);
            break;
        case UpdateEnd::GoOn:
        case UpdateEnd::NotDeployed:
            ReportError(kDownloadFailedReport + SupportContactText, interactive);
            break;
    }
    return QelLauncherResult(update.result.GetToolkitError());
}

QelLauncherResult DownloadApplicationUpdate(QelLauncherApplication& application) {
    return UpdateApplication(application, false).result;
}

bool IsOutOfReach(const QelLauncherApplication& application) {
    return QelVersionBuilds::IsOutOfReach(application.GetApplicationDirectory());
}

void ReportOutOfReach(const QelLauncherApplication& application, bool interactive) {
    ReportError(OutOfReachText(application), interactive);
}

void RecoverApplication(QelLauncherApplication& application, bool interactive) {
    const QelFile applicationFolder = application.GetApplicationDirectory();
    // A session that is updating the application right now is left alone.
    const QelUpdateLock lock(applicationFolder);
    QelVersion kept;
    if (lock.IsHeld()) {
        if (RepairUnderLock(application, applicationFolder, kept) == QelKeptBuild::Stays) {
            ReportError(KeptBuildNotice(kept, false), interactive);
        }
    } else if (!lock.IsHeldElsewhere() && QelVersionBuilds::FindKeptBuild(applicationFolder, &kept)) {
        // Nothing is repaired without the lock, but a build that should go
        // back into place is never passed over in silence.
        ReportError(KeptBuildNotice(kept, true), interactive);
    }
}

namespace {

// One accepted update of an application, from the check to the commit: the
// first stage fills it in, the second works on it.
struct UpdateRun {
    explicit UpdateRun(QelLauncherApplication& updated)
        : application(updated),
          applicationFolder(updated.GetApplicationDirectory()),
          productWord(GetProductWord()),
          hostVersion(GetHostVersion()) {}

    QelLauncherApplication& application;
    const QelFile applicationFolder;
    const QelString productWord;
    const QelVersion hostVersion;
    QelVersionBuilds list;
    // From the download to the commit no other session touches the
    // application's files; one that finds the lock taken changes nothing.
    std::optional<QelUpdateLock> lock;
    // Taken under the lock, and removed once the new build is prepared from
    // it, else before the lock is released.
    std::optional<DownloadedArchive> archive;
};

// Whether the storage has a newer build than the record's.
UpdateResult FindUpdate(UpdateRun& run) {
    const QelServerEnvironment& environment = QelGlobal::Instance().GetServerEnvironment();
    if (environment.IsLocal() || environment.IsCustom()) {
        QelLauncherUi::ShowError(kLocalInstallation);
        return {UpdateEnd::NotDeployed, QelLauncherResult(QelError(QelErrorCode::CANT_ACCESS, kLocalInstallation))};
    }

    const QelVersion installed = run.application.GetInstalledVersion();
    QelLauncherUi::ShowInfo(kCheckingServer);
    const QelLauncherResult checked(
        QelVersionBuilds::CheckForUpdate(installed, run.productWord, run.hostVersion, run.list));
    if (checked.HasMessage()) QelLauncherUi::ShowError(checked.GetMessage());
    if (!checked.IsFailed()) return {UpdateEnd::UpToDate, checked};
    if (checked.GetCode() != QelErrorCode::ITEM_FOUND) {
        QelLauncherUi::ShowError(checked.GetMessage());
        QelLauncherUi::ShowError(kCannotDownload);
        return {UpdateEnd::NotDeployed, ToolkitFailure(PRO_TK_CANT_ACCESS, kCannotDownload)};
    }

    QelLauncherUi::ShowText(kFoundUpdate);
    QelLauncherUi::ShowText(kCurrentQuelmarin + Dotted(installed));
    QelLauncherUi::ShowText(kLatestQuelmarin + Dotted(run.list.GetLatestVersion()));
    return {UpdateEnd::GoOn, QelLauncherResult()};
}

// The installed build lies behind the user's link and cannot be reached
// now: the update ends there, with the message-area line that says so.
UpdateResult OutOfReach(const UpdateRun& run) {
    const QelString text = OutOfReachText(run.application);
    QelLauncherUi::ShowError(text);
    return {UpdateEnd::OutOfReach, ToolkitFailure(PRO_TK_CANT_ACCESS, text)};
}

// Takes the update lock and repairs under it. The record then holds the
// version on the disk: another session may have installed the latest build
// meanwhile. A kept build that cannot go back into place keeps every update
// out: the next repair would put it back over the update. So does an
// installed build behind the user's link that cannot be reached now (a
// repair may just have put that link back): nothing is downloaded for it.
UpdateResult LockAndRepair(UpdateRun& run) {
    const QelUpdateLock& lock = run.lock.emplace(run.applicationFolder);
    if (!lock.IsHeld()) {
        const QelString report = kCannotDownloadHint + MessageLogHintText;
        QelLauncherUi::ShowError(lock.IsHeldElsewhere() ? kAnotherSession : kCannotLock);
        QelLauncherUi::ShowError(report);
        return {UpdateEnd::NotDeployed, ToolkitFailure(PRO_TK_CANT_ACCESS, report)};
    }
    QelVersion kept;
    const QelKeptBuild repaired = RepairUnderLock(run.application, run.applicationFolder, kept);
    if (QelVersionBuilds::IsOutOfReach(run.applicationFolder)) return OutOfReach(run);
    if (repaired == QelKeptBuild::Stays) {
        QelLauncherUi::ShowError(kKeptInTheWay);
        return {UpdateEnd::KeptBuildStays, ToolkitFailure(PRO_TK_CANT_MODIFY, kKeptInTheWay)};
    }
    if (!(run.application.GetInstalledVersion() < run.list.GetLatestVersion())) {
        return {UpdateEnd::UpToDate, QelLauncherResult()};
    }
    return {UpdateEnd::GoOn, QelLauncherResult()};
}

// Downloads the archive and prepares the new build from it beside the
// application folder.
UpdateResult DownloadAndPrepare(UpdateRun& run) {
    QelFile_zip archive(ArchiveOf(run.applicationFolder));
    run.archive.emplace(archive);
    QelLauncherUi::ShowInfo(kDownloading);
    const QelError downloaded = QelVersionBuilds::DownloadBuild(run.list, run.productWord, run.hostVersion, archive);
    if (downloaded.IsError()) {
        const QelString report = kCannotDownloadHint + MessageLogHintText;
        QelLauncherUi::ShowError(downloaded.GetMessage());
        QelLauncherUi::ShowError(report);
        return {UpdateEnd::NotDeployed, ToolkitFailure(PRO_TK_CANT_ACCESS, report)};
    }

    QelLauncherUi::ShowText(kDeploying);
    const QelError prepared =
        QelVersionBuilds::PrepareBuild(run.applicationFolder, archive, run.list.GetLatestVersion());
    if (prepared.GetCode() == QelErrorCode::CANT_OPEN) {
        // The build lacks the library or its text folder.
        QelLauncherUi::ShowText(prepared.GetMessage());
        return {UpdateEnd::NotDeployed, QelLauncherResult(QelError(QelErrorCode::CANT_OPEN, prepared.GetMessage()))};
    }
    if (prepared.IsError()) return NotDeployed(prepared);
    // The prepared build holds all the archive held, and is on the disk.
    run.archive.reset();
    return {UpdateEnd::GoOn, QelLauncherResult()};
}

// The first stage, while the application runs on: checks, locks, repairs,
// downloads and prepares the new build beside the application folder, and
// puts it on the disk, so the application stays out of the host no longer
// than the swap's renames take.
// GoOn when the second stage is to follow; nothing installed has changed
// whatever it ends in.
UpdateResult FetchAndPrepare(UpdateRun& run) {
    UpdateResult step = FindUpdate(run);
    if (step.end == UpdateEnd::GoOn) step = LockAndRepair(run);
    if (step.end == UpdateEnd::GoOn) step = DownloadAndPrepare(run);
    return step;
}

// No build is left to run: the application stays out of the host until
// the next start-up puts the installed build back. The reason is the
// failed step's; the result the update's caller returns.
UpdateResult Stopped(LoadedInHost& host, const QelError& reason, const QelLauncherResult& result) {
    host.StayOut();
    QelLauncherUi::ShowError(reason.GetMessage());
    return {UpdateEnd::Stopped, result};
}

// Loads the new build in place of the unloaded one. A build the host
// refuses goes out again, and the installed one back into its folder and
// into the host; GoOn once the new build runs.
UpdateResult LoadNewBuild(UpdateRun& run, LoadedInHost& host) {
    const QelLauncherResult loaded = host.Load();
    if (!loaded.IsFailed()) return {UpdateEnd::GoOn, QelLauncherResult()};
    const QelError restored = QelVersionBuilds::RestorePreviousBuild(run.applicationFolder);
    if (!restored.IsError()) {
        host.Load();
    } else if (restored.GetCode() != QelErrorCode::DOES_NOT_EXIST) {
        // Nothing is given up: both builds stay for the next start.
        return Stopped(host, restored, loaded);
    }
    return {UpdateEnd::NotLoaded, loaded};
}

// The new build runs, but the replaced one could not be given up (the
// swap's renames are not on the disk, or the commit failed): the report
// says that it returns at the next start-up. No message-area line says
// more: while the new build runs, none may read as a failure.
UpdateResult Uncommitted(UpdateRun& run, const QelError& reason) {
    run.application.SetInstalledVersion(run.application.GetDllFile().GetFileVersion());
    return {UpdateEnd::UpdatedUncommitted, ToolkitFailure(PRO_TK_CANT_MODIFY, reason.GetMessage())};
}

// Gives up the replaced build, and tells how that went.
UpdateResult Commit(UpdateRun& run) {
    const QelError committed = QelVersionBuilds::CommitBuild(run.applicationFolder);
    if (committed.IsError()) return Uncommitted(run, committed);
    run.application.SetInstalledVersion(run.application.GetDllFile().GetFileVersion());
    QelLauncherUi::ShowText(QelString(kUpdated) + L" " + MessageLogHintText);
    return {UpdateEnd::Updated, QelLauncherResult()};
}

// The second stage, under the first one's lock: swaps the prepared build in
// (unloading the application only for that, when replaceLoaded) and
// commits. A first installation commits at once: there is no build it could
// go back to. An update commits only once the host has loaded the new
// build; should the host go down while loading it, the next start-up puts
// the installed build back.
UpdateResult SwapAndCommit(UpdateRun& run, bool replaceLoaded) {
    // Its disk may have gone while the build was fetched: the application
    // then stays as it is in the host, and nothing is set aside.
    if (QelVersionBuilds::IsOutOfReach(run.applicationFolder)) {
        QelVersionBuilds::DiscardPreparedBuild(run.applicationFolder);
        return OutOfReach(run);
    }
    LoadedInHost host(run.application);
    if (replaceLoaded) {
        const QelLauncherResult unloaded = host.Unload();
        if (unloaded.IsFailed()) {
            // Still loaded: its folder must stay as it is.
            QelVersionBuilds::DiscardPreparedBuild(run.applicationFolder);
            return {UpdateEnd::NotUnloaded, unloaded};
        }
    }
    const QelError swapped = QelVersionBuilds::SwapInBuild(run.applicationFolder);
    // A swap that could be neither made lasting nor undone leaves the new
    // build in place: it is what loads now, and the replaced build, kept
    // whole, is never given up, so the next start-up puts it back. One
    // that left no whole build in the application's place has nothing to
    // load until then.
    if (swapped.GetCode() == QelErrorCode::APPLICATION_DOES_NOT_EXIST) {
        return Stopped(host, swapped, ToolkitFailure(PRO_TK_CANT_MODIFY, swapped.GetMessage()));
    }
    const bool lasting = swapped.GetCode() != QelErrorCode::OPERATION_INCOMPLETE;
    if (swapped.IsError() && lasting) return NotDeployed(swapped);
    if (replaceLoaded) {
        const UpdateResult loaded = LoadNewBuild(run, host);
        if (loaded.end != UpdateEnd::GoOn) return loaded;
    }
    return lasting ? Commit(run) : Uncommitted(run, swapped);
}

// Fetches, prepares, swaps in and commits the latest build of the
// application; replaceLoaded for an application the host runs (an update),
// not for a first installation. The archive is removed however it ends.
UpdateResult UpdateApplication(QelLauncherApplication& application, bool replaceLoaded) {
    UpdateRun run(application);
    const UpdateResult prepared = FetchAndPrepare(run);
    if (prepared.end != UpdateEnd::GoOn) return prepared;
    return SwapAndCommit(run, replaceLoaded);
}

}  // namespace

}  // namespace quelmarin
