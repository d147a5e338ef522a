/*
 * Reads and writes a fixed 16-byte version record kept in a named section of a 64-bit ELF file.
 * GetFileVersion opens the file, and ReadVersion walks the ELF header, the section-header table
 * and the section-name table through ElfFile, which bounds every read by the file's size and
 * decodes numbers in the byte order the header declares. The first record whose magic turns up in
 * a section of the matching name is returned; every failure sets the thread's last error.
 * MakeVersionedElfImage builds a minimal little-endian file with three section headers that this
 * reader accepts, and WriteVersionedElfFile writes it out.
 */
#include "platform/windows/WinVersionResource.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

namespace {

constexpr char kMagic[8] = QEL_VERSION_RESOURCE_MAGIC;
constexpr char kSectionName[] = "qel_version";

// ELF64 fixes both the file header and each section header at 64 bytes.
constexpr size_t kElfHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
// A section of this type takes no bytes in the file, so its offset and size would point at
// unrelated bytes.
constexpr unsigned kSectionTypeNoBits = 8;
// This value in the header's name-table index means the real index is in the first section
// header's link field.
constexpr unsigned kExtendedIndex = 0xFFFF;
// Limits against damaged files: a version section is a few records, a name
// table a few kilobytes.
constexpr std::uint64_t kMaxSectionCount = 1u << 16;
constexpr std::uint64_t kMaxNameTableSize = 1u << 20;
constexpr std::uint64_t kMaxVersionSectionSize = 1u << 16;

// A file read at given places, in the byte order the file names.
class ElfFile {
public:
    // The size is measured once, here. If seeking or ftell fails, size_ stays 0 and every Read of
    // a nonzero size is refused.
    explicit ElfFile(std::FILE* file) : file_(file) {
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            const long end = std::ftell(file_);
            size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
        }
    }

    bool Read(std::uint64_t offset, std::uint64_t size, std::vector<unsigned char>& bytes) const {
        // Written so that offset plus size cannot overflow: with size_ 100 and offset 90, a size
        // of 20 fails because 20 > 10.
        if (offset > size_ || size > size_ - offset) return false;
        bytes.resize(static_cast<size_t>(size));
        if (size == 0) return true;
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
        return std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }

    void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

    // Builds the value one byte at a time from the most significant end. For little-endian bytes
    // 34 12 at width 2, index offset+1 comes first, giving 0x1234.
    std::uint64_t Number(const std::vector<unsigned char>& bytes, size_t offset, size_t width) const {
        std::uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            const size_t index = bigEndian_ ? offset + i : offset + width - 1 - i;
            value = (value << 8) | bytes[index];
        }
        return value;
    }

private:
    std::FILE* file_;
    std::uint64_t size_ = 0;
    bool bigEndian_ = false;
};

struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

bool ReadSectionHeader(const ElfFile& elf, std::uint64_t tableOffset, std::uint64_t entrySize, std::uint64_t index,
                       SectionHeader& header) {
    std::vector<unsigned char> bytes;
    // Keeps tableOffset + index * entrySize from wrapping. entrySize is at least 64 here, because
    // ReadVersion checks it first.
    if (index > (UINT64_MAX - tableOffset) / entrySize) return false;
    if (!elf.Read(tableOffset + index * entrySize, kSectionHeaderSize, bytes)) return false;
    header.name = static_cast<std::uint32_t>(elf.Number(bytes, 0, 4));
    header.type = static_cast<std::uint32_t>(elf.Number(bytes, 4, 4));
    // Bytes 0, 4, 24, 32 and 40 hold sh_name, sh_type, sh_offset, sh_size and sh_link in an ELF64
    // section header. The other fields are not needed.
    header.offset = elf.Number(bytes, 24, 8);
    header.size = elf.Number(bytes, 32, 8);
    header.link = static_cast<std::uint32_t>(elf.Number(bytes, 40, 4));
    return true;
}

bool Fail(unsigned long error) {
    SetLastError(error);
    return false;
}

