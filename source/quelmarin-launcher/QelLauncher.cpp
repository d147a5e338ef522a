#include "quelmarin-launcher/QelLauncher.h"

#include <cwchar>

#include "common/server/QelGlobal.h"
#include "common/server/QelServerHttpMessage.h"
#include "common/server/QelServerTransferPolicy.h"
#include "common/server/QelSession.h"
#include "platform/toolkit/ProToolkit.h"
#include "quelmarin-launcher/QelLauncherApplication.h"
#include "quelmarin-launcher/QelLauncherDrives.h"
#include "quelmarin-launcher/QelLauncherHost.h"
#include "quelmarin-launcher/QelLauncherUi.h"
#include "quelmarin-launcher/QelLauncherUpdate.h"

namespace quelmarin {

namespace {

const wchar_t* const kRibbonFile = L"quelmarin_launcher.rbn";
const wchar_t* const kResourceFolder = L"\\text\\resource";

const wchar_t* const kNoInstallation = L"No existing Quelmarin installation found.";
const wchar_t* const kFoundApplication = L"Found Quelmarin Application - v";
const wchar_t* const kSomethingWentWrong = L"Something went wrong!\n\n";
const wchar_t* const kCannotInstall = L"We weren't able to download/deploy the Quelmarin application.\n\n";
const wchar_t* const kNoDll = L"No Quelmarin DLL could be found!\n\n";
const wchar_t* const kBrokenInstallation = L"Something went wrong with the Quelmarin installation.\n\n";
const wchar_t* const kNoTextFolder = L"No \"text\" subdirectory found.\n\n";
const wchar_t* const kNewerHostBuild = L"Oops! Looks like the deployed DLL \"";
const wchar_t* const kNewerHostBuildEnd = L"\" is for a newer build/version of Creo.\n\n";
const wchar_t* const kNotStarted = L"The application \"";
const wchar_t* const kNotStartedEnd = L"\" could not be started.\n\n";
const wchar_t* const kHostError = L"Creo reported error ";

// While the host starts, one request that finds the network silent spares
// the following ones the full wait: the start-up as a whole stays short.
class SilentNetworkShortcut {
public:
    SilentNetworkShortcut() { QelServerTransferPolicy::SetSilentNetworkShortcut(true); }
    ~SilentNetworkShortcut() { QelServerTransferPolicy::SetSilentNetworkShortcut(false); }
    SilentNetworkShortcut(const SilentNetworkShortcut&) = delete;
    SilentNetworkShortcut& operator=(const SilentNetworkShortcut&) = delete;
};

void ShowStartupError(const QelString& text) {
    QelLauncherUi::ShowErrorDialog(text, QelString(), {QelLauncherUi::ButtonOk}, QelLauncherUi::ButtonOk);
}

// A load the host refused: the application, and the host's error with what
// the application itself reported, when it did.
QelString NotStartedText(const QelLauncherApplication& application, const QelLauncherResult& loaded) {
    QelString text = kNotStarted + application.GetName() + kNotStartedEnd + kHostError +
                     std::to_wstring(loaded.GetToolkitError());
    const QelString reported = application.GetErrorText();
    if (!reported.empty()) text += L" (" + reported + L")";
    return text + L".\n\n" + SupportContactText;
}

// The UI resource folder: "text\resource" in the folder the host gave the
// launcher.
ProError StoreUiResourcePath() {
    ProPath folder;
    std::wmemset(folder, L'\0', PRO_PATH_SIZE);
    const ProError found = ProToolkitApplicationDirGet(folder);
    if (found != PRO_TK_NO_ERROR) return found;
    folder[PRO_PATH_SIZE - 1] = L'\0';
    std::wstring path = folder;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    path += kResourceFolder;
    return ProUIResourcepathStore(path.c_str());
}

}  // namespace

QelLauncherResult LoadRibbonDefinition() {
    return QelLauncherResult(static_cast<int>(ProRibbonDefinitionfileLoad(kRibbonFile)));
}

int LauncherInitialize(int argc, char** argv, const char* version, const char* build, wchar_t* /*errorBuffer*/) {
    HttpGlobalInit();
    QelServerTransferPolicy::TightenFromEnvironment();
    const SilentNetworkShortcut shortcut;
    QelLauncherResult result;
    result = QelLauncherResult(static_cast<int>(StoreUiResourcePath()));
    // Everything below reads or writes the drives. When they are refused as
    // a whole, the user has now been told why, once, and nothing else is
    // tried; the update command stays on the ribbon and says the same.
    if (!StartUpMayUseDrives()) {
        result = RegisterUpdateCommand();
        result = LoadRibbonDefinition();
        return 0;
    }
    InitializeApplicationInfo(argc, argv, version, build);

    // An update that was interrupted is repaired before anything reaches
    // the network, so an offline start still finds the installation.
    for (QelLauncherApplication& application : QelLauncherApplications::Instance()->GetApplications()) {
        RecoverApplication(application, false);
    }

    QelGlobal& global = QelGlobal::Instance();
    // Start-up goes on whatever the session's state.
    RestoreSession(global.GetUser(), global.GetOrganization());

    result = RegisterUpdateCommand();

    for (QelLauncherApplication& application : QelLauncherApplications::Instance()->GetApplications()) {
        // A build behind the user's link that is not there now (its disk is
        // not connected) is no missing installation: it stays as it is,
        // and is loaded at a start that finds it back.
        if (IsOutOfReach(application)) {
            ReportOutOfReach(application, false);
            continue;
        }
        const QelVersion installed = application.GetInstalledVersion();
        if (installed.IsEmpty()) {
            QelLauncherUi::ShowInfo(kNoInstallation);
            result = DownloadApplicationUpdate(application);
            if (result.IsFailed()) {
                ShowStartupError(QelString(kSomethingWentWrong) + kCannotInstall + SupportContactText);
                return 0;
            }
        } else {
            QelLauncherUi::ShowInfo(kFoundApplication + installed.ToString('.'));
        }

        if (!application.GetDllFile().Exists()) {
            result = LoadRibbonDefinition();
            ShowStartupError(kNoDll + SupportContactText);
            return 0;
        }
        if (!application.GetTextDirectory().DirectoryExists()) {
            result = LoadRibbonDefinition();
            ShowStartupError(QelString(kBrokenInstallation) + kNoTextFolder + SupportContactText);
            return 0;
        }
        result = LoadApplication(application);
        if (result.IsFailed() && result.GetToolkitError() == PRO_TK_APP_NEW_VERSION) {
            result = LoadRibbonDefinition();
            ShowStartupError(kNewerHostBuild + application.GetName() + kNewerHostBuildEnd + SupportContactText);
            return 0;
        }
        // Any other refusal is told, and the start-up goes on.
        if (result.IsFailed()) ShowStartupError(NotStartedText(application, result));
    }

    result = LoadRibbonDefinition();
    if (!global.GetInstallationFlags().IsDevelopment()) OnUpdateCommand(false);
    return 0;
}

void LauncherTerminate() {
    // A session started without the drives loaded nothing, and its
    // applications' files may not be looked at.
    if (StartedWithoutDrives()) {
        HttpGlobalCleanup();
        return;
    }
    // Only an application loaded in the host now is unloaded: one this
    // session never loaded (its build out of reach, refused by the host) or
    // that an update left out of the host is not asked of the host at all.
    // One application that fails to unload does not keep the others loaded.
    for (QelLauncherApplication& application : QelLauncherApplications::Instance()->GetApplications()) {
        if (!application.IsLoaded()) continue;
        try {
            UnloadApplication(application);
        } catch (...) {
        }
    }
    HttpGlobalCleanup();
}

}  // namespace quelmarin
