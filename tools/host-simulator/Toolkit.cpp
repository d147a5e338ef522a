// The toolkit functions as the simulated Creo session provides them. They are
// exported from the executable, so the libraries it loads resolve them here.

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "Host.h"
#include "HostPaths.h"
#include "platform/toolkit/ProToolkit.h"
#include "platform/windows/WinText.h"

using quelmarin::hostsim::Answer;
using quelmarin::hostsim::ArrayBlock;
using quelmarin::hostsim::Command;
using quelmarin::hostsim::Host;
using quelmarin::hostsim::LineText;
using quelmarin::hostsim::Module;

namespace {

std::string Code(int code) {
    return std::to_string(code);
}

// A failed stat gives false, so a missing path and a path of the other kind look the same to
// callers.
bool IsFolder(const std::string& posixPath) {
    struct stat info {};
    return stat(posixPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& posixPath) {
    struct stat info {};
    return stat(posixPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Only data pointers handed out by ProArrayAlloc or ProArrayObjectAdd are keys of host.arrays, so
// any other pointer, null included, gives null here, which the array calls turn into
// PRO_TK_BAD_INPUTS.
ArrayBlock* FindArray(void* data) {
    auto found = Host::Instance().arrays.find(data);
    return found == Host::Instance().arrays.end() ? nullptr : &found->second;
}

// Any value other than the three buttons shows as "?" in trace and output lines.
const char* ButtonWord(int button) {
    switch (button) {
        case PRO_UI_MESSAGE_YES: return "yes";
        case PRO_UI_MESSAGE_NO: return "no";
        case PRO_UI_MESSAGE_OK: return "ok";
        default: return "?";
    }
}

// Fail has no button and maps to 0; the dialog handles Fail before calling this.
int ButtonOf(Answer answer) {
    switch (answer) {
        case Answer::Yes: return PRO_UI_MESSAGE_YES;
        case Answer::No: return PRO_UI_MESSAGE_NO;
        case Answer::Ok: return PRO_UI_MESSAGE_OK;
        case Answer::Fail: break;
    }
    return 0;
}

// Copies a text into a toolkit path buffer; false when it does not fit.
bool CopyToPath(const std::wstring& text, ProPath path) {
    // The size must leave room for the closing null, so at most PRO_PATH_SIZE - 1 characters fit.
    // On refusal the buffer is left untouched; otherwise it is zeroed in full before the copy.
    if (text.size() >= PRO_PATH_SIZE) return false;
    std::wmemset(path, L'\0', PRO_PATH_SIZE);
    std::wmemcpy(path, text.data(), text.size());
    return true;
}

// A path of the calling module copied into its buffer, traced under the
// toolkit call's name.
ProError GivePath(const char* call, const std::wstring& text, ProPath path) {
    // A null buffer gives PRO_TK_BAD_INPUTS and an oversized text gives PRO_TK_LINE_TOO_LONG; both
    // are traced with the text, like a success.
    ProError status = PRO_TK_NO_ERROR;
    if (!path) {
        status = PRO_TK_BAD_INPUTS;
    } else if (!CopyToPath(text, path)) {
        status = PRO_TK_LINE_TOO_LONG;
    }
    Host::Instance().Trace(std::string(call) + " | " + LineText(text) + " -> " + Code(status));
    return status;
}

// Command ids are 1-based positions in host.commands, as ProCmdActionAdd hands them out. The first
// registered command has id 1 and sits at commands[0]. Id 0, negative ids and ids past the end
// give null.
Command* FindCommand(uiCmdCmdId id) {
    auto& commands = Host::Instance().commands;
    if (id < 1 || id > static_cast<int>(commands.size())) return nullptr;
    return &commands[static_cast<size_t>(id - 1)];
}

}  // namespace

extern "C" {

ProError ProArrayAlloc(int n_objects, int object_size, int reallocation_size, ProArray* p_array) {
    Host& host = Host::Instance();
    // A count of zero is allowed, while the object size and the growth step must be positive.
    if (n_objects < 0 || object_size <= 0 || reallocation_size <= 0 || !p_array) {
        host.Trace("ProArrayAlloc | " + Code(n_objects) + " | " + Code(object_size) + " -> " +
                   Code(PRO_TK_BAD_INPUTS));
        return PRO_TK_BAD_INPUTS;
    }
    ArrayBlock block;
    block.count = n_objects;
    block.objectSize = object_size;
    // Capacity is at least one object, so an empty array still gets its own allocation and a
    // distinct address to serve as its key in host.arrays.
    block.capacity = std::max(n_objects, 1);
    block.step = reallocation_size;
    // calloc zeroes the objects, so an array allocated with n_objects > 0 starts with all-zero
    // elements.
    void* data = std::calloc(static_cast<size_t>(block.capacity), static_cast<size_t>(object_size));
    if (!data) return PRO_TK_GENERAL_ERROR;
    host.arrays[data] = block;
    *p_array = data;
    host.Trace("ProArrayAlloc | " + Code(n_objects) + " | " + Code(object_size) + " -> 0");
    return PRO_TK_NO_ERROR;
}

ProError ProArrayObjectAdd(ProArray* p_array, int index, int n_objects, const void* p_objects) {
    Host& host = Host::Instance();
    ArrayBlock* block = p_array ? FindArray(*p_array) : nullptr;
    if (!block || n_objects <= 0 || !p_objects ||
        (index != PRO_VALUE_UNUSED && (index < 0 || index > block->count))) {
        host.Trace("ProArrayObjectAdd | " + Code(index) + " | " + Code(n_objects) + " -> " +
                   Code(PRO_TK_BAD_INPUTS));
        return PRO_TK_BAD_INPUTS;
    }
    // The record is copied because the original entry may be erased below when the data moves.
    ArrayBlock updated = *block;
    const int at = index == PRO_VALUE_UNUSED ? updated.count : index;
    const size_t size = static_cast<size_t>(updated.objectSize);
    void* data = *p_array;
    if (updated.count + n_objects > updated.capacity) {
        // The new capacity is the larger of the exact need and one growth step. For count 3,
        // capacity 4 and step 5, adding 2 gives max(5, 9) = 9.
        updated.capacity = std::max(updated.count + n_objects, updated.capacity + updated.step);
        void* grown = std::realloc(data, static_cast<size_t>(updated.capacity) * size);
        if (!grown) return PRO_TK_GENERAL_ERROR;
        // realloc may move the data, so the record is taken off the old address and stored again
        // under the new one. *p_array is updated to match, and a caller's stale copy of the old
        // pointer is no longer known.
        host.arrays.erase(data);
        data = grown;
    }
    char* bytes = static_cast<char*>(data);
    // This opens a gap by moving the tail up; memmove is needed because the ranges overlap. With
    // count 3, at 1 and n_objects 2, elements 1..2 move to 3..4 and the new objects fill 1..2.
    std::memmove(bytes + (at + n_objects) * size, bytes + at * size,
                 static_cast<size_t>(updated.count - at) * size);
    std::memcpy(bytes + at * size, p_objects, static_cast<size_t>(n_objects) * size);
    updated.count += n_objects;
    host.arrays[data] = updated;
    *p_array = data;
    host.Trace("ProArrayObjectAdd | " + Code(index) + " | " + Code(n_objects) + " -> 0");
    return PRO_TK_NO_ERROR;
}

ProError ProArraySizeGet(ProArray array, int* p_size) {
    ArrayBlock* block = FindArray(array);
    if (!block || !p_size) return PRO_TK_BAD_INPUTS;
    *p_size = block->count;
    return PRO_TK_NO_ERROR;
}

// Only registered arrays are freed. The caller's pointer is then nulled, so freeing it a second
// time gives PRO_TK_BAD_INPUTS.
ProError ProArrayFree(ProArray* p_array) {
    Host& host = Host::Instance();
    if (!p_array || !FindArray(*p_array)) {
        host.Trace("ProArrayFree -> " + Code(PRO_TK_BAD_INPUTS));
        return PRO_TK_BAD_INPUTS;
    }
    host.arrays.erase(*p_array);
    std::free(*p_array);
    *p_array = nullptr;
    host.Trace("ProArrayFree -> 0");
    return PRO_TK_NO_ERROR;
}

ProError ProUIMessageDialogDisplay(ProUIMessageType type, const wchar_t* title,
                                   const wchar_t* message, ProArray buttons,
                                   ProUIMessageButton default_button,
                                   ProUIMessageButton* result) {
    Host& host = Host::Instance();
    // The head is built before validation, so even a refused dialog prints its title and text,
    // with "(null)" for a missing one.
    const std::string head = "dialog: " + (title ? LineText(title) : std::string("(null)")) +
                             " | " + (message ? LineText(message) : std::string("(null)")) + " | ";

    // The buttons as the dialog would show them.
    std::vector<int> offered;
    bool valid = title && message && result && type >= PROUIMESSAGE_ERROR &&
                 type <= PROUIMESSAGE_QUESTION;
    const ArrayBlock* block = FindArray(buttons);
    // The buttons must be a registered array of ProUIMessageButton-sized elements with at least
    // one entry. Every entry must lie between YES and OK, and the default must be among them.
    // Entries out of range are still collected, so the trace shows them as "?".
    if (!block || block->objectSize != static_cast<int>(sizeof(ProUIMessageButton)) ||
        block->count < 1) {
        valid = false;
    } else {
        const auto* values = static_cast<const ProUIMessageButton*>(buttons);
        for (int i = 0; i < block->count; ++i) {
            const int button = values[i];
            if (button < PRO_UI_MESSAGE_YES || button > PRO_UI_MESSAGE_OK) valid = false;
            offered.push_back(button);
        }
        if (std::find(offered.begin(), offered.end(), static_cast<int>(default_button)) ==
            offered.end()) {
            valid = false;
        }
    }
    std::string buttonList;
    for (int button : offered) buttonList += std::string(buttonList.empty() ? "" : ",") + ButtonWord(button);
    host.Trace("ProUIMessageDialogDisplay | type " + Code(type) + " | buttons " + buttonList +
               " | default " + ButtonWord(default_button));

    // A refused dialog neither counts toward dialogCalls nor consumes a scripted answer.
    if (!valid) {
        host.Line(head + "refused");
        return PRO_TK_BAD_INPUTS;
    }

    // dialogCalls counts the dialogs shown, from 1, so that a --wait-at dialog:N point holds the
    // N-th dialog before it is answered.
    host.WaitAt("dialog", ++host.dialogCalls);
    int pressed = default_button;
    // Scripted answers are consumed one per shown dialog, in order. When none are left, the
    // default button is pressed.
    if (!host.options.answers.empty()) {
        const Answer answer = host.options.answers.front();
        host.options.answers.pop_front();
        if (answer == Answer::Fail) {
            host.Line(head + "failed");
            return PRO_TK_GENERAL_ERROR;
        }
        const int wanted = ButtonOf(answer);
        // An answer the dialog does not offer is still consumed. It is reported as a problem and
        // the default is pressed instead.
        if (std::find(offered.begin(), offered.end(), wanted) == offered.end()) {
            host.Problem(std::string("scripted answer ") + ButtonWord(wanted) +
                         " is not offered by the dialog; pressed " + ButtonWord(pressed));
        } else {
            pressed = wanted;
        }
    }
    host.Line(head + ButtonWord(pressed));
    *result = static_cast<ProUIMessageButton>(pressed);
    return PRO_TK_NO_ERROR;
}

ProError ProMessageDisplayTexts(const char* message_file, const char* key,
                                const wchar_t* const* texts, int text_count) {
    Host& host = Host::Instance();
    ProError status = PRO_TK_NO_ERROR;
    // Argument checks come before --fail-messages, so bad inputs still report PRO_TK_BAD_INPUTS
    // when messages are set to fail.
    if (!message_file || !*message_file || !key || !*key || text_count < 0 ||
        text_count > PRO_MESSAGE_MAX_TEXTS || (text_count > 0 && !texts)) {
        status = PRO_TK_BAD_INPUTS;
    } else if (host.options.failMessages) {
        status = PRO_TK_GENERAL_ERROR;
    }
    host.Trace("ProMessageDisplayTexts | " + LineText(message_file) + " | " + LineText(key) +
               " | " + Code(text_count) + " text(s) -> " + Code(status));
    if (status != PRO_TK_NO_ERROR) return status;

    // Key "k" with texts "a" and "b" gives "message: k | a | b"; with no texts it gives "message:
    // k |".
    std::string line = "message: " + LineText(key) + " |";
    for (int i = 0; i < text_count; ++i) {
        line += " " + (texts[i] ? LineText(texts[i]) : std::string("(null)"));
        if (i + 1 < text_count) line += " |";
    }
    host.Line(line);
    return PRO_TK_NO_ERROR;
}

ProError ProCmdActionAdd(const char* action_name, uiCmdCmdActFn action, uiCmdPriority priority,
                         uiCmdAccessFn access, ProBoolean allow_in_non_active_window,
                         ProBoolean allow_in_accessory_window, uiCmdCmdId* command_id) {
    Host& host = Host::Instance();
    ProError status = PRO_TK_NO_ERROR;
    if (!action_name || !*action_name || !action || !access || !command_id) {
        status = PRO_TK_BAD_INPUTS;
    } else {
        // The same action name registered twice gives PRO_TK_E_FOUND and adds nothing.
        for (const Command& command : host.commands) {
            if (command.name == action_name) status = PRO_TK_E_FOUND;
        }
    }
    if (status == PRO_TK_NO_ERROR) {
        Command command;
        command.name = action_name;
        command.action = action;
        command.access = access;
        command.priority = priority;
        host.commands.push_back(command);
        *command_id = static_cast<uiCmdCmdId>(host.commands.size());
    }
    host.Trace("ProCmdActionAdd | " + LineText(action_name) + " | priority " + Code(priority) +
               " | non-active " + Code(allow_in_non_active_window) + " | accessory " +
               Code(allow_in_accessory_window) + " -> " + Code(status) +
               (status == PRO_TK_NO_ERROR ? " | id " + Code(*command_id) : std::string()));
    return status;
}

ProError ProCmdDesignate(uiCmdCmdId command_id, const char* label_key, const char* help_key,
                         const char* description_key, const wchar_t* message_file) {
    Host& host = Host::Instance();
    Command* command = FindCommand(command_id);
    ProError status = PRO_TK_NO_ERROR;
    // Only the label key and message file are required. A missing help or description key is
    // stored as empty text, and a later call overwrites all four fields.
    if (!command || !label_key || !message_file || !*message_file) {
        status = PRO_TK_BAD_INPUTS;
    } else {
        command->labelKey = label_key;
        command->helpKey = help_key ? help_key : "";
        command->descriptionKey = description_key ? description_key : "";
        command->messageFile = message_file;
    }
    host.Trace("ProCmdDesignate | id " + Code(command_id) + " | " + LineText(label_key) + " | " +
               LineText(help_key) + " | " + LineText(description_key) + " | " +
               (message_file ? LineText(message_file) : std::string("(null)")) + " -> " +
               Code(status));
    return status;
}

ProError ProCmdIconSet(uiCmdCmdId command_id, const char* icon_file) {
    Host& host = Host::Instance();
    Command* command = FindCommand(command_id);
    ProError status = PRO_TK_NO_ERROR;
    if (!command || !icon_file || !*icon_file) {
        status = PRO_TK_BAD_INPUTS;
    } else {
        command->icon = icon_file;
    }
    host.Trace("ProCmdIconSet | id " + Code(command_id) + " | " + LineText(icon_file) + " -> " +
               Code(status));
    return status;
}

ProError ProRibbonDefinitionfileLoad(const wchar_t* file_name) {
    Host& host = Host::Instance();
    // Only a non-empty name is checked, and the file is not opened. Only successful calls add to
    // ribbonLoads.
    const ProError status = (file_name && *file_name) ? PRO_TK_NO_ERROR : PRO_TK_BAD_INPUTS;
    if (status == PRO_TK_NO_ERROR) ++host.ribbonLoads;
    host.Trace("ProRibbonDefinitionfileLoad | " +
               (file_name ? LineText(file_name) : std::string("(null)")) + " -> " + Code(status));
    return status;
}

ProError ProUIResourcepathStore(const wchar_t* resource_path) {
    Host& host = Host::Instance();
    ProError status = PRO_TK_NO_ERROR;
    if (!resource_path || !*resource_path) {
        status = PRO_TK_BAD_INPUTS;
    } else if (!IsFolder(quelmarin::hostsim::ToPosix(resource_path))) {
        status = PRO_TK_INVALID_DIR;
    } else {
        host.resourcePath = resource_path;
    }
    host.Trace("ProUIResourcepathStore | " +
               (resource_path ? LineText(resource_path) : std::string("(null)")) + " -> " +
               Code(status));
    return status;
}

ProError ProToolkitDllLoad(const wchar_t* application_name, const char* executable_path,
                           const char* text_directory, ProBoolean user_display,
                           ProToolkitDllHandle* handle, ProError* user_error, ProPath user_text) {
    Host& host = Host::Instance();
    // The ordinal grows on every call, including calls refused for bad arguments, so --load-error
    // N counts all calls.
    const int ordinal = ++host.loadCalls;
    const std::string shownPath = LineText(executable_path);
    // This stays empty until user_initialize has run, so earlier exits trace no status.
    std::string reported;  // what the application's initialisation returned
    auto finish = [&](ProError status) {
        host.Trace("ProToolkitDllLoad | " +
                   (application_name ? LineText(application_name) : std::string("(null)")) +
                   " | " + shownPath + " | " + LineText(text_directory) + " | display " +
                   Code(user_display) + " -> " + Code(status) +
                   reported);
        host.Line("load: " + shownPath + " -> " + Code(status));
        return status;
    };

    if (!application_name || !*application_name || !executable_path || !text_directory ||
        !handle || !user_error || !user_text) {
        return finish(PRO_TK_BAD_INPUTS);
    }
    if (const int scripted = host.ScriptedLoadError(ordinal)) {
        return finish(static_cast<ProError>(scripted));
    }
    // Only a loaded module of the same name blocks the load. An unloaded one may be loaded again,
    // which adds a new entry.
    for (const Module& module : host.applications) {
        if (module.loaded && module.name == application_name) return finish(PRO_TK_E_FOUND);
    }

    const std::wstring windowsPath = quelmarin::platform::Utf8ToWide(executable_path);
    const std::string posixPath = quelmarin::hostsim::ToPosix(windowsPath);
    if (!IsFile(posixPath)) return finish(PRO_TK_E_NOT_FOUND);
    const std::wstring textDirectory = quelmarin::platform::Utf8ToWide(text_directory);
    if (!IsFolder(quelmarin::hostsim::ToPosix(textDirectory))) return finish(PRO_TK_INVALID_DIR);

    // RTLD_NOW resolves every symbol at once, so a toolkit function the library needs but the host
    // lacks makes dlopen fail here rather than at first use.
    void* library = dlopen(posixPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        // The loader's message is cut to fit the path buffer, so CopyToPath cannot refuse it.
        CopyToPath(quelmarin::platform::Utf8ToWide(reason ? reason : "cannot load").substr(
                       0, PRO_PATH_SIZE - 1),
                   user_text);
        return finish(PRO_TK_APP_INIT_FAIL);
    }
    auto initialize =
        reinterpret_cast<ProToolkitAppInitializeFn>(dlsym(library, "user_initialize"));
    auto terminate = reinterpret_cast<ProToolkitAppTerminateFn>(dlsym(library, "user_terminate"));
    if (!initialize || !terminate) {
        dlclose(library);
        CopyToPath(L"no user_initialize or user_terminate entry", user_text);
        return finish(PRO_TK_APP_INIT_FAIL);
    }

    // Registered before its initialisation runs, so that the application's
    // own calls during it are known to come from it.
    host.applications.emplace_back();
    Module& module = host.applications.back();
    module.name = application_name;
    module.windowsPath = windowsPath;
    module.posixPath = posixPath;
    module.applicationDir = textDirectory;
    module.library = library;
    module.linkName = quelmarin::hostsim::LinkName(library);
    module.terminate = terminate;
    module.loaded = true;

    wchar_t errorBuffer[PRO_TOOLKIT_ERROR_BUFFER_SIZE] = {};
    // The application gets the host's stored argument vector, with its count taken from
    // argumentStore, and the host version and build from the options.
    const int started = initialize(static_cast<int>(host.argumentStore.size()), host.argv.data(),
                                   host.options.hostVersion.c_str(),
                                   host.options.hostBuild.c_str(), errorBuffer);
    // The last slot is forced to null in case the application filled the whole buffer.
    errorBuffer[PRO_TOOLKIT_ERROR_BUFFER_SIZE - 1] = L'\0';
    // An error text longer than a ProPath leaves user_text as it was.
    CopyToPath(errorBuffer, user_text);
    *user_error = static_cast<ProError>(started);
    reported = " | status " + Code(started);
    // The module entry stays in host.applications, marked not loaded, and no handle is given out.
    if (started != 0) {
        // A failed start-up leaves nothing loaded; its termination is not run.
        dlclose(library);
        module.loaded = false;
        return finish(PRO_TK_USER_ABORT);
    }
    *handle = Host::HandleOf(module);
    return finish(PRO_TK_NO_ERROR);
}

ProError ProToolkitDllUnload(ProToolkitDllHandle handle) {
    Host& host = Host::Instance();
    // Every call counts, including ones refused for a bad handle. A scripted error is returned
    // only for a handle of a loaded module, because the handle check comes first.
    const int ordinal = ++host.unloadCalls;
    Module* module = handle ? host.ModuleByHandle(handle) : nullptr;
    const std::string name = module ? LineText(module->name) : std::string("(none)");
    auto finish = [&](ProError status) {
        host.Trace("ProToolkitDllUnload | " + name + " -> " + Code(status));
        host.Line("unload: " + name + " -> " + Code(status));
        return status;
    };
    if (!module || !module->loaded) return finish(PRO_TK_BAD_INPUTS);
    if (const int scripted = host.ScriptedUnloadError(ordinal)) {
        return finish(static_cast<ProError>(scripted));
    }
    // Termination runs before dlclose, since the function lives in the library. The entry stays in
    // host.applications, marked not loaded, so a second unload gives PRO_TK_BAD_INPUTS.
    if (module->terminate) module->terminate();
    dlclose(module->library);
    module->loaded = false;
    return finish(PRO_TK_NO_ERROR);
}

ProError ProEngineerDisplaydatecodeGet(char** date_code) {
    Host& host = Host::Instance();
    ProError status = PRO_TK_NO_ERROR;
    if (!date_code) {
        status = PRO_TK_BAD_INPUTS;
    } else if (host.options.dateCodeError != 0) {
        status = static_cast<ProError>(host.options.dateCodeError);
    } else {
        char* text = strdup(host.options.dateCode.c_str());
        if (!text) return PRO_TK_GENERAL_ERROR;
        // Each copy is recorded so ProStringFree can tell host-allocated strings apart; any string
        // still recorded at the end counts as never freed.
        host.hostStrings.insert(text);
        *date_code = text;
    }
    host.Trace("ProEngineerDisplaydatecodeGet -> " + Code(status));
    return status;
}

ProError ProStringFree(char* text) {
    Host& host = Host::Instance();
    ProError status = PRO_TK_BAD_INPUTS;
    // erase returns 1 only for a recorded string, so a second free, or a string the host never
    // gave out, gives PRO_TK_BAD_INPUTS and is not passed to free.
    if (text && host.hostStrings.erase(text) == 1) {
        std::free(text);
        status = PRO_TK_NO_ERROR;
    }
    host.Trace("ProStringFree -> " + Code(status));
    return status;
}

ProError ProToolkitDllPathGet(ProPath path) {
    // The caller is found here, in the function its call returns to.
    const Module& module = Host::Instance().ModuleAt(__builtin_return_address(0));
    return GivePath("ProToolkitDllPathGet", module.windowsPath, path);
}

ProError ProToolkitApplicationDirGet(ProPath path) {
    const Module& module = Host::Instance().ModuleAt(__builtin_return_address(0));
    return GivePath("ProToolkitApplicationDirGet", module.applicationDir, path);
}

ProError ProToolkitHostReleaseGet(int* release) {
    Host& host = Host::Instance();
    ProError status = PRO_TK_NO_ERROR;
    if (!release) {
        status = PRO_TK_BAD_INPUTS;
    } else if (host.options.release < 29) {
        status = PRO_TK_E_NOT_FOUND;
    } else {
        *release = host.options.release;
    }
    host.Trace("ProToolkitHostReleaseGet -> " + Code(status));
    return status;
}

}  // extern "C"
