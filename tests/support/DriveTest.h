#pragma once
// A test whose drive C: is a fresh temporary folder. Helpers make and read
// files below it through POSIX, beside the code under test.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace testing {

class DriveTest : public ::testing::Test {
protected:
    explicit DriveTest(const char* prefix) : drive_(prefix) {}

    // Drive C: becomes the folder's "c" (after the fixture's reset of the
    // drive roots).
    void MapDriveC() const {
        ::mkdir(drive_.Sub("c").c_str(), 0755);
        platform::SetDriveRoot(L'C', drive_.Sub("c"));
    }

    // POSIX path of a path below C:\ given with '/' ("a/b.txt").
    std::string OnDisk(const std::string& relative) const { return drive_.Sub("c/" + relative); }

    void MakeFolder(const std::string& relative) const {
        std::string path;
        std::stringstream parts(relative);
        std::string part;
        while (std::getline(parts, part, '/')) {
            path += (path.empty() ? "" : "/") + part;
            ::mkdir(OnDisk(path).c_str(), 0755);
        }
    }

    void MakeFile(const std::string& relative, const std::string& bytes = "x") const {
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos) MakeFolder(relative.substr(0, slash));
        std::ofstream out(OnDisk(relative), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string ReadBytes(const std::string& relative) const {
        std::ifstream in(OnDisk(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool IsOnDisk(const std::string& relative) const {
        struct stat status {};
        return ::stat(OnDisk(relative).c_str(), &status) == 0;
    }

    bool IsFolderOnDisk(const std::string& relative) const {
        struct stat status {};
        return ::stat(OnDisk(relative).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    // The names in a folder below C:\, "." and ".." left out.
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(OnDisk(folder).c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

    TempDir drive_;
};

}  // namespace testing
}  // namespace quelmarin
