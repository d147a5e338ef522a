/*
 * Windows-style environment, command line, module path and current folder calls on a POSIX
 * process. Variables live in the process's own environ as UTF-8 and are matched by name without
 * regard to case. The command line and module path come from /proc unless SetCommandLine or
 * SetModulePath fixed them. One mutex in the shared state guards those overrides and every read or
 * change of environ made here. CommandLineToArgv reads back what ArgvToCommandLine writes.
 */
#include "platform/windows/WinEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinCaseMapping.h"
#include "platform/windows/WinCurrentFolder.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinRegularFile.h"
#include "platform/windows/WinText.h"

// Declared here because the headers included need not declare it.
extern char** environ;

namespace quelmarin {
namespace platform {

namespace {

// The overrides: each Set flag makes the matching getter return the kept value instead of asking
// /proc, and currentDirectoryFails makes GetCurrentDirectory return an empty name.
struct EnvironmentState {
    std::mutex mutex;
    bool commandLineSet = false;
    std::wstring commandLine;
    bool modulePathSet = false;
    std::wstring modulePath;
    bool currentDirectoryFails = false;
};

EnvironmentState& State() {
    static EnvironmentState state;
    return state;
}

// Names with '=' or a NUL cannot be stored as a POSIX environment entry's name, so every call
// refuses them.
bool ValidName(const std::wstring& name) {
    return !name.empty() && name.find(L'=') == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

// The spelling under which the process keeps a name (exact spelling first),
// and its value. Called with the state's mutex held.
bool FindVariable(const std::wstring& name, std::string& key, std::wstring& value) {
    if (!ValidName(name)) return false;
    bool found = false;
    // Case-insensitive matches after the first overwrite key and value, so without an exact match
    // the last one met wins.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string line(*entry);
        const std::size_t equals = line.find('=');
        // Entries with no '=' or a leading '=' (Windows' "=C:" style) are never taken as
        // variables.
        if (equals == std::string::npos || equals == 0) continue;
        const std::wstring entryName = Utf8ToWide(line.substr(0, equals));
        // Windows compares environment names without regard to case, with
        // the same fixed table as file names.
        if (!SameNameIgnoringCase(entryName, name)) continue;
        key = line.substr(0, equals);
        value = Utf8ToWide(line.substr(equals + 1));
        found = true;
        if (entryName == name) break;
    }
    return found;
}

// One argument as the Windows rules read it back unchanged.
std::wstring QuoteArgument(const std::wstring& arg, bool program) {
    // Quotes are needed for an empty argument too: without them it would vanish when read back.
    const bool needsQuotes = arg.empty() || arg.find_first_of(L" \t\"") != std::wstring::npos;
    if (!needsQuotes) return arg;
    if (program) return L"\"" + arg + L"\"";  // the program name knows no escapes
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled and one more escapes the quote: a\"b (one
            // backslash) becomes "a\\\"b", which reads back as a\"b.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// The process's arguments as the system keeps them, each ended by a NUL;
// read through a descriptor that is close-on-exec from its opening.
std::string ProcessArguments() {
    std::string raw;
    const int file = OpenRegularFile("/proc/self/cmdline", O_RDONLY);
    // With no /proc the text stays empty, and the command line built from it is empty too.
    if (file >= 0) ReadToEndAndClose(file, raw);
    return raw;
}

std::wstring ProcessCommandLine() {
    const std::string raw = ProcessArguments();
    std::vector<std::wstring> args;
    std::size_t start = 0;
    while (start < raw.size()) {
        // Each argument ends at a NUL; "a\0b\0" gives a and b, and the last NUL adds no empty
        // argument.
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.push_back(Utf8ToWide(raw.substr(start, end - start)));
        start = end + 1;
    }
    return ArgvToCommandLine(args);
}

std::wstring ProcessImagePath() {
    std::string buffer(4096, '\0');
    // readlink puts no terminator, so the length it returns sizes the string; 0 or -1 gives an
    // empty path.
    const ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
    if (length <= 0) return std::wstring();
    buffer.resize(static_cast<std::size_t>(length));
    return FromPosixPath(buffer);
}

}  // namespace

bool GetEnv(const std::wstring& name, std::wstring& value) {
    CallLog::Record(L"GetEnv", name);
    std::lock_guard<std::mutex> lock(State().mutex);
    std::string key;
    if (FindVariable(name, key, value)) return true;
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return false;
}

void SetEnv(const std::wstring& name, const std::wstring& value) {
    // The text is only built when the log is on.
    if (CallLog::Enabled()) {
        CallLog::Record(L"SetEnv", name + L"=" + value);
    }
    if (!ValidName(name)) return;
    std::lock_guard<std::mutex> lock(State().mutex);
    std::string key;
    std::wstring old;
    // An existing variable keeps its spelling, as on Windows.
    if (!FindVariable(name, key, old)) key = WideToUtf8(name);
    // Overwrite is 1, so an existing value under that spelling is replaced.
    setenv(key.c_str(), WideToUtf8(value).c_str(), 1);
}

void UnsetEnv(const std::wstring& name) {
    CallLog::Record(L"UnsetEnv", name);
    if (!ValidName(name)) return;
    std::lock_guard<std::mutex> lock(State().mutex);
    std::string key;
    std::wstring value;
    // Every spelling goes: Windows has only one variable of a name.
    while (FindVariable(name, key, value)) unsetenv(key.c_str());
}

std::vector<std::string> EnvironmentEntries() {
    std::lock_guard<std::mutex> lock(State().mutex);
    std::vector<std::string> entries;
    // Entries are copied raw as "name=value" in UTF-8, under the mutex so no SetEnv or UnsetEnv
    // here changes environ midway.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::wstring ExpandEnvironmentStrings(const std::wstring& text) {
    CallLog::Record(L"ExpandEnvironmentStrings", text);
    std::lock_guard<std::mutex> lock(State().mutex);
    std::wstring result;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != L'%') {
            result.push_back(text[i]);
            ++i;
            continue;
        }
        const std::size_t close = text.find(L'%', i + 1);
        if (close == std::wstring::npos) {
            // A '%' with no closing one is copied with the rest of the text as is.
            result.append(text, i, std::wstring::npos);
            break;
        }
        std::string key;
        std::wstring value;
        // An empty name ("%%") is not valid, so it stays as text: "%%" expands to "%%".
        if (FindVariable(text.substr(i + 1, close - i - 1), key, value)) {
            result += value;
            i = close + 1;
        } else {
            // Not a variable: the text stays, and the second '%' may open
            // the next reference ("100% of %HOME%").
            result.append(text, i, close - i);
            i = close;
        }
    }
    return result;
}

std::wstring GetCommandLine() {
    CallLog::Record(L"GetCommandLine", L"");
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        // The mutex is released before /proc is read, so a slow read holds no other environment
        // call.
        if (State().commandLineSet) return State().commandLine;
    }
    return ProcessCommandLine();
}

