#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>

#include "platform/windows/WinAccounts.h"

namespace quelmarin {
namespace platform {

// ---- Who else may write to a folder -----------------------------------------
// For the checks that keep the default folder of drives the user's own
// (WinDriveFolder.h): whether anyone but the effective user and root may
// write to a folder, by its mode and its access-control list (the POSIX one,
// kept in the folder's system.posix_acl_access attribute; a file system
// without such lists has none).

// The first writer found besides the user and root: all users (the others'
// write bit), the folder's group unless it is the user's own (WinAccounts.h),
// or an entry of its access-control list that grants write past the list's
// mask to another user or to a group not the user's own.
struct FolderWriter {
    enum class Kind {
        kNone,
        kAll,
        kGroup,              // the folder's group
        kEntryUser,          // a user named by an access-control entry
        kEntryGroup,         // a group named by an access-control entry
        kUnreadableEntries,  // the group class may write, and the list cannot be read
    };
    Kind kind = Kind::kNone;
    std::string name;      // the user's or the group's name, else its number
    bool unknown = false;  // a group whose members the name service could not tell
};

// Judges the folders of one walk; each group is judged once.
class FolderWriters {
public:
    // account is the effective user's as last asked, for JudgeGroup
    // (WinAccounts.h), and lasts as long as this; me is the effective user.
    FolderWriters(const AccountAnswer& account, uid_t me) : me_(me), account_(account) {}

    // folder is the folder's status. Its access-control list is read through
    // the open handle fd when it is not -1, else at path (a last link not
    // followed). The list is read only when the group class may write (the
    // mode's group bits are the list's mask when it has entries).
    FolderWriter Of(const struct stat& folder, int fd, const std::string& path);

private:
    const GroupJudgement& Group(gid_t gid);

    const uid_t me_;
    const AccountAnswer& account_;
    std::map<gid_t, GroupJudgement> groups_;
};

// The words for a writer ("the group users", "all users", "the user bob
// through an access-control entry", ...), and a command that takes its write
// away from the folder at path.
std::string WriterWords(const FolderWriter& writer);
std::string WriteRemoval(const FolderWriter& writer, const std::string& path);

}  // namespace platform
}  // namespace quelmarin
