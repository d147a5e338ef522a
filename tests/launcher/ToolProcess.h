#pragma once
// Runs the tool programs (host simulator, storage tool and server) from the
// launcher tests: to the end with their output captured, or in the
// background with their output read line by line.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace quelmarin {
namespace testing {

// Variables set (or replaced) in the child's environment.
using ToolEnvironment = std::vector<std::pair<std::string, std::string>>;

struct ToolResult {
    int status = -1;  // exit status; -1 when killed or not started
    std::string out;
    std::string err;

    // The stdout lines that start with the prefix (all lines for "").
    std::vector<std::string> Lines(const std::string& prefix = "") const;
    // The stdout lines that start with any of the prefixes, in order.
    std::vector<std::string> LinesOf(const std::vector<std::string>& prefixes) const;
};

// Runs the program to its end (killed after timeoutSeconds).
ToolResult RunTool(const std::vector<std::string>& command, const ToolEnvironment& environment = {},
                   int timeoutSeconds = 60);

class BackgroundTool {
public:
    BackgroundTool() = default;
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    bool Start(const std::vector<std::string>& command, const ToolEnvironment& environment = {});
    // The next stdout line; false at the end of the output or after the time.
    bool ReadLine(std::string& line, int timeoutMilliseconds = 10000);
    // Sends the signal (0 sends none) and waits up to timeoutSeconds for the
    // program to end: its exit status, or -1 when it died of a signal. One
    // still running then is killed, and the test fails, saying so.
    int Stop(int signalNumber, int timeoutSeconds = 30);
    // The running program's process id (-1 when none runs).
    pid_t Pid() const { return pid_; }

private:
    std::string program_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace testing
}  // namespace quelmarin
