#pragma once
// A drive of its own for path and file tests: drive C: and the network root
// are mapped to a fresh temporary folder, so existence tests see only what the
// test creates. Helpers create files and folders through POSIX, beside the
// code under test.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinDialogs.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinMessageBox.h"
#include "platform/windows/WinShell.h"

namespace quelmarin {
namespace testing {

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetDriveRoots();
        ::mkdir(drive_.Sub("c").c_str(), 0755);
        ::mkdir(drive_.Sub("unc").c_str(), 0755);
        platform::SetDriveRoot(L'C', drive_.Sub("c"));
        platform::SetNetworkRoot(drive_.Sub("unc"));
        platform::ResetMessageBoxes();
        platform::ResetShell();
        platform::ResetDialogs();
        platform::CallLog::Clear();
        platform::SetLastError(0);
    }
    void TearDown() override {
        platform::ResetDriveRoots();
        platform::ResetMessageBoxes();
        platform::ResetShell();
        platform::ResetDialogs();
        platform::CallLog::Clear();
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

    TempDir drive_{"qelpaths"};
};

}  // namespace testing
}  // namespace quelmarin
