#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// ---- The folder that holds the drives' roots --------------------------------
// Where the drives lie when no test has set a root (WinPathMapping.h tells
// the rule), and the checks that keep the default folder the user's own.
// WinDriveRoots.cpp builds each root's folder from it.

// The folder that holds the drives' roots when none is set: $QEL_DRIVE_ROOT,
// else the user's own default (isDefault then true). Empty when the default
// applies and no home folder is known.
std::string DrivesBaseFolder(bool& isDefault);

// QEL_DRIVE_ROOT as a started child is to inherit it: for a relative value,
// the absolute place the layer takes it at (taken now, from the current
// directory, when the layer has not read that value yet), so the child finds
// the same drives wherever the parent's current folder has gone. False when
// the variable is not set or is absolute, or the place cannot be taken (the
// current directory cannot be read): the value is then passed on as it is.
bool DriveRootValueForChildren(std::string& value);

// Why the default folder of drives may not be used, in the words of
// DrivesRefusal below; null when it may (the text lasts until the thread's
// next call). It is followed name by name from
// the account's home when it lies below it, else from "/" (WinPathMapping.h
// tells the rules), and the missing folders are made one by one (mode 0700),
// each in the folder just opened. A link of the user's or of root's is
// followed, at most 40 links in all: its target is walked name by name as a
// way from "/" is. Another user's link, and any link on the way into a HOME
// that is not the account's, is refused, not followed. Nothing is made when a
// folder on the way is another user's (root's counts as no other's on a way
// from "/" and past a link), when making would begin in another user's
// folder, when a folder a name is looked up in may be written by anyone
// but the user and root and is not sticky ("<folder> may be written by the
// group users, which bob is also in", "... by all users", "... by the user
// bob through an access-control entry"), or when the folder of drives may be
// entered by anyone but the user, root and the user's own group ("... may be
// entered by all users"): the write of the user's own group (WinAccounts.h),
// and an access-control entry for the user or that group, count as the
// user's (WinFolderWriters.h). Every such folder on the way is named at
// once, with the commands that close it (WinDriveFolderRefusal.h). Every
// call judges the way anew; a lookup of the name service that failed is
// asked again within a few seconds (WinAccounts.h tells when). On a way
// from the home, the home's own path is walked first from "/" (its links
// followed, counted with the others) and judged so too, and in a sticky
// folder there an entry neither the user's nor root's is refused; the
// folders above the home may be anyone's.
const char* DefaultBaseProblem(const std::string& base);

// Why every call on a drive or a share is refused, in the user's words: the
// folder of drives, what on its way is refused and who else may write it,
// and the ways out; empty when the drives may be used (QEL_DRIVE_ROOT set,
// or the default folder accepted). The layer tells no one by itself: each
// program that uses the drives asks here (or CheckDrivesAccess,
// WinDrivesAccess.h) and tells its user where they look.
std::string DrivesRefusal();

// Makes a folder and its missing parents, open to this user alone; failures
// are left to the call that uses the folder.
void MakePrivateFolders(const std::string& folder);

}  // namespace platform
}  // namespace quelmarin
