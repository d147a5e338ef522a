// ZIP extraction of an archive from outside: whatever it holds, nothing may
// be written anywhere but below the target folder.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/files/QelFile_zip.h"

using namespace quelmarin;

namespace {

// Every entry below folder, as paths relative to it; traps on anything that
// is neither the archive, the target folder nor below the target.
void CheckContained(const std::string& folder, const std::string& relative) {
    DIR* dir = ::opendir((folder + relative).c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = relative + "/" + name;
        const bool allowed = path == "/build.zip" || path == "/out" || path.rfind("/out/app", 0) == 0;
        if (!allowed) __builtin_trap();
        struct stat status {};
        if (::lstat((folder + path).c_str(), &status) != 0) continue;
        if (S_ISLNK(status.st_mode)) __builtin_trap();
        if (S_ISDIR(status.st_mode)) CheckContained(folder, path);
    }
    ::closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RemoveBelow("zip");
    const QelFile archive = fuzz::PutFile(L"C:\\zip\\build.zip", data, size);
    QelFile_zip zip(archive);
    zip.ExtractTo(QelFile(QelString(L"C:\\zip\\out\\app\\")), true);
    CheckContained(fuzz::DriveRoot() + "/zip", "");
    // Nothing beside the sandbox's own folders either.
    DIR* top = ::opendir(fuzz::DriveRoot().c_str());
    while (const dirent* entry = top ? ::readdir(top) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "zip" && name != "Users") __builtin_trap();
    }
    if (top) ::closedir(top);
    return 0;
}
