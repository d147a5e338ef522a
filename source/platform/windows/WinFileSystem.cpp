/*
 * Carries out Windows file-system calls on POSIX: each Windows path is mapped to a POSIX path by
 * MapForCall or MapForRemoval, the POSIX calls do the work, and errno is turned into a Windows
 * error that SetLastError stores. A failing call returns false, INVALID_FILE_ATTRIBUTES, null, an
 * error code or an empty list, with the last error set (CreateDirectoryTree returns its code
 * instead). Many calls first record themselves in CallLog. FindFiles turns its pattern into DOS
 * tokens once, matches every folder entry against them and sorts the result as an NTFS folder
 * lists it. The text streams turn CRLF into "\n" and back, and each byte stands for one character.
 */
#include "platform/windows/WinFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinTreeRemoval.h"
#include "platform/windows/WinCaseMapping.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinPathMapping.h"
#include "platform/windows/WinRegularFile.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

// ---- Errors ------------------------------------------------------------------

bool ParentExists(const std::string& posixPath) {
    // The parent of the path, trailing slashes removed, must be an existing folder; ErrorFromErrno
    // uses this to tell a missing file from a missing folder on the way to it.
    const std::string parent = PosixParentOf(TrimTrailingSlashes(posixPath));
    struct stat st;
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets the last error and gives false, so a failing call can end with "return Fail(...)".
bool Fail(unsigned long error) {
    SetLastError(error);
    return false;
}

// Reads errno, so it must come right after the failing POSIX call, before anything else can change
// errno.
bool FailErrno(const std::string& posixPath) { return Fail(ErrorFromErrno(errno, posixPath)); }

// "a/b/" gives "b"; a path with no slash is its own last name.
std::string LastName(const std::string& posixPath) {
    const std::string path = TrimTrailingSlashes(posixPath);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name starting with '.' stands for the hidden attribute; "." (size 1) and ".." are never
// hidden. ".profile" is hidden.
bool IsHiddenName(const std::string& name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

// Folders get DIRECTORY and never READONLY or DEVICE; anything else that is not a regular file is
// a DEVICE, and one with no write bit for anybody is READONLY. NORMAL is given only when no other
// bit is set. A 0644 "a.txt" gives NORMAL; a 0444 ".x" gives READONLY|HIDDEN.
unsigned long AttributesOf(const struct stat& st, const std::string& name) {
    unsigned long attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        if (!S_ISREG(st.st_mode)) attributes |= FILE_ATTRIBUTE_DEVICE;
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (IsHiddenName(name)) attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// A link's attributes: REPARSE_POINT with those of what it leads to (as a
// link to a folder shows DIRECTORY on Windows); NORMAL stands only alone.
unsigned long LinkAttributes(unsigned long attributes) {
    // NORMAL alone becomes REPARSE_POINT alone; DIRECTORY becomes DIRECTORY|REPARSE_POINT.
    return (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
}

// What the path leads to, as stat(2) gives it, and whether its own last
// name is a link. The name itself is asked first, so one that is no link
// costs a single call; a link, or a name with a trailing separator that is
// no folder, is asked again for what the system finds there. False, with
// errno set, as stat(2) fails.
bool StatOwnName(const std::string& posixPath, struct stat& st, bool& link) {
    const std::string own = TrimTrailingSlashes(posixPath);
    if (::lstat(own.c_str(), &st) != 0) return false;
    link = S_ISLNK(st.st_mode);
    // No link and either no trailing separator or a folder: lstat's answer stands. Otherwise
    // "file/" is asked again through stat, which then fails as the system does for a non-folder
    // followed by a separator.
    if (!link && (own.size() == posixPath.size() || S_ISDIR(st.st_mode))) return true;
    return ::stat(posixPath.c_str(), &st) == 0;
}

// Whether the path names a root: a drive or a share set up as a link here is
// a root there, never a link, and shows as a folder.
bool NamesARoot(const WindowsPathParts& parts) { return parts.names.size() <= (parts.network ? 2u : 0u); }

// A folder never counts as read-only, only a non-folder with every write bit clear; such a file
// cannot be deleted, replaced or written here.
bool IsReadOnlyFile(const struct stat& st) {
    return !S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The creation time starts as st_ctim and is replaced by the birth time only when statx reports
// STATX_BTIME for this file. statx with flags 0 follows links, as stat does. Only whole seconds
// are kept.
FileTimes TimesOf(const std::string& posixPath, const struct stat& st) {
    FileTimes times;
    times.lastAccess = st.st_atim.tv_sec;
    times.lastWrite = st.st_mtim.tv_sec;
    times.creation = st.st_ctim.tv_sec;
    struct statx sx;
    if (::statx(AT_FDCWD, posixPath.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        times.creation = sx.stx_btime.tv_sec;
    }
    return times;
}

// ---- Copying -------------------------------------------------------------------

bool WriteAll(int fd, const char* data, size_t size) {
    // write may take fewer bytes than asked, so the loop goes on until all are written; EINTR
    // retries.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies one file's bytes, permissions and modification time. Both must be
// regular files (the target may be missing): anything else is refused as it
// is. On a failure once the target is open, the target is removed; errno
// tells why.
bool CopyFileContents(const std::string& from, const std::string& to, const struct stat& fromStat) {
    // Both ends open through OpenRegularFile, so anything that is not a regular file is refused.
    // The target is made 0600 so others cannot read it before the source's mode is set at the end.
    const int in = OpenRegularFile(from, O_RDONLY);
    if (in < 0) return false;
    const int out = OpenRegularFile(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        // errno is kept across close(in), so the caller sees why the target's open failed.
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(out, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    // The error is taken before futimens and fchmod, whose own failures are ignored and do not
    // fail the copy.
    int error = errno;
    if (ok) {
        // Access and modification times are both copied from the source.
        const struct timespec times[2] = {fromStat.st_atim, fromStat.st_mtim};
        ::futimens(out, times);
        ::fchmod(out, fromStat.st_mode & 07777);
    }
    // A failing close of the target fails the copy, but only when nothing failed before, so the
    // first error is the one reported.
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    // On any failure the partial target is unlinked and errno set back to the first error.
    if (!ok) {
        ::unlink(to.c_str());
        errno = error;
    }
    return ok;
}

// Copies a folder with everything in it (POSIX paths); the target must not exist.
bool CopyTree(const std::string& from, const std::string& to) {
    struct stat st;
    // lstat, so a link inside the tree is copied as a link and never followed.
    if (::lstat(from.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        // The link is made again with the same text, so a relative link stays relative to its new
        // folder.
        char target[4096];
        const ssize_t size = ::readlink(from.c_str(), target, sizeof target - 1);
        if (size < 0) return false;
        target[size] = '\0';
        return ::symlink(target, to.c_str()) == 0;
    }
    // Anything that is not a folder goes to CopyFileContents, which copies regular files only.
    if (!S_ISDIR(st.st_mode)) return CopyFileContents(from, to, st);
    // The folder is made with the source's permission bits (less the umask) before its entries are
    // copied into it.
    if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) return false;
    DIR* dir = ::opendir(from.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (ok) {
        // errno is cleared so a null readdir can be told apart: the end of the folder leaves errno
        // at 0, a read error sets it.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The first entry that fails stops the loop; the partial copy stays for the caller to
        // remove, as MoveFileEx does with RemovePosixTree.
        ok = CopyTree(JoinPosix(from, name), JoinPosix(to, name));
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return ok;
}

// ---- Wildcards -----------------------------------------------------------------

// The pattern after the Windows search has turned it into its DOS form.
enum class TokenKind { Literal, Star, DosStar, DosQm, DosDot };

// For a Literal, c holds the case-folded character, so matching folds only the name's side.
struct Token {
    TokenKind kind;
    wchar_t c;
};

// '?' and '>' become DosQm; '"', and a '.' before '?', '*' or the end, become DosDot; '<', and a
// '*' before '.', become DosStar; any other '*' a Star; the rest folded literals. "*.txt" gives
// DosStar then the literals ".txt"; "a.*" gives 'a', DosDot, Star, so it matches "a" as well as
// "a.b".
std::vector<Token> TranslatePattern(const std::wstring& pattern) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
        if (c == L'?' || c == L'>') {
            tokens.push_back({TokenKind::DosQm, c});
        } else if (c == L'"' || (c == L'.' && (next == L'?' || next == L'*' || next == L'\0'))) {
            tokens.push_back({TokenKind::DosDot, c});
        } else if (c == L'<' || (c == L'*' && next == L'.')) {
            tokens.push_back({TokenKind::DosStar, c});
        } else if (c == L'*') {
            tokens.push_back({TokenKind::Star, c});
        } else {
            tokens.push_back({TokenKind::Literal, FoldCase(c)});
        }
    }
    return tokens;
}

bool MatchTokens(const std::vector<Token>& tokens, const std::wstring& name) {
    const size_t p = tokens.size();
    const size_t n = name.size();
    // With no '.' in the name lastDot is npos, which no j ever equals, so a DosStar then acts as a
    // Star.
    const size_t lastDot = name.rfind(L'.');
    // match[i][j]: tokens from i match the name from j. Filled backwards.
    std::vector<std::vector<char>> match(p + 1, std::vector<char>(n + 1, 0));
    // With no tokens left, only the end of the name matches.
    match[p][n] = 1;
    // Rows go from the last token back, each from the name's end back, so match[i + 1][*] and
    // match[i][j + 1] are known when match[i][j] is set; time and memory grow as tokens times
    // characters.
    for (size_t i = p; i-- > 0;) {
        for (size_t j = n + 1; j-- > 0;) {
            const bool atEnd = j == n;
            bool ok = false;
            switch (tokens[i].kind) {
                case TokenKind::Literal:
                    ok = !atEnd && FoldCase(name[j]) == tokens[i].c && match[i + 1][j + 1];
                    break;
                case TokenKind::Star:
                    // A Star takes nothing, or takes one character and stays for more.
                    ok = match[i + 1][j] || (!atEnd && match[i][j + 1]);
                    break;
                case TokenKind::DosStar:
                    // Any run that does not take the name's last '.'.
                    ok = match[i + 1][j] || (!atEnd && j != lastDot && match[i][j + 1]);
                    break;
                case TokenKind::DosQm:
                    // One character; at a '.' or at the end, none.
                    ok = (atEnd || name[j] == L'.') ? match[i + 1][j] : match[i + 1][j + 1];
                    break;
                case TokenKind::DosDot:
                    // A '.', or nothing once the name has ended.
                    ok = atEnd ? match[i + 1][j] : (name[j] == L'.' && match[i + 1][j + 1]);
                    break;
            }
            match[i][j] = ok ? 1 : 0;
        }
    }
    // The whole pattern against the whole name.
    return match[0][0] != 0;
}

// Ordering of an NTFS folder: by the upper-case form of the names.
bool NameOrder(const FindEntry& a, const FindEntry& b) {
    // Folded characters decide first, then the shorter name; names that fold alike are ordered by
    // their raw code units, so "A" comes before "a" and the order is total.
    const size_t size = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < size; ++i) {
        const wchar_t x = FoldCase(a.name[i]);
        const wchar_t y = FoldCase(b.name[i]);
        if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// A null mode is logged as empty text.
std::wstring ModeText(const char* mode) { return Utf8ToWide(mode == nullptr ? "" : mode); }

}  // namespace

// ENOENT is FILE_NOT_FOUND when the path's parent folder exists and PATH_NOT_FOUND when it does
// not or no path is given: "/x/missing" with "/x" present gives FILE_NOT_FOUND. Any errno not
// listed gives ERROR_GEN_FAILURE.
unsigned long ErrorFromErrno(int error, const std::string& posixPath) {
    switch (error) {
        case ENOENT:
            return !posixPath.empty() && ParentExists(posixPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case ELOOP: return ERROR_INVALID_NAME;
        case EBADF: return ERROR_INVALID_HANDLE;
        default: return ERROR_GEN_FAILURE;
    }
}


// ---- Attributes and changes -------------------------------------------------------

unsigned long GetFileAttributes(const std::wstring& path) {
    std::string posix;
    WindowsPathParts parts;
    // The parts are kept to know whether the path names a drive or share root, which shows as what
    // its link leads to, without REPARSE_POINT.
    if (!MapForCall(path, posix, parts)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    bool link = false;
    if (!StatOwnName(posix, st, link)) {
        FailErrno(posix);
        return INVALID_FILE_ATTRIBUTES;
    }
    const unsigned long attributes = AttributesOf(st, LastName(posix));
    return link && !NamesARoot(parts) ? LinkAttributes(attributes) : attributes;
}

bool SetFileAttributes(const std::wstring& path, unsigned long attributes) {
    // The text is built only when logging is on.
    if (CallLog::Enabled()) {
        CallLog::Record(L"SetFileAttributes", path + L" " + std::to_wstring(attributes));
    }
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    struct stat st;
    if (::stat(posix.c_str(), &st) != 0) return FailErrno(posix);
    // A folder is accepted unchanged, whatever the attributes asked.
    if (S_ISDIR(st.st_mode)) return true;
    // Only READONLY is read from the attributes. Setting it clears every write bit; clearing it
    // gives back only the owner's: 0664 becomes 0444, and then 0644. stat follows links, so a
    // link's target is changed.
    mode_t mode = st.st_mode & 07777;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
        mode |= S_IWUSR;
    }
    if (::chmod(posix.c_str(), mode) != 0) return FailErrno(posix);
    return true;
}

bool CreateDirectory(const std::wstring& path) {
    CallLog::Record(L"CreateDirectory", path);
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    if (::mkdir(posix.c_str(), 0777) != 0) {
        // ENOENT from mkdir always means a missing folder on the way, never the new name itself,
        // so it is PATH_NOT_FOUND; an existing entry gives ERROR_ALREADY_EXISTS.
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, posix));
    }
    return true;
}

int CreateDirectoryTree(const std::wstring& path) {
    CallLog::Record(L"CreateDirectoryTree", path);
    // The result is a Windows error code (ERROR_SUCCESS when made) and the last error is not set.
    if (HasInvalidPathCharacters(path)) return static_cast<int>(ERROR_INVALID_NAME);
    const WindowsPathParts parts = SplitWindowsPath(path);
    // A relative path, or one without a root, is refused unless it is unusable, in which case the
    // mapping below gives its own error.
    if (parts.relative || (parts.root.empty() && !parts.unusable)) return static_cast<int>(ERROR_BAD_PATHNAME);
    const std::string posix = MapWindowsPathParts(parts);
    if (posix.empty()) return static_cast<int>(parts.error);
    struct stat st;
    // A path that already exists is reported before anything is made.
    if (::stat(posix.c_str(), &st) == 0) return static_cast<int>(ERROR_ALREADY_EXISTS);
    // The mapped path has its existing part matched whatever its case; make
    // every folder after that.
    for (size_t slash = posix.find('/', parts.root.size() + 1); ; slash = posix.find('/', slash + 1)) {
        // The search starts past the root's length, so the root is never made; each prefix up to a
        // slash is taken in turn, the whole path last.
        const std::string folder = slash == std::string::npos ? posix : posix.substr(0, slash);
        if (::stat(folder.c_str(), &st) == 0) {
            // A non-folder on the way means the path cannot be made.
            if (!S_ISDIR(st.st_mode)) return static_cast<int>(ERROR_PATH_NOT_FOUND);
        } else if (::mkdir(folder.c_str(), 0777) != 0) {
            // Made meanwhile by someone else; the last folder then was not made by this call.
            if (errno != EEXIST) return static_cast<int>(ErrorFromErrno(errno, folder));
            // If the last folder came to exist between the first stat and mkdir, the call reports
            // ALREADY_EXISTS as the first stat would have. A slash that is the last character
            // makes that prefix the whole path.
            if (slash == std::string::npos || slash + 1 >= posix.size()) return static_cast<int>(ERROR_ALREADY_EXISTS);
        }
        // Ends after the whole path, or at a trailing separator.
        if (slash == std::string::npos || slash + 1 >= posix.size()) break;
    }
    return static_cast<int>(ERROR_SUCCESS);
}

bool RemoveDirectory(const std::wstring& path) {
    CallLog::Record(L"RemoveDirectory", path);
    std::string posix;
    if (!MapForRemoval(path, posix)) return false;
    struct stat st;
    // lstat on the trimmed name, so a link to a folder gives ERROR_DIRECTORY instead of being
    // followed.
    if (::lstat(TrimTrailingSlashes(posix).c_str(), &st) != 0) return FailErrno(posix);
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (::rmdir(posix.c_str()) != 0) {
        // EEXIST and ENOTEMPTY both mean the folder still holds entries.
        return Fail(errno == EEXIST || errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno, posix));
    }
    return true;
}

bool DeleteFile(const std::wstring& path) {
    CallLog::Record(L"DeleteFile", path);
    std::string posix;
    if (!MapForRemoval(path, posix)) return false;
    struct stat st;
    // lstat, so a link is removed itself, never what it leads to.
    if (::lstat(posix.c_str(), &st) != 0) return FailErrno(posix);
    if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(posix.c_str()) != 0) return FailErrno(posix);
    return true;
}

// A plain move may copy across file systems but never replaces an existing target.
bool MoveFile(const std::wstring& from, const std::wstring& to) { return MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED); }

bool MoveFileEx(const std::wstring& from, const std::wstring& to, unsigned long flags) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"MoveFile", from + L" -> " + to);
    }
    std::string source;
    std::string target;
    // Both paths are mapped for removal, as both entries change. Trailing separators are trimmed
    // so lstat and rename act on the entries themselves.
    if (!MapForRemoval(from, source) || !MapForRemoval(to, target)) return false;
    source = TrimTrailingSlashes(source);
    target = TrimTrailingSlashes(target);
    struct stat sourceStat;
    if (::lstat(source.c_str(), &sourceStat) != 0) return FailErrno(source);
    struct stat targetStat;
    if (::lstat(target.c_str(), &targetStat) == 0) {
        // Equal mapped paths mean one entry named in another letter case, as the mapping matches
        // existing names whatever their case.
        if (target == source) {
            // The same entry, named in another letter case: the name takes the
            // case written.
            const WindowsPathParts parts = SplitWindowsPath(to);
            // No names means a root, which cannot be renamed.
            if (parts.names.empty()) return Fail(ERROR_ACCESS_DENIED);
            const size_t slash = target.rfind('/');
            const std::string parent = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
            const std::string renamed = parent + WideToUtf8(parts.names.back());
            if (::rename(source.c_str(), renamed.c_str()) != 0) return FailErrno(renamed);
            return true;
        }
        // Even with REPLACE_EXISTING, only a file may replace a file, and never a read-only one.
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(targetStat.st_mode) || S_ISDIR(sourceStat.st_mode) || IsReadOnlyFile(targetStat)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    // A rename within one file system moves the entry whole; only EXDEV goes on to copying.
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return FailErrno(target);
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0) return Fail(ERROR_NOT_SAME_DEVICE);
    // Another file system: copy, then remove the source.
    if (S_ISDIR(sourceStat.st_mode)) {
        // A failed copy is removed, and the copy's errno is the one reported.
        if (!CopyTree(source, target)) {
            const int error = errno;
            RemovePosixTree(target);
            errno = error;
            return FailErrno(target);
        }
        // A source that cannot be removed wholly fails the move; the whole
        // copy stays at the target, as nothing else holds all of it now.
        if (!RemovePosixTree(source)) return FailErrno(source);
        return true;
    }
    // A file is copied, then its source unlinked; when the unlink fails both copies stay and the
    // move fails.
    if (!CopyFileContents(source, target, sourceStat)) return FailErrno(target);
    if (::unlink(source.c_str()) != 0) return FailErrno(source);
    return true;
}

bool CopyFile(const std::wstring& from, const std::wstring& to, bool failIfExists) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"CopyFile", from + L" -> " + to + (failIfExists ? L" (fail if exists)" : L""));
    }
    std::string source;
    std::string target;
    // stat follows links, so what a link leads to is copied.
    if (!MapForCall(from, source) || !MapForCall(to, target)) return false;
    struct stat sourceStat;
    if (::stat(source.c_str(), &sourceStat) != 0) return FailErrno(source);
    if (S_ISDIR(sourceStat.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    struct stat targetStat;
    if (::stat(target.c_str(), &targetStat) == 0) {
        // The same file (equal device and inode, as through a link or another letter case) fails
        // before failIfExists is weighed.
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(targetStat.st_mode) || IsReadOnlyFile(targetStat)) return Fail(ERROR_ACCESS_DENIED);
    }
    if (!CopyFileContents(source, target, sourceStat)) return FailErrno(target);
    return true;
}

bool GetFileSize(const std::wstring& path, std::uint64_t& size) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    // OpenRegularFile refuses anything but a regular file, so a folder has no size here; errno
    // tells why.
    const int fd = OpenRegularFile(posix, O_RDONLY);
    if (fd < 0) return FailErrno(posix);
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statted) return Fail(ERROR_GEN_FAILURE);
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool GetFileTimes(const std::wstring& path, FileTimes& times) {
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    struct stat st;
    // stat follows links, so the times are those of what a link leads to.
    if (::stat(posix.c_str(), &st) != 0) return FailErrno(posix);
    times = TimesOf(posix, st);
    return true;
}

