// A launcher stand-in for testing the host simulator. Each argument after the
// program name is one step, run in order at start-up:
//   host            report what the host tells a toolkit library (release,
//                   date code, own path, application folder, version, build,
//                   UI resource folder result)
//   info:TEXT       a message-area line
//   msgfile:NAME    message file for the following lines
//   ask:TEXT        a Yes/No question, then report the answer
//   error:TEXT      an error dialog with OK, then report the answer
//   badbuttons      a dialog whose default button is not among its buttons
//   load:PATH       load a suite application (text folder: two levels up)
//   unload          unload the last loaded application
//   unload-null     unload with no handle
//   register        register the command "fake_update"
//   leak-array      allocate a toolkit array and never free it
//   keep-loaded     leave the applications loaded at termination
//   fail-init       end start-up with 1 and a text in the error buffer
// The command asks "Update now?" and on yes unloads and reloads the last
// application. Termination unloads what is still loaded, once each.

#include <cwchar>
#include <string>
#include <vector>

#include "platform/toolkit/ProObjectToolkit.h"
#include "platform/toolkit/ProToolkit.h"

namespace {

std::string messageFile = "qelcreomsg.txt";
std::vector<ProToolkitDllHandle> loaded;
std::string lastPath;
bool keepLoaded = false;

std::wstring Wide(const std::string& text) {
    // The tests give ASCII steps.
    return std::wstring(text.begin(), text.end());
}

int Dialog(ProUIMessageType type, const std::wstring& title, const std::wstring& text,
           const std::vector<ProUIMessageButton>& buttons, ProUIMessageButton defaultButton,
           ProError& status) {
    ProArray array = nullptr;
    status = ProArrayAlloc(0, sizeof(ProUIMessageButton), 1, &array);
    if (status != PRO_TK_NO_ERROR) return 0;
    for (ProUIMessageButton button : buttons) {
        ProArrayObjectAdd(&array, PRO_VALUE_UNUSED, 1, &button);
    }
    ProUIMessageButton pressed = static_cast<ProUIMessageButton>(0);
    status = ProUIMessageDialogDisplay(type, title.c_str(), text.c_str(), array, defaultButton,
                                       &pressed);
    ProArrayFree(&array);
    return status == PRO_TK_NO_ERROR ? static_cast<int>(pressed) : 0;
}

void Say(const std::wstring& text) {
    try {
        pfcSession_ptr session = pfcGetCurrentSession();
        xstringsequence_ptr texts = xstringsequence::create();
        texts->append(xstring(text));
        session->UIDisplayMessage(messageFile, "MESSAGE_INFO_S", texts);
    } catch (const xthrowable& problem) {
        ProError status = PRO_TK_NO_ERROR;
        Dialog(PROUIMESSAGE_ERROR, L"Fake", L"message failed: " + Wide(problem.what()),
               {PRO_UI_MESSAGE_OK}, PRO_UI_MESSAGE_OK, status);
    }
}

std::wstring Number(int value) {
    return std::to_wstring(value);
}

std::string TextFolderOf(const std::string& dllPath) {
    std::string folder = dllPath;
    for (int up = 0; up < 2; ++up) {
        const size_t cut = folder.find_last_of('\\');
        folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    }
    return folder;
}

void Load(const std::string& path) {
    ProToolkitDllHandle handle = nullptr;
    ProError status = PRO_TK_NO_ERROR;
    ProPath text;
    std::wmemset(text, L'\0', PRO_PATH_SIZE);
    const ProError result = ProToolkitDllLoad(L"Quelmarin", path.c_str(),
                                              TextFolderOf(path).c_str(), PRO_B_FALSE, &handle,
                                              &status, text);
    lastPath = path;
    if (result == PRO_TK_NO_ERROR) loaded.push_back(handle);
    Say(L"load " + Number(result) + L" status " + Number(status) + L" text " + text);
}

void UnloadLast() {
    ProToolkitDllHandle handle = loaded.empty() ? nullptr : loaded.back();
    const ProError result = ProToolkitDllUnload(handle);
    if (result == PRO_TK_NO_ERROR && !loaded.empty()) loaded.pop_back();
    Say(L"unload " + Number(result));
}

void ReportHost() {
    int release = -1;
    const ProError releaseStatus = ProToolkitHostReleaseGet(&release);
    Say(L"release " + Number(release) + L" (" + Number(releaseStatus) + L")");

    char* dateCode = nullptr;
    const ProError dateStatus = ProEngineerDisplaydatecodeGet(&dateCode);
    if (dateStatus == PRO_TK_NO_ERROR) {
        Say(L"datecode " + Wide(dateCode));
        ProStringFree(dateCode);
    } else {
        Say(L"datecode error " + Number(dateStatus));
    }

    ProPath path;
    std::wmemset(path, L'\0', PRO_PATH_SIZE);
    ProToolkitDllPathGet(path);
    Say(std::wstring(L"dll ") + path);

    ProPath folder;
    std::wmemset(folder, L'\0', PRO_PATH_SIZE);
    ProToolkitApplicationDirGet(folder);
    Say(std::wstring(L"appdir ") + folder);
    const ProError stored =
        ProUIResourcepathStore((std::wstring(folder) + L"\\text\\resource").c_str());
    Say(L"resource " + Number(stored));
}

int UpdateAction(uiCmdCmdId, uiCmdValue*, void*) {
    ProError status = PRO_TK_NO_ERROR;
    const int pressed = Dialog(PROUIMESSAGE_QUESTION, L"Fake Update", L"Update now?",
                               {PRO_UI_MESSAGE_YES, PRO_UI_MESSAGE_NO}, PRO_UI_MESSAGE_YES, status);
    if (pressed != PRO_UI_MESSAGE_YES) return 7;
    UnloadLast();
    Load(lastPath);
    return 0;
}

uiCmdAccessState UpdateAccess(uiCmdAccessMode) {
    return ACCESS_AVAILABLE;
}

void Register() {
    uiCmdCmdId id = 0;
    const ProError added = ProCmdActionAdd("fake_update", UpdateAction, 5, UpdateAccess,
                                           PRO_B_FALSE, PRO_B_FALSE, &id);
    const ProError designated = ProCmdDesignate(id, "FAKE_UPDATE_TEXT", "FAKE_UPDATE_HELP",
                                                "FAKE_UPDATE_DESC", L"qellaunchcmd.txt");
    const ProError icon = ProCmdIconSet(id, "fake_update.png");
    Say(L"register " + Number(added) + L" " + Number(designated) + L" " + Number(icon));
}

}  // namespace