// Takes ElfFile by value: the copy shares the FILE, and only its byte order is set here.
bool ReadVersion(ElfFile elf, unsigned short version[4]) {
    std::vector<unsigned char> header;
    if (!elf.Read(0, kElfHeaderSize, header)) return Fail(ERROR_BAD_FORMAT);
    if (std::memcmp(header.data(), "\x7f" "ELF", 4) != 0 || header[4] != 2 /* 64-bit */ ||
        (header[5] != 1 && header[5] != 2)) {
        return Fail(ERROR_BAD_FORMAT);
    }
    elf.SetBigEndian(header[5] == 2);
    // These are e_shoff, e_shentsize, e_shnum and e_shstrndx.
    const std::uint64_t tableOffset = elf.Number(header, 0x28, 8);
    const std::uint64_t entrySize = elf.Number(header, 0x3A, 2);
    std::uint64_t count = elf.Number(header, 0x3C, 2);
    std::uint64_t namesIndex = elf.Number(header, 0x3E, 2);
    // A file with no section table cannot hold the section, so this is "not found" rather than a
    // bad format.
    if (tableOffset == 0) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    if (entrySize < kSectionHeaderSize) return Fail(ERROR_BAD_FORMAT);

    // Files with many sections keep the true count and name-table index in
    // the first section header.
    SectionHeader first;
    if (!ReadSectionHeader(elf, tableOffset, entrySize, 0, first)) return Fail(ERROR_BAD_FORMAT);
    if (count == 0) count = first.size;
    if (namesIndex == kExtendedIndex) namesIndex = first.link;
    // This also rejects a count of 0, because namesIndex cannot be below it.
    if (count > kMaxSectionCount || namesIndex >= count) return Fail(ERROR_BAD_FORMAT);

    SectionHeader namesHeader;
    if (!ReadSectionHeader(elf, tableOffset, entrySize, namesIndex, namesHeader)) return Fail(ERROR_BAD_FORMAT);
    if (namesHeader.size > kMaxNameTableSize) return Fail(ERROR_BAD_FORMAT);
    std::vector<unsigned char> names;
    if (!elf.Read(namesHeader.offset, namesHeader.size, names)) return Fail(ERROR_BAD_FORMAT);

    // Index 0 is the reserved null section and is skipped.
    for (std::uint64_t index = 1; index < count; ++index) {
        SectionHeader section;
        if (!ReadSectionHeader(elf, tableOffset, entrySize, index, section)) return Fail(ERROR_BAD_FORMAT);
        if (section.name >= names.size()) continue;
        // Comparing the terminating zero as well means a longer name that starts the same way,
        // such as "qel_version2", does not match.
        const size_t nameLength = sizeof kSectionName;  // with its terminating zero
        if (names.size() - section.name < nameLength ||
            std::memcmp(names.data() + section.name, kSectionName, nameLength) != 0) {
            continue;
        }
        // A name match is not enough: a section of this type, or one larger than the limit, is
        // passed over, and the search goes on.
        if (section.type == kSectionTypeNoBits || section.size > kMaxVersionSectionSize) continue;
        std::vector<unsigned char> data;
        if (!elf.Read(section.offset, section.size, data)) return Fail(ERROR_BAD_FORMAT);
        // The magic is searched at every byte offset, not only at aligned ones. The version
        // numbers are decoded in the file's declared byte order.
        for (size_t at = 0; at + sizeof(VersionResourceRecord) <= data.size(); ++at) {
            if (std::memcmp(data.data() + at, kMagic, sizeof kMagic) != 0) continue;
            for (size_t i = 0; i < 4; ++i) {
                version[i] = static_cast<unsigned short>(elf.Number(data, at + sizeof kMagic + 2 * i, 2));
            }
            return true;
        }
    }
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

// Always writes least significant byte first, matching the little-endian mark the image carries.
void PutNumber(std::string& bytes, size_t offset, std::uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace

bool GetFileVersion(const std::wstring& path, unsigned short version[4]) {
    CallLog::Record(L"GetFileVersion", path);
    // Names the path mapping cannot hold are refused before any open is tried.
    if (HasInvalidPathCharacters(path)) return Fail(ERROR_INVALID_NAME);
    std::FILE* file = OpenNarrow(path, "rb");
    if (file == nullptr) return false;  // the last error is set
    const bool read = ReadVersion(ElfFile(file), version);
    std::fclose(file);
    return read;
}

std::string MakeVersionedElfImage(const unsigned short version[4]) {
    // Layout: ELF header, section-name table, version record, section headers
    // (empty, name table, version section).
    const std::string names = std::string("\0.shstrtab\0", 11) + kSectionName + std::string(1, '\0');
    const size_t namesOffset = kElfHeaderSize;
    // Rounds up to a multiple of 8. The names take 23 bytes, so 64 + 23 = 87 becomes 88, the table
    // starts at 104 and the image is 296 bytes long.
    const size_t recordOffset = (namesOffset + names.size() + 7) & ~size_t{7};
    const size_t tableOffset = recordOffset + sizeof(VersionResourceRecord);
    std::string image(tableOffset + 3 * kSectionHeaderSize, '\0');

    std::memcpy(&image[0], "\x7f" "ELF", 4);
    image[4] = 2;  // 64-bit
    image[5] = 1;  // little-endian
    image[6] = 1;  // ELF version
    PutNumber(image, 0x10, 3, 2);   // shared object
    PutNumber(image, 0x12, 62, 2);  // x86-64
    PutNumber(image, 0x14, 1, 4);
    PutNumber(image, 0x28, tableOffset, 8);
    PutNumber(image, 0x34, kElfHeaderSize, 2);
    PutNumber(image, 0x3A, kSectionHeaderSize, 2);
    // Three headers, with the name table at index 1. Entry 0 stays all zero as the null section.
    PutNumber(image, 0x3C, 3, 2);
    PutNumber(image, 0x3E, 1, 2);

    image.replace(namesOffset, names.size(), names);
    std::memcpy(&image[recordOffset], kMagic, sizeof kMagic);
    for (size_t i = 0; i < 4; ++i) PutNumber(image, recordOffset + sizeof kMagic + 2 * i, version[i], 2);

    const size_t namesHeader = tableOffset + kSectionHeaderSize;
    // Offset 1 skips the table's leading zero. Offset 11, used below, lands just past the zero
    // that ends ".shstrtab".
    PutNumber(image, namesHeader + 0, 1, 4);  // ".shstrtab"
    PutNumber(image, namesHeader + 4, 3, 4);  // string table
    PutNumber(image, namesHeader + 24, namesOffset, 8);
    PutNumber(image, namesHeader + 32, names.size(), 8);
    // Alignment field (sh_addralign): 1 for the name table and 8 for the record.
    PutNumber(image, namesHeader + 48, 1, 8);
    const size_t versionHeader = namesHeader + kSectionHeaderSize;
    PutNumber(image, versionHeader + 0, 11, 4);  // "qel_version"
    PutNumber(image, versionHeader + 4, 1, 4);   // program data
    // This is the allocated flag (SHF_ALLOC), as a section placed by the compiler would carry it.
    PutNumber(image, versionHeader + 8, 2, 8);   // allocated
    PutNumber(image, versionHeader + 24, recordOffset, 8);
    PutNumber(image, versionHeader + 32, sizeof(VersionResourceRecord), 8);
    PutNumber(image, versionHeader + 48, 8, 8);
    return image;
}

bool WriteVersionedElfFile(const std::wstring& path, const unsigned short version[4]) {
    const std::string image = MakeVersionedElfImage(version);
    std::FILE* file = OpenNarrow(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    const bool closed = std::fclose(file) == 0;
    // Any short write or failed close is reported as ERROR_DISK_FULL. A failed open has already
    // set its own error.
    if (!(written && closed)) SetLastError(ERROR_DISK_FULL);
    return written && closed;
}

}  // namespace platform
}  // namespace quelmarin
