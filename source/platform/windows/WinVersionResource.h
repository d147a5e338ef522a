#pragma once

#include <cstdint>
#include <string>

namespace quelmarin {
namespace platform {

// The version a shared library carries, as Windows keeps it in a DLL's
// version resource: a fixed record in the library's own ELF section
// "qel_version", so it can be read from the file without loading it.
struct VersionResourceRecord {
    char magic[8];  // "QELVERS1"
    std::uint16_t version[4];  // major, minor, build, revision
};
static_assert(sizeof(VersionResourceRecord) == 16, "the record's layout is read from files");

#define QEL_VERSION_RESOURCE_MAGIC {'Q', 'E', 'L', 'V', 'E', 'R', 'S', '1'}

// The record is kept even when the linker drops unreferenced sections.
#if defined(__has_attribute)
#if __has_attribute(retain)
#define QEL_VERSION_RESOURCE_KEEP __attribute__((retain))
#endif
#endif
#ifndef QEL_VERSION_RESOURCE_KEEP
#define QEL_VERSION_RESOURCE_KEEP
#endif

// Places the version record. Use it once, at file scope, in a source file
// that is compiled into the shared library itself: a record in a static
// library that nothing references would not be linked in.
#define QEL_VERSION_RESOURCE(major, minor, build, revision)                                                       \
    __attribute__((used, section("qel_version"), aligned(8))) QEL_VERSION_RESOURCE_KEEP static const              \
        ::quelmarin::platform::VersionResourceRecord                                                              \
        qel_version_resource_record = {QEL_VERSION_RESOURCE_MAGIC,                                                 \
                                       {static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),      \
                                        static_cast<std::uint16_t>(build), static_cast<std::uint16_t>(revision)}}

// Reads the version record of a library file on disk (a 64-bit ELF file;
// Windows-grammar path). False, with the last error set, for a missing file
// (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND), a path that is no regular
// file, such as a folder or a FIFO (ERROR_ACCESS_DENIED, at once: nothing is
// waited on), a file that is no 64-bit ELF file or is damaged
// (ERROR_BAD_FORMAT), or one without the record
// (ERROR_RESOURCE_TYPE_NOT_FOUND). Recorded as "GetFileVersion".
bool GetFileVersion(const std::wstring& path, unsigned short version[4]);

// For tests: the bytes of a minimal 64-bit ELF file that holds only the
// version record (not loadable, but read back by GetFileVersion), and the
// same written to a file.
std::string MakeVersionedElfImage(const unsigned short version[4]);
bool WriteVersionedElfFile(const std::wstring& path, const unsigned short version[4]);

}  // namespace platform
}  // namespace quelmarin
