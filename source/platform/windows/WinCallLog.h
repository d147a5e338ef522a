#pragma once

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// One call made to a stand-in: which service was asked and with what.
struct Call {
    std::wstring service;
    std::wstring detail;
};

// The shared recorder of the stand-ins, so tests can check what the code
// asked of the system. Safe to use from several threads.
class CallLog {
public:
    static void Record(const std::wstring& service, const std::wstring& detail);
    static std::vector<Call> Calls();
    // Only the calls made to one service, in order.
    static std::vector<Call> Calls(const std::wstring& service);
    static void Clear();
};

}  // namespace platform
}  // namespace quelmarin
