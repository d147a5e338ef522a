#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Every call below takes a Windows path and maps it as WinPathMapping.h says
// (a relative path starts at the current folder). The root of a drive, the
// network root, a server's folder, a share's root and a mount point are
// folders (a mount point may be a file) like any other, except that
// removing, moving or renaming one fails, a root with ERROR_ACCESS_DENIED
// and a mount point with ERROR_SHARING_VIOLATION, and nothing is moved into
// their place. A root is told by its identity on disk, however its path
// reaches it (a second mount of a root's folder is that root too), and
// telling it never asks another drive's file system (WinDriveRoots.h).
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

// File attribute bits.
constexpr unsigned long INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFul;
constexpr unsigned long FILE_ATTRIBUTE_READONLY = 0x1;
constexpr unsigned long FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr unsigned long FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr unsigned long FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr unsigned long FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr unsigned long FILE_ATTRIBUTE_DEVICE = 0x40;
constexpr unsigned long FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr unsigned long FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

// Flags of MoveFileEx.
constexpr unsigned long MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr unsigned long MOVEFILE_COPY_ALLOWED = 0x2;

// The Windows error code of a failed POSIX call's errno. For ENOENT the path
// tells a missing file (its folder exists) from a missing folder; without a
// path it is a missing folder.
unsigned long ErrorFromErrno(int error, const std::string& posixPath = std::string());

// ---- Attributes and changes --------------------------------------------------
// Every call sets the thread's last error (WinLastError.h) when it fails.
// While the call log records, calls that change the disk, searches, opened
// files and each reading of a folder to find a name ("ReadFolder") are
// recorded; the attribute, size and time queries are not (they are asked
// constantly).

// DIRECTORY for a folder; DEVICE for what is neither a folder nor a regular
// file (a FIFO, a device, a socket), which no call here opens for its bytes;
// READONLY for a file nobody may write; HIDDEN for a name that begins with
// '.' (the POSIX convention for hidden); NORMAL for a file with none of
// these. INVALID_FILE_ATTRIBUTES when the path is missing. A path whose own
// last name is a link (a root never counts as one) also has REPARSE_POINT,
// as Windows shows a link itself; the other bits are those of what it leads
// to, as a link to a folder shows DIRECTORY there. A link that leads nowhere
// is missing here (Windows would show the link).
unsigned long GetFileAttributes(const std::wstring& path);
// Only READONLY can be changed (it clears or sets the write permission); the
// other bits are accepted and ignored, since hidden follows the name here.
bool SetFileAttributes(const std::wstring& path, unsigned long attributes);

// One folder; its parent must exist (else ERROR_PATH_NOT_FOUND);
// ERROR_ALREADY_EXISTS when something is there.
bool CreateDirectory(const std::wstring& path);
// The shell's form that makes every missing folder of the path. Returns a
// Windows error number: ERROR_SUCCESS, ERROR_ALREADY_EXISTS when the folder
// (or a file of that name) is already there, ERROR_BAD_PATHNAME for a relative
// path ("a\b"; a drive-relative "X:a" starts at the drive's current folder),
// ERROR_PATH_NOT_FOUND when a file is in the way, or the failure's number.
int CreateDirectoryTree(const std::wstring& path);
// An empty folder only: ERROR_DIR_NOT_EMPTY otherwise, ERROR_DIRECTORY for a file.
// A mount point stays (ERROR_SHARING_VIOLATION). The calls that remove, move
// or rename refuse the root of a drive, the network root, a server and a
// share with ERROR_ACCESS_DENIED, and the current folder and every folder
// that holds it with ERROR_SHARING_VIOLATION (MapForRemoval in
// WinPathMapping.h).
bool RemoveDirectory(const std::wstring& path);
// A file only: a folder or a read-only file gives ERROR_ACCESS_DENIED; a
// file mounted there stays (ERROR_SHARING_VIOLATION).
bool DeleteFile(const std::wstring& path);
// Moves or renames a file or a whole folder; fails with ERROR_ALREADY_EXISTS
// when the target exists, ERROR_ACCESS_DENIED when either path is the root of
// a drive, the network root, a server or a share. Across file systems a file
// is copied and deleted, and so is a folder with everything in it (removed
// from its source as RemoveTree removes it). A folder holding anything but
// folders, regular files and links is not copied: the move fails and leaves
// no target. A source that cannot then be removed wholly (a mount point
// inside it) fails the move: the whole copy stays at the
// target, and what could not be removed stays at the source. A mount point
// itself never leaves its place (ERROR_SHARING_VIOLATION; across file
// systems once it is copied, as above); within a file system, a folder that
// holds one is renamed with it.
bool MoveFile(const std::wstring& from, const std::wstring& to);
// As MoveFile; with MOVEFILE_REPLACE_EXISTING an existing target file is
// replaced (a target folder never is).
bool MoveFileEx(const std::wstring& from, const std::wstring& to, unsigned long flags);
// Copies a file with its permissions and modification time. Fails with
// ERROR_FILE_EXISTS when the target exists and failIfExists is set,
// ERROR_ACCESS_DENIED for a folder or a read-only target, and for a source
// or a target that is no regular file (never waited on), and
// ERROR_SHARING_VIOLATION when both names are the same file (the file is
// then left untouched). A copy that fails part-way leaves no target.
bool CopyFile(const std::wstring& from, const std::wstring& to, bool failIfExists);

