/*
 * Stands in for the file dialogs: each call takes the next answer that tests queued, or, when none
 * is queued, writes the request to stderr and cancels. One mutex guards both the answer queue and
 * the record of requests shown. Requests are recorded, and each outcome is logged as the request's
 * description plus its result, only while the call log is enabled.
 */
#include "platform/windows/WinDialogs.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

// One queued outcome; path is read only when the outcome is Picked.
struct ScriptedAnswer {
    DialogOutcome outcome;
    std::wstring path;
};

// The script is taken from the front, so answers come back in the order they were pushed.
struct DialogState {
    std::deque<ScriptedAnswer> script;
    std::vector<FileDialogRequest> shown;
};

std::mutex& StateMutex() {
    static std::mutex m;
    return m;
}

DialogState& State() {
    static DialogState state;
    return state;
}

const wchar_t* KindName(FileDialogKind kind) {
    switch (kind) {
        case FileDialogKind::Open: return L"open";
        case FileDialogKind::Save: return L"save";
        case FileDialogKind::Folder: return L"folder";
    }
    return L"?";
}

std::wstring Describe(const FileDialogRequest& request) {
    std::wstring text = KindName(request.kind);
    text += L"|" + request.title + L"|" + request.initialFolder + L"|" + request.defaultExtension + L"|";
    for (size_t i = 0; i < request.filters.size(); ++i) {
        if (i > 0) text += L";;";
        text += request.filters[i].name + L"=" + request.filters[i].pattern;
    }
    return text;
}

}  // namespace

DialogOutcome ShowFileDialog(const FileDialogRequest& request, std::wstring& pickedPath) {
    // Starts as Cancelled with no path, so an empty script cancels.
    ScriptedAnswer answer{DialogOutcome::Cancelled, std::wstring()};
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        DialogState& state = State();
        if (CallLog::Enabled()) state.shown.push_back(request);
        if (!state.script.empty()) {
            answer = state.script.front();
            state.script.pop_front();
            scripted = true;
        }
    }
    const std::wstring description = Describe(request);
    if (!scripted) std::fprintf(stderr, "[file dialog] %s\n[cancelled]\n", WideToUtf8(description).c_str());
    // "picked " keeps a trailing space because the path is appended right after it; the other
    // outcomes append an empty path.
    const wchar_t* outcome = answer.outcome == DialogOutcome::Picked      ? L"picked "
                             : answer.outcome == DialogOutcome::Cancelled ? L"cancelled"
                                                                          : L"failed";
    if (CallLog::Enabled()) {
        CallLog::Record(L"FileDialog", description + L"|" + outcome + answer.path);
    }
    // pickedPath is left as it was on Cancelled or Failed.
    if (answer.outcome == DialogOutcome::Picked) pickedPath = answer.path;
    return answer.outcome;
}

void PushDialogPick(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().script.push_back(ScriptedAnswer{DialogOutcome::Picked, path});
}

void PushDialogCancel() {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().script.push_back(ScriptedAnswer{DialogOutcome::Cancelled, std::wstring()});
}

void PushDialogFailure() {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().script.push_back(ScriptedAnswer{DialogOutcome::Failed, std::wstring()});
}

std::vector<FileDialogRequest> DialogsShown() {
    std::lock_guard<std::mutex> lock(StateMutex());
    return State().shown;
}

// Drops both the queued answers and the record of requests shown.
void ResetDialogs() {
    std::lock_guard<std::mutex> lock(StateMutex());
    State() = DialogState{};
}

}  // namespace platform
}  // namespace quelmarin
