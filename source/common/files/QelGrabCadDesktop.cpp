/*
 * Reads the desktop client's own XML files for the current user: its user.config for the selected
 * local folder, last e-mail, auto-download flag and last update check, and the mappings file of
 * its first project folder for the default and manual folder mappings. Load runs both reads in
 * that order. Each read loads the whole file into a wide buffer, parses it into a QelXmlDocument
 * that points into that buffer, and walks it with namespace-aware child lookups. A file that fails
 * to load or parse stores nothing, and standard exceptions come back as GENERAL_ERROR.
 */
#include "common/files/QelGrabCadDesktop.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelSystem.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

// The client keeps its files under the user's folder of the system drive,
// found by the login name rather than the profile variable.
const wchar_t* const kUsersFolder = L"C:\\Users\\";
const wchar_t* const kClientDataFolder = L"\\AppData\\Local\\GrabCAD\\Data\\";
const wchar_t* const kUserConfigFile = L"user.config";
const wchar_t* const kProjectsFolder = L"Projects\\";
const wchar_t* const kDocumentsFolder = L"\\Documents\\";
const wchar_t* const kMappingsName = L"mappings";

const wchar_t* const kAutoMappingFolders = L"AutoMappingFolders";
const wchar_t* const kAutoFolderMapping = L"GCAutoFolderMappingSerialize";
const wchar_t* const kManualMappings = L"ManualMappings";
const wchar_t* const kManualMapping = L"GCManualMappingSerialize";
const wchar_t* const kMappingLocalPath = L"LocalPath";
const wchar_t* const kMappingAccountId = L"AccountID";
const wchar_t* const kMappingProjectId = L"ProjectID";

// The folder is built from the login name under a fixed users folder, so a profile kept elsewhere
// is not found.
QelString ClientDataFolder() { return QelString(kUsersFolder) + QelSystem::UserName() + kClientDataFolder; }

// ----- Names and namespaces -----

std::wstring NodeName(const QelXmlNode* node) { return std::wstring(node->name(), node->name_size()); }

// Drops everything up to the first colon: "ns:Setting" gives "Setting", and a name without a colon
// comes back unchanged.
std::wstring LocalName(const std::wstring& qualified) {
    const size_t colon = qualified.find(L':');
    return colon == std::wstring::npos ? qualified : qualified.substr(colon + 1);
}

// The namespace of an element: its prefix (or the default one) looked up in
// the xmlns attributes of the element and its ancestors. False for a prefix
// that nothing declares.
bool NamespaceOf(const QelXmlNode* element, std::wstring& uri) {
    const std::wstring qualified = NodeName(element);
    const size_t colon = qualified.find(L':');
    const std::wstring declaration =
        colon == std::wstring::npos ? std::wstring(L"xmlns") : L"xmlns:" + qualified.substr(0, colon);
    // The walk climbs from the element through its element ancestors and stops at the document
    // node, so the nearest declaration wins.
    for (const QelXmlNode* node = element; node != nullptr && node->type() == rapidxml::node_element;
         node = node->parent()) {
        const QelXmlAttribute* attribute = node->first_attribute(declaration.c_str(), declaration.size());
        if (attribute != nullptr) {
            uri.assign(attribute->value(), attribute->value_size());
            return true;
        }
    }
    uri.clear();
    // For <a:b> with no xmlns:a on it or any ancestor, this returns false with uri empty.
    return colon == std::wstring::npos;  // no default declared: no namespace
}

bool IsElementInNamespace(const QelXmlNode* node, const std::wstring& localName, bool haveUri,
                          const std::wstring& uri) {
    // Text, comment and other non-element nodes never match; names are compared after dropping any
    // prefix.
    if (node->type() != rapidxml::node_element || LocalName(NodeName(node)) != localName) return false;
    std::wstring nodeUri;
    // When the parent's own namespace could not be resolved (haveUri false), no child matches, so
    // lookups under an undeclared prefix find nothing.
    return haveUri && NamespaceOf(node, nodeUri) && nodeUri == uri;
}

// The first child element of that local name in the parent's namespace.
const QelXmlNode* FindChild(const QelXmlNode* parent, const wchar_t* localName) {
    if (parent == nullptr) return nullptr;
    std::wstring uri;
    // The parent's namespace is resolved once, and each child must resolve to the same URI: under
    // <a xmlns="u"> an unprefixed <b> resolves to "u" and matches, while <x:b xmlns:x="v"> does
    // not.
    const bool haveUri = NamespaceOf(parent, uri);
    for (const QelXmlNode* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
        if (IsElementInNamespace(child, localName, haveUri, uri)) return child;
    }
    return nullptr;
}

