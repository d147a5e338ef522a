#pragma once

#include <vector>

#include "common/files/QelFileType.h"
#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelFileSize.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelVersion.h"

namespace quelmarin {

// A path to a file or a directory, kept in the Windows grammar: a directory
// (drive and folders, ending with a backslash), a base name, an extension and
// the numeric version suffix that the host puts on saved models
// (part.prt.3). Typed files derive from it and add a field separator and a
// line end. It is a plain value: it holds no handle, and every question about
// the disk asks the file system again.
//
// The four virtual operations are the file dialogs; their order is part of the
// class's layout, so keep it. The destructor is deliberately not virtual:
// typed files are held by value and destroyed as what they are.
class QelFile {
public:
    QelFile();
    // Parses a path text; an empty or unusable text gives an empty path.
    QelFile(const QelString& path);
    // From parts; normalises separators but does not look at the disk.
    QelFile(const QelString& directory, const QelString& name, const QelString& extension,
            int versionNumber = -1);
    // The given path (without version suffix) becomes the directory.
    QelFile(const QelFile& directoryFile, const QelString& name, const QelString& extension,
            int versionNumber = -1);
    // A copy of the file when its extension is the required one (case
    // ignored), else an empty path. Typed files start with it.
    QelFile(const QelFile& file, const QelString& requiredExtension);
    QelFile(const QelFile& other);
    QelFile& operator=(const QelFile& other);

    // ----- Dialogs (overridden by the typed files' save dialogs) -----
    virtual QelError BrowseOpen();
    virtual QelError BrowseSave();
    virtual QelFile CopyVia();
    virtual QelFile MoveVia();

    static QelFile ShowOpenDialog(const QelFileTypeList& types);
    static QelFile ShowSaveDialog(const QelFileTypeList& types);

    // ----- Fields -----
    QelString GetDirectory() const;
    QelString GetName() const;
    QelString GetExtension() const;
    int GetVersionNumber() const;
    // Base name, "." and extension (the dot also when there is no extension).
    QelString GetFileName() const;
    QelString GetDelimiter() const;
    QelString GetLineTerminator() const;
    void SetDelimiters(const QelString& delimiter, const QelString& lineTerminator);
    // Empties the path; the typed file's delimiter and line end stay.
    void Clear();
    bool IsSet() const;

    // ----- Text forms -----
    QelString GetFullPath() const;
    QelString GetFullPathWithVersion() const;
    // Equal when the full paths with version are the same text (case counts).
    bool operator==(const QelFile& other) const;
    bool operator!=(const QelFile& other) const;

    // ----- Structure -----
    bool HasDriveLetter() const;
    bool IsUncPath() const;
    bool IsRelativePath() const;
    QelString GetDriveLetter() const;
    bool UsesForwardSlashes() const;
    bool UsesBackslashes() const;
    void ToForwardSlashes();
    void ToBackslashes();
    int GetDepth() const;
    QelFile GetParent() const;
    QelString GetFolderName() const;
    QelFile GetAncestor(int level) const;

    // ----- Existence (asks the disk each time) -----
    // True for an existing file only, never for a directory.
    bool Exists() const;
    bool DirectoryExists() const;
    bool PathExists() const;

    // ----- File-system operations -----
    QelVersion GetFileVersion() const;
    QelFileSize GetSize() const;
    QelError GetModifiedTime(QelDateTime& modified) const;
    QelDateTime GetModifiedTime() const;
    QelError CreateDirectoryPath(bool createIntermediateFolders) const;
    QelError Delete(bool askFirst) const;
    QelError DeleteContents(bool askFirst) const;
    QelError CopyTo(const QelFile& target) const;
    QelFile CopyToPath(const QelString& targetPath) const;
    QelError MoveTo(const QelFile& target) const;
    QelFile MoveToPath(const QelString& targetPath) const;
    QelError Rename(const QelString& newName, const QelString& newExtension);
    QelError OpenWithDefaultProgram() const;

    // Listings. The forms with a result code refuse (code 3) a path without a
    // directory rather than listing the process's current directory; the
    // forms that return the list give an empty list then.
    QelError ListAll(std::vector<QelFile>& entries, bool recursive, bool skipHidden) const;
    std::vector<QelFile> ListAll(bool recursive, bool skipHidden) const;
    QelError FindFiles(std::vector<QelFile>& found, const QelString& namePattern,
                       const QelString& extension, bool skipHidden, bool extensionPrefix) const;
    std::vector<QelFile> FindFiles(const QelString& namePattern, const QelString& extension,
                                   bool skipHidden, bool extensionPrefix) const;
    QelError FindFiles(std::vector<QelFile>& found, const std::vector<QelString>& extensions,
                       const QelString& namePattern, bool skipHidden, bool extensionPrefix) const;
    std::vector<QelFile> FindFiles(const std::vector<QelString>& extensions,
                                   const QelString& namePattern, bool skipHidden,
                                   bool extensionPrefix) const;
    std::vector<QelFile> FindSubdirectories(const QelString& namePattern, bool recursive,
                                            bool skipHidden) const;

private:
    QelError Parse(const QelString& path);
    void Normalise(bool checkDisk);

    QelString m_directory;
    QelString m_name;
    QelString m_extension;
    int m_versionNumber;
    QelString m_delimiter;
    QelString m_lineTerminator;
};

// First-character tests of a line ('!', '@', '#', or any of them).
bool StartsWithBang(const QelString& text);
bool StartsWithAt(const QelString& text);
bool StartsWithHash(const QelString& text);
bool StartsWithLinePrefix(const QelString& text);

// Existence tests on a path text.
bool IsDirectoryPath(const QelString& path);
bool IsFilePath(const QelString& path);
bool IsHiddenPath(const QelString& path);
bool IsSystemPath(const QelString& path);
bool PathTextExists(const QelString& path);

// Plain file-system steps on a path text; callers judge deletions by testing
// existence afterwards.
QelError MakeDirectory(const QelString& path);
QelError RemoveFile(const QelString& path);
QelError RemoveEmptyDirectory(const QelString& path);
// Copies every byte; 0 only when the whole file was copied. Refuses (13) a
// target that is the source file itself.
QelError CopyFileBytes(const QelString& source, const QelString& target);
QelError ReadModifiedTime(const QelString& path, QelDateTime& modified);

}  // namespace quelmarin
