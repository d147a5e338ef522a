// The operations of QelFile that look at or change the disk.

#include <sys/stat.h>

#include <cstdio>

#include "common/files/QelFile.h"
#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelFileSize.h"
#include "common/foundation/QelMessageBox.h"
#include "common/foundation/QelVersion.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinShell.h"

namespace quelmarin {

namespace {

const wchar_t* const kConfirmDeleteText = L"Are you sure you want to delete this file?";
const wchar_t* const kConfirmDeleteCaption = L"Confirm Delete";

// Every folder listing holds these two names for the folder itself and its parent; following them
// would walk back up the tree.
bool IsDotEntry(const std::wstring& name) { return name == L"." || name == L".."; }

bool IsHiddenEntry(const platform::FindEntry& entry) {
    return (entry.attributes & platform::FILE_ATTRIBUTE_HIDDEN) != 0;
}

// Whether two existing paths name one and the same file (through another
// spelling, a link or a second folder name). Copying such a pair would empty
// the file before reading it.
bool IsSameFile(const QelString& first, const QelString& second) {
    struct stat firstStatus {};
    struct stat secondStatus {};
    // A path that cannot be read counts as a different file, so a target that does not exist yet
    // never matches; equal device and inode numbers mean one file.
    if (::stat(platform::ToPosixPath(first).c_str(), &firstStatus) != 0) return false;
    if (::stat(platform::ToPosixPath(second).c_str(), &secondStatus) != 0) return false;
    return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

}  // namespace

// ---------------------------------------------------------------------------
// Path-text steps

QelError MakeDirectory(const QelString& path) {
    // Makes only the last folder of the path; any false from the platform call, whatever its
    // cause, becomes INVALID_DIRECTORY.
    if (platform::CreateDirectory(path)) return QelError();
    return QelError(QelErrorCode::INVALID_DIRECTORY);
}

QelError RemoveFile(const QelString& path) {
    // The platform result is dropped and success always returned; Delete tests existence
    // afterwards to learn whether the file went.
    platform::DeleteFile(path);
    return QelError();
}

QelError RemoveEmptyDirectory(const QelString& path) {
    // A folder that still holds entries stays without an error; the caller again judges by whether
    // the folder is still there.
    platform::RemoveDirectory(path);
    return QelError();
}

QelError CopyFileBytes(const QelString& source, const QelString& target) {
    std::FILE* in = platform::OpenNarrow(source, "rb");
    if (in == nullptr) return QelError(QelErrorCode::CANT_OPEN);
    // Done after the source opens (a missing source is CANT_OPEN, not NO_CHANGE) and before the
    // target's "wb" open truncates it.
    if (IsSameFile(source, target)) {
        std::fclose(in);
        return QelError(QelErrorCode::NO_CHANGE);
    }
    std::FILE* out = platform::OpenNarrow(target, "wb");
    if (out == nullptr) {
        std::fclose(in);
        return QelError(QelErrorCode::CANT_OPEN);
    }
    char buffer[65536];
    bool complete = true;
    // Copies in 64 KiB blocks until a short read: 150000 bytes take reads of 65536, 65536 and
    // 18928; the last is shorter than the buffer, so the loop ends after writing it, and ferror
    // tells a read error from the end of the file.
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got > 0 && std::fwrite(buffer, 1, got, out) != got) {
            complete = false;
            break;
        }
        if (got < sizeof buffer) {
            if (std::ferror(in)) complete = false;
            break;
        }
    }
    std::fclose(in);
    if (std::fclose(out) != 0) complete = false;
    if (!complete) {
        // A partial target must not pass for a copy.
        platform::DeleteFile(target);
        return QelError(QelErrorCode::OPERATION_INCOMPLETE);
    }
    return QelError();
}

QelError ReadModifiedTime(const QelString& path, QelDateTime& modified) {
    platform::FileTimes times;
    if (!platform::GetFileTimes(path, times)) return QelError(QelErrorCode::GENERAL_ERROR);
    modified = QelDateTime(times.lastWrite, true);
    return QelError();
}

