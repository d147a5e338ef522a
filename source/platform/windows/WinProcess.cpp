/*
 * Starts child programs for the layer's StartProcess calls. A Windows program text is mapped to a
 * POSIX program, the arguments are converted to UTF-8, and the child is spawned with posix_spawn
 * or posix_spawnp in an environment where a relative QEL_DRIVE_ROOT is made absolute. One
 * process-wide state, guarded by one mutex, holds three things: the switches that make every start
 * fail or only be recorded, the records kept while the call log is enabled, and the children
 * started without waiting. Those children are reaped by each later start and by each reset. For a
 * waited child, the exit status becomes the exit code, and a signal gives 128 plus its number.
 */
#include "platform/windows/WinProcess.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinDriveFolder.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

// Read and written only while StateMutex is held. ResetProcesses clears everything but running, so
// children still alive are reaped by later calls.
struct ProcessState {
    bool fail = false;
    bool recordOnly = false;
    unsigned long recordOnlyExitCode = 0;
    std::vector<ProcessRecord> started;
    std::vector<pid_t> running;  // started without waiting, not yet reaped
};

// Function-local statics are made on first use, so the mutex and state exist before any call,
// whatever the order of static initialisation.
std::mutex& StateMutex() {
    static std::mutex m;
    return m;
}

ProcessState& State() {
    static ProcessState state;
    return state;
}

// Children started without waiting are collected once they have ended, so
// none is left behind as a zombie.
void ReapEnded(ProcessState& state) {
    std::vector<pid_t> still;
    for (pid_t pid : state.running) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // With WNOHANG, 0 means the child still runs, so it is kept, as is one whose wait was
        // interrupted. A reaped child, or any other failure such as ECHILD, drops it from the
        // list.
        if (done == 0 || (done < 0 && errno == EINTR)) still.push_back(pid);
    }
    state.running.swap(still);
}

// The stat follows links, so a link to a file counts, and anything that is not a folder counts,
// not only regular files.
bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Matches ".exe" in any letter case: "a.EXE" is true, while "exe" (too short) and "a.ex" are
// false.
bool EndsWithExe(const std::wstring& name) {
    if (name.size() < 4) return false;
    const std::wstring end = name.substr(name.size() - 4);
    return end.size() == 4 && end[0] == L'.' && (end[1] == L'e' || end[1] == L'E') &&
           (end[2] == L'x' || end[2] == L'X') && (end[3] == L'e' || end[3] == L'E');
}

// The POSIX program for a Windows program text; search tells whether PATH
// is to be searched (a bare name not found in the current directory).
std::string ResolveProgram(const std::wstring& program, bool& search) {
    search = false;
    // A name with no separator and no drive colon may be sought in PATH; "bin\tool" or "C:tool"
    // never is.
    const bool bare = program.find_first_of(L"\\/:") == std::wstring::npos;
    std::vector<std::wstring> candidates{program};
    // "tool.exe" is tried as written, then as "tool", the usual form of a POSIX program.
    if (EndsWithExe(program)) candidates.push_back(program.substr(0, program.size() - 4));
    for (const std::wstring& candidate : candidates) {
        const std::string posix = ToPosixPath(candidate);
        // A bare name found in the current folder is run from there, not sought in PATH.
        if (IsFile(posix)) return bare && posix[0] != '/' ? "./" + posix : posix;
    }
    // A path that names no file is still mapped, so the spawn reports the failure.
    if (!bare) return ToPosixPath(program);
    search = true;
    for (const std::wstring& candidate : candidates) {
        const std::string name = WideToUtf8(candidate);
        const char* pathList = ::getenv("PATH");
        // An unset PATH falls back to "/usr/bin:/bin".
        std::string paths = pathList == nullptr ? "/usr/bin:/bin" : pathList;
        size_t start = 0;
        while (start <= paths.size()) {
            const size_t end = paths.find(':', start);
            const std::string folder = paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // An empty entry, as in "a::b", stands for the current directory.
            const std::string full = (folder.empty() ? "." : folder) + "/" + name;
            // Only the bare name is returned; posix_spawnp repeats the search. For example,
            // "tool.exe" missing but "/usr/bin/tool" executable gives "tool".
            if (IsFile(full) && ::access(full.c_str(), X_OK) == 0) return name;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return WideToUtf8(program);
}

// The environment the child inherits: the process's own, with a relative
// QEL_DRIVE_ROOT given as the absolute place the layer took it at, so the
// child, which starts in the parent's current folder, finds the same drives
// (WinDriveFolder.h). The process's own environment is left as it is:
// changing it would race with whatever reads it in the host's other threads.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> entries = EnvironmentEntries();
    std::string root;
    if (DriveRootValueForChildren(root)) {
        const std::string name = "QEL_DRIVE_ROOT=";
        for (std::string& entry : entries) {
            // Only an existing entry is rewritten; none is added when the variable is absent.
            if (entry.compare(0, name.size(), name) == 0) entry = name + root;
        }
    }
    return entries;
}

}  // namespace

