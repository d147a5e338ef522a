#pragma once

#include <sys/types.h>

#include <string>

namespace quelmarin {
namespace platform {

// ---- Accounts and groups ---------------------------------------------------
// What the password and group databases say of an account, for the checks
// that keep the default folder of drives the user's own (WinDriveFolder.h).

// An account's name and home folder, from the password database; false when
// the database knows no account with that id.
struct AccountEntry {
    std::string name;
    std::string home;  // as written there, possibly empty
};
bool FindAccount(uid_t uid, AccountEntry& account);

// Whether a group is the account's own private group, so that its write bit
// lets no one else write: a group named as the account is, with no member
// but that account, and that no other account has as its primary group.
// False when either database does not know the account or the group. An
// answer is given again without asking while the local databases' files
// (/etc/passwd and /etc/group) stay as they were when it was asked; any
// change to either asks anew.
bool IsPrivateGroupOf(gid_t gid, uid_t uid);

}  // namespace platform
}  // namespace quelmarin
