// Why the default folder of drives is refused, in the user's words
// (WinDriveFolderRefusal.h).

#include "platform/windows/WinDriveFolderRefusal.h"

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

namespace {

// The way out that always holds.
constexpr const char* kOwnDriveRoot = "set QEL_DRIVE_ROOT to a folder whose way only you and root may write";

// What others may do to a folder: "may be written by A and by B", "may be
// entered by all users", or both. Where all users may, no one else is named
// for it.
std::string AccessWords(const std::vector<FolderWriter>& writers) {
    const auto byAll = [&writers](bool writes) {
        for (const FolderWriter& writer : writers) {
            if (writer.kind == FolderWriter::Kind::kAll && writer.writes == writes) return true;
        }
        return false;
    };
    const bool allWrite = byAll(true);
    const bool allEnter = byAll(false);
    std::string writing;
    std::string entering;
    for (const FolderWriter& writer : writers) {
        const bool all = writer.kind == FolderWriter::Kind::kAll;
        if (!all && (writer.writes ? allWrite : allEnter || allWrite)) continue;
        std::string& words = writer.writes ? writing : entering;
        words += (words.empty() ? "" : " and by ") + WriterWords(writer);
    }
    std::string access = "may be ";
    if (!writing.empty()) access += "written by " + writing;
    if (!writing.empty() && !entering.empty()) access += ", and ";
    if (!entering.empty()) access += "entered by " + entering;
    return access;
}

// The folders found open, those that others may use alike named together:
// "A and B may be written by the group users; C may be entered by all users".
std::string OpenFoldersReason(const std::vector<OpenFolderFound>& open) {
    std::vector<std::string> accesses;
    std::vector<std::vector<std::string>> folders;
    for (const OpenFolderFound& found : open) {
        const std::string access = AccessWords(found.writers);
        size_t at = 0;
        while (at < accesses.size() && accesses[at] != access) ++at;
        if (at == accesses.size()) {
            accesses.push_back(access);
            folders.emplace_back();
        }
        folders[at].push_back(found.folder);
    }
    std::string reason;
    for (size_t i = 0; i < accesses.size(); ++i) {
        reason += (i == 0 ? "" : "; ") + WordList(folders[i]) + " " + accesses[i];
    }
    return reason;
}

// A command and the folders it is run on, by the user or by the
// administrator.
struct Command {
    std::string command;
    bool users = false;
    std::vector<std::string> folders;
    size_t writes = 0;  // the writes it takes away

    std::string Text() const {
        std::string text = command;
        for (const std::string& folder : folders) text += " " + ShellWord(folder);
        return "\"" + text + "\"";
    }
};

// The commands that take the others' write away from the folders on the
// way (not the folder of drives), one for all the folders alike.
std::vector<Command> WriteCommands(const std::vector<OpenFolderFound>& open) {
    std::vector<Command> commands;
    for (const OpenFolderFound& found : open) {
        if (found.isDrives) continue;
        // The folder's writes are counted once, with its first command.
        size_t writes = 0;
        for (const FolderWriter& writer : found.writers) writes += writer.writes ? 1 : 0;
        for (const std::string& removal : WriteRemovals(found.writers)) {
            size_t at = 0;
            while (at < commands.size() && !(commands[at].command == removal && commands[at].users == found.isUsers)) {
                ++at;
            }
            if (at == commands.size()) commands.push_back(Command{removal, found.isUsers, {}, 0});
            commands[at].folders.push_back(found.folder);
            commands[at].writes += writes;
            writes = 0;
        }
    }
    return commands;
}

// "take that write away with "A"", "take those writes away with "A" and "B"";
// empty when there is no command of the user's (users) or the
// administrator's.
std::string TakeAway(const std::vector<Command>& commands, bool users) {
    std::vector<std::string> texts;
    size_t writes = 0;
    for (const Command& command : commands) {
        if (command.users != users) continue;
        texts.push_back(command.Text());
        writes += command.writes;
    }
    if (texts.empty()) return std::string();
    const std::string what = writes == 1 ? "that write" : "those writes";
    return users ? "take " + what + " away with " + WordList(texts)
                 : "ask the administrator to take " + what + " away (" + WordList(texts) + ")";
}

// The ways out, from " To use the drives, " to the final stop: the commands
// that close the folders found open, then QEL_DRIVE_ROOT, with the folder
// of drives moved there when it is the user's and there, so that what is
// installed comes along. The move names the folder itself (never a link to
// it), and "mv -T" makes it the new folder whether that is missing or made
// empty beforehand (a careful user's "mkdir -m 700"), on this file system or
// another; it refuses a new folder that holds anything, and then moves
// nothing.
std::string WaysOut(const DriveFolderRefusal& refusal) {
    std::vector<std::string> ways;
    const std::vector<Command> commands = WriteCommands(refusal.open);
    const std::string users = TakeAway(commands, true);
    if (!users.empty()) ways.push_back(users);
    for (const OpenFolderFound& found : refusal.open) {
        if (found.isDrives) {
            ways.push_back("make the folder of drives yours alone with \"chmod 700 " + ShellWord(found.folder) + "\"");
        }
    }
    const std::string administrators = TakeAway(commands, false);
    if (!administrators.empty()) ways.push_back(administrators);
    const std::string driveRoot =
        refusal.drivesThere ? "move the folder of drives, with what is installed in it, to a new place whose way only "
                              "you and root may write, with \"mv -T " +
                                  ShellWord(refusal.drives) + " <new folder>\", and set QEL_DRIVE_ROOT to <new folder>"
                            : std::string(kOwnDriveRoot);
    // The commands go together; QEL_DRIVE_ROOT is the other way.
    return " To use the drives, " + (ways.empty() ? std::string() : WordList(ways) + ", or ") + driveRoot + ".";
}

}  // namespace

std::string DriveRefusalText(const std::string& base, const DriveFolderRefusal& refusal) {
    std::vector<std::string> reasons;
    if (!refusal.open.empty()) reasons.push_back(OpenFoldersReason(refusal.open));
    if (!refusal.reason.empty()) reasons.push_back(refusal.reason);
    std::string text = base.empty() || base[0] != '/' ? "No folder of drives can be chosen: "
                                                      : "The folder of drives " + base + " is not used: ";
    for (size_t i = 0; i < reasons.size(); ++i) text += (i == 0 ? "" : "; ") + reasons[i];
    text += ".";
    bool unknown = false;
    for (const OpenFolderFound& found : refusal.open) {
        for (const FolderWriter& writer : found.writers) unknown = unknown || writer.unknown;
    }
    if (unknown) {
        text += " Who is in that group cannot be learnt now: the user and group databases did not answer, and "
                "calls ask them again within a few seconds.";
    } else if (refusal.unsure) {
        text += " The user and group databases did not answer; calls ask them again within a few seconds.";
    }
    return text + WaysOut(refusal);
}

}  // namespace platform
}  // namespace quelmarin
