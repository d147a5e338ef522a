#include "common/files/QelZipExtractor.h"

#include <fcntl.h>
#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include "common/files/QelZipArchiveFile.h"
#include "common/files/QelZipTarget.h"
#include "common/foundation/QelSharedConstants.h"
#include "platform/windows/WinCrt.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileFlusher.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinText.h"

namespace quelmarin {

namespace {

// Entry data go through one buffer of this size: large reads from the
// reader and large writes to the output file.
constexpr size_t kCopyBufferSize = 1024 * 1024;
// Stored names hold at most 65535 bytes.
constexpr size_t kNameBufferSize = 65536;

std::wstring Wide(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

[[noreturn]] void Fail(const std::string& message) { throw QelZipError(message); }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// A file written whole that could not be put on the disk.
[[noreturn]] void FailFlush(const platform::FileFlusher& flusher) {
    const std::wstring& path = flusher.FailedPath();
    if (path.empty()) throw QelZipFlushError("Error writing a file to the disk");
    throw QelZipFlushError("Error writing file " + Quoted(platform::WideToUtf8(path)) + " to the disk");
}

// Opens the file of that name in the folder, as QelZipTarget::OpenFile does.
// When the process is out of descriptors, the files the flusher holds are
// flushed and closed first, and it keeps fewer open from then on.
std::FILE* OpenEntryFile(QelZipTarget& target, QelZipTarget::Folder& folder, const std::string& name,
                         std::string& local, platform::FileFlusher* flusher) {
    std::FILE* stream = target.OpenFile(folder, name, local);
    while (stream == nullptr && flusher != nullptr && (errno == EMFILE || errno == ENFILE) &&
           flusher->GiveBackHandles()) {
        stream = target.OpenFile(folder, name, local);
    }
    return stream;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    return folder + "/" + name;
}

// A path as the user reads it: every separator a backslash, runs of them
// collapsed (a leading "\\" of a network path stays).
std::string SystemPath(const std::string& path) {
    std::string text;
    text.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) {
            text += path[i];
        } else if (i < 2 || text.empty() || text.back() != '\\') {
            text += '\\';
        }
    }
    return text;
}

// The name of a compression method the reader does not unpack.
std::string MethodName(int method) {
    switch (method) {
        case 1: return "Shrink";
        case 6: return "Implode";
        case 9: return "Deflate64";
        case 12: return "bzip2";
        case 14: return "LZMA";
        case 93: return "Zstandard";
        case 95: return "XZ";
        case 98: return "PPMd";
        default: return std::string();
    }
}

}  // namespace

const std::string QelZipFolder::kSeparator = QelSharedConstants::BACKSLASH;

struct QelZipExtractor::Impl {
    unzFile handle = nullptr;
    QelZipArchiveFile archive;
    std::vector<char> name;
    std::vector<char> buffer;

    // The extraction in progress: its destination and the folders it
    // writes into, and what flushes its files, when asked for.
    QelZipTarget target;
    platform::FileFlusher* flusher = nullptr;
};

// ----- Opening and closing ----------------------------------------------------------------

QelZipExtractor::QelZipExtractor(const std::string& archivePath)
    : m_archivePath(archivePath), m_impl(new Impl) {
    zlib_filefunc64_def functions = m_impl->archive.Functions();
    m_impl->handle = archivePath.empty() ? nullptr : unzOpen2_64(archivePath.c_str(), &functions);
    if (m_impl->handle == nullptr && !IsEmptyArchive(archivePath)) Fail("Error loading zip file!");
    m_open = true;
}

bool QelZipExtractor::IsEmptyArchive(const std::string& archivePath) {
    // The reader never finds an end record at the very start of the file, so
    // an archive without entries (nothing but that record) is known here: no
    // entries, no central directory, its comment within the file.
    std::FILE* file = platform::OpenNarrow(Wide(archivePath), "rb");
    if (file == nullptr) return false;
    unsigned char record[22];
    const bool read = std::fread(record, 1, sizeof record, file) == sizeof record;
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(file) : -1;
    std::fclose(file);
    if (!read || size < 0) return false;
    static const unsigned char kEmpty[20] = {0x50, 0x4b, 0x05, 0x06};
    const long commentLength = record[20] | (record[21] << 8);
    return std::memcmp(record, kEmpty, sizeof kEmpty) == 0 && 22 + commentLength <= size;
}

QelZipExtractor::~QelZipExtractor() { Close(); }

