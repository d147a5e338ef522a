// Deploying a downloaded build: extracted beside the installed application,
// checked, and only then swapped in, so a bad archive never costs the user
// the application that works. One update of an application runs at a time,
// under a lock file beside its folder; what an interrupted one left behind
// is removed by the next.

#include <cwctype>

#include "platform/windows/WinFileLock.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinProcessId.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

namespace quelmarin {

namespace {

const wchar_t* const kBackslash = L"\\";
const wchar_t* const kBinFolder = L"bin";
const wchar_t* const kTextFolder = L"text";
const wchar_t* const kDllExtension = L".dll";
const wchar_t* const kVersionFolderPrefix = L"v";
// Beside the application folder: the build being prepared, and the
// installed application while the new one takes its place, each named
// "<folder>.<process id>.new" and ".old" after the process that made it; the
// lock file "<folder>.lock". The download's partial file is
// "<archive>.<process id>.part". Earlier launchers left the names without
// the process id.
const wchar_t* const kNewSuffix = L".new";
const wchar_t* const kOldSuffix = L".old";
const wchar_t* const kPartSuffix = L".part";
const wchar_t* const kLockSuffix = L".lock";

const wchar_t* const kBadApplicationFolder = L"The application directory is not valid.";
const wchar_t* const kBadArchive = L"The deployed file is not valid.";
const wchar_t* const kBadZipArchive = L"The deployed ZIP file is not valid.";
const wchar_t* const kApplicationMissing = L"Could not find the application after the deployment finished.";
const wchar_t* const kCannotExtract = L"The update package could not be extracted";
const wchar_t* const kCannotPrepare = L"The folder for the new version could not be prepared.";
const wchar_t* const kCannotReplace = L"The installed application could not be replaced.";

bool PathExists(const QelString& path) {
    return platform::GetFileAttributes(path) != platform::INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const QelString& path) {
    const unsigned long attributes = platform::GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const QelString& path) {
    const unsigned long attributes = platform::GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Removes a file, or a folder with everything in it, hidden and read-only
// entries included. A link is removed as a link, never followed. True when
// nothing is left at the path.
bool RemoveTree(const QelString& path) {
    if (!PathExists(path)) return true;
    if (!IsFolder(path)) {
        if (!platform::DeleteFile(path)) {
            platform::SetFileAttributes(path, platform::FILE_ATTRIBUTE_NORMAL);
            platform::DeleteFile(path);
        }
        return !PathExists(path);
    }
    // A link to a folder reads as a folder but deletes as a file.
    if (platform::DeleteFile(path)) return true;
    for (const platform::FindEntry& entry : platform::FindFiles(path, L"*")) {
        if (entry.name == L"." || entry.name == L"..") continue;
        RemoveTree(path + kBackslash + entry.name);
    }
    platform::RemoveDirectory(path);
    return !PathExists(path);
}

// The application folder's path without a trailing separator.
QelString FolderPath(const QelFile& folder) {
    QelString path = folder.GetFullPath();
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

QelString FolderName(const QelString& folderPath) {
    const size_t cut = folderPath.find_last_of(L"\\/");
    return cut == QelString::npos ? folderPath : folderPath.Substr(cut + 1);
}

QelString ParentPath(const QelString& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == QelString::npos ? QelString() : path.Substr(0, cut);
}

// "<stem>.<this process's id><suffix>".
QelString OwnName(const QelString& stem, const wchar_t* suffix) {
    return stem + L"." + std::to_wstring(platform::GetCurrentProcessId()) + suffix;
}

// Whether name is an interrupted update's "<stem><suffix>" or
// "<stem>.<id><suffix>" whose process no longer runs (this one's own count
// as ended: they are never in use when an update starts).
bool IsLeftover(const QelString& name, const QelString& stem, const wchar_t* suffix) {
    if (!platform::MatchesFilePattern(name, stem + L"*" + suffix)) return false;
    const size_t idStart = stem.size();
    const size_t idEnd = name.size() - QelString(suffix).size();
    if (idEnd == idStart) return true;
    if (idEnd < idStart + 2 || name[idStart] != L'.') return false;
    unsigned long id = 0;
    for (size_t i = idStart + 1; i < idEnd; ++i) {
        if (!std::iswdigit(name[i]) || id > 100000000ul) return false;
        id = id * 10 + static_cast<unsigned long>(name[i] - L'0');
    }
    return id == platform::GetCurrentProcessId() || !platform::IsProcessRunning(id);
}

// A build whose files lie in "v<latest>" inside its top folder: every folder
// in there is moved, with its contents, one level up. A folder that cannot be
// moved is left where it is; the check that follows tells whether the build
// is whole.
void MoveVersionFolderUp(const QelString& folderPath, const QelVersion& latestVersion) {
    if (latestVersion.IsEmpty()) return;
    const QelFile versionFolder(folderPath + kBackslash + kVersionFolderPrefix + latestVersion.ToString('.') +
                                kBackslash);
    if (!versionFolder.DirectoryExists()) return;
    for (const QelFile& inner : versionFolder.FindSubdirectories(L"*", false, true)) {
        platform::MoveFile(FolderPath(inner), folderPath + kBackslash + inner.GetFolderName());
    }
}

}  // namespace

QelError QelVersionBuilds::DeployBuild(const QelFile& applicationFolder, const QelFile& archive,
                                       const QelVersion& latestVersion) {
    if (!applicationFolder.IsSet()) return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    if (!archive.IsSet()) return QelError(QelErrorCode::BAD_INPUTS, kBadArchive);
    const QelFile_zip zip(archive);
    if (!zip.IsSet()) return QelError(QelErrorCode::BAD_INPUTS, kBadZipArchive);

    const QelString folderPath = FolderPath(applicationFolder);
    const QelString name = FolderName(folderPath);
    if (name.empty() || name.find(L':') != QelString::npos) {
        return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    }
    const QelString newPath = OwnName(folderPath, kNewSuffix);
    const QelString oldPath = OwnName(folderPath, kOldSuffix);

    if (!RemoveTree(newPath)) return QelError(QelErrorCode::CANT_MODIFY, kCannotPrepare);

    const QelError extracted = zip.ExtractTo(QelFile(newPath + kBackslash), true);
    if (extracted.IsError()) {
        RemoveTree(newPath);
        // The user reads our message first, the extraction's reason after it.
        const QelString reason = extracted.GetMessage();
        return QelError(extracted.GetCode(),
                        QelString(kCannotExtract) + (reason.empty() ? QelString(L".") : L": " + reason));
    }
    const QelString dll = newPath + kBackslash + kBinFolder + kBackslash + name + kDllExtension;
    const QelString text = newPath + kBackslash + kTextFolder;
    if (!IsFile(dll)) MoveVersionFolderUp(newPath, latestVersion);
    if (!IsFile(dll) || !IsFolder(text)) {
        RemoveTree(newPath);
        return QelError(QelErrorCode::CANT_OPEN, kApplicationMissing);
    }

    if (PathExists(folderPath)) {
        if (!RemoveTree(oldPath) || !platform::MoveFile(folderPath, oldPath)) {
            RemoveTree(newPath);
            return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
        }
        if (!platform::MoveFile(newPath, folderPath)) {
            platform::MoveFile(oldPath, folderPath);
            RemoveTree(newPath);
            return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
        }
        // One that cannot be removed now is removed by the next update.
        RemoveTree(oldPath);
    } else if (!platform::MoveFile(newPath, folderPath)) {
        RemoveTree(newPath);
        return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
    }

    // The build is in place; an archive that cannot be removed does not undo that.
    zip.Delete(false);
    return QelError();
}

void QelVersionBuilds::RemoveUpdateLeftovers(const QelFile& applicationFolder, const QelFile& archive) {
    const QelString folderPath = FolderPath(applicationFolder);
    const QelString folderName = FolderName(folderPath);
    const QelString archiveName = archive.IsSet() ? FolderName(archive.GetFullPath()) : QelString();
    const QelString productPath = ParentPath(folderPath);
    if (folderName.empty() || productPath.empty()) return;
    // An update stopped between moving the installed folder aside and moving
    // the new one in leaves the installation only in its old folder: that
    // one goes back into place instead of away.
    bool installed = PathExists(folderPath);
    for (const platform::FindEntry& entry : platform::FindFiles(productPath, L"*")) {
        const QelString path = productPath + kBackslash + entry.name;
        if (IsLeftover(entry.name, folderName, kOldSuffix)) {
            if (!installed && platform::MoveFile(path, folderPath)) {
                installed = true;
            } else {
                RemoveTree(path);
            }
        } else if (IsLeftover(entry.name, folderName, kNewSuffix) ||
                   (!archiveName.empty() && IsLeftover(entry.name, archiveName, kPartSuffix))) {
            RemoveTree(path);
        }
    }
}

QelUpdateLock::QelUpdateLock(const QelFile& applicationFolder) {
    const QelString folderPath = FolderPath(applicationFolder);
    const QelString productPath = ParentPath(folderPath);
    if (!applicationFolder.IsSet() || FolderName(folderPath).empty() || productPath.empty()) return;
    const QelString lockPath = folderPath + kLockSuffix;
    bool heldElsewhere = false;
    m_handle = platform::OpenExclusiveFile(lockPath, &heldElsewhere);
    if (m_handle == platform::INVALID_EXCLUSIVE_FILE && !heldElsewhere) {
        // The product folder of a first installation may not exist yet.
        platform::CreateDirectoryTree(productPath);
        m_handle = platform::OpenExclusiveFile(lockPath, &heldElsewhere);
    }
    m_heldElsewhere = heldElsewhere;
}

QelUpdateLock::~QelUpdateLock() { platform::CloseExclusiveFile(m_handle); }

bool QelUpdateLock::IsHeld() const { return m_handle != platform::INVALID_EXCLUSIVE_FILE; }

}  // namespace quelmarin
