/*
 * Gives the fuzz targets a private drive C: backed by a temporary folder. DriveRoot creates that
 * folder once per process, maps C: to it and sets the user's environment variables. PutFile and
 * RemoveBelow both call DriveRoot first, so the mapping exists before any Windows path is turned
 * into a POSIX one. PutFile writes the bytes to the translated path, making its folders first, and
 * RemoveBelow deletes a tree under the root, contents before folders.
 */
#include "FuzzSupport.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/foundation/QelString.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace fuzz {

namespace {

// Returning remove's nonzero result makes nftw stop the walk at the first entry it cannot delete.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

void MakeFolders(const std::string& posixPath) {
    // The search starts at index 1 so the leading root slash makes no empty prefix; "/tmp/q/c/csv"
    // makes "/tmp", "/tmp/q", "/tmp/q/c", then the whole path, and mkdir failing on folders that
    // already exist is ignored.
    for (size_t slash = posixPath.find('/', 1); slash != std::string::npos;
         slash = posixPath.find('/', slash + 1)) {
        ::mkdir(posixPath.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(posixPath.c_str(), 0700);
}

}  // namespace

const std::string& DriveRoot() {
    // The lambda runs only on the first call, so every target in the process shares one root.
    static const std::string root = [] {
        char pattern[] = "/tmp/qelfuzz.XXXXXX";
        // mkdtemp replaces the six X characters in the writable array itself and returns null when
        // it cannot create the folder.
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) std::abort();
        const std::string folder = std::string(made) + "/c";
        ::mkdir(folder.c_str(), 0700);
        platform::SetDriveRoot(L'C', folder);
        ::setenv("USERNAME", "fuzz", 1);
        ::setenv("LocalAppData", "C:\\Users\\fuzz\\AppData\\Local", 1);
        ::setenv("AppData", "C:\\Users\\fuzz\\AppData\\Roaming", 1);
        return folder;
    }();
    return root;
}

QelFile PutFile(const std::wstring& windowsPath, const uint8_t* data, size_t size) {
    // Called only for its side effect: the C: mapping must exist before ToPosixPath translates the
    // path.
    DriveRoot();
    const std::string posix = platform::ToPosixPath(windowsPath);
    MakeFolders(posix.substr(0, posix.rfind('/')));
    {
        // The inner scope closes the stream, so the bytes are on disk before the returned file is
        // read.
        std::ofstream out(posix, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    return QelFile(QelString(windowsPath));
}

void RemoveBelow(const std::string& relative) {
    ::nftw((DriveRoot() + "/" + relative).c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace fuzz
}  // namespace quelmarin
