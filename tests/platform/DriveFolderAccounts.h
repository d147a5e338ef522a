#pragma once
// Helpers for the tests of the default folder of drives that run as a test
// account: a child takes the account's ids with copies of the databases
// mounted over the system's (DriveFolderChild.h runs the child).

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace testing {

struct TestAccount {
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary
};

// Mounts the copies in a folder over the system's databases, and its
// nsswitch.conf over the system's when asked, in a mount namespace of this
// process's own; false, with the reason, when this system does not let it.
inline bool UseDatabases(const std::string& folder, std::string& reason, bool services = false) {
    std::vector<std::pair<std::string, std::string>> mounts = {{folder + "/passwd", "/etc/passwd"},
                                                               {folder + "/group", "/etc/group"}};
    if (services) mounts.emplace_back(folder + "/nsswitch.conf", "/etc/nsswitch.conf");
    return MountOverInOwnNamespace(mounts, reason);
}

// In a child: the copies in a folder in place of the system's databases
// (UseDatabases), then the account's ids, umask 002, no QEL_DRIVE_ROOT, the
// HOME given and XDG_DATA_HOME given (not set when empty). Empty when done,
// else why not ("!" and the reason when the system does not let the mounts).
inline std::string BecomeAccount(const TestAccount& account, const std::string& databases, bool services,
                                 const std::string& home, const std::string& dataHome) {
    std::string reason;
    if (!UseDatabases(databases, reason, services)) return "!" + reason;
    if (::setgroups(account.groups.size(), account.groups.data()) != 0 || ::setgid(account.gid) != 0 ||
        ::setuid(account.uid) != 0) {
        return "setuid failed";
    }
    ::umask(002);
    ::unsetenv("QEL_DRIVE_ROOT");
    ::setenv("HOME", home.c_str(), 1);
    if (dataHome.empty()) {
        ::unsetenv("XDG_DATA_HOME");
    } else {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    platform::ResetDriveRoots();
    return std::string();
}

}  // namespace testing
}  // namespace quelmarin
