#pragma once
// The ways out a refusal of the drives gives, as a user reads them: the
// commands between double quotes, the user's and those it asks the
// administrator to run, and the move of the folder of drives to a new
// folder; and the commands run as a user's shell runs them.

#include <cstdlib>
#include <string>
#include <vector>

namespace quelmarin {
namespace testing {

struct RefusalCommand {
    std::string text;
    bool administrators = false;  // one the refusal asks the administrator to run
};

// The commands a refusal gives, in its order, but the move to a new folder
// (which the user names: MoveIn). The administrator's are those quoted in
// its "ask the administrator ... (...)".
inline std::vector<RefusalCommand> CommandsIn(const std::string& refusal) {
    const size_t asked = refusal.find("ask the administrator");
    const size_t askedEnd = asked == std::string::npos ? asked : refusal.find("\")", asked);
    std::vector<RefusalCommand> commands;
    for (size_t open = refusal.find('"'); open != std::string::npos; open = refusal.find('"', open + 1)) {
        const size_t close = refusal.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string command = refusal.substr(open + 1, close - open - 1);
        const bool administrators = asked != std::string::npos && open > asked && close <= askedEnd;
        if (command.rfind("mv ", 0) != 0) commands.push_back(RefusalCommand{command, administrators});
        open = close;
    }
    return commands;
}

// The move the refusal gives, with its "<new folder>" replaced by the folder
// given, as the user types it; empty when it gives none.
inline std::string MoveIn(const std::string& refusal, const std::string& newFolder) {
    const size_t open = refusal.find("\"mv ");
    const size_t close = open == std::string::npos ? open : refusal.find('"', open + 1);
    if (close == std::string::npos) return std::string();
    std::string move = refusal.substr(open + 1, close - open - 1);
    const std::string placeholder = "<new folder>";
    const size_t at = move.find(placeholder);
    if (at == std::string::npos) return std::string();
    return move.replace(at, placeholder.size(), newFolder);
}

// Runs each command through /bin/sh -c, as a user's shell runs a line typed
// (std::system does just that); empty when each ends with status 0, else a
// line for each that did not.
inline std::string RunAsTyped(const std::vector<std::string>& commands) {
    std::string failed;
    for (const std::string& command : commands) {
        const int status = std::system(command.c_str());
        if (status != 0) failed += command + ": status " + std::to_string(status) + "\n";
    }
    return failed;
}

}  // namespace testing
}  // namespace quelmarin
