#pragma once

#include "common/files/QelFile.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The installation of the web service the program talks to: its number, the
// name shown for it and its base addresses (web app, API, support site). Three
// installations are built in; a custom one comes from the server-environment
// file "quelmarin-server.txt" or from SetCustom.
class QelServerEnvironment {
public:
    enum Number : int { NONE = 0, LOCAL = 1, STAGING = 2, PRODUCTION = 3, CUSTOM = 4 };

    QelServerEnvironment();
    // A built-in environment (1 to 3); 4 gives an empty custom one with the
    // Production support site; any other number an empty record.
    explicit QelServerEnvironment(const int& environment);
    // Reads a server-environment file; its result is dropped (test IsValid).
    explicit QelServerEnvironment(const QelFile& file);
    QelServerEnvironment(const QelServerEnvironment&) = default;
    QelServerEnvironment& operator=(const QelServerEnvironment&) = default;

    // 17 when the file does not exist, the line-file error (5 for no lines)
    // when it cannot be read, 3 when a key is missing (the addresses stay,
    // the number is already set), else 0 with the record replaced.
    QelError ReadServerFile(const QelFile& file);
    // A number above 0 and API and web-app bases that start with "http" and
    // end with "/".
    bool IsValid() const;
    // 3 (nothing changed) when a name or base is empty or a base does not
    // start with "http"; else the custom environment with these texts.
    QelError SetCustom(const QelString& name, const QelString& apiUrl, const QelString& appUrl,
                       const QelString& supportUrl);

    int GetEnvironment() const { return m_environment; }
    QelString GetName() const { return m_name; }
    QelString GetApiUrl() const { return m_apiUrl; }
    QelString GetSupportUrl() const { return m_supportUrl; }
    // The web-app address of a page: the base for an empty page, the base and
    // the page (one leading "/" dropped) otherwise, a full address as it is;
    // always ending with "/".
    QelString GetAppUrl(const QelString& page) const;
    // The support site's address of a page that carries the current user's
    // identity (defined with the account requests).
    QelString BuildSupportUrl(const QelString& page, bool campaign) const;

    bool IsLocal() const { return m_environment == LOCAL; }
    bool IsStaging() const { return m_environment == STAGING; }
    bool IsProduction() const { return m_environment == PRODUCTION; }
    bool IsCustom() const { return m_environment == CUSTOM; }

    // 1 to 3 for the API base of a built-in environment, 4 for any other
    // "http://" or "https://" address, else 0.
    static int EnvironmentFromApiUrl(const QelString& apiUrl);
    static QelString BuiltInName(int environment);
    static QelString BuiltInAppUrl(int environment);
    static QelString BuiltInApiUrl(int environment);
    static QelString BuiltInSupportUrl(int environment);

private:
    int m_environment;
    QelString m_name;
    QelString m_appUrl;
    QelString m_apiUrl;
    QelString m_supportUrl;
};

// The first existing file of that name in the local configuration folders:
// the product's "config" folder, then the host installation's
// "Common Files\apps\quelmarin\config" folder (when the process is the
// host's xtop.exe). Empty when none holds it. The current directory is not
// searched: it may be a folder others can write to.
QelFile FindLocalFile(const QelString& name);

// The value of a "KEY = value" line of a local configuration file: true when
// the trimmed line starts with the key and " = "; the value loses one pair
// of surrounding double quotes.
bool ReadKeyLine(const QelString& line, const char* key, QelString& value);

}  // namespace quelmarin
