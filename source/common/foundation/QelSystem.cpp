#include "common/foundation/QelSystem.h"

#include <thread>

#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinProcess.h"
#include "platform/windows/WinShell.h"

namespace quelmarin {

namespace {

// The classic Windows path buffer, terminating zero included: a longer path
// is not given out rather than given out cut.
constexpr size_t kMaxPath = 260;

const char* const kUsersFolder = "C:\\Users\\";
const char* const kLocalAppDataTail = "\\AppData\\Local\\";
const char* const kRoamingAppDataTail = "\\AppData\\Roaming\\";
const char* const kProductFolder = "Quelmarin";
const char* const kCompanyFolder = "Quelmarin Technologies, LLC";
const char* const kHostMakerFolder = "PTC";

QelString WithTrailingBackslash(const QelString& folder) {
    if (!folder.empty() && folder.back() == L'\\') {
        return folder;
    }
    return folder + QelSharedConstants::BACKSLASH;
}

// The variable's folder, or the one Windows gives it under the user's profile.
QelString AppDataFolder(const char* variable, const char* tail) {
    QelString folder = QelSystem::GetEnvironmentText(QelString(variable));
    if (folder.empty()) {
        // Without USERNAME this leaves two backslashes in a row; no further repair.
        folder = QelString(kUsersFolder) + QelSystem::GetEnvironmentText(QelString(QelSharedConstants::ENV_USERNAME)) +
                 QelString(tail);
    }
    return WithTrailingBackslash(folder);
}

QelString FitsClassicPath(const std::wstring& path) {
    return path.size() < kMaxPath ? QelString(path) : QelString();
}

}  // namespace

QelError QelSystem::GetEnvironmentVariable(const QelString& name, QelString& value) {
    std::wstring found;
    if (!platform::GetEnv(name, found)) {
        return QelError(QelErrorCode::ITEM_NOT_FOUND);
    }
    value = found;
    return QelError();
}

QelString QelSystem::GetEnvironmentText(const QelString& name) {
    QelString value;
    GetEnvironmentVariable(name, value);
    return value;
}

QelString QelSystem::GetCommandLine() { return QelString(platform::GetCommandLine()); }

std::vector<QelString> QelSystem::GetArguments() {
    std::vector<QelString> arguments;
    for (const std::wstring& argument : platform::CommandLineToArgv(platform::GetCommandLine())) {
        arguments.emplace_back(argument);
    }
    return arguments;
}

QelString QelSystem::GetProcessImagePath() { return FitsClassicPath(platform::GetModulePath()); }

QelString QelSystem::GetCurrentDirectory() { return FitsClassicPath(platform::GetCurrentDirectory()); }

std::uint32_t QelSystem::GetProcessorCount() {
    // The system always reports at least the processor it runs on.
    const unsigned int count = std::thread::hardware_concurrency();
    return count == 0 ? 1u : static_cast<std::uint32_t>(count);
}

QelString QelSystem::ReadUserName() { return GetEnvironmentText(QelString(QelSharedConstants::ENV_USERNAME)); }

const QelString& QelSystem::UserName() {
    // A function-local object, so a reader running during another unit's
    // load-time initialisation still finds it built.
    static const QelString userName = ReadUserName();
    return userName;
}

namespace {
// Reads the login name while the library is being loaded.
[[maybe_unused]] const bool kUserNameRead = (QelSystem::UserName(), true);
}  // namespace

QelString QelSystem::GetLocalAppDataDirectory() {
    return AppDataFolder(QelSharedConstants::ENV_LOCAL_APP_DATA, kLocalAppDataTail);
}

QelString QelSystem::GetRoamingAppDataDirectory() {
    return AppDataFolder(QelSharedConstants::ENV_APP_DATA, kRoamingAppDataTail);
}

QelString QelSystem::GetProductDirectory() {
    return WithTrailingBackslash(GetLocalAppDataDirectory()) + kProductFolder + QelSharedConstants::BACKSLASH;
}

QelString QelSystem::GetCompanyAppDataDirectory() {
    return GetRoamingAppDataDirectory() + kCompanyFolder + QelSharedConstants::BACKSLASH + kProductFolder +
           QelSharedConstants::BACKSLASH;
}

QelString QelSystem::GetPtcAppDataDirectory() {
    return GetRoamingAppDataDirectory() + kHostMakerFolder + QelSharedConstants::BACKSLASH;
}

QelError QelSystem::RunHiddenCommand(const QelString& parameters) {
    const std::intptr_t result = platform::ShellExecute(L"open", L"cmd.exe", parameters, L"", platform::SW_HIDE);
    return QelError::FromShellExecuteResult(result);
}

QelError QelSystem::StartProcess(const QelString& application, const bool& showWindow,
                                 const std::vector<QelString>& arguments) {
    const QelString commandLine = QelStringUtil::Join(arguments, QelString(" "));
    unsigned long exitCode = 0;
    // The new process runs on by itself; its end is not waited for.
    if (!platform::StartProcess(application, commandLine, showWindow, false, &exitCode)) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
    return QelError();
}

// ----- QelStartupPaths -----

QelStartupPaths::QelStartupPaths()
    : m_currentDirectory(QelSystem::GetCurrentDirectory()), m_imagePath(QelSystem::GetProcessImagePath()) {}

QelFile QelStartupPaths::GetUserDirectory() {
    QelString profile = QelSystem::GetEnvironmentText(QelString(QelSharedConstants::ENV_USER_PROFILE));
    if (profile.empty()) {
        profile = (QelString("%") + QelSharedConstants::ENV_USER_PROFILE + "%").ExpandEnvironment();
    }
    return QelFile(profile);
}

}  // namespace quelmarin
