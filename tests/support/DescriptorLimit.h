#pragma once
// A process near its descriptor limit, as one whose host holds most of its
// descriptors: the soft limit lowered and all but a few descriptors below it
// taken, each open on /dev/null. Everything is given back when it goes.

#include <sys/resource.h>

#include <string>
#include <vector>

namespace quelmarin {
namespace testing {

class DescriptorLimit {
public:
    // Lowers the soft limit to limit (never above the hard one) and holds
    // descriptors until only free are left.
    DescriptorLimit(unsigned limit, unsigned free);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    // Empty when it is in force, else why not.
    const std::string& Reason() const { return reason_; }

private:
    struct rlimit before_ {};
    bool lowered_ = false;
    std::vector<int> held_;
    std::string reason_;
};

// The descriptors this process has open now.
unsigned OpenDescriptors();

}  // namespace testing
}  // namespace quelmarin
