/*
 * Runs one simulated Creo session on a single Host. Run loads the launcher library with dlopen,
 * calls its user_initialize_plus with a built argv, runs the scripted commands against the
 * commands list, calls user_terminate_plus, then unloads whatever applications are still loaded
 * and reports anything left unfreed. Lookups such as ModuleAt, ModuleByHandle and the scripted
 * load and unload errors read the shared options, applications and commands that Run fills or
 * resets. Output lines go to stdout, and Problem writes to stderr and sets a flag that turns a
 * finished session's exit status into 3.
 */
#include "Host.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "../common/DrivesRefusal.h"
#include "HostPaths.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace hostsim {

// A function-local static, so there is one session per process, built on its first use.
Host& Host::Instance() {
    static Host host;
    return host;
}

// Flushed after every line so that stdout stays in order with the stderr text that Problem writes.
void Host::Line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Host::Trace(const std::string& text) {
    if (options.trace) Line("call: " + text);
}

// Stdout is flushed first, so lines already written appear before this message when both streams
// go to one place.
void Host::Problem(const std::string& text) {
    problem_ = true;
    std::fflush(stdout);
    std::fprintf(stderr, "qel-host-simulator: %s\n", text.c_str());
    std::fflush(stderr);
}

// Only loaded applications are matched against the dladdr file name. A null address, a failed
// dladdr or an unknown file all fall back to the launcher.
Module& Host::ModuleAt(const void* address) {
    Dl_info info{};
    if (address && dladdr(address, &info) != 0 && info.dli_fname) {
        const std::string name = info.dli_fname;
        for (Module& module : applications) {
            if (module.loaded && module.linkName == name) return module;
        }
    }
    return launcher;
}

// A handle is the Module's own address. Because applications is a deque, adding to its ends leaves
// existing handles valid.
Module* Host::ModuleByHandle(ProToolkitDllHandle handle) {
    for (Module& module : applications) {
        if (HandleOf(module) == handle) return &module;
    }
    return nullptr;
}

ProToolkitDllHandle Host::HandleOf(Module& module) {
    return reinterpret_cast<ProToolkitDllHandle>(&module);
}

namespace {

// An entry with the exact ordinal wins wherever it sits, and ordinal 0 entries set a default,
// where the last one counts. For example, with {0:5} and {2:7}, call 2 gives 7, call 3 gives 5,
// and with no entries every call gives 0.
int FindScripted(const std::vector<ScriptedError>& errors, int ordinal) {
    int every = 0;
    for (const ScriptedError& error : errors) {
        if (error.ordinal == ordinal) return error.code;
        if (error.ordinal == 0) every = error.code;
    }
    return every;
}

}  // namespace