void QelZipExtractor::Close() {
    if (!m_open) return;
    if (m_impl->handle != nullptr) unzClose(m_impl->handle);
    m_impl->handle = nullptr;
    m_open = false;
}

// ----- Walking the entries ----------------------------------------------------------------

bool QelZipExtractor::GoToFirstEntry() {
    if (!m_open) Fail("Error loading zip file!");
    if (m_impl->handle == nullptr) return false;  // an archive without entries
    unz_global_info64 global;
    if (unzGetGlobalInfo64(m_impl->handle, &global) != UNZ_OK) Fail("Error, couln't get the current entry info");
    // The reader cannot step onto the first entry of an empty archive.
    if (global.number_entry == 0) return false;
    if (unzGoToFirstFile(m_impl->handle) != UNZ_OK) Fail("Error, couln't get the current entry info");
    return true;
}

bool QelZipExtractor::GoToNextEntry() {
    const int status = unzGoToNextFile(m_impl->handle);
    if (status == UNZ_END_OF_LIST_OF_FILE) return false;
    if (status != UNZ_OK) Fail("Error, couln't get the current entry info");
    return true;
}

QelZipEntryInfo QelZipExtractor::GetCurrentEntry() {
    // The buffer holds the longest name the format allows.
    std::vector<char>& name = m_impl->name;
    if (name.empty()) name.resize(kNameBufferSize);
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(m_impl->handle, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
        Fail("Error, couln't get the current entry info");
    }

    QelZipEntryInfo entry;
    entry.name.assign(name.data(), std::min<size_t>(info.size_filename, name.size()));
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    entry.dosDateTime = static_cast<uint32_t>(info.dosDate);
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.method = static_cast<int>(info.compression_method);
    entry.encrypted = (info.flag & 1) != 0;
    entry.second = static_cast<int>(info.tmu_date.tm_sec);
    entry.minute = static_cast<int>(info.tmu_date.tm_min);
    entry.hour = static_cast<int>(info.tmu_date.tm_hour);
    entry.day = static_cast<int>(info.tmu_date.tm_mday);
    entry.month = static_cast<int>(info.tmu_date.tm_mon);
    entry.year = static_cast<int>(info.tmu_date.tm_year);
    return entry;
}

std::vector<QelZipEntryInfo> QelZipExtractor::GetEntries() {
    std::vector<QelZipEntryInfo> entries;
    if (!GoToFirstEntry()) return entries;
    do {
        entries.push_back(GetCurrentEntry());
    } while (GoToNextEntry());
    return entries;
}

// ----- Entry names ------------------------------------------------------------------------

std::string QelZipExtractor::SafeRelativeName(const std::string& storedName, bool stripTopFolder) {
    if (storedName.empty()) Fail("Refused an internal file without a name in zip");
    if (storedName.find('\0') != std::string::npos) {
        Fail("Refused internal file " + Quoted(storedName.c_str()) + " in zip: its name holds a zero byte");
    }
    std::string name = storedName;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (stripTopFolder && name[0] != '/') {
        const size_t separator = name.find('/');
        if (separator != std::string::npos) name.erase(0, separator + 1);
    }

    // The parts that name something; a ".." or a drive would lead outside.
    const std::string refused =
        "Refused internal file " + Quoted(storedName) + " in zip: it would be written outside the target folder";
    std::string relative;
    bool folder = false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        folder = part.empty() || part == ".";
        if (part == "..") Fail(refused);
        if (relative.empty() && part.size() >= 2 && IsDriveLetter(part[0]) && part[1] == ':') Fail(refused);
        if (!folder) relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (folder && !relative.empty()) relative += '/';
    return relative;
}

// ----- Extraction -------------------------------------------------------------------------

