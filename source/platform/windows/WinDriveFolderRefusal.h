#pragma once

#include <string>
#include <vector>

#include "platform/windows/WinFolderWriters.h"

namespace quelmarin {
namespace platform {

// ---- Why the default folder of drives is refused, in the user's words -------
// What the walk to the folder of drives (WinDriveFolder.cpp) found against
// it, and the text DrivesRefusal gives for it: every folder on the way that
// others may write, and the folder of drives itself when others may enter
// it, named at once with the commands that take that away, so that one
// round of commands makes the way the user's; a refusal of another kind,
// which ends the walk; and the ways out.

// A folder found open to others: on the way, one that they may write; the
// folder of drives, one that they may enter. Each is named by a path with
// no "." or ".." in it: past a link followed, by its names on the disk; in
// the account's home before any link, by the home's text and the names
// below it. The folder of drives so named is the folder itself, never a
// link to it, so that a command given for it acts on what it holds.
struct OpenFolderFound {
    std::string folder;
    bool isUsers = false;   // the user's own: the user may take the access away
    bool isDrives = false;  // the folder of drives itself
    std::vector<FolderWriter> writers;
};

struct DriveFolderRefusal {
    std::string reason;        // a refusal of another kind, which ended the walk; empty: none
    bool notTheUsers = false;  // that refusal is because the place is not the user's
    bool missing = false;      // the walk ended at a missing folder, which may be made
    bool unsure = false;       // a lookup of the name service failed: asked again within a few seconds
    std::vector<OpenFolderFound> open;  // in the order met
    bool drivesThere = false;  // the folder of drives was reached, a folder of the user's
    std::string drives;        // then the folder reached, named as the open folders are

    bool Refused() const { return !reason.empty() || !open.empty(); }
};

// The refusal's text: the folder of drives (base; empty or relative when
// none could be chosen), what is refused and who else may write or enter,
// and the ways out: the commands, the user's and the administrator's, each
// between double quotes, and QEL_DRIVE_ROOT (with the command that moves the
// folder of drives there, when it is the user's and there).
std::string DriveRefusalText(const std::string& base, const DriveFolderRefusal& refusal);

}  // namespace platform
}  // namespace quelmarin
