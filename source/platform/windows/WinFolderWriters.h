#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "platform/windows/WinAccounts.h"

namespace quelmarin {
namespace platform {

// ---- Who else may write to a folder -----------------------------------------
// For the checks that keep the default folder of drives the user's own
// (WinDriveFolder.h): whether anyone but the effective user and root may
// write to a folder, by its mode and its access-control list (the POSIX one,
// kept in the folder's system.posix_acl_access attribute; a file system
// without such lists has none).

// Someone besides the user and root who may write to a folder (or, where
// entering is asked, enter it): all users (the others' bits), the folder's
// group unless it is the user's own (WinAccounts.h), or an entry of its
// access-control list that grants that past the list's mask to another user
// or to a group not the user's own.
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
    bool writes = true;    // false: may enter the folder, not write to it
    bool unknown = false;  // a group whose members the name service could not tell
    // For a group: the other accounts known to be in it, by name
    // (GroupJudgement::others).
    std::vector<std::string> others;
};

// What is asked of a folder: who may write to it, or who may enter it at
// all (search it, or write to it).
enum class FolderUse { kWrite, kEnter };

// Judges the folders of one walk; each group is judged once.
class FolderWriters {
public:
    // account is the effective user's as last asked, for JudgeGroup
    // (WinAccounts.h), and lasts as long as this; me is the effective user.
    FolderWriters(const AccountAnswer& account, uid_t me) : me_(me), account_(account) {}

    // Everyone besides the user and root who may use the folder so, in the
    // order all users, the folder's group, the list's entries as listed;
    // empty when no one. folder is the folder's status. Its access-control
    // list is read through the open handle fd when it is not -1, else at
    // path (a last link not followed). The list is read only when the
    // group class may (the mode's group bits are the list's mask when it has
    // entries).
    std::vector<FolderWriter> Of(const struct stat& folder, int fd, const std::string& path,
                                 FolderUse use = FolderUse::kWrite);

private:
    const GroupJudgement& Group(gid_t gid);

    const uid_t me_;
    const AccountAnswer& account_;
    std::map<gid_t, GroupJudgement> groups_;
};

// The words for a writer ("the group users", "the group u, which bob is
// also in", "all users", "the user bob through an access-control entry",
// ...).
std::string WriterWords(const FolderWriter& writer);

// The commands that take the writers' write away from a folder, each
// without the folder's path ("chmod g-w", "chmod go-w", "setfacl -x
// u:bob,g:team"): one chmod for the mode's bits, which with an
// access-control list also takes the write of every entry (the group bits
// are then the list's mask), else one setfacl for the entries.
std::vector<std::string> WriteRemovals(const std::vector<FolderWriter>& writers);

// Words as a list is written: ", " between them, " and " before the last.
std::string WordList(const std::vector<std::string>& words);

// A word as a shell reads it: quoted when it holds anything but letters,
// digits and the few marks a shell leaves alone.
std::string ShellWord(const std::string& word);

}  // namespace platform
}  // namespace quelmarin
