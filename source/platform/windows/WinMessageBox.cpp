#include "platform/windows/WinMessageBox.h"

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

int FirstButton(unsigned style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return IDOK;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL: return IDYES;
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        case MB_CANCELTRYCONTINUE: return IDCANCEL;
        default: return IDOK;
    }
}

}  // namespace

int MessageBoxShow(const std::wstring& text, const std::wstring& title, unsigned style) {
    int answer = 0;
    bool printed = false;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        MessageBoxState& state = State();
        if (state.unavailable) {
            answer = 0;
        } else if (!state.script.empty()) {
            answer = state.script.front();
            state.script.pop_front();
        } else if (state.hasDefault) {
            answer = state.defaultAnswer;
        } else {
            answer = FirstButton(style);
            printed = true;
        }
        state.shown.push_back(MessageBoxRecord{text, title, style, answer});
    }
    if (printed) {
        std::fprintf(stderr, "[message box] %s\n%s\n[answered %d]\n", WideToUtf8(title).c_str(),
                     WideToUtf8(text).c_str(), answer);
    }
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
    State() = MessageBoxState{};
}

}  // namespace platform
}  // namespace quelmarin