// Each matching point is waited for in turn, polling stat every 20 ms. After a timeout, a Problem
// is reported and the session carries on.
void Host::WaitAt(const std::string& kind, int ordinal) {
    // Long enough for any test step, short enough that a script that never
    // makes the file does not hang its caller.
    constexpr auto kLongestWait = std::chrono::seconds(60);
    for (const WaitPoint& point : options.waits) {
        if (point.kind != kind || point.ordinal != ordinal) continue;
        Line("waiting: " + point.path);
        const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        struct stat info {};
        while (stat(point.path.c_str(), &info) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                Problem("waited in vain for " + point.path);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

int Host::ScriptedLoadError(int ordinal) const {
    return FindScripted(options.loadErrors, ordinal);
}

int Host::ScriptedUnloadError(int ordinal) const {
    return FindScripted(options.unloadErrors, ordinal);
}

// Every event is printed as one output line, so line breaks inside the text are escaped.
std::string LineText(const std::wstring& text) {
    std::string out;
    for (char c : platform::WideToUtf8(text)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string LineText(const char* text) {
    if (!text) return "(null)";
    return LineText(platform::Utf8ToWide(text));
}

// Returns empty for a null handle or a failed dlinfo. ModuleAt compares this name with the dladdr
// file name.
std::string LinkName(void* library) {
    struct link_map* map = nullptr;
    if (library && dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        return map->l_name;
    }
    return std::string();
}

int Host::Run(const HostOptions& given) {
    options = given;

    // The launcher keeps Windows paths; a POSIX path given here is shown to
    // it in the platform layer's Windows form.
    if (IsWindowsPath(options.launcherPath)) {
        // A Windows path is kept as given and mapped to POSIX for dlopen. An empty mapping means
        // it cannot be loaded, which gives exit status 2.
        launcher.windowsPath = platform::Utf8ToWide(options.launcherPath);
        launcher.posixPath = ToPosix(launcher.windowsPath);
        // A path that maps to nothing here: on a drive when the drives are
        // refused as a whole (then that is the reason), or naming no place.
        if (launcher.posixPath.empty()) {
            const std::string reason = tools::ReasonOnDrives("the path names no place here", {launcher.windowsPath});
            std::fprintf(stderr, "qel-host-simulator: cannot load the launcher %s: %s\n",
                         options.launcherPath.c_str(), reason.c_str());
            return 2;
        }
    } else {
        // A POSIX path is made absolute. If realpath fails, the path is kept exactly as given.
        char* absolute = realpath(options.launcherPath.c_str(), nullptr);
        launcher.posixPath = absolute ? absolute : options.launcherPath;
        free(absolute);
        launcher.windowsPath = FromPosix(launcher.posixPath);
    }
    launcher.name = L"launcher";
    launcher.applicationDir = options.applicationDir.empty()
                                  ? WindowsParent(WindowsParent(launcher.windowsPath))
                                  : platform::Utf8ToWide(options.applicationDir);

    // RTLD_LOCAL keeps the launcher's symbols out of the global namespace, and RTLD_NOW reports
    // unresolved symbols here rather than later.
    launcher.library = dlopen(launcher.posixPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!launcher.library) {
        const char* reason = dlerror();
        std::fprintf(stderr, "qel-host-simulator: cannot load the launcher %s: %s\n",
                     launcher.posixPath.c_str(), reason ? reason : "unknown reason");
        return 2;
    }
    launcher.linkName = LinkName(launcher.library);
    launcher.loaded = true;
    auto initialize = reinterpret_cast<ProToolkitAppInitializeFn>(
        dlsym(launcher.library, "user_initialize_plus"));
    auto terminate =
        reinterpret_cast<ProToolkitAppTerminateFn>(dlsym(launcher.library, "user_terminate_plus"));
    if (!initialize || !terminate) {
        std::fprintf(stderr,
                     "qel-host-simulator: %s does not export user_initialize_plus and "
                     "user_terminate_plus\n",
                     launcher.posixPath.c_str());
        dlclose(launcher.library);
        return 2;
    }

    // The argv entries point into the argumentStore strings, so argumentStore must not change
    // while the launcher may hold argv. The trailing null ends the list, as in a C argv.
    argumentStore.clear();
    argumentStore.push_back(options.program);
    argumentStore.insert(argumentStore.end(), options.arguments.begin(), options.arguments.end());
    argv.clear();
    for (std::string& argument : argumentStore) argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    wchar_t errorBuffer[PRO_TOOLKIT_ERROR_BUFFER_SIZE] = {};
    const int started = initialize(static_cast<int>(argumentStore.size()), argv.data(),
                                   options.hostVersion.c_str(), options.hostBuild.c_str(),
                                   errorBuffer);
    Line("initialize: " + std::to_string(started));
    // The last element is forced to zero, so reading the buffer stops inside it even if the
    // launcher filled it completely.
    errorBuffer[PRO_TOOLKIT_ERROR_BUFFER_SIZE - 1] = L'\0';
    if (errorBuffer[0] != L'\0') {
        Line("initialize-error: " + LineText(std::wstring(errorBuffer)));
    }

    // Commands and terminate run only after a successful start.
    if (started == 0) {
        int ordinal = 0;
        for (const std::string& name : options.commands) {
            WaitAt("command", ++ordinal);
            const Command* command = nullptr;
            // The loop does not stop at a match, so when a name is registered twice the later
            // registration wins.
            for (const Command& candidate : commands) {
                if (candidate.name == name) command = &candidate;
            }
            if (!command) {
                Line("command: " + name + " -> not registered");
                Problem("command " + name + " is not registered");
                continue;
            }
            const uiCmdAccessState access = command->access(0);
            if (access != ACCESS_AVAILABLE) {
                Line("command: " + name + " -> unavailable");
                continue;
            }
            // The id is the command's 1-based position in commands, so the third registered
            // command gets 3.
            const int id = static_cast<int>(command - commands.data()) + 1;
            const int result = command->action(id, nullptr, nullptr);
            Line("command: " + name + " -> " + std::to_string(result));
        }
        terminate();
        Line("terminate: done");
    }

    // Creo ends the applications that are still loaded when it exits.
    UnloadAtExit();
    // Commands are cleared because their function pointers lead into libraries that have been
    // closed.
    commands.clear();
    dlclose(launcher.library);
    launcher.loaded = false;
    CheckLeftovers();

    // A failed start (status 4) takes precedence over reported problems (status 3).
    if (started != 0) return 4;
    return problem_ ? 3 : 0;
}

void Host::UnloadAtExit() {
    for (Module& module : applications) {
        if (!module.loaded) continue;
        // A loaded application is ended through its terminate function when it has one, then
        // closed, and is always reported with 0.
        if (module.terminate) module.terminate();
        dlclose(module.library);
        module.loaded = false;
        Line("exit-unload: " + LineText(module.name) + " -> 0");
    }
}

void Host::CheckLeftovers() {
    // Leftover blocks are freed after being counted, so each session's report begins from empty.
    if (!arrays.empty()) {
        Problem(std::to_string(arrays.size()) + " toolkit array(s) never freed");
        for (auto& entry : arrays) std::free(entry.first);
        arrays.clear();
    }
    if (!hostStrings.empty()) {
        Problem(std::to_string(hostStrings.size()) + " toolkit string(s) never freed");
        for (char* text : hostStrings) std::free(text);
        hostStrings.clear();
    }
    if (!options.answers.empty()) {
        Problem(std::to_string(options.answers.size()) + " scripted answer(s) not used");
    }
}

}  // namespace hostsim
}  // namespace quelmarin
