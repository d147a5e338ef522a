// The launcher's fixed texts and the choice of its message file; nothing here
// calls the host.

#include "quelmarin-launcher/QelLauncherUi.h"

namespace quelmarin {

const QelString SupportContactText(L"Please contact Quelmarin support.");
const QelString MessageLogHintText(L"Please check the message log for more info.");
const QelString NotStartedInSessionText(
    L"Quelmarin did not start in this Creo session. Please restart Creo to use it.");

namespace QelLauncherUi {

const QelString DefaultDialogTitle(L"Please select an option to proceed.");
const QelString LauncherMessageFile(L"qellaunchmsg.txt");
const QelString HostMessageFile(L"qelcreomsg.txt");
const QelString KeyText(L"MESSAGE_TXT_S");
const QelString KeyInfo(L"MESSAGE_INFO_S");
const QelString KeyError(L"MESSAGE_ERROR_S");

namespace {
const wchar_t* const kLauncherFolder = L"quelmarin-launcher";
}  // namespace

bool IsYes(int pressed) { return pressed == ButtonYes || pressed == ButtonOk; }

QelString MessageFileFor(const QelFile& launcherDll) {
    // The library's folder ("bin"), then the folder above it.
    const QelFile installation = launcherDll.GetParent().GetParent();
    return installation.GetFolderName() == kLauncherFolder ? LauncherMessageFile : HostMessageFile;
}

}  // namespace QelLauncherUi

}  // namespace quelmarin