// Skips any non-element node that comes before the root.
const QelXmlNode* FirstElement(const QelXmlDocument& document) {
    for (const QelXmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element) return node;
    }
    return nullptr;
}

// ----- Loading -----

// The file as wide text, one character per byte (the client writes UTF-8;
// only its ASCII reads back unchanged, which is all the reader needs).
QelError LoadText(const QelFile& file, std::vector<wchar_t>& text) {
    // Opened in binary mode so the bytes reach the buffer without line-end translation.
    std::FILE* stream = platform::OpenNarrow(file.GetFullPath(), "rb");
    if (stream == nullptr) {
        return QelError(QelErrorCode::CANT_OPEN, L"Cannot open " + file.GetFullPath() + L".");
    }
    text.clear();
    unsigned char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        // Each byte widens to one wchar_t of the same value, so a multi-byte UTF-8 character
        // becomes several characters.
        text.insert(text.end(), buffer, buffer + count);
    }
    // A read error is told apart from the end of the file only after the loop, since fread returns
    // zero for both.
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed) {
        return QelError(QelErrorCode::CANT_OPEN, L"Cannot read " + file.GetFullPath() + L".");
    }
    // The closing NUL is needed because the parser is handed only a pointer to the text, not its
    // length.
    text.push_back(L'\0');
    return QelError();
}

// Loads and parses one of the client's files into the document, which then
// points into the text (both must live while the nodes are read).
QelError LoadDocument(const QelFile& file, std::vector<wchar_t>& text, QelXmlDocument& document) {
    const QelError loaded = LoadText(file, text);
    if (loaded.IsError()) return loaded;
    try {
        // Parse errors arrive as exceptions of the XML library; any other exception leaves this
        // function and reaches the caller's catch.
        QelXmlParse(document, text.data());
    } catch (const rapidxml::parse_error& error) {
        return QelError(QelErrorCode::INVALID_FILE,
                        L"The file " + file.GetFullPath() + L" is no valid XML (" + QelString(error.what()) + L").");
    }
    return QelError();
}

// The local GrabCAD folder from the client's selected folder: its GrabCAD
// sub-folder when there is one, else the folder itself when it exists.
bool FindGrabCadFolder(const QelString& selected, QelFile& folder) {
    QelString path = selected;
    if (path.empty()) path = QelString(kUsersFolder) + QelSystem::UserName() + kDocumentsFolder;
    // A trailing backslash makes both candidates folder paths: "D:\Work" becomes "D:\Work\", and
    // "D:\Work\" plus the K::GRABCAD name and a backslash is tried first.
    if (path.back() != L'\\') path += L'\\';

    const QelFile grabCadSubfolder(path + QelString(K::GRABCAD) + L"\\");
    if (grabCadSubfolder.DirectoryExists()) {
        folder = grabCadSubfolder;
        return true;
    }
    const QelFile selectedFolder(path);
    if (selectedFolder.DirectoryExists()) {
        folder = selectedFolder;
        return true;
    }
    // When neither folder exists, the caller's folder is left as it was.
    return false;
}

}  // namespace

