#pragma once
// A mount made by a test (it needs root), undone when the object goes,
// wherever its mount point has been moved meanwhile.

#include <string>

namespace quelmarin {
namespace testing {

// Why this process cannot make mounts, or empty when it can.
std::string MountsUnavailable();

class ScopedMount {
public:
    ScopedMount() = default;
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    // The folder source seen at the folder target as well (a bind mount,
    // the same file system on both sides). False with Reason() set when it
    // cannot be made.
    bool Bind(const std::string& source, const std::string& target);
    // A fresh, empty tmpfs at the folder target.
    bool Tmpfs(const std::string& target);
    const std::string& Reason() const { return reason_; }

private:
    bool Hold(const std::string& target);

    int root_ = -1;  // the mount's root, held without being opened for reading
    std::string reason_;
};

}  // namespace testing
}  // namespace quelmarin
