/*
 * Runs the FUSE program named by QEL_TEST_STALLING_FS as a child mounted at mountPoint_, reading
 * its standard output through a pipe. The constructor checks for root and /dev/fuse, then Start
 * forks and execs the child, and AwaitReady blocks until it prints its ready line. Afterwards
 * ReadAvailable collects further output without blocking and Requests splits it, both sharing
 * received_. The destructor detaches the mount, stops the child and reaps it.
 */
#include "StallingFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelmarin {
namespace testing {

namespace {

// A watchdog only: the file system tells it is ready at once when it starts.
constexpr int kStartWatchdogMs = 30000;

}  // namespace

StallingFileSystem::StallingFileSystem(const std::string& mountPoint, int delayMs) : mountPoint_(mountPoint) {
#ifndef QEL_TEST_STALLING_FS
    (void)delayMs;
    unavailable_ =
        "the stalling file system is not built: pkg-config finds no fuse3 (scripts/install-deps.sh installs "
        "libfuse3-dev and fuse3)";
    // What the install script installs is never a reason to skip: the
    // test that wanted it fails.
    ADD_FAILURE() << unavailable_;
#else
    if (::geteuid() != 0) {
        unavailable_ = "mounting a FUSE file system needs root";
    } else if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        unavailable_ = std::string("there is no FUSE here: /dev/fuse: ") + std::strerror(errno);
    } else if (Start(delayMs)) {
        AwaitReady();
    }
#endif
}

StallingFileSystem::~StallingFileSystem() {
    if (child_ > 0) {
        // Out of reach first, so that nothing is left to wait on it; then
        // the file system ends (and would unmount itself).
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        ::kill(child_, SIGTERM);
        int status = 0;
        // waitpid is retried when a signal interrupts it, so the child is reaped before its pipes
        // are closed.
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    if (output_ >= 0) ::close(output_);
    if (errors_ >= 0) ::close(errors_);
}

std::vector<std::string> StallingFileSystem::Requests() {
    ReadAvailable();
    std::vector<std::string> requests;
    // Only complete lines count: "getattr /\nread /a" yields one request, and the unfinished "read
    // /a" waits for its newline. received_ is never cleared, so each call returns every request so
    // far.
    for (size_t begin = 0, end; (end = received_.find('\n', begin)) != std::string::npos; begin = end + 1) {
        requests.push_back(received_.substr(begin, end - begin));
    }
    return requests;
}

bool StallingFileSystem::Start(int delayMs) {
#ifdef QEL_TEST_STALLING_FS
    int output[2];
    int errors[2];
    // Close-on-exec keeps these pipe ends out of other programs; dup2 in the child gives stdout
    // and stderr copies without the flag.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        unavailable_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        unavailable_ = std::string("pipe: ") + std::strerror(errno);
        ::close(output[0]);
        ::close(output[1]);
        return false;
    }
    const std::string program = QEL_TEST_STALLING_FS;
    const std::string delay = std::to_string(delayMs);
    const pid_t parent = ::getpid();
    child_ = ::fork();
    if (child_ == 0) {
        // Ends with the test process, whatever ends that.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test process died before prctl took effect, the death signal would never come, so
        // the child ends itself at once.
        if (::getppid() != parent) ::_exit(1);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        ::execl(program.c_str(), program.c_str(), mountPoint_.c_str(), delay.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(errors[1]);
    // The write ends were closed just above so that reads see end of file once the child's copies
    // are gone.
    output_ = output[0];
    errors_ = errors[0];
    // The read ends are kept even on failure for the destructor to close; child_ at -1 keeps it
    // from killing anything.
    if (child_ < 0) {
        unavailable_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    return true;
#else
    (void)delayMs;
    return false;
#endif
}

bool StallingFileSystem::AwaitReady() {
    const std::string ready = "ready\n";
    for (;;) {
        const size_t at = received_.find(ready);
        if (at != std::string::npos) {
            // Everything up to and including the ready line is dropped, so Requests sees only
            // later output; the descriptor then turns nonblocking for ReadAvailable.
            received_.erase(0, at + ready.size());
            ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
            return true;
        }
        pollfd watch{output_, POLLIN, 0};
        const int polled = ::poll(&watch, 1, kStartWatchdogMs);
        if (polled < 0 && errno == EINTR) continue;
        char buffer[512];
        // A timeout reads nothing; a read of 0 means the child's output was closed.
        const ssize_t got = polled > 0 ? ::read(output_, buffer, sizeof buffer) : 0;
        if (got > 0) {
            received_.append(buffer, static_cast<size_t>(got));
            continue;
        }
        // Ended without a mount, or never told it was ready.
        ::kill(child_, SIGTERM);
        unavailable_ = "the stalling file system could not be mounted at " + mountPoint_ + ": " +
                       (polled == 0 ? std::string("it did not start") : ErrorOutput());
        return false;
    }
}

// Reads until read returns 0 or fails, which on the nonblocking descriptor means nothing more is
// waiting now.
void StallingFileSystem::ReadAvailable() {
    char buffer[512];
    ssize_t got;
    while ((got = ::read(output_, buffer, sizeof buffer)) > 0) received_.append(buffer, static_cast<size_t>(got));
}

// Standard error is made nonblocking so a child still running cannot stall this; trailing newlines
// are trimmed for the message.
std::string StallingFileSystem::ErrorOutput() {
    std::string text;
    ::fcntl(errors_, F_SETFL, ::fcntl(errors_, F_GETFL) | O_NONBLOCK);
    char buffer[512];
    ssize_t got;
    while ((got = ::read(errors_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.empty() ? "it ended without a word" : text;
}

}  // namespace testing
}  // namespace quelmarin