// ---------------------------------------------------------------------------
// Queries

QelVersion QelFile::GetFileVersion() const {
    QelVersion version;
    QelVersion::ReadFromFile(GetFullPathWithVersion(), version);
    return version;
}

QelFileSize QelFile::GetSize() const {
    // A path that names a file is sized directly; otherwise a folder is summed over the files
    // directly in it (the search is not recursive and skips hidden files), and anything else gives
    // an empty size.
    if (Exists()) return QelFileSize(GetFullPathWithVersion());
    QelFileSize total;
    if (DirectoryExists()) {
        for (const QelFile& file : FindFiles(L"*", L"*", true, true)) {
            const QelFileSize size(file.GetFullPathWithVersion());
            // A file that cannot be sized adds nothing rather than wrapping
            // the sum.
            if (size.IsMeasured()) total += size;
        }
    }
    return total;
}

QelError QelFile::GetModifiedTime(QelDateTime& modified) const {
    if (!IsSet()) return QelError(QelErrorCode::BAD_CONTEXT);
    return ReadModifiedTime(GetFullPath(), modified);
}

QelDateTime QelFile::GetModifiedTime() const {
    QelDateTime modified;  // the zero time when the status cannot be read
    GetModifiedTime(modified);
    return modified;
}

// ---------------------------------------------------------------------------
// Creating and deleting

QelError QelFile::CreateDirectoryPath(bool createIntermediateFolders) const {
    QelError result;
    if (createIntermediateFolders) {
        // CreateDirectoryTree reports success as 0; on any other result a single-level create is
        // tried, which can still succeed when only the last folder is missing.
        if (platform::CreateDirectoryTree(m_directory) != 0) result = MakeDirectory(m_directory);
    } else {
        result = MakeDirectory(m_directory);
    }
    // Tests the full path: for a file's path this is always "no change", and
    // callers that only want the folder accept 0 and 13.
    if (!DirectoryExists()) result = QelError(QelErrorCode::NO_CHANGE);
    return result;
}

QelError QelFile::Delete(bool askFirst) const {
    if (askFirst && !QelMessageBox::ConfirmYesNo(kConfirmDeleteText, kConfirmDeleteCaption)) {
        return QelError(QelErrorCode::USER_ABORT);
    }
    // A path that is neither file nor folder counts as deleted. Success is judged by testing
    // existence again, since the removal steps always report success.
    if (Exists()) {
        RemoveFile(GetFullPathWithVersion());
        if (Exists()) return QelError(QelErrorCode::NO_CHANGE);
    } else if (DirectoryExists()) {
        RemoveEmptyDirectory(GetFullPath());
        if (DirectoryExists()) return QelError(QelErrorCode::NO_CHANGE);
    }
    return QelError();
}