QelError QelGrabCadDesktop::Load() {
    try {
        const QelFile userConfigFile = GetUserConfigFile();
        // A failed read still lets the mappings be read; only whether the path is stored depends
        // on it.
        if (!ReadUserConfig(userConfigFile).IsError()) m_userConfigFile = userConfigFile;
        const QelFile projectMappingFile = GetProjectMappingFile();
        // When no mapping file was found the path is empty, so the read reports it as missing.
        return ReadProjectMappings(projectMappingFile);
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelFile QelGrabCadDesktop::GetUserConfigFile() {
    const QelFile file(ClientDataFolder() + kUserConfigFile);
    return file.Exists() ? file : QelFile();
}

QelError QelGrabCadDesktop::ReadUserConfig(const QelFile& userConfigFile) {
    if (!userConfigFile.Exists()) return QelError(QelErrorCode::BAD_INPUTS);
    try {
        std::vector<wchar_t> text;
        QelXmlDocument document;
        const QelError loaded = LoadDocument(userConfigFile, text, document);
        if (loaded.IsError()) return loaded;

        // Each FindChild passes a null parent through, so a missing root or user-settings element
        // ends here as a null settings node.
        const QelXmlNode* settings =
            FindChild(FindChild(FirstElement(document), K::GRABCAD_KEY_USER_SETTINGS), K::GRABCAD_KEY_CLIENT_SETTINGS);
        if (settings == nullptr) return QelError(QelErrorCode::ITEM_NOT_FOUND);

        const QelXmlNode* setting = FindChild(settings, K::GRABCAD_KEY_SETTING);
        // After the first Setting, every following sibling is visited; those with no Value child
        // are skipped.
        for (; setting != nullptr; setting = setting->next_sibling()) {
            const QelXmlNode* valueNode = FindChild(setting, K::GRABCAD_KEY_VALUE);
            if (valueNode == nullptr) continue;
            const QelString value(valueNode->value(), valueNode->value_size());
            // Settings are matched by their name attribute. A name seen twice keeps the later
            // value, and settings absent from the file keep the values already held.
            const QelString name = QelFile_xml::GetAttribute(setting, K::GRABCAD_KEY_NAME);

            if (name == K::GRABCAD_KEY_LOCAL_EXPLORER_SELECTED_DIRECTORY) {
                // The result is ignored; when no folder is found, the held one stays.
                FindGrabCadFolder(value, m_localGrabCadFolder);
            } else if (name == K::GRABCAD_KEY_LAST_EMAIL) {
                m_lastEmail = value;
            } else if (name == K::GRABCAD_KEY_AUTO_DOWNLOAD) {
                m_autoDownload = value.ToBool();
            } else if (name == K::GRABCAD_KEY_LAST_UPDATE_CHECK_TIMESTAMP) {
                m_lastUpdateCheckTimestamp = value;
            }
            // The access token and its secret are left where they are.
        }
        return QelError();
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelFile QelGrabCadDesktop::GetProjectMappingFile() {
    const QelFile projectsFolder(ClientDataFolder() + kProjectsFolder);
    if (!projectsFolder.DirectoryExists()) return QelFile();
    const std::vector<QelFile> projectFolders = projectsFolder.FindSubdirectories(L"*", false, true);
    if (projectFolders.empty()) return QelFile();
    // Only the first project folder listed is looked at.
    const QelFile mappingFile(projectFolders.front(), kMappingsName, QelString(K::EXT_XML));
    return mappingFile.Exists() ? mappingFile : QelFile();
}

QelError QelGrabCadDesktop::ReadProjectMappings(const QelFile& mappingFile) {
    if (!mappingFile.Exists()) return QelError(QelErrorCode::BAD_INPUTS);
    try {
        std::vector<wchar_t> text;
        QelXmlDocument document;
        const QelError loaded = LoadDocument(mappingFile, text, document);
        if (loaded.IsError()) return loaded;

        const QelXmlNode* root = FirstElement(document);
        const QelXmlNode* automatic = FindChild(FindChild(root, kAutoMappingFolders), kAutoFolderMapping);
        if (automatic == nullptr) return QelError(QelErrorCode::ITEM_NOT_FOUND);
        const QelGrabCadProject defaultProject = ReadMapping(automatic);
        // An automatic mapping without a local path leaves the held default project in place.
        if (defaultProject.IsSet()) m_defaultProject = defaultProject;

        const QelXmlNode* manualMappings = FindChild(root, kManualMappings);
        if (manualMappings == nullptr) return QelError(QelErrorCode::ITEM_NOT_FOUND);
        for (const QelXmlNode* mapping = FindChild(manualMappings, kManualMapping); mapping != nullptr;
             mapping = mapping->next_sibling()) {
            const QelGrabCadProject project = ReadMapping(mapping);
            // Appended to the projects already held, so reading the same file twice lists its
            // mappings twice.
            if (project.IsSet()) m_projects.push_back(project);
        }
        return QelError();
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelGrabCadProject QelGrabCadDesktop::ReadMapping(const QelXmlNode* mapping) {
    QelString localPath;
    QelString projectId;
    // The mapping's "Name" is the folder's display name; the local path says the same.
    QelFile_xml::GetAttributeValue(mapping, kMappingLocalPath, localPath);
    // The account id is preferred; the project id is read only when the account id attribute
    // cannot be read.
    if (QelFile_xml::GetAttributeValue(mapping, kMappingAccountId, projectId).IsError()) {
        QelFile_xml::GetAttributeValue(mapping, kMappingProjectId, projectId);
    }
    return QelGrabCadProject(QelFile(localPath), projectId);
}

}  // namespace quelmarin