bool SetFileLastWriteTime(const std::wstring& path, std::int64_t lastWrite) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"SetFileLastWriteTime", path + L" " + std::to_wstring(lastWrite));
    }
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    struct timespec times[2];
    // UTIME_OMIT keeps the access time; the new write time has whole seconds and no nanoseconds,
    // and utimensat with flags 0 follows links.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(lastWrite);
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, posix.c_str(), times, 0) != 0) return FailErrno(posix);
    return true;
}

// ---- Search ---------------------------------------------------------------------------

bool MatchesFilePattern(const std::wstring& name, const std::wstring& pattern) {
    // The same matching FindFiles uses, without touching the disk.
    return MatchTokens(TranslatePattern(pattern), name);
}

std::vector<FindEntry> FindFiles(const std::wstring& folder, const std::wstring& pattern) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"FindFiles", folder + L"|" + pattern);
    }
    std::vector<FindEntry> entries;
    std::string posix;
    // An empty folder means the current folder, ".".
    if (!MapForCall(folder.empty() ? std::wstring(L".") : folder, posix)) return entries;
    // An empty pattern, or one holding a separator, ':' or '|', is refused with
    // ERROR_INVALID_NAME.
    if (pattern.empty() || pattern.find_first_of(L"\\/:|") != std::wstring::npos) {
        Fail(ERROR_INVALID_NAME);
        return entries;
    }
    DIR* dir = ::opendir(posix.c_str());
    if (dir == nullptr) {
        Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, posix));
        return entries;
    }
    const std::vector<Token> tokens = TranslatePattern(pattern);
    // A drive's root lists neither "." nor ".."; every other folder lists them.
    const bool root = IsDriveRootFolder(posix);
    while (dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (root && (name == "." || name == "..")) continue;
        FindEntry entry;
        entry.name = Utf8ToWide(name);
        // The name is matched before it is asked about, so entries that do not match cost no stat.
        if (!MatchTokens(tokens, entry.name)) continue;
        const std::string full = JoinPosix(posix, name);
        struct stat st;
        bool link = false;
        // A link that leads nowhere is listed as what it is.
        if (!StatOwnName(full, st, link) && ::lstat(full.c_str(), &st) != 0) continue;
        entry.attributes = AttributesOf(st, name);
        if (link) entry.attributes = LinkAttributes(entry.attributes);
        entry.isDirectory = S_ISDIR(st.st_mode);
        // Folders have size 0.
        entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        entry.times = TimesOf(full, st);
        entries.push_back(entry);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const FindEntry& a, const FindEntry& b) {
        // "." and ".." first, as the search gives them.
        const int rankA = a.name == L"." ? 0 : a.name == L".." ? 1 : 2;
        const int rankB = b.name == L"." ? 0 : b.name == L".." ? 1 : 2;
        if (rankA != rankB) return rankA < rankB;
        return NameOrder(a, b);
    });
    // An empty result gives ERROR_FILE_NOT_FOUND, any other ERROR_NO_MORE_FILES.
    SetLastError(entries.empty() ? ERROR_FILE_NOT_FOUND : ERROR_NO_MORE_FILES);
    return entries;
}