namespace {

// The most folders a name may lie in below the destination: the flush that
// puts an extracted tree on the disk (FlushTree) takes no deeper folder, so
// a tree that would hold one could never be made lasting.
constexpr size_t kMaxFolderDepth = static_cast<size_t>(platform::kMaxTreeFlushDepth - 1);

// How many folders deep below the destination a relative name (as
// SafeRelativeName gives it) lands: its folder parts, and for a folder entry
// the folder itself. A part of nothing but dots and blanks is no folder on
// the disk (QelZipTarget drops it), so it adds no level.
size_t FolderDepth(const std::string& relativeName) {
    // Every part followed by a separator is a folder: for a folder entry,
    // its own last part too.
    size_t depth = 0;
    size_t start = 0;
    for (size_t end = relativeName.find('/'); end != std::string::npos; end = relativeName.find('/', start)) {
        if (relativeName.find_first_not_of(". ", start) < end) ++depth;
        start = end + 1;
    }
    return depth;
}

// Throws, naming the entry and why, when the relative name lands deeper
// below the destination than an extracted tree may be.
void CheckFolderDepth(const std::string& destination, const std::string& relativeName) {
    const size_t depth = FolderDepth(relativeName);
    if (depth <= kMaxFolderDepth) return;
    const bool isFolder = relativeName.back() == '/';
    const std::string name = isFolder ? relativeName.substr(0, relativeName.size() - 1) : relativeName;
    Fail(std::string(isFolder ? "Error creating folder " : "Error creating file ") +
         Quoted(SystemPath(Join(destination, name))) + ": it lies " + std::to_string(depth) +
         " folders deep, more than the " + std::to_string(kMaxFolderDepth) + " supported");
}

}  // namespace

bool QelZipExtractor::ExtractAll(const std::string& destination, bool destinationMade,
                                 platform::FlushedFiles* flushed) {
    return ExtractFlushing(destination, false, destinationMade, flushed);
}

bool QelZipExtractor::ExtractAllStripped(const std::string& destination, bool destinationMade,
                                         platform::FlushedFiles* flushed) {
    return ExtractFlushing(destination, true, destinationMade, flushed);
}

bool QelZipExtractor::ExtractFlushing(const std::string& destination, bool stripTopFolder, bool destinationMade,
                                      platform::FlushedFiles* flushed) {
    if (flushed == nullptr) return Extract(destination, stripTopFolder, destinationMade);
    // The flusher outlives the extraction: however it ends, its threads
    // have flushed and closed every file handed to them, and are joined,
    // before this returns or throws.
    platform::FileFlusher flusher;
    struct Detach {
        Impl& x;
        ~Detach() { x.flusher = nullptr; }
    } detach{*m_impl};
    m_impl->flusher = &flusher;
    const bool extracted = Extract(destination, stripTopFolder, destinationMade);
    if (!flusher.Finish()) FailFlush(flusher);
    flushed->insert(flusher.Flushed().begin(), flusher.Flushed().end());
    return extracted;
}

bool QelZipExtractor::Extract(const std::string& destination, bool stripTopFolder, bool destinationMade) {
    // Every name is checked before anything is written: one that would lead
    // outside the destination, and one that no Windows file can have, leave
    // the destination untouched. The walk keeps no list of the entries; what
    // grows with the archive is the names kept of the folders written into
    // (QelZipTarget). A path too long for the file system is one of them,
    // and so is a name that lies more folders deep than an extracted tree
    // may be (CheckFolderDepth).
    struct Ending {
        QelZipTarget& target;
        ~Ending() { target.End(); }
    } ending{m_impl->target};
    m_impl->target.Begin(destination, destinationMade);
    if (GoToFirstEntry()) {
        do {
            const std::string name = SafeRelativeName(GetCurrentEntry().name, stripTopFolder);
            if (!QelZipTarget::CanName(name)) Fail(CreationFailure(destination, name));
            if (!name.empty()) {
                CheckPathLength(name);
                CheckFolderDepth(destination, name);
            }
        } while (GoToNextEntry());
    }
    if (!GoToFirstEntry()) return true;
    do {
        const QelZipEntryInfo entry = GetCurrentEntry();
        const std::string name = SafeRelativeName(entry.name, stripTopFolder);
        if (!name.empty()) ExtractEntryToFile(entry, name);  // empty: the top folder, the destination
    } while (GoToNextEntry());
    return true;
}

std::string QelZipExtractor::CreationFailure(const std::string& destination, const std::string& relativeName) {
    const bool isFolder = !relativeName.empty() && relativeName.back() == '/';
    if (isFolder) {
        return "Error creating folder " +
               Quoted(SystemPath(Join(destination, relativeName.substr(0, relativeName.size() - 1))));
    }
    return "Error creating file " + Quoted(SystemPath(Join(destination, relativeName)));
}

void QelZipExtractor::CheckPathLength(const std::string& relativeName) {
    // Long names are fine as long as the file system can take the whole path;
    // refusing longer ones early also bounds the folder creation.
    const QelZipTarget& target = m_impl->target;
    if (target.DestinationLocalLength() + 1 + relativeName.size() >= PATH_MAX) {
        Fail("Error creating file " + Quoted(SystemPath(Join(target.Destination(), relativeName))) +
             ": the path is too long");
    }
}