void SetCommandLine(const std::wstring& commandLine) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().commandLineSet = true;
    State().commandLine = commandLine;
}

std::vector<std::wstring> CommandLineToArgv(const std::wstring& commandLine) {
    CallLog::Record(L"CommandLineToArgv", commandLine);
    std::vector<std::wstring> args;
    if (commandLine.empty()) {
        // An empty command line still gives one argument, the module's path, as Windows does.
        args.push_back(GetModulePath());
        return args;
    }
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    std::size_t i = 0;
    const std::size_t n = commandLine.size();

    // The program: no escapes, a quote only groups.
    std::wstring program;
    // A quoted program runs to the next quote with no escapes: "C:\Program Files\x.exe" a gives
    // C:\Program Files\x.exe; without a closing quote it takes the rest of the line.
    if (commandLine[0] == L'"') {
        const std::size_t close = commandLine.find(L'"', 1);
        program = commandLine.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
        i = close == std::wstring::npos ? n : close + 1;
    } else {
        while (i < n && !isBlank(commandLine[i])) program.push_back(commandLine[i++]);
    }
    args.push_back(program);

    while (true) {
        while (i < n && isBlank(commandLine[i])) ++i;
        if (i >= n) break;
        std::wstring arg;
        bool quoted = false;
        while (i < n) {
            const wchar_t c = commandLine[i];
            if (c == L'\\') {
                std::size_t backslashes = 0;
                while (i < n && commandLine[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && commandLine[i] == L'"') {
                    // Half the backslashes are kept: four before a quote give two and the quote
                    // groups; three give one and a literal quote.
                    arg.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        arg.push_back(L'"');
                        ++i;
                    }
                    // an even count leaves the quote to group
                } else {
                    // Backslashes not before a quote are taken as they are: a\\b stays a\\b.
                    arg.append(backslashes, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                // Inside quotes, "" gives one literal quote and grouping goes on.
                if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
                    arg.push_back(L'"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            // Blanks inside quotes belong to the argument; outside they end it.
            if (!quoted && isBlank(c)) break;
            arg.push_back(c);
            ++i;
        }
        args.push_back(arg);
    }
    return args;
}

std::wstring ArgvToCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line.push_back(L' ');
        line += QuoteArgument(args[i], i == 0);
    }
    return line;
}

std::wstring GetModulePath() {
    CallLog::Record(L"GetModulePath", L"");
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (State().modulePathSet) return State().modulePath;
    }
    return ProcessImagePath();
}

void SetModulePath(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().modulePathSet = true;
    State().modulePath = path;
}

std::wstring GetCurrentDirectory() {
    CallLog::Record(L"GetCurrentDirectory", L"");
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (State().currentDirectoryFails) return std::wstring();
    }
    return CurrentFolderName();
}

bool SetCurrentDirectory(const std::wstring& path) {
    CallLog::Record(L"SetCurrentDirectory", path);
    // An empty path fails with ERROR_FILE_NOT_FOUND without asking the system; so does any chdir
    // error other than those mapped below.
    unsigned long error = ERROR_FILE_NOT_FOUND;
    if (!path.empty()) {
        std::string posix;
        WindowsPathParts parts;
        if (!MapForCall(path, posix, parts)) return false;
        if (chdir(posix.c_str()) == 0) {
            // The Windows name given is kept so GetCurrentDirectory can return it rather than the
            // POSIX path.
            KeepCurrentFolderName(parts, posix);
            return true;
        }
        if (errno == ENOTDIR) error = ERROR_DIRECTORY;
        if (errno == EACCES || errno == EPERM) error = ERROR_ACCESS_DENIED;
    }
    SetLastError(error);
    return false;
}

void SetCurrentDirectoryFailure(bool fail) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().currentDirectoryFails = fail;
}

// Only the overrides are cleared: variables set through SetEnv stay in environ, and the next calls
// read /proc again.
void ResetEnvironmentStandIn() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().commandLineSet = false;
    State().commandLine.clear();
    State().modulePathSet = false;
    State().modulePath.clear();
    State().currentDirectoryFails = false;
}

}  // namespace platform
}  // namespace quelmarin