// The size of a file; false for a folder or anything else that is no regular
// file (ERROR_ACCESS_DENIED, never waited on) or a file that cannot be opened
// for reading.
bool GetFileSize(const std::wstring& path, std::uint64_t& size);

// File times in seconds since 1970-01-01 UTC. Creation is the birth time
// where the file system keeps one, else the last change of the status.
struct FileTimes {
    std::int64_t creation = 0;
    std::int64_t lastAccess = 0;
    std::int64_t lastWrite = 0;
};
bool GetFileTimes(const std::wstring& path, FileTimes& times);
bool SetFileLastWriteTime(const std::wstring& path, std::int64_t lastWrite);

// ---- Search ------------------------------------------------------------------
struct FindEntry {
    std::wstring name;
    unsigned long attributes = 0;
    bool isDirectory = false;
    std::uint64_t size = 0;
    FileTimes times;
};

// The entries of a folder whose names match the pattern, with the Windows
// rules: '*' any run, '?' one character (or none before a '.' or at the end),
// "*." names without extension, ".*" at the end also matches no extension (so
// "*.*" matches every name), a "*" before a '.' never passes the name's last
// '.', letter case ignored. Like the Windows search, "." and ".." are listed
// when the pattern matches them, except in a drive root. Entries come sorted
// by name without regard to case, as an NTFS folder gives them. A missing
// folder gives no entries and ERROR_PATH_NOT_FOUND, no match
// ERROR_FILE_NOT_FOUND. An empty folder text means the current directory.
// An entry that is a link has REPARSE_POINT besides the attributes of what
// it leads to, as GetFileAttributes gives them (and is a folder when it
// leads to one); a link that leads nowhere is listed too, with DEVICE and
// REPARSE_POINT.
std::vector<FindEntry> FindFiles(const std::wstring& folder, const std::wstring& pattern);
// The same for one search text "folder\pattern", as the Windows search takes it.
std::vector<FindEntry> FindFiles(const std::wstring& searchText);
// The name test of the search alone.
bool MatchesFilePattern(const std::wstring& name, const std::wstring& pattern);

// ---- Streams -----------------------------------------------------------------
// A stream that reads opens only a regular file; one that only writes may
// also open a device. Anything else (a folder, a FIFO, a socket) is refused
// at once with ERROR_ACCESS_DENIED, never waited on.
// Reads a file as a wide stream in Windows text mode: one byte is one
// character (0-255), CR LF reads as "\n" (a lone CR stays), and a Ctrl-Z byte
// ends the text.
class TextFileReader {
public:
    TextFileReader() = default;
    explicit TextFileReader(const std::wstring& path);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    bool Open(const std::wstring& path);
    bool IsOpen() const { return file_ != nullptr; }
    // The next line without its end; false when the text has ended.
    bool ReadLine(std::wstring& line);
    // The rest of the text, line ends as "\n"; false when the file is not open.
    bool ReadAll(std::wstring& text);
    void Close();

private:
    int NextByte();

    std::FILE* file_ = nullptr;
    bool ended_ = false;
};

// Writes a wide stream in Windows text mode: "\n" is written as CR LF and
// each character as one byte. A character above 255 cannot be written: it is
// left out and the writer reports the failure (Write, Close and Good give
// false from then on).
class TextFileWriter {
public:
    TextFileWriter() = default;
    TextFileWriter(const std::wstring& path, bool append);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // Creates or empties the file, or adds to its end with append.
    bool Open(const std::wstring& path, bool append = false);
    bool IsOpen() const { return file_ != nullptr; }
    bool Write(const std::wstring& text);
    bool WriteLine(const std::wstring& text);
    bool Flush();
    // False when anything written since opening was lost.
    bool Close();
    bool Good() const { return good_; }

private:
    std::FILE* file_ = nullptr;
    bool good_ = true;
};

// A C stream for byte-wise reading or writing ("rb", "wb", "ab", "r+b" ...;
// a 't' or a ",ccs=..." part of a Windows mode is ignored: the stream is
// always binary). Null on failure, with the last error set.
std::FILE* OpenNarrow(const std::wstring& path, const char* mode);

}  // namespace platform
}  // namespace quelmarin