bool QelZipExtractor::ExtractEntryToFile(const QelZipEntryInfo& entry, const std::string& relativeName) {
    if (!entry.IsValid() || relativeName.empty()) return false;
    Impl& x = *m_impl;
    QelZipTarget& target = x.target;
    const std::string path = Join(target.Destination(), relativeName);

    const bool isFolder = relativeName.back() == '/';
    const std::string name = isFolder ? relativeName.substr(0, relativeName.size() - 1) : relativeName;
    const size_t cut = name.rfind('/');
    const std::string folderName = isFolder ? name : cut == std::string::npos ? std::string() : name.substr(0, cut);
    QelZipTarget::Folder* folder = target.FolderOf(folderName);
    if (isFolder) {
        if (folder == nullptr) Fail(CreationFailure(target.Destination(), relativeName));
        return true;
    }

    if (entry.encrypted) Fail("Internal file " + Quoted(entry.name) + " in zip is encrypted");
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
        const std::string method = MethodName(entry.method);
        Fail("Internal file " + Quoted(entry.name) + " in zip uses compression method " +
             std::to_string(entry.method) + (method.empty() ? "" : " (" + method + ")") + ", which is not supported");
    }

    const std::string fileName = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string local;
    std::FILE* stream = folder == nullptr ? nullptr : OpenEntryFile(target, *folder, fileName, local, x.flusher);
    if (stream == nullptr) Fail(CreationFailure(target.Destination(), relativeName));
    std::setvbuf(stream, nullptr, _IONBF, 0);

    // A file known to be incomplete or wrong is not left behind.
    CopyResult copy;
    try {
        copy = CopyEntryToStream(entry, stream);
    } catch (...) {
        std::fclose(stream);
        ::unlink(local.c_str());
        throw;
    }
    std::string failure;
    if (copy.writeFailed) {
        failure = "Error writing file " + Quoted(SystemPath(path));
    } else if (copy.readStatus != 0) {
        failure = ReadFailure(entry, copy.readStatus);
    } else if (copy.copied != entry.uncompressedSize) {
        // The reader checks the CRC only when it read the announced size.
        failure = "Internal file " + Quoted(entry.name) + " in zip is damaged: its data do not match its size";
    } else {
        const int status = unzCloseCurrentFile(x.handle);
        if (status == UNZ_CRCERROR) {
            failure = "Internal file " + Quoted(entry.name) + " in zip is damaged: its data do not match its CRC";
        } else if (status != UNZ_OK) {
            failure = "Error " + std::to_string(status) + " openinginternal file " + Quoted(entry.name) + " in zip";
        }
    }
    if (failure.empty()) SetFileTime(stream, entry.dosDateTime);
    if (failure.empty() && x.flusher != nullptr) {
        // Taken, flushed and closed by the flusher's threads.
        if (!x.flusher->Hand(stream)) FailFlush(*x.flusher);
        return true;
    }
    if (std::fclose(stream) != 0 && failure.empty()) failure = "Error writing file " + Quoted(SystemPath(path));
    if (!failure.empty()) {
        ::unlink(local.c_str());
        Fail(failure);
    }
    return true;
}

namespace {

// A file's write-back is started while it is written once it holds this
// many bytes.
constexpr uint64_t kWriteBackFromSize = 64 * 1024;

}  // namespace

