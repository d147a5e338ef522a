/*
 * Parses, normalises and inspects file paths in the Windows grammar, and answers existence
 * questions by reading attributes from the file system. Text goes through SplitPath into drive,
 * directory, name and extension. Parse then peels off a numeric version suffix. Normalise strips
 * the extension's dot, turns every separator into a backslash and, when asked to check the disk,
 * folds a name that is really a folder into the directory. The structure queries work on the
 * stored text alone, while the existence queries and GetAncestor ask the disk each time; the free
 * attribute tests clear the last error around each query.
 */
#include "common/files/QelFile.h"

#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {

namespace {

// Room of the Windows path-split buffers, terminating NUL included.
constexpr size_t kDriveRoom = 3;
constexpr size_t kPartRoom = 256;

struct PathParts {
    QelString drive;
    QelString directory;
    QelString name;
    QelString extension;  // with its dot
};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Splits a path the way the Windows run-time does: drive ("C:"), directory
// up to the last separator, base name, and extension from the last dot of
// the rest. A part that does not fit its buffer empties all four.
PathParts SplitPath(const QelString& path) {
    PathParts parts;
    size_t start = 0;
    // A colon as the second character marks a two-character drive; a UNC path has none, so its
    // leading separators stay in the directory.
    if (path.size() >= 2 && path[1] == L':') {
        parts.drive = path.Substr(0, 2);
        start = 2;
    }
    size_t lastSeparator = QelString::npos;
    // Both '\' and '/' count, and the directory runs through the last one, so "C:\work\part.prt.3"
    // gives directory "\work\", name "part.prt" and extension ".3".
    for (size_t i = start; i < path.size(); ++i) {
        if (IsSeparator(path[i])) lastSeparator = i;
    }
    size_t nameStart = start;
    if (lastSeparator != QelString::npos) {
        parts.directory = path.Substr(start, lastSeparator + 1 - start);
        nameStart = lastSeparator + 1;
    }
    const QelString rest = path.Substr(nameStart);
    const size_t dot = rest.rfind(L'.');
    if (dot == QelString::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.Substr(0, dot);
        parts.extension = rest.Substr(dot);
    }
    // The drive is always two characters here, so only the other three parts can overflow; a name
    // of 256 characters or more empties them all.
    if (parts.drive.size() + 1 > kDriveRoom || parts.directory.size() + 1 > kPartRoom ||
        parts.name.size() + 1 > kPartRoom || parts.extension.size() + 1 > kPartRoom) {
        return PathParts();
    }
    return parts;
}

// '/' when the text holds one, else '\' when it holds one, else no separator.
wchar_t ChooseSeparator(const QelString& text) {
    if (text.find(L'/') != QelString::npos) return L'/';
    if (text.find(L'\\') != QelString::npos) return L'\\';
    return 0;
}

// Where the last separator that separates two names lies: a trailing
// separator is skipped over.
size_t FindInnerSeparator(const QelString& text, wchar_t separator) {
    if (text.empty()) return QelString::npos;
    // For "C:\a\b\" the trailing backslash is skipped and the search from the second-last
    // character finds the one after "a"; a lone separator gives npos.
    if (text.back() == separator) {
        if (text.size() < 2) return QelString::npos;
        return text.rfind(separator, text.size() - 2);
    }
    return text.rfind(separator);
}

unsigned long ReadAttributes(const QelString& path) {
    return platform::GetFileAttributes(path);
}

// The hidden and system tests share this shape: true when the attributes can
// be read and carry the bit; a missing bit leaves the last error as the query
// left it.
bool HasAttribute(const QelString& path, unsigned long bit) {
    platform::SetLastError(0);
    const unsigned long attributes = ReadAttributes(path);
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        platform::SetLastError(0);
        return false;
    }
    if ((attributes & bit) == 0) return false;
    platform::SetLastError(0);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

QelFile::QelFile() : m_versionNumber(-1) {}

// Parse's result is dropped; an empty text leaves every field empty and the version at -1.
QelFile::QelFile(const QelString& path) : m_versionNumber(-1) { Parse(path); }

QelFile::QelFile(const QelString& directory, const QelString& name, const QelString& extension,
                 int versionNumber)
    : m_directory(directory), m_name(name), m_extension(extension), m_versionNumber(versionNumber) {
    // Normalise(false) strips a leading dot from the extension and ends a non-empty directory with
    // a backslash: ("C:/work", "part", ".prt") becomes "C:\work\", "part" and "prt".
    Normalise(false);
}

// Only the full path without its version suffix becomes the directory, so a version on
// directoryFile is lost.
QelFile::QelFile(const QelFile& directoryFile, const QelString& name, const QelString& extension,
                 int versionNumber)
    : m_directory(directoryFile.GetFullPath()),
      m_name(name),
      m_extension(extension),
      m_versionNumber(versionNumber) {
    Normalise(false);
}

QelFile::QelFile(const QelFile& file, const QelString& requiredExtension) : m_versionNumber(-1) {
    // MakeUpper is applied to both texts so case is ignored; on a mismatch the object stays as the
    // default constructor leaves it, delimiters empty too.
    if (file.m_extension.MakeUpper() == requiredExtension.MakeUpper()) *this = file;
}

// All six fields are copied, so a typed file's delimiter and line end travel with it, unlike
// Clear, which keeps them in place.
QelFile::QelFile(const QelFile& other)
    : m_directory(other.m_directory),
      m_name(other.m_name),
      m_extension(other.m_extension),
      m_versionNumber(other.m_versionNumber),
      m_delimiter(other.m_delimiter),
      m_lineTerminator(other.m_lineTerminator) {}

// Assignment likewise overwrites the delimiter and line end with the source's.
QelFile& QelFile::operator=(const QelFile& other) {
    m_directory = other.m_directory;
    m_name = other.m_name;
    m_extension = other.m_extension;
    m_versionNumber = other.m_versionNumber;
    m_delimiter = other.m_delimiter;
    m_lineTerminator = other.m_lineTerminator;
    return *this;
}

QelError QelFile::Parse(const QelString& path) {
    if (path.empty()) return QelError(QelErrorCode::ITEM_EMPTY);

    const PathParts parts = SplitPath(path);
    // The disk is asked here, so the same text can parse differently depending on whether a folder
    // of that name exists at the time.
    if (IsDirectoryPath(path)) {
        // A folder named without its trailing separator: the whole text is
        // the directory, dots and all.
        m_directory = parts.drive + parts.directory + parts.name + parts.extension;
    } else {
        m_directory = parts.drive + parts.directory;
        m_name = parts.name;
        QelString extension = parts.extension;
        if (!extension.empty() && extension[0] == L'.') extension.erase(0, 1);
        // A numeric extension is the host's version suffix (part.prt.3), except
        // after a name that starts with a dot (.cfg.2 is an extension 2).
        if (!extension.empty() && extension.IsDigits() && m_name.find(L'.') != 0) {
            // For "part.prt.3" the version is 3 and the name's last dot splits "part.prt" into
            // name "part" and extension "prt"; a name without a dot, as in "file.3", passes the
            // test above too (find gives npos, not 0) and ends with version 3 and no extension.
            m_versionNumber = extension.ToInt();
            const size_t dot = m_name.rfind(L'.');
            if (dot == QelString::npos) {
                m_extension.clear();
            } else {
                m_extension = m_name.Substr(dot + 1);
                m_name = m_name.Substr(0, dot);
            }
        } else {
            m_extension = extension;
        }
    }
    Normalise(true);
    return QelError();
}

void QelFile::Normalise(bool checkDisk) {
    if (!m_extension.empty() && m_extension[0] == L'.') m_extension.erase(0, 1);

    bool ensureTrailingSeparator = true;
    if (checkDisk) {
        // Directory, name and extension are tested together, so when they name an existing folder
        // the name and extension move into the directory; otherwise no trailing separator is
        // forced on the directory.
        if (DirectoryExists()) {
            m_directory += m_name;
            m_name.clear();
            if (!m_extension.empty()) {
                m_directory += L".";
                m_directory += m_extension;
                m_extension.clear();
            }
        } else {
            ensureTrailingSeparator = false;
        }
    }
    if (ensureTrailingSeparator && !m_directory.empty() && !IsSeparator(m_directory.back())) {
        m_directory += L"\\";
    }
    for (wchar_t& c : m_directory) {
        if (c == L'/') c = L'\\';
    }
    // IsUncPath is read before the repeats are collapsed, since afterwards a "\\server\share" lead
    // would be a single backslash; one is put back for network paths.
    const bool network = IsUncPath();
    m_directory.CollapseRepeats('\\');
    if (network) m_directory.insert(0, 1, L'\\');
}

// ---------------------------------------------------------------------------
// Fields

QelString QelFile::GetDirectory() const { return m_directory; }
QelString QelFile::GetName() const { return m_name; }
QelString QelFile::GetExtension() const { return m_extension; }
int QelFile::GetVersionNumber() const { return m_versionNumber; }

QelString QelFile::GetFileName() const {
    QelString fileName = m_name;
    fileName += L".";
    fileName += m_extension;
    return fileName;
}

QelString QelFile::GetDelimiter() const { return m_delimiter; }
QelString QelFile::GetLineTerminator() const { return m_lineTerminator; }

void QelFile::SetDelimiters(const QelString& delimiter, const QelString& lineTerminator) {
    m_delimiter = delimiter;
    m_lineTerminator = lineTerminator;
}

// The version returns to -1, a value GetFullPathWithVersion never appends.
void QelFile::Clear() {
    m_directory.clear();
    m_name.clear();
    m_extension.clear();
    m_versionNumber = -1;
}

// An extension alone does not make a path set.
bool QelFile::IsSet() const { return !m_directory.empty() || !m_name.empty(); }

// ---------------------------------------------------------------------------
// Text forms

QelString QelFile::GetFullPath() const {
    QelString path;
    // A root-only directory ("\" or "/") is dropped, so such a path prints as a bare name like
    // "a.txt".
    if (!m_directory.empty() && m_directory != L"\\" && m_directory != L"/") path = m_directory;
    path += m_name;
    if (!m_extension.empty()) {
        path += L".";
        path += m_extension;
    }
    return path;
}

QelString QelFile::GetFullPathWithVersion() const {
    QelString path = GetFullPath();
    // Zero and the default -1 add nothing; "part.prt" with version 3 gives "part.prt.3".
    if (m_versionNumber > 0) {
        path += L".";
        path += std::to_wstring(m_versionNumber);
    }
    return path;
}

bool QelFile::operator==(const QelFile& other) const {
    return GetFullPathWithVersion() == other.GetFullPathWithVersion();
}

bool QelFile::operator!=(const QelFile& other) const { return !(*this == other); }

// ---------------------------------------------------------------------------
// Structure

bool QelFile::HasDriveLetter() const { return m_directory.size() >= 2 && m_directory[1] == L':'; }

// Needs two leading separators of the same kind and at least one more character; "\\" alone is not
// UNC.
bool QelFile::IsUncPath() const {
    return m_directory.size() > 2 && ((m_directory[0] == L'\\' && m_directory[1] == L'\\') ||
                                      (m_directory[0] == L'/' && m_directory[1] == L'/'));
}

// Relative means neither a drive nor a UNC lead, so a directory "\work\" counts as relative.
bool QelFile::IsRelativePath() const { return !HasDriveLetter() && !IsUncPath(); }

QelString QelFile::GetDriveLetter() const {
    // The letter alone, without its colon.
    return HasDriveLetter() ? m_directory.Substr(0, 1) : QelString();
}

// Only the directory is inspected, never the name or extension.
bool QelFile::UsesForwardSlashes() const { return m_directory.find(L'/') != QelString::npos; }
bool QelFile::UsesBackslashes() const { return m_directory.find(L'\\') != QelString::npos; }

void QelFile::ToForwardSlashes() {
    for (wchar_t& c : m_directory) {
        if (c == L'\\') c = L'/';
    }
}

void QelFile::ToBackslashes() {
    for (wchar_t& c : m_directory) {
        if (c == L'/') c = L'\\';
    }
}

int QelFile::GetDepth() const {
    // Separators in the full path less one, or less three for a UNC lead: "C:\a\b\f.txt" has three
    // and depth 2, "C:\f.txt" depth 0, and "\\srv\share\f.txt" has four and depth 1.
    int depth = IsUncPath() ? -3 : -1;
    for (wchar_t c : GetFullPath()) {
        if (IsSeparator(c)) ++depth;
    }
    return depth;
}

QelFile QelFile::GetParent() const {
    const QelString fullPath = GetFullPath();
    // Depth 0 or less means the item sits at the root, which has no parent.
    if (GetDepth() <= 0 || fullPath.size() < 3) return QelFile();
    // After Normalise the directory holds backslashes, so '/' is chosen only after
    // ToForwardSlashes; the search then looks for that one separator only.
    const wchar_t separator = ChooseSeparator(m_directory);
    if (separator == 0) return QelFile();
    const size_t found = FindInnerSeparator(fullPath, separator);
    if (found == QelString::npos) return QelFile();
    // Everything through the inner separator is parsed again: "C:\a\b\f.txt" gives "C:\a\b\" and
    // the folder "C:\a\b\" gives "C:\a\".
    return QelFile(fullPath.Substr(0, found + 1));
}

QelString QelFile::GetFolderName() const {
    if (GetDepth() <= 0 || m_directory.size() < 3) return QelString();
    const wchar_t separator = ChooseSeparator(m_directory);
    if (separator == 0) return QelString();
    // For directory "C:\a\b\" the separator after "a" is found, and the piece "b" plus separator
    // loses that separator to give "b".
    const size_t found = FindInnerSeparator(m_directory, separator);
    if (found == QelString::npos) return QelString();
    QelString folder = m_directory.Substr(found + 1);
    if (!folder.empty() && folder.back() == separator) folder.pop_back();
    return folder;
}

QelFile QelFile::GetAncestor(int level) const {
    // Unlike the other structure queries, this one needs the path to exist on disk.
    if (!PathExists()) return QelFile();
    // A level at or beyond the depth gives the directory itself.
    if (level >= GetDepth()) return QelFile(m_directory);
    const wchar_t separator = ChooseSeparator(m_directory);
    if (separator == 0) return QelFile();

    const QelString separatorText(1, separator);
    // The directory is split at the chosen separator and its first level+1 pieces are joined
    // again, keeping a leading separator when the directory starts with one.
    const std::vector<QelString> folders = m_directory.Split(static_cast<char>(separator), true);
    QelString text;
    if (m_directory[0] == separator) text = separatorText;
    for (int i = 0; i <= level && i < static_cast<int>(folders.size()); ++i) {
        if (!text.empty() && text.back() != separator) text += separatorText;
        text += folders[static_cast<size_t>(i)];
    }
    if (text.empty() || text.back() != L'/') text += separatorText;
    return QelFile(text);
}

// ---------------------------------------------------------------------------
// Existence

bool QelFile::Exists() const {
    // The version suffix is part of the name tested, so "part.prt" with version 3 exists only when
    // "part.prt.3" does.
    if (!IsSet()) return false;
    return IsFilePath(GetFullPathWithVersion());
}

bool QelFile::DirectoryExists() const {
    if (m_directory.empty()) return false;
    // Directory, name and extension are tested together, so this is true for a path whose name is
    // itself a folder; an empty directory gives false whatever the name.
    return IsDirectoryPath(GetFullPath());
}

bool QelFile::PathExists() const { return PathTextExists(GetFullPath()); }

// ---------------------------------------------------------------------------
// Free functions

bool StartsWithBang(const QelString& text) { return !text.empty() && text[0] == L'!'; }
bool StartsWithAt(const QelString& text) { return !text.empty() && text[0] == L'@'; }
bool StartsWithHash(const QelString& text) { return !text.empty() && text[0] == L'#'; }

bool StartsWithLinePrefix(const QelString& text) {
    return StartsWithBang(text) || StartsWithAt(text) || StartsWithHash(text);
}

bool IsDirectoryPath(const QelString& path) {
    return HasAttribute(path, platform::FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFilePath(const QelString& path) {
    // Cleared first so that the reason read below belongs to this query.
    platform::SetLastError(0);
    const unsigned long attributes = ReadAttributes(path);
    bool isFile = attributes != platform::INVALID_FILE_ATTRIBUTES &&
                  (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (isFile) {
        // Attributes read through a stale name can come with a "not found"
        // reason; such a path is no file.
        switch (platform::GetLastError()) {
            case platform::ERROR_FILE_NOT_FOUND:
            case platform::ERROR_PATH_NOT_FOUND:
            case platform::ERROR_BAD_NETPATH:
            case platform::ERROR_INVALID_NAME:
                isFile = false;
                break;
            default:
                break;
        }
    }
    // Cleared again so the caller sees no error left by an existence test.
    platform::SetLastError(0);
    return isFile;
}

bool IsHiddenPath(const QelString& path) {
    return HasAttribute(path, platform::FILE_ATTRIBUTE_HIDDEN);
}

bool IsSystemPath(const QelString& path) {
    return HasAttribute(path, platform::FILE_ATTRIBUTE_SYSTEM);
}

bool PathTextExists(const QelString& path) {
    if (path.empty()) return false;
    // Forward slashes become backslashes before asking, and a directory is tried before a file, so
    // any existing item counts.
    QelString windowsPath = path;
    for (wchar_t& c : windowsPath) {
        if (c == L'/') c = L'\\';
    }
    return IsDirectoryPath(windowsPath) || IsFilePath(windowsPath);
}

}  // namespace quelmarin
