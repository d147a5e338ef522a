/*
 * Describes the installation of the web service the program talks to, and finds the local
 * configuration files that may change it. A record is either one of the three built-in
 * installations, whose name and addresses come from shared constants, or a custom one filled from
 * a file of "KEY = value" lines or by SetCustom. IsValid decides whether the result can be used.
 * ReadKeyLine parses such lines for this file and for the proxy file. FindLocalFile looks for both
 * files in the product's config folder and then in the host installation's.
 */
#include "common/server/QelServerEnvironment.h"

#include "common/files/QelDebugLog.h"
#include "common/files/QelFile_txt.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelSystem.h"

namespace quelmarin {

namespace {

const char* const kKeyInstallationName = "QUELMARIN_INSTALLATION_NAME";
const char* const kKeyApiUrl = "QUELMARIN_API_URL";
const char* const kKeyAppUrl = "QUELMARIN_APP_URL";
const char* const kKeySeparator = " = ";

const char* const kLocalName = "Local";
const char* const kStagingName = "Staging";
const char* const kProductionName = "Production";

// The host's own executable and the folder of its installation that holds
// the shared files of every toolkit application.
const char* const kHostExecutable = "xtop.exe";
const char* const kHostCommonFiles = "Common Files";
const char* const kHostAppsFolder = "\\apps\\quelmarin\\";

bool EndsWithSlash(const QelString& text) { return !text.empty() && text.back() == L'/'; }

}  // namespace

// The separator must be exactly " = ": "KEY=value" and "KEY  = value" do not match. For the line
// QUELMARIN_INSTALLATION_NAME = "Test" the value is Test.
bool ReadKeyLine(const QelString& line, const char* key, QelString& value) {
    const QelString trimmed = line.Trim();
    const QelString prefix = QelString(key) + kKeySeparator;
    if (!trimmed.MatchesWildcard(prefix + QelSharedConstants::STAR)) return false;
    value = trimmed.Substr(prefix.size()).Unquote();
    return true;
}

// ----- QelServerEnvironment -----

QelServerEnvironment::QelServerEnvironment() : m_environment(NONE) {}

QelServerEnvironment::QelServerEnvironment(const int& environment)
    : m_environment(environment),
      m_name(BuiltInName(environment)),
      m_appUrl(BuiltInAppUrl(environment)),
      m_apiUrl(BuiltInApiUrl(environment)),
      m_supportUrl(BuiltInSupportUrl(environment)) {}

QelServerEnvironment::QelServerEnvironment(const QelFile& file) : QelServerEnvironment() {
    ReadServerFile(file);
}

QelError QelServerEnvironment::ReadServerFile(const QelFile& file) {
    QelFile_txt text(file);
    if (!text.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST);
    const QelError read = text.Read();
    if (read.IsError()) return read;

    QelString name;
    QelString apiUrl;
    QelString appUrl;
    // A key repeated in the file keeps its last value, and lines matching no key are ignored.
    for (const QelString& line : text.GetLines()) {
        QelString value;
        if (ReadKeyLine(line, kKeyInstallationName, value)) {
            name = value;
        } else if (ReadKeyLine(line, kKeyApiUrl, value)) {
            apiUrl = value;
        } else if (ReadKeyLine(line, kKeyAppUrl, value)) {
            appUrl = value;
        }
    }

    // The number is chosen before the keys are checked. A pair of API and app bases equal to a
    // built-in's makes the record that built-in, whatever name the file gives. Both bases must
    // match, so a Staging API base with any other app base stays custom.
    m_environment = CUSTOM;
    for (int builtIn : {LOCAL, STAGING, PRODUCTION}) {
        if (apiUrl == BuiltInApiUrl(builtIn) && appUrl == BuiltInAppUrl(builtIn)) {
            m_environment = builtIn;
            break;
        }
    }
    if (name.empty() || apiUrl.empty() || appUrl.empty()) return QelError(QelErrorCode::BAD_INPUTS);

    // The support address is not in the file and is left as it was, so a record built from a file
    // has none.
    m_name = name;
    m_apiUrl = apiUrl;
    m_appUrl = appUrl;
    return QelError();
}

bool QelServerEnvironment::IsValid() const {
    // The name and support address are not checked, and a record from SetCustom whose base lacks
    // the final "/" fails here.
    return m_environment > NONE && m_apiUrl.MatchesWildcard("http*") && m_appUrl.MatchesWildcard("http*") &&
           EndsWithSlash(m_apiUrl) && EndsWithSlash(m_appUrl);
}

QelError QelServerEnvironment::SetCustom(const QelString& name, const QelString& apiUrl, const QelString& appUrl,
                                         const QelString& supportUrl) {
    if (name.empty() || apiUrl.empty() || appUrl.empty() || !apiUrl.MatchesWildcard("http*") ||
        !appUrl.MatchesWildcard("http*")) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    m_environment = CUSTOM;
    m_name = name;
    m_apiUrl = apiUrl;
    m_appUrl = appUrl;
    m_supportUrl = supportUrl;
    return QelError();
}

QelString QelServerEnvironment::GetAppUrl(const QelString& page) const {
    if (page.empty()) return m_appUrl;
    QelString url;
    if (!page.MatchesWildcard("http*")) url = m_appUrl;
    // For the page "/projects" the result is the base followed by "projects/", so a base that ends
    // in "/" gets no doubled slash.
    url += page.front() == L'/' ? page.Substr(1) : page;
    if (!EndsWithSlash(url)) url += QelSharedConstants::SLASH_W;
    return url;
}

int QelServerEnvironment::EnvironmentFromApiUrl(const QelString& apiUrl) {
    for (int builtIn : {LOCAL, STAGING, PRODUCTION}) {
        // The comparison is exact text, so a built-in base that differs in any character counts as
        // custom.
        if (apiUrl == BuiltInApiUrl(builtIn)) return builtIn;
    }
    if (apiUrl.MatchesWildcard("http://*") || apiUrl.MatchesWildcard("https://*")) return CUSTOM;
    return NONE;
}

// Gives the empty text for 4 as well; a custom name comes only from the file or from SetCustom.
QelString QelServerEnvironment::BuiltInName(int environment) {
    switch (environment) {
        case LOCAL: return QelString(kLocalName);
        case STAGING: return QelString(kStagingName);
        case PRODUCTION: return QelString(kProductionName);
        default: return QelString();
    }
}

QelString QelServerEnvironment::BuiltInAppUrl(int environment) {
    switch (environment) {
        case LOCAL: return QelString(QelSharedConstants::LOCAL_APP_URL);
        case STAGING: return QelString(QelSharedConstants::STAGING_APP_URL);
        case PRODUCTION: return QelString(QelSharedConstants::PRODUCTION_APP_URL);
        default: return QelString();
    }
}

QelString QelServerEnvironment::BuiltInApiUrl(int environment) {
    switch (environment) {
        case LOCAL: return QelString(QelSharedConstants::LOCAL_API_URL);
        case STAGING: return QelString(QelSharedConstants::STAGING_API_URL);
        case PRODUCTION: return QelString(QelSharedConstants::PRODUCTION_API_URL);
        default: return QelString();
    }
}

QelString QelServerEnvironment::BuiltInSupportUrl(int environment) {
    switch (environment) {
        case STAGING: return QelString(QelSharedConstants::STAGING_SUPPORT_URL);
        // Local and custom installations have no support site of their own.
        case LOCAL:
        case PRODUCTION:
        case CUSTOM: return QelString(QelSharedConstants::PRODUCTION_SUPPORT_URL);
        // Only 0 and unknown numbers get no support address.
        default: return QelString();
    }
}

// ----- Local configuration files -----

QelFile FindLocalFile(const QelString& name) {
    // An empty name returns at once, before anything is logged.
    if (name.empty()) return QelFile();
    const QelString quote(QelSharedConstants::DOUBLE_QUOTE);
    QelDebugLog::WriteLine(QelString("Looking for local file ") + quote + name + quote + "...");

    // Inside the host's installation the image is ...\Common Files\<platform>\bin\xtop.exe.
    QelString hostFolder = QelSystem::GetProcessImagePath();
    // The first "Common Files" in the image path is kept and the app's config folder is appended
    // after it. A path without "Common Files" or without xtop.exe stays the image path itself.
    const size_t common = hostFolder.find(QelString(kHostCommonFiles));
    if (common != QelString::npos && hostFolder.find(QelString(kHostExecutable)) != QelString::npos) {
        hostFolder = hostFolder.Substr(0, common + QelString(kHostCommonFiles).size()) + kHostAppsFolder +
                     QelSharedConstants::FOLDER_CONFIG;
    }
    // These files route requests and the user's token, so they are read only
    // from folders the user or the installation owns. The current directory
    // is often a shared project folder that anyone on the team can write to:
    // it is never searched.
    const QelString folders[] = {
        QelSystem::GetProductDirectory() + QelSharedConstants::FOLDER_CONFIG,
        hostFolder,
    };
    // The order sets priority: a file in the product's config folder hides one in the host's, and
    // the search stops at the first file found.
    for (const QelString& folder : folders) {
        // An empty entry, such as an empty image path, is skipped rather than handed to QelFile.
        if (folder.empty()) continue;
        QelDebugLog::WriteLine(QelString("Checking in ") + quote + folder + quote + "...");
        const QelFile directory(folder);
        if (!directory.DirectoryExists()) continue;
        const QelFile candidate(directory.GetFullPath() + name);
        if (candidate.Exists()) {
            QelDebugLog::WriteLine(QelString("Found ") + quote + candidate.GetFullPath() + quote + "...");
            return candidate;
        }
    }
    // Both misses end here with an empty QelFile, which QelGlobal tests with Exists before
    // reading.
    QelDebugLog::WriteLine(QelString("File ") + quote + name + quote + " not found.");
    return QelFile();
}

}  // namespace quelmarin
