#include "common/files/QelZipExtractor.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <climits>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "common/foundation/QelSharedConstants.h"
#include "platform/windows/WinCrt.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinText.h"

namespace quelmarin {

namespace {

constexpr size_t kBufferSize = 8192;
constexpr long kEndRecordSize = 22;
constexpr long kEndRecordSearch = kEndRecordSize + 0xFFFF;

std::wstring Wide(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const std::string QelZipFolder::kSeparator = QelSharedConstants::BACKSLASH;

struct QelZipExtractor::Impl {
    unzFile handle = nullptr;
};

// ----- Opening and closing ----------------------------------------------------------------

QelZipExtractor::QelZipExtractor(const std::string& archivePath)
    : m_archivePath(archivePath), m_impl(new Impl) {
    // The end record must close the file exactly: a download cut short by
    // even a few bytes is refused, though the reader would accept it.
    uint64_t entryCount = 0;
    if (!ReadEndRecord(archivePath, entryCount)) Fail("Error loading zip file!");

    // The reader opens the file itself, so it gets the local form of the path.
    const std::string posixPath = platform::ToPosixPath(Wide(archivePath));
    zlib_filefunc64_def fileFunctions;
    fill_fopen64_filefunc(&fileFunctions);
    m_impl->handle = posixPath.empty() ? nullptr : unzOpen2_64(posixPath.c_str(), &fileFunctions);
    // The reader cannot open an archive that holds nothing but its end
    // record; that one is simply empty.
    if (m_impl->handle == nullptr && entryCount != 0) Fail("Error loading zip file!");
    m_open = true;
}

bool QelZipExtractor::ReadEndRecord(const std::string& archivePath, uint64_t& entryCount) {
    // The end record (22 bytes and a comment of at most 65535) sits at the
    // end of the file; its comment length must reach exactly to the end.
    std::FILE* file = platform::OpenNarrow(Wide(archivePath), "rb");
    if (file == nullptr) return false;
    std::vector<unsigned char> tail;
    bool found = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        const long length = size < kEndRecordSearch ? size : kEndRecordSearch;
        tail.resize(static_cast<size_t>(length > 0 ? length : 0));
        if (length >= kEndRecordSize && std::fseek(file, size - length, SEEK_SET) == 0 &&
            std::fread(tail.data(), 1, tail.size(), file) == tail.size()) {
            for (size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
                const unsigned char* r = tail.data() + at;
                if (r[0] != 0x50 || r[1] != 0x4b || r[2] != 0x05 || r[3] != 0x06) continue;
                const size_t commentLength = static_cast<size_t>(r[20] | (r[21] << 8));
                if (at + kEndRecordSize + commentLength != tail.size()) continue;
                entryCount = static_cast<uint64_t>(r[10] | (r[11] << 8));
                found = true;
                break;
            }
        }
    }
    std::fclose(file);
    return found;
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
    if (m_impl->handle == nullptr) return false;  // an empty archive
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
    // First the sizes, then the name in a buffer that holds it whole, however
    // long it is (the format allows 65535 bytes).
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(m_impl->handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        Fail("Error, couln't get the current entry info");
    }
    std::string name(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(m_impl->handle, &info, &name[0], static_cast<uLong>(name.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
        Fail("Error, couln't get the current entry info");
    }
    name.resize(info.size_filename);

    QelZipEntryInfo entry;
    entry.name = std::move(name);
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    entry.dosDateTime = static_cast<uint32_t>(info.dosDate);
    entry.crc = static_cast<uint32_t>(info.crc);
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

    // Nothing may lead outside the destination: no root, no drive, no "..".
    const std::string refused =
        "Refused internal file " + Quoted(storedName) + " in zip: it would be written outside the target folder";
    if (!name.empty() && name[0] == '/') Fail(refused);
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') Fail(refused);
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) Fail(refused);
        start = end + 1;
    }
    return name;
}

// ----- Extraction -------------------------------------------------------------------------

bool QelZipExtractor::ExtractAll(const std::string& destination) { return Extract(destination, false); }

bool QelZipExtractor::ExtractAllStripped(const std::string& destination) { return Extract(destination, true); }

bool QelZipExtractor::Extract(const std::string& destination, bool stripTopFolder) {
    // Every name is checked before anything is written, so a hostile archive
    // leaves the destination untouched. The walk keeps no list: memory stays
    // the same whatever the number of entries.
    if (GoToFirstEntry()) {
        do {
            SafeRelativeName(GetCurrentEntry().name, stripTopFolder);
        } while (GoToNextEntry());
    }
    if (!GoToFirstEntry()) return true;
    do {
        const QelZipEntryInfo entry = GetCurrentEntry();
        const std::string name = SafeRelativeName(entry.name, stripTopFolder);
        if (name.empty()) continue;  // the top folder itself: the destination
        const std::string path = destination.empty() ? name : destination + "/" + name;
        ExtractEntryToFile(entry, path);
    } while (GoToNextEntry());
    return true;
}

bool QelZipExtractor::ExtractEntryToFile(const QelZipEntryInfo& entry, const std::string& path) {
    if (!entry.IsValid()) return false;

    // Long names are fine as long as the file system can take the whole path;
    // refusing longer ones early also bounds the folder creation below.
    if (platform::ToPosixPath(Wide(path)).size() >= PATH_MAX) {
        Fail("Error creating file " + Quoted(path) + ": the path is too long");
    }

    const std::string parent = QelZipFolder::ParentOf(path);
    QelZipFolder::Create(parent, std::string());
    if (IsSeparator(path.back())) {
        if (!QelZipFolder::IsFolder(parent)) Fail("Error creating folder " + Quoted(parent));
        return true;
    }
    if (entry.encrypted) Fail("Internal file " + Quoted(entry.name) + " in zip is encrypted");

    std::FILE* stream = platform::OpenNarrow(Wide(path), "wb");
    if (stream == nullptr) Fail("Error creating file " + Quoted(path));

    uint64_t copied = 0;
    uint32_t crc = 0;
    std::string failure;
    try {
        const int status = CopyEntryToStream(entry, stream, copied, crc);
        if (status == -1) {
            failure = "Error writing file " + Quoted(path);
        } else if (status != 0) {
            failure = "Error " + std::to_string(status) + " reading internal file " + Quoted(entry.name) + " in zip";
        }
    } catch (...) {
        std::fclose(stream);
        platform::DeleteFile(Wide(path));
        throw;
    }
    if (std::fclose(stream) != 0 && failure.empty()) failure = "Error writing file " + Quoted(path);
    // The reader checks the CRC only when it read the announced size; data
    // that end early pass it, so both are checked here as well.
    if (failure.empty() && (copied != entry.uncompressedSize || crc != entry.crc)) {
        failure = "Internal file " + Quoted(entry.name) + " in zip is damaged: its data do not match its size or CRC";
    }
    if (failure.empty()) {
        const int status = unzCloseCurrentFile(m_impl->handle);
        if (status != UNZ_OK) {
            failure = "Error " + std::to_string(status) + " openinginternal file " + Quoted(entry.name) + " in zip";
        }
    }
    if (!failure.empty()) {
        // A file known to be incomplete or wrong is not left behind.
        platform::DeleteFile(Wide(path));
        Fail(failure);
    }
    SetFileTime(path, entry.dosDateTime);
    return true;
}

int QelZipExtractor::CopyEntryToStream(const QelZipEntryInfo& entry, std::FILE* stream, uint64_t& copied,
                                       uint32_t& crc) {
    const char* password = m_password.empty() ? nullptr : m_password.c_str();
    const int opened = unzOpenCurrentFilePassword(m_impl->handle, password);
    if (opened != UNZ_OK) {
        Fail("Error " + std::to_string(opened) + " opening internal file " + Quoted(entry.name) + " in zip");
    }
    std::vector<char> buffer(kBufferSize);
    copied = 0;
    crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    int status = 0;
    for (;;) {
        const int read = unzReadCurrentFile(m_impl->handle, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read == 0) break;
        if (read < 0) {
            status = read;
            break;
        }
        const size_t count = static_cast<size_t>(read);
        if (std::fwrite(buffer.data(), 1, count, stream) != count) {
            status = -1;
            break;
        }
        copied += count;
        const Bytef* bytes = reinterpret_cast<const Bytef*>(buffer.data());
        crc = static_cast<uint32_t>(crc32(crc, bytes, static_cast<uInt>(count)));
    }
    if (std::fflush(stream) != 0 && status == 0) status = -1;
    return status;
}

void QelZipExtractor::SetFileTime(const std::string& path, uint32_t dosDateTime) {
    const std::wstring widePath = Wide(path);
    if (platform::GetFileAttributes(widePath) == platform::INVALID_FILE_ATTRIBUTES) return;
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
    platform::SetFileLastWriteTime(widePath, utc);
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