QelError QelFile::DeleteContents(bool askFirst) const {
    // Without a directory this would empty the process's current directory.
    if (!IsSet() || m_directory.empty()) return QelError(QelErrorCode::BAD_INPUTS);

    QelError result;
    QelError fileResult;
    // The listing is taken once, before any deletion, so each pass below walks the same entries
    // even after earlier passes removed some.
    const std::vector<QelFile> entries = ListAll(true, true);

    for (const QelFile& entry : entries) {
        // This pass deletes only files (Exists is false for folders), asking for each one when
        // askFirst is set.
        if (!entry.Exists()) continue;
        fileResult = entry.Delete(askFirst);
        if (fileResult.IsError()) result = fileResult;
    }
    // The listing puts each folder before its contents, so a folder that holds
    // folders survives this pass; the next one empties it again.
    for (const QelFile& entry : entries) {
        if (!entry.DirectoryExists()) continue;
        result = entry.Delete(askFirst);
        if (fileResult.IsError()) result = fileResult;
    }
    for (const QelFile& entry : entries) {
        // Files still present are deleted again; for every other entry DeleteContents runs on that
        // entry, so a folder left over is emptied from within.
        if (!entry.IsSet()) continue;
        result = entry.Exists() ? entry.Delete(askFirst) : entry.DeleteContents(askFirst);
        if (fileResult.IsError()) result = fileResult;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Copying and moving

QelError QelFile::CopyTo(const QelFile& target) const {
    // Only an existing file can be copied; a folder or missing path is INVALID_TYPE, and a target
    // equal to this file is NO_CHANGE before the disk is touched.
    if (!Exists()) return QelError(QelErrorCode::INVALID_TYPE);
    if (*this == target) return QelError(QelErrorCode::NO_CHANGE);

    const QelFile targetFolder(target.m_directory, QelString(), QelString(), -1);
    // A failure to make the target's folder is not returned here; it shows in the result of the
    // copy itself.
    if (!targetFolder.DirectoryExists()) targetFolder.CreateDirectoryPath(true);
    // The same texts as the existence test above, version suffix included, so
    // that what is copied is what was found.
    return CopyFileBytes(GetFullPathWithVersion(), target.GetFullPathWithVersion());
}

QelFile QelFile::CopyToPath(const QelString& targetPath) const {
    const QelFile target(targetPath);
    if (CopyTo(target).IsError()) return QelFile();
    return target;
}

QelError QelFile::MoveTo(const QelFile& target) const {
    // The source is deleted only after a whole copy, so a failed copy leaves the source in place;
    // the delete never prompts.
    const QelError copied = CopyTo(target);
    if (copied.IsError()) return copied;
    return Delete(false);
}

QelFile QelFile::MoveToPath(const QelString& targetPath) const {
    const QelFile target(targetPath);
    if (MoveTo(target).IsError()) return QelFile();
    return target;
}

QelError QelFile::Rename(const QelString& newName, const QelString& newExtension) {
    if (!Exists()) return QelError(QelErrorCode::BAD_CONTEXT);

    // The file's own folder, as its full path names it (a drive root too,
    // which has no parent to ask for).
    QelString newPath = QelFile(m_directory, QelString(), QelString()).GetFullPath();
    newPath += newName;
    // An empty new extension keeps the old one: renaming C:\data\a.txt to "b" with no extension
    // gives C:\data\b.txt, and with "csv" gives C:\data\b.csv.
    if (!newExtension.empty()) {
        newPath += L".";
        newPath += newExtension;
    } else if (!m_extension.empty()) {
        newPath += L".";
        newPath += m_extension;
    }
    const QelFile target(newPath);
    const QelError moved = MoveTo(target);
    if (moved.IsError()) return moved;
    // Rename is a copy followed by a delete, so the new file is checked for before this object
    // takes its path; on any failure the object keeps the old path.
    if (!target.Exists()) return QelError(QelErrorCode::NO_CHANGE);
    *this = target;
    return QelError();
}

QelError QelFile::OpenWithDefaultProgram() const {
    if (!IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    // The shell's result is turned into an error code by QelShellInstance; no arguments or working
    // folder are passed.
    return QelError(QelShellInstance(
        platform::ShellExecute(L"open", GetFullPath(), L"", L"", platform::SW_SHOW)));
}

// ---------------------------------------------------------------------------
// Listings

QelError QelFile::ListAll(std::vector<QelFile>& entries, bool recursive, bool skipHidden) const {
    // Entry paths are built by appending each name straight to m_directory; an empty directory is
    // refused rather than listing the process's current directory.
    if (!IsSet() || m_directory.empty()) return QelError(QelErrorCode::BAD_INPUTS);

    // Folders first, each followed by its subtree, then the files.
    for (const platform::FindEntry& found : platform::FindFiles(m_directory, L"*")) {
        if (!found.isDirectory) continue;
        if (skipHidden && IsHiddenEntry(found)) continue;
        if (IsDotEntry(found.name)) continue;
        const QelFile folder(m_directory + found.name);
        // Each found name is checked again as a QelFile, so an entry removed since the scan, or
        // one the built path does not reach, is left out.
        if (!folder.DirectoryExists()) continue;
        entries.push_back(folder);
        // Results go into the one caller's vector, so a subtree follows its folder directly: a
        // folder holding folder s (with x.txt) and file a.txt lists s, then x.txt, then a.txt.
        if (recursive) folder.ListAll(entries, true, true);
    }
    for (const platform::FindEntry& found : platform::FindFiles(m_directory, L"*")) {
        if (found.isDirectory) continue;
        if (skipHidden && IsHiddenEntry(found)) continue;
        if (IsDotEntry(found.name)) continue;
        const QelFile file(m_directory + found.name);
        if (file.Exists()) entries.push_back(file);
    }
    return QelError();
}

std::vector<QelFile> QelFile::ListAll(bool recursive, bool skipHidden) const {
    std::vector<QelFile> entries;
    ListAll(entries, recursive, skipHidden);
    return entries;
}

QelError QelFile::FindFiles(std::vector<QelFile>& found, const QelString& namePattern,
                            const QelString& extension, bool skipHidden,
                            bool extensionPrefix) const {
    if (!IsSet() || m_directory.empty()) return QelError(QelErrorCode::BAD_INPUTS);

    // The pattern is name, dot, extension: "*" and "csv" give "*.csv"; with extensionPrefix it is
    // "*.csv*", which also matches "a.csvx".
    QelString pattern = namePattern;
    pattern += L".";
    pattern += extension;
    if (extensionPrefix) pattern += L"*";
    for (const platform::FindEntry& entry : platform::FindFiles(m_directory, pattern)) {
        if (skipHidden && IsHiddenEntry(entry)) continue;
        if (IsDotEntry(entry.name)) continue;
        const QelFile file(m_directory + entry.name);
        if (file.Exists()) found.push_back(file);
    }
    return QelError();
}

std::vector<QelFile> QelFile::FindFiles(const QelString& namePattern, const QelString& extension,
                                        bool skipHidden, bool extensionPrefix) const {
    std::vector<QelFile> found;
    FindFiles(found, namePattern, extension, skipHidden, extensionPrefix);
    return found;
}

QelError QelFile::FindFiles(std::vector<QelFile>& found, const std::vector<QelString>& extensions,
                            const QelString& namePattern, bool skipHidden,
                            bool extensionPrefix) const {
    if (!IsSet() || m_directory.empty()) return QelError(QelErrorCode::BAD_INPUTS);
    // One search per extension into the same vector, in the order given; a file matched by two
    // patterns is added twice, and the searches' own results are not looked at.
    for (const QelString& extension : extensions) {
        FindFiles(found, namePattern, extension, skipHidden, extensionPrefix);
    }
    return QelError();
}

std::vector<QelFile> QelFile::FindFiles(const std::vector<QelString>& extensions,
                                        const QelString& namePattern, bool skipHidden,
                                        bool extensionPrefix) const {
    std::vector<QelFile> found;
    FindFiles(found, extensions, namePattern, skipHidden, extensionPrefix);
    return found;
}

std::vector<QelFile> QelFile::FindSubdirectories(const QelString& namePattern, bool recursive,
                                                 bool skipHidden) const {
    std::vector<QelFile> folders;
    QelString pattern = namePattern;
    // The name pattern gets ".*" added: "*" becomes "*.*", and "data" becomes "data.*".
    pattern += L".*";
    for (const platform::FindEntry& entry : platform::FindFiles(m_directory, pattern)) {
        if (skipHidden && IsHiddenEntry(entry)) continue;
        if (IsDotEntry(entry.name)) continue;
        const QelFile folder(m_directory + entry.name);
        if (folder == *this) continue;
        if (!folder.DirectoryExists()) continue;
        folders.push_back(folder);
        if (recursive) {
            // One level further down, and no more.
            for (const QelFile& inner : folder.FindSubdirectories(L"*", false, true)) {
                folders.push_back(inner);
            }
        }
    }
    return folders;
}

}  // namespace quelmarin