std::vector<FindEntry> FindFiles(const std::wstring& searchText) {
    const size_t cut = searchText.find_last_of(L"\\/");
    // Split at the last separator, which stays with the folder: "C:\x\*.txt" searches "C:\x\" for
    // "*.txt".
    if (cut != std::wstring::npos) return FindFiles(searchText.substr(0, cut + 1), searchText.substr(cut + 1));
    if (searchText.size() >= 2 && IsDriveLetter(searchText[0]) && searchText[1] == L':') {
        // "C:*.txt" searches "C:" for "*.txt"; a text with neither searches the current folder.
        return FindFiles(searchText.substr(0, 2), searchText.substr(2));  // the drive's current folder
    }
    return FindFiles(std::wstring(), searchText);
}

// ---- Streams --------------------------------------------------------------------------

TextFileReader::TextFileReader(const std::wstring& path) { Open(path); }

TextFileReader::~TextFileReader() { Close(); }

// Any file open before is closed first, so one reader may open file after file.
bool TextFileReader::Open(const std::wstring& path) {
    Close();
    CallLog::Record(L"OpenTextRead", path);
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    file_ = OpenFileStream(posix, "r");
    if (file_ == nullptr) return FailErrno(posix);
    ended_ = false;
    return true;
}

// A 0x1A byte ends the text as the file's end does; ended_ keeps every later call at EOF even when
// bytes follow it.
int TextFileReader::NextByte() {
    if (file_ == nullptr || ended_) return EOF;
    const int c = std::getc(file_);
    if (c == EOF || c == 0x1A) {
        ended_ = true;
        return EOF;
    }
    return c;
}