QelZipExtractor::CopyResult QelZipExtractor::CopyEntryToStream(const QelZipEntryInfo& entry, std::FILE* stream) {
    const char* password = m_password.empty() ? nullptr : m_password.c_str();
    const int opened = unzOpenCurrentFilePassword(m_impl->handle, password);
    // The method was checked before: a refusal now is the entry's own header.
    if (opened == UNZ_BADZIPFILE) {
        Fail("Internal file " + Quoted(entry.name) + " in zip is damaged: its header cannot be read");
    }
    if (opened != UNZ_OK) {
        Fail("Error " + std::to_string(opened) + " opening internal file " + Quoted(entry.name) + " in zip");
    }
    std::vector<char>& buffer = m_impl->buffer;
    if (buffer.empty()) buffer.resize(kCopyBufferSize);
    m_impl->archive.Watch();
    CopyResult result;
    uint64_t writeBackStarted = 0;
    for (;;) {
        const int read = unzReadCurrentFile(m_impl->handle, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read == 0) break;
        if (read < 0) {
            result.readStatus = read;
            break;
        }
        const size_t count = static_cast<size_t>(read);
        if (std::fwrite(buffer.data(), 1, count, stream) != count) {
            result.writeFailed = true;
            break;
        }
        result.copied += count;
        // A file's data start for the disk as soon as they are written, so
        // the flush that makes the build lasting finds them written or on
        // their way. Small files are left to that flush, which starts them
        // in groups: one call each here would cost more than writing them.
        if (result.copied >= kWriteBackFromSize) {
            platform::StartWriteBack(stream, writeBackStarted, result.copied - writeBackStarted);
            writeBackStarted = result.copied;
        }
    }
    if (!result.writeFailed && std::fflush(stream) != 0) result.writeFailed = true;
    return result;
}

std::string QelZipExtractor::ReadFailure(const QelZipEntryInfo& entry, int status) const {
    const std::string file = "internal file " + Quoted(entry.name) + " in zip";
    if (status == UNZ_ERRNO && m_impl->archive.RanPastEnd()) {
        return "Internal file " + Quoted(entry.name) + " in zip is damaged: its data run past the end of the archive";
    }
    if (status == UNZ_ERRNO) return "Error reading " + file + ": the archive could not be read";
    if (status == Z_DATA_ERROR || status == Z_BUF_ERROR) {
        return "Internal file " + Quoted(entry.name) + " in zip is damaged: its compressed data cannot be unpacked";
    }
    if (status == Z_MEM_ERROR) return "Error reading " + file + ": not enough memory";
    return "Error " + std::to_string(status) + " reading " + file;
}

void QelZipExtractor::SetFileTime(std::FILE* stream, uint32_t dosDateTime) {
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    std::tm local{};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>((time & 0x1F) * 2);
    local.tm_isdst = -1;
    const int64_t utc = platform::CrtMkTime(local);
    if (utc < 0) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(utc);
    times[1].tv_nsec = 0;
    ::futimens(::fileno(stream), times);
}

// ----- Folders ----------------------------------------------------------------------------

std::string QelZipFolder::ParentOf(const std::string& path) {
    if (path.empty()) return std::string();
    // A path that ends with a separator gives the path without it, so a
    // folder entry makes its own folder.
    const size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string QelZipFolder::Normalize(const std::string& path) {
    std::string text = path;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    while (text.compare(0, 2, "./") == 0) text.erase(0, 2);
    // A leading "//" (a network path) stays.
    for (size_t at = text.find("//", 1); at != std::string::npos; at = text.find("//", at)) text.erase(at, 1);
    for (size_t at = text.find("/./"); at != std::string::npos; at = text.find("/./", at)) text.erase(at, 2);

    // "x/../" is resolved from the end; a run of ".." is resolved from its
    // first element, and a ".." with no folder before it stays.
    size_t search = std::string::npos;
    for (;;) {
        const size_t up = text.rfind("/../", search);
        if (up == std::string::npos || up == 0) break;
        const size_t before = text.rfind('/', up - 1);
        if (before == std::string::npos) break;
        if (text.compare(before, 4, "/../") == 0) {
            search = before;
            continue;
        }
        text.erase(before, up + 3 - before);
        search = std::string::npos;
    }
    return text;
}

bool QelZipFolder::IsFolder(const std::string& path) {
    const unsigned long attributes = platform::GetFileAttributes(Wide(path));
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool QelZipFolder::Exists(const std::string& path) {
    return platform::GetFileAttributes(Wide(path)) != platform::INVALID_FILE_ATTRIBUTES;
}

namespace {

bool IsWritableFolder(const std::string& path) {
    const unsigned long attributes = platform::GetFileAttributes(Wide(path));
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & platform::FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace

bool QelZipFolder::Create(const std::string& folder, const std::string& parent) {
    const std::string path = parent.empty() ? folder : parent + kSeparator + folder;
    if (IsWritableFolder(path)) return true;
    if (!parent.empty() && !IsWritableFolder(parent)) return false;
    const std::string normalized = Normalize(path);
    const std::string above = ParentOf(normalized);
    if (!above.empty() && !Exists(above)) Create(above, std::string());
    return !normalized.empty() && platform::CreateDirectory(Wide(normalized));
}

}  // namespace quelmarin
