#pragma once

#include <cstdint>
#include <vector>

#include "common/files/QelFile.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// Facts about the process (which is always the host CAD program) and the
// user's machine: environment, command line, image path, current directory,
// the per-user folders of the product and its maker, and starting programs.
// Every folder text returned here ends with a backslash; nothing here
// creates or checks a folder.
namespace QelSystem {

// ----- Environment and process -----

// Code 0 with the value, or 6 (value untouched) when the variable is not
// set. Names match whatever their case.
QelError GetEnvironmentVariable(const QelString& name, QelString& value);
// The value, or the empty text when the variable is not set.
QelString GetEnvironmentText(const QelString& name);

QelString GetCommandLine();
// The command line split by the Windows rules.
std::vector<QelString> GetArguments();
// Full path of the host executable; empty when it cannot be read or does not
// fit a classic path (260 characters or more).
QelString GetProcessImagePath();
// Empty when it cannot be read or does not fit a classic path.
QelString GetCurrentDirectory();
std::uint32_t GetProcessorCount();

// The user's login name ("USERNAME"), read once when the library is loaded;
// later changes of the environment do not reach it.
const QelString& UserName();
// Reads the login name from the environment now; UserName keeps the first
// reading.
QelString ReadUserName();

// ----- Folders -----

// "LocalAppData", else C:\Users\<USERNAME>\AppData\Local\.
QelString GetLocalAppDataDirectory();
// "AppData", else C:\Users\<USERNAME>\AppData\Roaming\.
QelString GetRoamingAppDataDirectory();
// The product data folder: <local application data>\Quelmarin\.
QelString GetProductDirectory();
// The maker's roaming folder, where the external updater lives.
QelString GetCompanyAppDataDirectory();
// The host maker's roaming folder.
QelString GetPtcAppDataDirectory();

// ----- Other programs -----

// Runs "cmd.exe" with the parameters through the shell, hidden, without
// waiting; the shell's result as a code.
QelError RunHiddenCommand(const QelString& parameters);
// Starts a program without waiting for it. The command line is the arguments
// joined with single blanks, nothing quoted: an argument with blanks must
// come quoted already. An empty application lets the first argument name the
// program. Code 0 when the process was created, else 1.
QelError StartProcess(const QelString& application, const bool& showWindow, const std::vector<QelString>& arguments);

}  // namespace QelSystem

// The current directory and the host executable's path as they were when the
// program-wide state was built.
class QelStartupPaths {
public:
    QelStartupPaths();

    QelFile GetCurrentDirectory() const { return m_currentDirectory; }
    QelFile GetImagePath() const { return m_imagePath; }
    void SetCurrentDirectory(const QelFile& directory) { m_currentDirectory = directory; }

    // The user's profile folder ("UserProfile"), without a trailing separator
    // added.
    static QelFile GetUserDirectory();

private:
    QelFile m_currentDirectory;
    QelFile m_imagePath;
};

}  // namespace quelmarin