// False only when no byte is left at the start; a last line without "\n" is still true. "\r\n" and
// "\n" end a line; a lone '\r' stays: "a\r\rb\n" reads as "a\r\rb". Each byte becomes one
// character.
bool TextFileReader::ReadLine(std::wstring& line) {
    line.clear();
    int c = NextByte();
    if (c == EOF) return false;
    while (c != EOF) {
        if (c == '\n') return true;
        if (c == '\r') {
            const int next = NextByte();
            if (next == '\n') return true;
            line += L'\r';
            c = next;
            continue;
        }
        line += static_cast<wchar_t>(c);
        c = NextByte();
    }
    return true;
}

// Reads from where the reader stands, turning each "\r\n" into "\n"; true even when nothing is
// left, false only with no open file.
bool TextFileReader::ReadAll(std::wstring& text) {
    text.clear();
    if (file_ == nullptr) return false;
    int c = NextByte();
    while (c != EOF) {
        if (c == '\r') {
            const int next = NextByte();
            if (next == '\n') {
                text += L'\n';
                c = NextByte();
            } else {
                text += L'\r';
                c = next;
            }
            continue;
        }
        text += static_cast<wchar_t>(c);
        c = NextByte();
    }
    return true;
}

void TextFileReader::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    ended_ = false;
}

