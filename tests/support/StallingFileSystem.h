#pragma once
// A stand-in for a network mount whose server has gone: the file system of
// tests/platform/fixtures/stalling_file_system.cpp mounted at a folder. Each
// request that reaches it is counted and answered only after a delay. It
// needs root and FUSE; it is unmounted when the object goes (also when the
// test failed), and ends with the test process, unmounting itself.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quelmarin {
namespace testing {

class StallingFileSystem {
public:
    // Mounts it at the empty folder mountPoint; each request waits delayMs.
    StallingFileSystem(const std::string& mountPoint, int delayMs);
    ~StallingFileSystem();
    StallingFileSystem(const StallingFileSystem&) = delete;
    StallingFileSystem& operator=(const StallingFileSystem&) = delete;

    // Why it is not mounted (no root, no FUSE, not built); empty when it is.
    // Not built (no fuse3 where the tests were configured) has already
    // failed the test, as scripts/install-deps.sh installs it.
    const std::string& Unavailable() const { return unavailable_; }
    // Every request it has got so far ("getattr /"), in order.
    std::vector<std::string> Requests();

private:
    bool Start(int delayMs);
    bool AwaitReady();
    void ReadAvailable();
    std::string ErrorOutput();

    std::string mountPoint_;
    std::string unavailable_;
    pid_t child_ = -1;
    int output_ = -1;  // the file system's standard output
    int errors_ = -1;  // its standard error
    std::string received_;
};

}  // namespace testing
}  // namespace quelmarin