bool StartProcess(const std::wstring& commandLine, bool wait, unsigned long* exitCode) {
    return StartProcess(std::wstring(), commandLine, true, wait, exitCode);
}

bool StartProcess(const std::wstring& applicationName, const std::wstring& commandLine, bool showWindow, bool wait,
                  unsigned long* exitCode) {
    ProcessRecord record;
    record.applicationName = applicationName;
    record.commandLine = commandLine;
    record.showWindow = showWindow;
    record.wait = wait;
    if (!commandLine.empty()) record.arguments = CommandLineToArgv(commandLine);
    if (CallLog::Enabled()) {
        CallLog::Record(L"StartProcess", applicationName + L"|" + commandLine + L"|" + (showWindow ? L"show" : L"hide") +
                                             L"|" + (wait ? L"wait" : L"nowait"));
    }

    bool fail = false;
    bool recordOnly = false;
    unsigned long recordOnlyExitCode = 0;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        ProcessState& state = State();
        ReapEnded(state);
        fail = state.fail;
        recordOnly = state.recordOnly;
        recordOnlyExitCode = state.recordOnlyExitCode;
    }
    const std::wstring program = applicationName.empty() ? (record.arguments.empty() ? std::wstring()
                                                                                     : record.arguments.front())
                                                         : applicationName;
    // Every way out goes through finish, which keeps the record only while the call log is
    // enabled.
    auto finish = [&](bool started) {
        record.started = started;
        std::lock_guard<std::mutex> lock(StateMutex());
        if (CallLog::Enabled()) State().started.push_back(record);
        return started;
    };
    if (fail || program.empty() || HasInvalidPathCharacters(program)) {
        // An empty program wins over the failure switch; a bad character is checked last.
        SetLastError(program.empty() ? ERROR_INVALID_PARAMETER : fail ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
        return finish(false);
    }
    if (recordOnly) {
        // Nothing runs; a waited start reports the configured code, an unwaited one STILL_ACTIVE.
        if (exitCode != nullptr) *exitCode = wait ? recordOnlyExitCode : STILL_ACTIVE;
        return finish(true);
    }

    bool search = false;
    const std::string posixProgram = ResolveProgram(program, search);
    std::vector<std::string> arguments;
    arguments.push_back(posixProgram);
    // The command line's first argument is taken as the program and replaced by the resolved one,
    // also when applicationName is given.
    for (size_t i = 1; i < record.arguments.size(); ++i) arguments.push_back(WideToUtf8(record.arguments[i]));
    std::vector<char*> argv;
    // The pointers lead into arguments, which must not change until the spawn is done.
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int error = search ? ::posix_spawnp(&pid, posixProgram.c_str(), nullptr, nullptr, argv.data(), envp.data())
                             : ::posix_spawn(&pid, posixProgram.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (error != 0) {
        // ENOENT maps to ERROR_FILE_NOT_FOUND and ENOEXEC to ERROR_BAD_FORMAT; every other spawn
        // error becomes ERROR_ACCESS_DENIED.
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : error == ENOEXEC ? ERROR_BAD_FORMAT
                                                                                : ERROR_ACCESS_DENIED);
        return finish(false);
    }
    if (!wait) {
        if (exitCode != nullptr) *exitCode = STILL_ACTIVE;
        std::lock_guard<std::mutex> lock(StateMutex());
        // Kept so a later start or reset reaps it once it ends.
        State().running.push_back(pid);
    } else {
        int status = 0;
        pid_t done = 0;
        do {
            done = ::waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        if (exitCode != nullptr) {
            // A failed wait gives STILL_ACTIVE. A status that is neither an exit nor a signal
            // leaves the code untouched. SIGKILL (9) gives 137.
            if (done < 0) {
                *exitCode = STILL_ACTIVE;
            } else if (WIFEXITED(status)) {
                *exitCode = static_cast<unsigned long>(WEXITSTATUS(status));
            } else if (WIFSIGNALED(status)) {
                *exitCode = 128ul + static_cast<unsigned long>(WTERMSIG(status));
            }
        }
    }
    return finish(true);
}

void SetStartProcessFailure(bool fail) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().fail = fail;
}

void SetStartProcessRecordOnly(bool recordOnly, unsigned long exitCode) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().recordOnly = recordOnly;
    State().recordOnlyExitCode = exitCode;
}

std::vector<ProcessRecord> ProcessesStarted() {
    std::lock_guard<std::mutex> lock(StateMutex());
    return State().started;
}

// Children still running stay listed, to be reaped by later calls.
void ResetProcesses() {
    std::lock_guard<std::mutex> lock(StateMutex());
    ProcessState& state = State();
    ReapEnded(state);
    state.fail = false;
    state.recordOnly = false;
    state.recordOnlyExitCode = 0;
    state.started.clear();
}

}  // namespace platform
}  // namespace quelmarin