TextFileWriter::TextFileWriter(const std::wstring& path, bool append) { Open(path, append); }

TextFileWriter::~TextFileWriter() { Close(); }

// good_ starts true on each Open. An existing folder or read-only file is refused with
// ERROR_ACCESS_DENIED before fopen; "w" empties the file, "a" adds to its end.
bool TextFileWriter::Open(const std::wstring& path, bool append) {
    Close();
    CallLog::Record(append ? L"OpenTextAppend" : L"OpenTextWrite", path);
    good_ = true;
    std::string posix;
    if (!MapForCall(path, posix)) return false;
    struct stat st;
    if (::stat(posix.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnlyFile(st))) return Fail(ERROR_ACCESS_DENIED);
    file_ = OpenFileStream(posix, append ? "a" : "w");
    if (file_ == nullptr) return FailErrno(posix);
    return true;
}

// "\n" becomes "\r\n"; a character up to 0xFF is one byte, a higher one is dropped and clears
// good_, while the rest is still written. good_ stays false until the next Open, so later Write,
// Flush and Close calls return false too.
bool TextFileWriter::Write(const std::wstring& text) {
    if (file_ == nullptr) return false;
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (wchar_t c : text) {
        if (c == L'\n') {
            bytes += "\r\n";
        } else if (c >= 0 && c <= 0xFF) {
            bytes += static_cast<char>(static_cast<unsigned char>(c));
        } else {
            good_ = false;
        }
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) good_ = false;
    return good_;
}

