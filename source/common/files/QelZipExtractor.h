#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/windows/WinFileDurability.h"

namespace quelmarin {

// One entry of an archive as the reader describes it.
struct QelZipEntryInfo {
    std::string name;  // as stored; folder entries end with a separator
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t dosDateTime = 0;  // DOS date in the high 16 bits, time in the low
    uint32_t crc = 0;
    int method = 0;  // compression method: 0 stored, 8 deflated
    bool encrypted = false;
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;  // 0 to 11
    int year = 0;   // four digits

    bool IsValid() const { return !name.empty(); }
};

// What the extractor throws: a message for the user with the reason, paths in
// the Windows form.
class QelZipError : public std::runtime_error {
public:
    explicit QelZipError(const std::string& message) : std::runtime_error(message) {}
};

// What the extractor throws when a file it wrote could not be put on the
// disk (an extraction asked to flush its files).
class QelZipFlushError : public QelZipError {
public:
    explicit QelZipFlushError(const std::string& message) : QelZipError(message) {}
};

// Reads a ZIP archive and writes its entries below a destination folder.
// Paths are narrow UTF-8 texts in the Windows grammar. Failures throw
// QelZipError; an extraction that returns has written every entry whole and
// checked its size and CRC.
//
// An entry is never written outside the destination: a name that carries a
// drive or holds a ".." part is refused before anything is written, and so is
// a name that no Windows file can have (QelZipTarget::CanName), with the
// message its creation would fail with. Leading separators, empty parts and
// "." parts of a name are dropped, so "/a//b" lands at "a/b" below the
// destination. Nor is a tree written that could not be made lasting: a name
// that lands more than kMaxTreeFlushDepth - 1 (255) folders deep below the
// destination (WinFileDurability.h; a folder entry counts itself, a part of
// nothing but dots and blanks adds no level, and with the top folder dropped
// the count starts below it) is refused before anything is written, with
// "Error creating file '<path>': it lies <n> folders deep, more than the
// 255 supported" ("Error creating folder" for a folder entry). This holds
// for every extraction.
class QelZipExtractor {
public:
    // Opens the archive; throws "Error loading zip file!" when it is no
    // readable archive.
    explicit QelZipExtractor(const std::string& archivePath);
    ~QelZipExtractor();
    QelZipExtractor(const QelZipExtractor&) = delete;
    QelZipExtractor& operator=(const QelZipExtractor&) = delete;

    // Every entry under its stored name; true when it returns.
    // Names meet as the file system compares them: an entry whose name
    // differs from an earlier one, or from one already on the disk, only in
    // letter case or trailing dots and blanks is written into that file.
    // Each folder is read at most once, and again only when a name in it
    // was made meanwhile by someone else (QelZipTarget): destinationMade
    // tells that the caller has just made the destination for this
    // extraction, so that it holds nothing the extraction did not write and
    // is not read at all, like the folders the extraction makes below it.
    //
    // With flushed given, every file the extraction writes is also put on
    // the disk through the handle that wrote it: once written whole, the
    // file is handed, still open, to a FileFlusher (WinFileFlusher.h) whose
    // threads flush and close it while the extraction goes on, and flushed
    // receives the identity of each. The threads are joined before the call
    // returns or throws. When opening a file fails for want of descriptors
    // (EMFILE, ENFILE), the extraction waits for the files in flight and
    // goes on with fewer open at once. A file that cannot be flushed throws
    // QelZipFlushError. Without flushed, files are closed as written and
    // left to the system.
    bool ExtractAll(const std::string& destination, bool destinationMade = false,
                    platform::FlushedFiles* flushed = nullptr);
    // The same with the first part of every name (the archive's top folder)
    // dropped.
    bool ExtractAllStripped(const std::string& destination, bool destinationMade = false,
                            platform::FlushedFiles* flushed = nullptr);
    void Close();
    bool IsOpen() const { return m_open; }

    // All entries in the archive's order (for listings; the extraction itself
    // walks the archive and keeps no list).
    std::vector<QelZipEntryInfo> GetEntries();

    // The name an entry is written under, relative to the destination, with
    // "/" as separator: the stored name with "\" turned into "/" and, with
    // stripTopFolder, its first part dropped (unless the name begins with a
    // separator); then leading separators, empty parts and "." parts are
    // dropped. A folder entry keeps its trailing "/". Empty for an entry that
    // names the destination itself (the top folder). Throws for an empty
    // name, one that holds a zero byte, and one that would lead outside the
    // destination (a ".." part, or a drive as its first part). Names that no
    // Windows file can have are refused by the extraction's first pass
    // (QelZipTarget::CanName).
    static std::string SafeRelativeName(const std::string& storedName, bool stripTopFolder);

private:
    struct Impl;
    struct CopyResult {
        int readStatus = 0;       // the reader's negative status when it failed
        bool writeFailed = false; // the output stream failed
        uint64_t copied = 0;      // bytes written
    };

    // True for a file that holds nothing but the end record of an archive
    // without entries.
    static bool IsEmptyArchive(const std::string& archivePath);
    bool Extract(const std::string& destination, bool stripTopFolder, bool destinationMade);
    // Extract, with every file flushed as it is written when flushed is
    // given.
    bool ExtractFlushing(const std::string& destination, bool stripTopFolder, bool destinationMade,
                         platform::FlushedFiles* flushed);
    // The message for a relative name whose file (or folder, for a name
    // ending with "/") cannot be created below the destination.
    static std::string CreationFailure(const std::string& destination, const std::string& relativeName);
    // Walks the entries: false when the archive has none; throws when the
    // reader fails.
    bool GoToFirstEntry();
    bool GoToNextEntry();
    QelZipEntryInfo GetCurrentEntry();
    // Throws when the relative name's whole path below the destination of the
    // extraction in progress is longer than the file system takes.
    void CheckPathLength(const std::string& relativeName);
    // One entry into the file (or folder) of that name below the destination
    // of the extraction in progress; throws when it cannot be written whole.
    bool ExtractEntryToFile(const QelZipEntryInfo& entry, const std::string& relativeName);
    // Copies the current entry into the stream (the reader verifies its CRC
    // as it goes; closing the entry tells the outcome).
    CopyResult CopyEntryToStream(const QelZipEntryInfo& entry, std::FILE* stream);
    // The reason for a failed read of the current entry.
    std::string ReadFailure(const QelZipEntryInfo& entry, int status) const;
    // The entry's stored time (local) becomes the file's modification time.
    static void SetFileTime(std::FILE* stream, uint32_t dosDateTime);

    std::string m_password;  // never set: encrypted entries do not extract
    std::string m_archivePath;
    bool m_open = false;
    std::unique_ptr<Impl> m_impl;
};

// Folder helpers of the extractor, on narrow paths where "\" and "/" both
// separate.
class QelZipFolder {
public:
    static const std::string kSeparator;  // "\"

    // The path without its last part ("dest/app/" gives "dest/app").
    static std::string ParentOf(const std::string& path);
    // "/" separators, "./" and "/./" removed, doubled separators collapsed,
    // "x/../" resolved where a folder stands before it.
    static std::string Normalize(const std::string& path);
    static bool IsFolder(const std::string& path);
    static bool Exists(const std::string& path);
    // Creates the folder (parent + "\" + folder when parent is given), missing
    // parents first. True when it exists writable afterwards.
    static bool Create(const std::string& folder, const std::string& parent);
};

}  // namespace quelmarin
