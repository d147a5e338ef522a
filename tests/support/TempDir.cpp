/*
 * Creates a unique folder under /tmp for one test and removes its whole tree on destruction, with
 * small helpers to read a file, create one or make a FIFO. RemoveTree works depth first, granting
 * the owner full rights on each folder so read-only trees can still be emptied.
 */
#include "TempDir.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quelmarin {
namespace testing {

TempDir::TempDir(const std::string& prefix)
{
    // mkdtemp needs a writable, NUL-terminated buffer ending in XXXXXX and replaces those six
    // characters in place.
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    RemoveTree(path_);
}

std::string TempDir::Sub(const std::string& relative) const
{
    return path_ + "/" + relative;
}

bool TempDir::RemoveTree(const std::string& path)
{
    struct stat st;
    // lstat does not follow symbolic links, so a link is unlinked rather than its target emptied;
    // a path already gone counts as removed.
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        // A folder without write or search permission cannot be emptied.
        chmod(path.c_str(), st.st_mode | S_IRWXU);
        if (DIR* dir = opendir(path.c_str())) {
            // Names are collected and the stream closed before any removal, as entries removed
            // during readdir may or may not still be returned.
            std::vector<std::string> names;
            while (dirent* d = readdir(dir)) {
                const std::string name = d->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
            for (const std::string& name : names)
                RemoveTree(path + "/" + name);
        }
        return rmdir(path.c_str()) == 0;
    }
    return unlink(path.c_str()) == 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void Touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT_GE fails the test and returns from this helper only; the caller's code goes on.
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

bool MakeFifo(const std::string& path, std::string& reason) {
    if (::mkfifo(path.c_str(), 0600) == 0) return true;
    reason = "mkfifo " + path + ": " + std::strerror(errno);
    return false;
}

} // namespace testing
} // namespace quelmarin
