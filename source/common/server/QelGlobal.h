#pragma once

#include <vector>

#include "common/files/QelGrabCadDesktop.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelSystem.h"
#include "common/server/QelApplicationInfo.h"
#include "common/server/QelOrganization.h"
#include "common/server/QelProxySettings.h"
#include "common/server/QelServerEnvironment.h"
#include "common/server/QelUser.h"
#include "common/settings/QelSettings.h"

namespace quelmarin {

// The one program-wide state: the host's arguments, the current user and
// organization of the account session, the server environment and the proxy
// settings every request uses, what the host told us about itself, the
// installation flags, the folders of the start-up, all settings and the
// GrabCAD desktop client's record. Created on the first Instance call and kept until the
// process ends; every accessor gives the member itself.
class QelGlobal {
public:
    // Built on the first call: the Production environment, replaced by a
    // valid server-environment file, the proxy file's settings when one is
    // found, and the GrabCAD desktop client's files.
    static QelGlobal& Instance();

    std::vector<QelString>& GetArguments() { return m_arguments; }
    // One text per argument, decoded from UTF-8 (a null entry gives an empty text).
    void SetArguments(int count, const char* const* arguments);
    QelUser& GetUser() { return m_user; }
    QelOrganization& GetOrganization() { return m_organization; }
    QelServerEnvironment& GetServerEnvironment() { return m_serverEnvironment; }
    QelProxySettings& GetProxySettings() { return m_proxySettings; }
    QelApplicationInfo& GetApplicationInfo() { return m_applicationInfo; }
    QelInstallationFlags& GetInstallationFlags() { return m_installationFlags; }
    QelStartupPaths& GetStartupFolders() { return m_startupFolders; }
    QelSettings& GetSettings() { return m_settings; }
    QelGrabCadDesktop& GetGrabCadRecord() { return m_grabCadRecord; }

    // For tests only: forgets the instance, so the next Instance call builds
    // it again from the environment and the local files of that moment.
    static void ResetForTests();

    QelGlobal(const QelGlobal&) = delete;
    QelGlobal& operator=(const QelGlobal&) = delete;

private:
    QelGlobal();

    // Declared in the order they are built.
    std::vector<QelString> m_arguments;
    QelUser m_user;
    QelOrganization m_organization;
    QelServerEnvironment m_serverEnvironment;
    QelProxySettings m_proxySettings;
    QelApplicationInfo m_applicationInfo;
    QelInstallationFlags m_installationFlags;
    QelStartupPaths m_startupFolders;
    QelSettings m_settings;
    QelGrabCadDesktop m_grabCadRecord;
};

}  // namespace quelmarin
