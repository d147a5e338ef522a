#pragma once
// A fresh folder on another file system than a given folder's (in
// /dev/shm), removed with everything in it when the object goes.

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "TempDir.h"

namespace quelmarin {
namespace testing {

struct OtherFileSystem {
    // Path() is empty when there is no other file system here.
    explicit OtherFileSystem(const std::string& beside) {
        struct stat here {};
        struct stat shm {};
        if (::stat("/dev/shm", &shm) != 0 || ::stat(beside.c_str(), &here) != 0 || shm.st_dev == here.st_dev) return;
        char pattern[] = "/dev/shm/qel-fs-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~OtherFileSystem() {
        if (!path_.empty()) TempDir::RemoveTree(path_);
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testing
}  // namespace quelmarin
