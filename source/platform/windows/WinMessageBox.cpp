/*
 * Answers message boxes from one process-wide state guarded by a mutex: a mode in which no box can
 * be shown, a queue of scripted answers, an optional default answer, and the list of boxes asked
 * for. MessageBoxShow picks the answer and records the box under the lock, then prints and logs
 * after releasing it. With nothing scripted it answers with the button the style's default-button
 * flag picks, found by DefaultButton. The controls and the Reset change the same state under the
 * same lock.
 */
#include "platform/windows/WinMessageBox.h"

#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

struct MessageBoxState {
    std::deque<int> script;
    bool hasDefault = false;
    int defaultAnswer = 0;
    bool unavailable = false;
    std::vector<MessageBoxRecord> shown;
};

std::mutex& StateMutex() {
    static std::mutex m;
    return m;
}

MessageBoxState& State() {
    static MessageBoxState state;
    return state;
}

// The box's default button: the one its default-button flag picks (first,
// second or third); a flag that points past the last button picks the first,
// as the system does.
int DefaultButton(unsigned style) {
    // Each table lists a box type's buttons in the order the flag's index counts them; a type not
    // listed in the switch below keeps the single OK button.
    static const int kOk[] = {IDOK};
    static const int kOkCancel[] = {IDOK, IDCANCEL};
    static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
    static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
    static const int kYesNo[] = {IDYES, IDNO};
    static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
    static const int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    const int* buttons = kOk;
    std::size_t count = 1;
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = kOkCancel; count = 2; break;
        case MB_ABORTRETRYIGNORE: buttons = kAbortRetryIgnore; count = 3; break;
        case MB_YESNOCANCEL: buttons = kYesNoCancel; count = 3; break;
        case MB_YESNO: buttons = kYesNo; count = 2; break;
        case MB_RETRYCANCEL: buttons = kRetryCancel; count = 2; break;
        case MB_CANCELTRYCONTINUE: buttons = kCancelTryContinue; count = 3; break;
        default: break;
    }
    // The flag's bits shift down to an index: MB_YESNO | MB_DEFBUTTON2 gives index 1, so IDNO;
    // MB_OKCANCEL | MB_DEFBUTTON3 gives index 2, past its 2 buttons, so IDOK.
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return index < count ? buttons[index] : buttons[0];
}

}  // namespace

int MessageBoxShow(const std::wstring& text, const std::wstring& title, unsigned style) {
    int answer = 0;
    bool printed = false;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        MessageBoxState& state = State();
        // The unavailable mode comes first, so it answers 0 even while scripted answers wait, and
        // it leaves them queued.
        if (state.unavailable) {
            answer = 0;
        } else if (!state.script.empty()) {
            answer = state.script.front();
            state.script.pop_front();
        } else if (state.hasDefault) {
            answer = state.defaultAnswer;
        } else {
            answer = DefaultButton(style);
            printed = true;
        }
        // Every box is recorded, the ones answered 0 as well, with the answer it got.
        state.shown.push_back(MessageBoxRecord{text, title, style, answer});
    }
    if (printed) {
        // Written only when no answer came from the state, so scripted and defaulted runs stay
        // quiet.
        std::fprintf(stderr, "[message box] %s\n%s\n[answered %d]\n", WideToUtf8(title).c_str(),
                     WideToUtf8(text).c_str(), answer);
    }
    // Recorded on every call, without the Enabled check that GetLocaleInfoEx makes.
    CallLog::Record(L"MessageBox", title + L"|" + text + L"|" + std::to_wstring(style) + L"|" + std::to_wstring(answer));
    return answer;
}

void PushMessageBoxAnswer(int buttonId) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().script.push_back(buttonId);
}

void SetMessageBoxDefaultAnswer(int buttonId) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().hasDefault = true;
    State().defaultAnswer = buttonId;
}

void SetMessageBoxUnavailable(bool unavailable) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().unavailable = unavailable;
}

std::vector<MessageBoxRecord> MessageBoxesShown() {
    std::lock_guard<std::mutex> lock(StateMutex());
    return State().shown;
}

void ResetMessageBoxes() {
    std::lock_guard<std::mutex> lock(StateMutex());
    // A fresh state empties the script and the record, clears the default answer and ends the
    // unavailable mode.
    State() = MessageBoxState{};
}

}  // namespace platform
}  // namespace quelmarin
