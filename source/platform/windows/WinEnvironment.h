#pragma once

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// The last error GetEnv leaves for a name that is not set (WinLastError.h).
constexpr unsigned long ERROR_ENVVAR_NOT_FOUND = 203;

// The process environment as Windows shows it: names are matched whatever
// their case. Changes really reach the process environment, so a started
// child sees them. Calls are recorded (services "GetEnv", "SetEnv",
// "UnsetEnv", "ExpandEnvironmentStrings", ...).
bool GetEnv(const std::wstring& name, std::wstring& value);
void SetEnv(const std::wstring& name, const std::wstring& value);
void UnsetEnv(const std::wstring& name);

// The process environment's entries ("NAME=value"), copied while no
// SetEnv or UnsetEnv changes it: what a started child inherits.
std::vector<std::string> EnvironmentEntries();

// Every %NAME% of a set variable is replaced by its value; a reference to an
// unset variable, and a lone '%', stay as written.
std::wstring ExpandEnvironmentStrings(const std::wstring& text);

// The command line as Windows keeps it. By default it is built from this
// process's arguments, each quoted by the Windows rules where it needs it.
std::wstring GetCommandLine();
void SetCommandLine(const std::wstring& commandLine);

// Splits a command line into its arguments by the Windows rules: blanks and
// tabs separate; double quotes group and are removed; 2n backslashes before
// a quote give n backslashes and the quote groups, 2n+1 give n backslashes
// and a literal quote; other backslashes are literal; inside quotes, two
// quotes give one literal quote. The first argument (the program) is taken
// plainly: up to the closing quote when it starts with one, else up to the
// first blank. An empty command line gives the module path alone.
std::vector<std::wstring> CommandLineToArgv(const std::wstring& commandLine);

// The reverse: one command line that CommandLineToArgv splits back into
// exactly these arguments (each quoted and escaped only where it needs it).
std::wstring ArgvToCommandLine(const std::vector<std::wstring>& args);

// The image path of the process in Windows grammar (settable for tests).
std::wstring GetModulePath();
void SetModulePath(const std::wstring& path);

// The current directory in Windows grammar (a folder under a drive root shows
// as "X:\..."); empty when it cannot be read. The relative paths of the
// layer's calls start there (WinPathMapping.h). SetCurrentDirectory takes a
// Windows-grammar path (a relative one from the current directory), mapped
// as every call maps it (MapForCall), and fails (false) when the folder
// cannot be entered, with the thread's last error set (ERROR_FILE_NOT_FOUND,
// ERROR_DIRECTORY for a file, ERROR_ACCESS_DENIED, or the mapping's error).
// A folder on a drive or a share keeps the name it was entered by, also
// through a link: after SetCurrentDirectory("C:\Docs"), where C:\Docs is a
// link to a folder beside the drives, GetCurrentDirectory gives "C:\Docs"
// and "..\x.txt" is "C:\x.txt", as on Windows (likewise "\\srv\share" set
// up as a link). The name is given while the folder it leads to now is the
// process's folder, and while the process's folder is removed by another
// program (GetCurrentDirectory still gives "C:\a\b" once C:\a is gone, and
// calls on what lay in it fail; WinCurrentFolder.h). Otherwise, and for a
// folder entered outside the layer, the folder is named by where the system
// says it lies: "X:\..." below a drive's root (also one set through a link or
// seen through a second mount: told as WinDriveRoots.h says, asking no other
// drive's file system),
// "\\server\share\..." below the network root, else the POSIX path written
// "\a\b". The current folder, and every folder that holds it, is neither
// removed nor moved (MapForRemoval in WinPathMapping.h).
std::wstring GetCurrentDirectory();
bool SetCurrentDirectory(const std::wstring& path);

// Test controls: GetCurrentDirectory fails (empty text) while set; Reset
// drops the set command line, module path and failure.
void SetCurrentDirectoryFailure(bool fail);
void ResetEnvironmentStandIn();

}  // namespace platform
}  // namespace quelmarin
