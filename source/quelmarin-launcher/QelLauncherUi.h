#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/foundation/QelString.h"
#include "quelmarin-launcher/QelLauncherResult.h"

namespace quelmarin {

// Appended to the launcher's failure reports.
extern const QelString SupportContactText;  // "Please contact Quelmarin support."
extern const QelString MessageLogHintText;  // "Please check the message log for more info."
// What the update command (and the quiet check) says when nothing of
// Quelmarin was started in this session and only a new one starts it:
// "Quelmarin did not start in this Creo session. Please restart Creo to use
// it."
extern const QelString NotStartedInSessionText;

// The launcher talks to the user only through the host: modal message
// dialogs and lines in the host's message area. Neither ever fails towards
// its caller: a dialog the host cannot show reads as pressed 0 (not yes), a
// message line the host refuses is dropped.
namespace QelLauncherUi {

// Dialog types and buttons, as the host numbers them.
constexpr int DialogError = 0;
constexpr int DialogInformation = 2;
constexpr int DialogQuestion = 3;
constexpr int ButtonYes = 4;
constexpr int ButtonNo = 5;
constexpr int ButtonOk = 6;

// Shown when the caller passes an empty title.
extern const QelString DefaultDialogTitle;  // "Please select an option to proceed."

// Message files and keys of the message area.
extern const QelString LauncherMessageFile;  // "qellaunchmsg.txt"
extern const QelString HostMessageFile;      // "qelcreomsg.txt"
extern const QelString KeyText;              // "MESSAGE_TXT_S"
extern const QelString KeyInfo;              // "MESSAGE_INFO_S"
extern const QelString KeyError;             // "MESSAGE_ERROR_S"

// The pressed button, or 0 when the host could not show the dialog.
int ShowDialog(int type, const QelString& text, const QelString& title, const std::vector<int>& buttons,
               int defaultButton);
int ShowErrorDialog(const QelString& text, const QelString& title, const std::vector<int>& buttons,
                    int defaultButton);
// OK only.
int ShowInfoDialog(const QelString& text, const QelString& title);
// Yes and No, Yes as default.
int AskYesNo(const QelString& text, const QelString& title);
// Yes and OK count as yes; No, 0 and anything else do not.
bool IsYes(int pressed);
// Appends the buttons, in order, to a toolkit array; the last failure, or 0.
int SetDialogButtons(void** buttonArray, const std::vector<int>& buttons);

// One message-area line from the message file's entry "key" with the texts
// as its arguments; always success.
QelLauncherResult ShowMessageAreaText(const QelString& messageFile, const QelString& key,
                                      const std::vector<QelString>& texts);
// The same in the launcher's own message file.
QelLauncherResult ShowMessage(const QelString& key, const std::vector<QelString>& texts);
QelLauncherResult ShowKeyedText(const QelString& key, const QelString& text);
QelLauncherResult ShowText(const QelString& text);
QelLauncherResult ShowInfo(const QelString& text);
QelLauncherResult ShowError(const QelString& text);

// The launcher's message file: "qellaunchmsg.txt" when the folder that holds
// the launcher's library lies directly inside a folder named exactly
// "quelmarin-launcher" (its installation), else the host's "qelcreomsg.txt".
QelString MessageFileFor(const QelFile& launcherDll);

}  // namespace QelLauncherUi

// The full path of the launcher's own library as the host loaded it; empty
// when the host cannot tell.
QelString GetLauncherDllPath();
QelFile GetLauncherDllFile();

}  // namespace quelmarin
