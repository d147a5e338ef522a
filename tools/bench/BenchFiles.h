#pragma once
// Shared by the benchmark programs: the plain RapidJSON baseline and the
// mapping of a file given on the command line to a path of the program's.

#include "common/files/QelJson.h"

#include <cstdio>
#include <string>

#include "common/files/QelFile.h"
#include "common/foundation/QelString.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace bench {

// The file as C:\<name>, its folder serving as drive C:.
inline QelFile OnDriveC(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    platform::SetDriveRoot(L'C', slash == std::string::npos ? "." : path.substr(0, slash));
    return QelFile(QelString(L"C:\\") + QelString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

// The baseline: the whole file read in one go and parsed by a plain UTF-8
// rapidjson::Document. 0 when it holds a JSON object, else 1.
inline int PlainRapidJson(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 1;
    std::string bytes;
    char buffer[65536];
    std::size_t count = 0;
    std::fseek(file, 0, SEEK_END);
    bytes.reserve(static_cast<std::size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    std::fclose(file);
    rapidjson::Document document;
    document.Parse(bytes.data(), bytes.size());
    return !document.HasParseError() && document.IsObject() ? 0 : 1;
}

}  // namespace bench
}  // namespace quelmarin
