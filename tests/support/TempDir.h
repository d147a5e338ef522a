#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when
// the object goes.

#include <string>

namespace quelmarin {
namespace testing {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "qeltest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // POSIX path of the folder, without a trailing '/'.
    const std::string& Path() const { return path_; }
    // Path() + "/" + relative.
    std::string Sub(const std::string& relative) const;

    // Removes a file or folder tree (read-only entries included); true when
    // nothing is left at the path.
    static bool RemoveTree(const std::string& path);

private:
    std::string path_;
};

// The bytes of the file at a POSIX path; empty when it cannot be read.
std::string ReadAll(const std::string& path);
// Creates an empty file at a POSIX path (or empties one); fails the current
// test when it cannot.
void Touch(const std::string& path);
// Makes a FIFO at a POSIX path; false, with the reason, when this system
// cannot.
bool MakeFifo(const std::string& path, std::string& reason);

} // namespace testing
} // namespace quelmarin