extern "C" int user_initialize_plus(int argc, char** argv, const char* version, const char* build,
                                    wchar_t* error_buffer) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string rest = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        ProError status = PRO_TK_NO_ERROR;
        if (verb == "host") {
            ReportHost();
            Say(L"version " + Wide(version) + L" build " + Wide(build));
        } else if (verb == "info") {
            Say(Wide(rest));
        } else if (verb == "msgfile") {
            messageFile = rest;
        } else if (verb == "ask") {
            const int pressed = Dialog(PROUIMESSAGE_QUESTION, L"Fake Question", Wide(rest),
                                       {PRO_UI_MESSAGE_YES, PRO_UI_MESSAGE_NO}, PRO_UI_MESSAGE_YES,
                                       status);
            Say(L"answer " + Number(pressed) + L" (" + Number(status) + L")");
        } else if (verb == "error") {
            const int pressed = Dialog(PROUIMESSAGE_ERROR, L"Fake Error", Wide(rest),
                                       {PRO_UI_MESSAGE_OK}, PRO_UI_MESSAGE_OK, status);
            Say(L"answer " + Number(pressed) + L" (" + Number(status) + L")");
        } else if (verb == "badbuttons") {
            const int pressed = Dialog(PROUIMESSAGE_INFO, L"Fake Bad", L"no such default",
                                       {PRO_UI_MESSAGE_OK}, PRO_UI_MESSAGE_YES, status);
            Say(L"answer " + Number(pressed) + L" (" + Number(status) + L")");
        } else if (verb == "load") {
            Load(rest);
        } else if (verb == "unload") {
            UnloadLast();
        } else if (verb == "unload-null") {
            Say(L"unload " + Number(ProToolkitDllUnload(nullptr)));
        } else if (verb == "register") {
            Register();
        } else if (verb == "keep-loaded") {
            keepLoaded = true;
        } else if (verb == "leak-array") {
            ProArray array = nullptr;
            ProArrayAlloc(0, 4, 1, &array);
        } else if (verb == "fail-init") {
            std::swprintf(error_buffer, PRO_TOOLKIT_ERROR_BUFFER_SIZE, L"fake start-up failed");
            return 1;
        }
    }
    return 0;
}

extern "C" void user_terminate_plus() {
    if (keepLoaded) return;
    const std::vector<ProToolkitDllHandle> handles = loaded;
    loaded.clear();
    for (ProToolkitDllHandle handle : handles) {
        Say(L"unload " + Number(ProToolkitDllUnload(handle)));
    }
}
