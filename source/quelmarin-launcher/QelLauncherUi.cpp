// Dialogs and message-area lines through the host's toolkit.

#include "quelmarin-launcher/QelLauncherUi.h"

#include <cwchar>

#include "platform/toolkit/ProObjectToolkit.h"
#include "platform/toolkit/ProToolkit.h"

namespace quelmarin {

namespace QelLauncherUi {

namespace {

// The host's expandable array, with the count checked before the host sees it.
ProError AllocateArray(int count, int elementSize, int step, ProArray* array) {
    // A negative count is refused with bad inputs before the host sees it.
    if (count < 0) return PRO_TK_BAD_INPUTS;
    return ProArrayAlloc(count, elementSize, step, array);
}

}  // namespace

// Adds every button even after a failure and returns the last failing error, or no error when all
// were added.
int SetDialogButtons(void** buttonArray, const std::vector<int>& buttons) {
    int result = PRO_TK_NO_ERROR;
    for (int value : buttons) {
        const ProUIMessageButton button = static_cast<ProUIMessageButton>(value);
        const ProError added = ProArrayObjectAdd(buttonArray, PRO_VALUE_UNUSED, 1, &button);
        if (added != PRO_TK_NO_ERROR) result = added;
    }
    return result;
}

int ShowDialog(int type, const QelString& text, const QelString& title, const std::vector<int>& buttons,
               int defaultButton) {
    // An empty title is replaced by DefaultDialogTitle.
    const std::wstring shownTitle = title.empty() ? DefaultDialogTitle : title;
    const std::wstring shownText = text;

    ProArray array = nullptr;
    // The array starts empty and grows one button at a time. When allocation leaves it null, no
    // buttons are added.
    ProError result = AllocateArray(0, static_cast<int>(sizeof(ProUIMessageButton)), 1, &array);
    // The outcome of adding the buttons is ignored; the dialog is shown whatever it was.
    if (array != nullptr) SetDialogButtons(&array, buttons);

    ProUIMessageButton pressed = static_cast<ProUIMessageButton>(0);
    result = ProUIMessageDialogDisplay(static_cast<ProUIMessageType>(type), shownTitle.c_str(), shownText.c_str(),
                                       array, static_cast<ProUIMessageButton>(defaultButton), &pressed);
    // The array is freed after the dialog, because the host reads it during display.
    if (array != nullptr) ProArrayFree(&array);

    // A failed display returns 0 instead of a pressed button.
    return result != PRO_TK_NO_ERROR ? 0 : static_cast<int>(pressed);
}

int ShowErrorDialog(const QelString& text, const QelString& title, const std::vector<int>& buttons,
                    int defaultButton) {
    return ShowDialog(DialogError, text, title, buttons, defaultButton);
}

int ShowInfoDialog(const QelString& text, const QelString& title) {
    return ShowDialog(DialogInformation, text, title, {ButtonOk}, ButtonOk);
}

int AskYesNo(const QelString& text, const QelString& title) {
    return ShowDialog(DialogQuestion, text, title, {ButtonYes, ButtonNo}, ButtonYes);
}

QelLauncherResult ShowMessageAreaText(const QelString& messageFile, const QelString& key,
                                      const std::vector<QelString>& texts) {
    // The result stays default-constructed, so this never reports a failure, even when the host
    // throws.
    QelLauncherResult result;
    try {
        pfcSession_ptr session = pfcGetCurrentSession();
        xstringsequence_ptr sequence = xstringsequence::create();
        for (const QelString& text : texts) sequence->append(xstring(std::wstring(text)));
        session->UIDisplayMessage(messageFile.GetUtf8(), key.GetUtf8(), sequence);
    } catch (const xthrowable&) {
        // A line the host refuses (unknown file or key, too many texts) is
        // not worth more than the line itself.
    }
    return result;
}

QelLauncherResult ShowMessage(const QelString& key, const std::vector<QelString>& texts) {
    // The message file is chosen on every call from the launcher library's location:
    // "quelmarin-launcher" above its bin folder selects the launcher file, and any other folder
    // selects the host file.
    return ShowMessageAreaText(MessageFileFor(GetLauncherDllFile()), key, texts);
}

QelLauncherResult ShowKeyedText(const QelString& key, const QelString& text) {
    return ShowMessage(key, std::vector<QelString>{text});
}

// Each helper sends one text under its fixed key in the message file.
QelLauncherResult ShowText(const QelString& text) { return ShowKeyedText(KeyText, text); }
QelLauncherResult ShowInfo(const QelString& text) { return ShowKeyedText(KeyInfo, text); }
QelLauncherResult ShowError(const QelString& text) { return ShowKeyedText(KeyError, text); }

}  // namespace QelLauncherUi

QelString GetLauncherDllPath() {
    ProPath path;
    // The buffer is zeroed and its last element forced to null, so the copy ends even if the host
    // fills it completely.
    std::wmemset(path, L'\0', PRO_PATH_SIZE);
    if (ProToolkitDllPathGet(path) != PRO_TK_NO_ERROR) return QelString();
    path[PRO_PATH_SIZE - 1] = L'\0';
    return QelString(static_cast<const wchar_t*>(path));
}

// Empty when the host cannot report the path.
QelFile GetLauncherDllFile() { return QelFile(GetLauncherDllPath()); }

}  // namespace quelmarin