bool TextFileWriter::WriteLine(const std::wstring& text) { return Write(text + L"\n"); }

bool TextFileWriter::Flush() {
    if (file_ == nullptr) return false;
    if (std::fflush(file_) != 0) good_ = false;
    return good_;
}

bool TextFileWriter::Close() {
    // Without a file it still reports earlier failures through good_.
    if (file_ == nullptr) return good_;
    if (std::fclose(file_) != 0) good_ = false;
    file_ = nullptr;
    return good_;
}

std::FILE* OpenNarrow(const std::wstring& path, const char* mode) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"OpenNarrow", path + L" " + ModeText(mode));
    }
    std::string posix;
    if (!MapForCall(path, posix)) return nullptr;
    std::string posixMode;
    // Reading stops at ',' so an ", ccs=..." part is dropped, and 't', 'b' and spaces are removed:
    // "rt+, ccs=UTF-8" gives "r+".
    for (const char* c = mode == nullptr ? "" : mode; *c != '\0' && *c != ','; ++c) {
        if (*c != 't' && *c != 'b' && *c != ' ') posixMode += *c;
    }
    // A null or empty mode, or one not starting with 'r', 'w' or 'a', gives
    // ERROR_INVALID_PARAMETER.
    if (posixMode.empty() || std::strchr("rwa", posixMode[0]) == nullptr) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::FILE* file = OpenFileStream(posix, posixMode.c_str());
    if (file == nullptr) FailErrno(posix);
    return file;
}

}  // namespace platform
}  // namespace quelmarin
