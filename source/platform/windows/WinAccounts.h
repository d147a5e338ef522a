#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// ---- Accounts and groups ---------------------------------------------------
// What the password and group databases say of an account and of a group, for
// the checks that keep the default folder of drives the user's own
// (WinDriveFolder.h). They are read through the system's name service, so
// accounts kept in a directory service count too.
//
// What one call asks is kept together, and asked again together, so that a
// directory service that answers slowly holds up one call now and then, not
// one call for each answer: an answer found is kept a minute at most
// (kKeptSeconds, from the call that began the keeping), a failure that made
// the caller wait (kWaitedMilliseconds or more) a few seconds
// (kFailureKeptSeconds, from the end of the last such failure), and both are
// dropped as soon as the files that say what the name service answers
// (/etc/passwd, /etc/group, /etc/nsswitch.conf) change: so a change made in
// a directory service counts within a minute, an edit of those files at the
// next call. A failure that came at once is never kept, nor is an account
// that is not found at once: both are asked anew at the next call (one not
// found after a wait is kept as a failure is). The name service reports many
// failures (an unreadable database, a directory service that is down) as
// "not found", and ends an enumeration of a database it cannot read as if
// the database were empty: so an enumeration that does not meet root's
// entry counts as failed, and a group that no entry names is taken to have
// none only while the group database's enumeration meets root's group.

constexpr int kKeptSeconds = 60;
constexpr int kFailureKeptSeconds = 5;
constexpr int kWaitedMilliseconds = 100;

// How a lookup ended.
enum class Lookup {
    kFound,
    kMissing,  // the database answered that there is no such entry
    kFailed,   // the name service reported an error
};

// An account's name, home folder and primary group, from the password
// database, and how its lookup ended (the entry is empty unless found).
struct AccountEntry {
    std::string name;
    std::string home;  // as written there, possibly empty
    gid_t group = 0;
};
struct AccountAnswer {
    Lookup lookup = Lookup::kMissing;
    AccountEntry entry;
};
AccountAnswer FindAccount(uid_t uid);

// Whether a group's write lets anyone but the effective user write: the
// user's own group lets no one else. A group is the user's own only where
// the databases show it private by how it was made, and no one else in it:
// the user is in it (it is the process's effective group or one of its
// supplementary groups, the account's primary group, or its entry lists the
// account); it has the user's number or the account's name (a private
// group, kept however the account was renamed since); its entry lists no
// other name; and no other account is known to have it as its primary
// group (by the password database's enumeration, which a directory service
// may keep to itself). So a group named and numbered otherwise, as a
// directory's one primary group for all its accounts, is shared, whoever
// else is known to be in it. A group with no entry counts only as the group
// the user runs under (the effective or the account's primary group), not
// as a supplementary one (a container given a device's group by its number,
// say), and only with the user's number or for a uid with no account, run
// under a group id of its own, as a container's user is. account is the
// effective user's as last asked (FindAccount): one found is taken again
// from what is kept; one not found, or whose lookup failed, is used as it
// is, and must have been asked at this call. With a failed lookup, no group
// is known to be the user's own.
enum class GroupStanding {
    kOwn,
    kShared,
    kUnknown,  // the name service failed: who is in it cannot be told now
};
struct GroupJudgement {
    GroupStanding standing = GroupStanding::kUnknown;
    std::string name;  // the group's name, else its number
    // The other accounts known to be in it, by name (else number): those
    // its entry lists and those that have it as their primary group, in the
    // order the databases give them. A shared group may have none known
    // (a directory's group for all, whose accounts it does not list).
    std::vector<std::string> others;
};
GroupJudgement JudgeGroup(gid_t gid, const AccountAnswer& account);

// A user's name, else its number, for a message; kept as FindAccount's
// answers are.
std::string UserName(uid_t uid);

}  // namespace platform
}  // namespace quelmarin
