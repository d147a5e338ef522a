#pragma once
// The simulated Creo session: its options, the toolkit objects the loaded
// libraries create through the toolkit functions, and the output lines.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/toolkit/ProToolkit.h"

namespace quelmarin {
namespace hostsim {

enum class Answer { Yes, No, Ok, Fail };

// A scripted toolkit result: for the n-th call (counted from 1), or for every
// call when ordinal is 0.
struct ScriptedError {
    int ordinal = 0;
    int code = 0;
};

// A point of the session where it waits until a file exists: before the
// n-th scripted command, or in the n-th dialog before it is answered.
struct WaitPoint {
    std::string kind;  // "command" or "dialog"
    int ordinal = 0;
    std::string path;
};

struct HostOptions {
    std::string launcherPath;
    std::string program = "xtop";
    std::vector<std::string> arguments;
    std::string hostVersion = "2.0";
    std::string hostBuild = "M180";
    int release = 31;
    std::string dateCode = "M180";
    int dateCodeError = 0;
    std::string applicationDir;
    std::deque<Answer> answers;
    std::vector<ScriptedError> loadErrors;
    std::vector<ScriptedError> unloadErrors;
    bool failMessages = false;
    bool trace = false;
    std::vector<std::string> commands;
    std::vector<WaitPoint> waits;
};

// A toolkit library in the session: the launcher or a suite application.
struct Module {
    std::wstring name;
    std::wstring windowsPath;
    std::string posixPath;
    std::wstring applicationDir;
    void* library = nullptr;
    std::string linkName;
    ProToolkitAppTerminateFn terminate = nullptr;
    bool loaded = false;
};

struct Command {
    std::string name;
    uiCmdCmdActFn action = nullptr;
    uiCmdAccessFn access = nullptr;
    int priority = 0;
    std::string labelKey;
    std::string helpKey;
    std::string descriptionKey;
    std::wstring messageFile;
    std::string icon;
};

struct ArrayBlock {
    int count = 0;
    int objectSize = 0;
    int capacity = 0;
    int step = 1;
};

class Host {
public:
    static Host& Instance();

    // Loads the launcher, starts it, runs the scripted commands and ends the
    // session. Returns the program's exit status.
    int Run(const HostOptions& options);

    // Output.
    void Line(const std::string& line);
    void Trace(const std::string& text);
    // A broken script or a misuse of the toolkit: reported on stderr and in
    // the exit status.
    void Problem(const std::string& text);

    // The module whose code lies at the address (the caller of a toolkit
    // function); the launcher when the address belongs to no known module.
    Module& ModuleAt(const void* address);
    Module* ModuleByHandle(ProToolkitDllHandle handle);
    static ProToolkitDllHandle HandleOf(Module& module);

    // Waits at the n-th point of that kind when the script asks for it:
    // prints "waiting: PATH" and returns once PATH exists.
    void WaitAt(const std::string& kind, int ordinal);

    int ScriptedLoadError(int ordinal) const;
    int ScriptedUnloadError(int ordinal) const;

    HostOptions options;
    std::vector<std::string> argumentStore;
    std::vector<char*> argv;

    Module launcher;
    std::deque<Module> applications;
    int loadCalls = 0;
    int unloadCalls = 0;
    int dialogCalls = 0;

    std::vector<Command> commands;
    std::map<void*, ArrayBlock> arrays;
    std::set<char*> hostStrings;
    std::wstring resourcePath;
    int ribbonLoads = 0;

private:
    void UnloadAtExit();
    void CheckLeftovers();

    bool problem_ = false;
};

// UTF-8 of a wide text for an output line, line breaks written as \n.
std::string LineText(const std::wstring& text);
std::string LineText(const char* text);
// The link-map name of a loaded library, which dladdr reports for its code.
std::string LinkName(void* library);

}  // namespace hostsim
}  // namespace quelmarin
