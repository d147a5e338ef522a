#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFile_xml.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// One folder mapping of the GrabCAD desktop client: a local folder and the
// account or project id it belongs to.
class QelGrabCadProject {
public:
    QelGrabCadProject() = default;
    QelGrabCadProject(const QelFile& localPath, const QelString& id) : m_localPath(localPath), m_id(id) {}
    QelGrabCadProject(const QelGrabCadProject&) = default;
    QelGrabCadProject& operator=(const QelGrabCadProject&) = default;

    bool IsSet() const { return m_localPath.IsSet(); }
    const QelFile& GetLocalPath() const { return m_localPath; }
    const QelString& GetId() const { return m_id; }

    bool operator==(const QelGrabCadProject& other) const {
        return m_localPath == other.m_localPath && m_id == other.m_id;
    }
    bool operator!=(const QelGrabCadProject& other) const { return !(*this == other); }
    // By id alone.
    bool operator<(const QelGrabCadProject& other) const { return m_id < other.m_id; }

private:
    QelFile m_localPath;
    QelString m_id;
};

// What the GrabCAD desktop client installed for this user keeps in its own
// files: the last account, its local GrabCAD folder and its folder mappings.
// The files are the outside client's and are only read. Reading never throws
// (it runs while the host starts): a file that cannot be opened gives 14, one
// that is no well-formed XML 20, and nothing is stored from either.
//
// The client's stored access token and token secret are deliberately not
// taken: nothing here needs them, and a copy in our memory is one more place
// a secret could leak from.
class QelGrabCadDesktop {
public:
    QelGrabCadDesktop() = default;
    QelGrabCadDesktop(const QelGrabCadDesktop&) = default;
    QelGrabCadDesktop& operator=(const QelGrabCadDesktop&) = default;

    // Reads the user settings, then the project mappings; the result is that
    // of the mappings (3 when the client has none).
    QelError Load();

    // C:\Users\<user>\AppData\Local\GrabCAD\Data\user.config when it exists,
    // else an empty path.
    static QelFile GetUserConfigFile();
    // 3 when the file is missing, 6 when it lacks the settings section, 0
    // otherwise (also without any setting).
    QelError ReadUserConfig(const QelFile& userConfigFile);

    // mappings.xml in the first project folder under the client's Projects
    // folder when it exists, else an empty path.
    static QelFile GetProjectMappingFile();
    // 3 when the file is missing; 6 when it lacks the automatic mapping (then
    // nothing is stored) or the manual mappings (the default project is
    // stored); 0 otherwise. Manual mappings are appended to those held.
    QelError ReadProjectMappings(const QelFile& mappingFile);
    // A mapping element's local path and id (the account id, else the project
    // id); not set when the element has no local path.
    static QelGrabCadProject ReadMapping(const QelXmlNode* mapping);

    // The user.config that was read without error, else an empty path.
    QelFile GetUserConfigPath() const { return m_userConfigFile; }
    QelFile GetLocalGrabCadFolder() const { return m_localGrabCadFolder; }
    bool GetAutoDownload() const { return m_autoDownload; }
    QelString GetLastEmail() const { return m_lastEmail; }
    QelString GetLastUpdateCheckTimestamp() const { return m_lastUpdateCheckTimestamp; }
    bool HasDefaultProject() const { return m_defaultProject.IsSet(); }
    QelGrabCadProject GetDefaultProject() const { return m_defaultProject; }
    std::vector<QelGrabCadProject> GetProjects() const { return m_projects; }

private:
    QelFile m_userConfigFile;
    QelFile m_localGrabCadFolder;
    bool m_autoDownload = false;
    QelString m_lastEmail;
    QelString m_lastUpdateCheckTimestamp;
    QelGrabCadProject m_defaultProject;
    std::vector<QelGrabCadProject> m_projects;
};

}  // namespace quelmarin
