#pragma once
// What the fuzz targets share: a private drive C: under /tmp for the files
// they read, and the fuzzer's bytes as text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files/QelFile.h"

namespace quelmarin {
namespace fuzz {

// POSIX folder that stands for drive C: in this process; made and mapped on
// first use, with LocalAppData and AppData below it.
const std::string& DriveRoot();

// Writes the bytes to the file at the Windows path (folders made) and
// returns its path value.
QelFile PutFile(const std::wstring& windowsPath, const uint8_t* data, size_t size);

// Removes everything below C:\<relative>, the folder itself too.
void RemoveBelow(const std::string& relative);

inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
}  // namespace quelmarin
