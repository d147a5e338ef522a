// The check of the drives as a whole, at start-up and before the update
// command (QelLauncherDrives.h).

#include "quelmarin-launcher/QelLauncherDrives.h"

#include <atomic>
#include <string>

#include "platform/toolkit/ProToolkit.h"
#include "platform/windows/WinDrivesAccess.h"
#include "quelmarin-launcher/QelLauncherUi.h"

namespace quelmarin {

namespace {

std::atomic<bool> g_startedWithoutDrives{false};

void ShowRefusalDialog(const QelString& refusal) {
    QelLauncherUi::ShowErrorDialog(refusal, QelString(), {QelLauncherUi::ButtonOk}, QelLauncherUi::ButtonOk);
}

}  // namespace

bool StartUpMayUseDrives() {
    // The platform answers for the drives: here they are folders that may be
    // refused as a whole (a folder on their way that others may write);
    // Windows never refuses them.
    std::wstring refusal;
    if (platform::CheckDrivesAccess(refusal)) return true;
    g_startedWithoutDrives = true;
    QelLauncherUi::ShowError(refusal);
    ShowRefusalDialog(refusal);
    return false;
}

bool StartedWithoutDrives() { return g_startedWithoutDrives; }

int CommandDrivesCheck() {
    std::wstring refusal;
    if (!platform::CheckDrivesAccess(refusal)) {
        ShowRefusalDialog(refusal);
        return static_cast<int>(PRO_TK_CANT_ACCESS);
    }
    // The drives are back, but nothing was set up at start-up: only a new
    // session starts Quelmarin.
    if (StartedWithoutDrives()) {
        QelLauncherUi::ShowInfoDialog(NotStartedInSessionText, QelString());
        return static_cast<int>(PRO_TK_BAD_CONTEXT);
    }
    return 0;
}

}  // namespace quelmarin
