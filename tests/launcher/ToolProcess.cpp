/*
 * Starts the tool programs with posix_spawn, stdin on /dev/null and stdout (plus stderr for
 * RunTool) on pipes, in the test's own environment with the given variables set. RunTool reads
 * both pipes with poll until each reaches its end or the deadline passes, then reaps the child.
 * BackgroundTool keeps the process id and the stdout pipe, so a test can read lines while the
 * program runs and stop it later. Stop, or the destructor, reaps each program a BackgroundTool
 * started.
 */
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>

extern char** environ;

namespace quelmarin {
namespace testing {

namespace {

// Keeps each parent variable whose name no change uses, then appends the changes in their order:
// with PATH=/bin and HOME=/h in the parent and {HOME, /t} as the change, the child gets PATH=/bin,
// HOME=/t. A text without '=' counts whole as its name, and a name given twice in changes is
// appended twice.
std::vector<std::string> MergedEnvironment(const ToolEnvironment& changes) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) replaced = replaced || change.first == name;
        if (!replaced) merged.push_back(text);
    }
    for (const auto& change : changes) merged.push_back(change.first + "=" + change.second);
    return merged;
}

// The pointers point into texts, which must stay alive and unchanged until posix_spawn returns;
// the closing null pointer ends argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program with stdout (and stderr, when wanted) on pipes.
pid_t Spawn(const std::vector<std::string>& command, const ToolEnvironment& environment,
            int& outRead, int* errRead) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // O_CLOEXEC keeps these pipe ends out of every spawned program, including ones other threads
    // start at the same moment; dup2 onto 1 and 2 gives this child copies without the flag. A
    // write end left open in another child would keep the reader from ever seeing the end.
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    if (errRead && pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (errRead) posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // A program that reads input gets end of file at once instead of waiting on the test's stdin.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> arguments = command;
    std::vector<std::string> variables = MergedEnvironment(environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(variables);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, command[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends on success and failure alike; otherwise read would never
    // return 0 after the child ends.
    close(out[1]);
    if (errRead) close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        if (errRead) close(err[0]);
        return -1;
    }
    outRead = out[0];
    if (errRead) *errRead = err[0];
    return pid;
}

// -1 when the child ended by a signal, as after SIGKILL or an unhandled SIGTERM.
int ExitStatus(int waited) {
    return WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
}

// Waits for the child to end until the deadline; false when it still runs.
bool WaitUntil(pid_t pid, int& waited, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const pid_t ended = waitpid(pid, &waited, WNOHANG);
        // A waitpid error other than EINTR, such as no such child, also ends the wait, so the loop
        // does not spin until the deadline.
        if (ended == pid || (ended < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(5000);
    }
}

}  // namespace

// rfind(prefix, 0) == 0 is a starts-with test, so the empty prefix matches every line; getline
// drops the '\n' and still returns a last line without one.
std::vector<std::string> ToolResult::Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// A line matching several prefixes is kept once, and lines keep their stdout order, not the order
// of the prefixes.
std::vector<std::string> ToolResult::LinesOf(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> kept;
    for (const std::string& line : Lines()) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                break;
            }
        }
    }
    return kept;
}

ToolResult RunTool(const std::vector<std::string>& command, const ToolEnvironment& environment,
                   int timeoutSeconds) {
    ToolResult result;
    int out = -1;
    int err = -1;
    const pid_t pid = Spawn(command, environment, out, &err);
    if (pid < 0) {
        result.err = "cannot start " + command[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool killed = false;
    struct pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    // Both pipes are read in one loop so the child never blocks on a full stderr pipe while the
    // test waits on stdout; open counts the pipes not yet at their end.
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // At the deadline the child is killed and reading stops; the blocking waitpid below reaps
        // it and status becomes -1.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // A failed poll, such as one broken by EINTR, recomputes the time left and tries again.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int waited = 0;
    waitpid(pid, &waited, 0);
    result.status = killed ? -1 : ExitStatus(waited);
    return result;
}

BackgroundTool::~BackgroundTool() {
    if (pid_ > 0) Stop(SIGKILL);
}

bool BackgroundTool::Start(const std::vector<std::string>& command,
                           const ToolEnvironment& environment) {
    program_ = command[0];
    pid_ = Spawn(command, environment, out_, nullptr);
    return pid_ > 0;
}

// pending_ holds bytes read past the last returned line, so lines already read are handed out even
// after the pipe has ended; a final piece with no '\n' is never returned.
bool BackgroundTool::ReadLine(std::string& line, int timeoutMilliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (true) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) return false;
        struct pollfd fd = {out_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(out_, buffer, sizeof(buffer));
        if (got <= 0) {
            close(out_);
            out_ = -1;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

// Resetting pid_ below makes a second Stop return -1 and leaves the destructor nothing to do.
int BackgroundTool::Stop(int signalNumber, int timeoutSeconds) {
    if (pid_ <= 0) return -1;
    if (signalNumber != 0) kill(pid_, signalNumber);
    int waited = 0;
    // With signal 0 this only waits, for a program expected to end by itself.
    if (!WaitUntil(pid_, waited, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds))) {
        const std::string cause =
            signalNumber != 0 ? "signal " + std::to_string(signalNumber) : std::string("the wait began");
        ADD_FAILURE() << program_ << " (process " << pid_ << ") had not ended " << timeoutSeconds << " s after "
                      << cause << ", so it was killed";
        // The blocking wait reaps the killed child, and ExitStatus then gives -1.
        kill(pid_, SIGKILL);
        waitpid(pid_, &waited, 0);
    }
    pid_ = -1;
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
    return ExitStatus(waited);
}

}  // namespace testing
}  // namespace quelmarin
