#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OtherFileSystem.h"
#include "RefusalWaysOut.h"
#include "TempDir.h"
#include "platform/DriveFolderAccounts.h"
#include "platform/DriveFolderChild.h"
#include "platform/windows/WinDriveFolder.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinPathMapping.h"

namespace pf = quelmarin::platform;

namespace {

using quelmarin::testing::BecomeAccount;
using quelmarin::testing::CommandsIn;
using quelmarin::testing::Entries;
using quelmarin::testing::InChild;
using quelmarin::testing::MoveIn;
using quelmarin::testing::OtherFileSystem;
using quelmarin::testing::ReadAll;
using quelmarin::testing::RefusalCommand;
using quelmarin::testing::RunAsTyped;
using quelmarin::testing::StatOf;
using quelmarin::testing::TestAccount;
using quelmarin::testing::UseDatabases;
using quelmarin::testing::Write;

// The test's own accounts and groups, far from the ids a system hands out.
// The user (and its private group "qelu"); another user; a group both are
// in; an account whose group is named as it is but has another member; one
// whose group is another account's primary group; an account renamed, its
// private group keeping the old name; a container's user, which no database
// knows; two accounts whose primary group is one shared by all, as some
// systems give every account the group "users"; a group that lists the
// user alone, neither named nor numbered as it.
const TestAccount kUser{"qelu", 47601, 47601, {47603}};
const TestAccount kOther{"qelo", 47602, 47602, {47603, 47604}};
const TestAccount kSharedName{"qelv", 47604, 47604, {}};
const TestAccount kSharedPrimary{"qelw", 47605, 47605, {}};
const TestAccount kBeside{"qelx", 47606, 47605, {}};  // qelw's group is its primary group too
const TestAccount kRenamed{"qelr", 47607, 47607, {}};  // its group is still named "qelrold"
const TestAccount kContainer{"", 47608, 47608, {}};    // in neither database
const TestAccount kInUsers{"qels", 47609, 47610, {}};  // "qelusers", every account's group
const TestAccount kAlsoInUsers{"qelt", 47611, 47610, {}};
const TestAccount kRoot{"root", 0, 0, {}};
constexpr gid_t kTeam = 47603;
constexpr gid_t kSole = 47620;
const char* const kTestGroups =
    "qelu:x:47601:\n"
    "qelo:x:47602:\n"
    "qelteam:x:47603:qelu,qelo\n"
    "qelv:x:47604:qelv,qelo\n"
    "qelw:x:47605:\n"
    "qelrold:x:47607:\n"
    "qelusers:x:47610:\n"
    "qelsole:x:47620:qelu\n";
// The accounts the test adds to the password database.
const TestAccount* const kListed[] = {&kUser, &kOther, &kSharedName, &kSharedPrimary, &kBeside,
                                      &kRenamed, &kInUsers, &kAlsoInUsers};

// True when the system knows none of the test's ids and names.
bool TestIdsAreFree() {
    for (const TestAccount* account : kListed) {
        if (::getpwuid(account->uid) != nullptr || ::getpwnam(account->name) != nullptr ||
            ::getgrgid(account->gid) != nullptr || ::getgrnam(account->name) != nullptr) {
            return false;
        }
    }
    for (const char* group : {"qelteam", "qelrold", "qelusers", "qelsole"}) {
        if (::getgrnam(group) != nullptr) return false;
    }
    return ::getgrgid(kTeam) == nullptr && ::getgrgid(kSole) == nullptr && ::getpwuid(kContainer.uid) == nullptr &&
           ::getgrgid(kContainer.gid) == nullptr;
}

// Copies of the system's password and group databases in a folder, the
// test's accounts and groups added: the one that runs has the home given,
// root's home is rootHome, the others have none.
void WriteDatabases(const std::string& folder, const TestAccount& runner, const std::string& home,
                    const std::string& rootHome) {
    std::ifstream system("/etc/passwd");
    std::ofstream passwd(folder + "/passwd");
    for (std::string line; std::getline(system, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ':');) fields.push_back(field);
        if (fields.size() >= 7 && fields[2] == "0") {
            fields[5] = rootHome;
            line = fields[0];
            for (size_t i = 1; i < fields.size(); ++i) line += ":" + fields[i];
        }
        passwd << line << "\n";
    }
    for (const TestAccount* account : kListed) {
        passwd << account->name << ":x:" << account->uid << ":" << account->gid << "::"
               << (account == &runner ? home : std::string("/nonexistent")) << ":/bin/sh\n";
    }
    std::ofstream(folder + "/group") << ReadAll("/etc/group") << kTestGroups;
}

struct Owner {
    uid_t uid;
    gid_t gid;
};

// Nobody but the user and root may change where a name on the way to the
// default folder of drives leads: a folder on the way that another user may
// write (its group's write bit counts unless it is the user's private group)
// is refused unless it is sticky, in the home, above it (the home itself a
// link, or under one), past a followed link and on a data folder's way from
// "/" alike, and the folder of drives itself may be written by the user's
// private group alone. Above the home, an entry in a sticky folder that is
// neither the user's nor root's is refused too, while a folder of another
// user's that no one else may write holds the home. A data folder's way follows
// the user's and root's links as the home's does; root run with a user's
// data folder kept falls back to its own home. Each case runs in a child,
// the test's accounts added to the databases it reads. A refusal's ways out
// are followed as written, in such a child too: its commands (the user's as
// the user, the administrator's as root), and on a fresh layout its move of
// the folder of drives. Needs root.
class DriveFolderWriters : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to add accounts and act as them";
        if (!TestIdsAreFree()) GTEST_SKIP() << "this system already uses the test's account ids or names";
        ASSERT_EQ(::chmod(temp_.Path().c_str(), 0755), 0);
    }

    struct Layout {
        std::string at;  // the case's folder
        const TestAccount& runner;
    };

    // A folder below the case's folder (there already or made), owned and
    // open as given.
    static void Folder(const Layout& l, const std::string& path, Owner owner, mode_t mode) {
        const std::string full = l.at + "/" + path;
        ASSERT_TRUE(::mkdir(full.c_str(), 0700) == 0 || errno == EEXIST) << full;
        ASSERT_EQ(::chown(full.c_str(), owner.uid, owner.gid), 0) << full;
        ASSERT_EQ(::chmod(full.c_str(), mode), 0) << full;
    }
    // The home, its .local and .local/share, owned and open as given (a tree
    // made under one umask).
    static void HomeTree(const Layout& l, Owner owner, mode_t mode) {
        for (const char* path : {"home", "home/.local", "home/.local/share"}) Folder(l, path, owner, mode);
    }
    // A link below the case's folder; a target written "@x" is x in the
    // case's folder.
    static void Link(const Layout& l, const std::string& path, const std::string& to, Owner owner) {
        const std::string full = l.at + "/" + path;
        const std::string target = to[0] == '@' ? l.at + "/" + to.substr(1) : to;
        ASSERT_EQ(::symlink(target.c_str(), full.c_str()), 0) << full;
        ASSERT_EQ(::lchown(full.c_str(), owner.uid, owner.gid), 0) << full;
    }
    // An access-control list on a folder below the case's folder: the
    // entries given ('u' a user, 'g' a group, 'm' the mask; a mask of "rwx"
    // when none is given) beside the owner's, the group's and others', which
    // its mode gives. The mode's group bits then show the mask. False, the
    // case to be left out, when the file system keeps no such lists.
    struct AclEntry {
        char tag;
        unsigned id;
        const char* perms;  // "rwx", "r-x", ...
    };
    static bool Acl(const Layout& l, const std::string& path, std::vector<AclEntry> entries) {
        const std::string full = l.at + "/" + path;
        const mode_t mode = StatOf(full).st_mode;
        const auto bits = [](const char* perms) {
            return static_cast<uint16_t>((perms[0] == 'r' ? 4 : 0) | (perms[1] == 'w' ? 2 : 0) |
                                         (perms[2] == 'x' ? 1 : 0));
        };
        const auto modeBits = [](mode_t bits3) { return static_cast<uint16_t>(bits3 & 7); };
        std::string bytes;
        const auto put = [&bytes](uint32_t value, int count) {
            for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        };
        const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
            put(tag, 2);
            put(perm, 2);
            put(id, 4);
        };
        put(2, 4);  // the list's version
        entry(0x01, modeBits(mode >> 6), 0xffffffff);
        for (const AclEntry& e : entries) {
            if (e.tag == 'u') entry(0x02, bits(e.perms), e.id);
        }
        entry(0x04, modeBits(mode >> 3), 0xffffffff);
        for (const AclEntry& e : entries) {
            if (e.tag == 'g') entry(0x08, bits(e.perms), e.id);
        }
        const char* mask = "rwx";
        for (const AclEntry& e : entries) {
            if (e.tag == 'm') mask = e.perms;
        }
        entry(0x10, bits(mask), 0xffffffff);
        entry(0x20, modeBits(mode), 0xffffffff);
        if (::setxattr(full.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0) return true;
        EXPECT_EQ(errno, ENOTSUP) << full << ": " << std::strerror(errno);
        return false;
    }

    // Drives already there: C:\existing.txt in the folder of drives given.
    static void Drives(const Layout& l, const std::string& path, Owner owner, mode_t mode = 0700) {
        Folder(l, path, owner, mode);
        Folder(l, path + "/c", owner, 0700);
        const std::string file = l.at + "/" + path + "/c/existing.txt";
        std::ofstream(file) << "there";
        ASSERT_EQ(::chown(file.c_str(), owner.uid, owner.gid), 0);
    }

    // Text with each "@" standing for the case's folder.
    static std::string Below(const Layout& l, const std::string& text) {
        std::string below;
        for (const char c : text) below += c == '@' ? l.at + "/" : std::string(1, c);
        return below;
    }

    // Runs as the layout's runner with the test's databases, umask 002, the
    // variables given ("@" the case's folder; an empty XDG_DATA_HOME not
    // set; QEL_DRIVE_ROOT only when a drive root is given), and writes
    // C:\new.txt: 'w' written (and C:\existing.txt found when expected), 'e'
    // written without finding it, 'r' refused with access denied, '?'
    // otherwise; then, on the next line, DrivesRefusal's text.
    std::string Run(const Layout& l, const std::string& databases, const std::string& home,
                    const std::string& dataHome, bool existing, const std::string& errors,
                    const std::string& driveRoot = std::string()) {
        const std::string results = InChild(
            [&] {
                const std::string became = BecomeAccount(l.runner, databases, false, Below(l, home),
                                                         dataHome.empty() ? dataHome : Below(l, dataHome));
                if (!became.empty()) return became;
                if (!driveRoot.empty()) {
                    ::setenv("QEL_DRIVE_ROOT", driveRoot.c_str(), 1);
                    pf::ResetDriveRoots();
                }
                const char written = Write(L"C:\\new.txt");
                const bool seen =
                    !existing || pf::GetFileAttributes(L"C:\\existing.txt") != pf::INVALID_FILE_ATTRIBUTES;
                return std::string(1, written == 'w' && !seen ? 'e' : written) + "\n" + pf::DrivesRefusal();
            },
            errors);
        if (!results.empty() && results[0] == '!') skipped_ = results.substr(1);
        return results;
    }

    // Runs the commands as the user types them, where the accounts the layer
    // judged by are known: in a child with the test's databases, as root
    // (the administrator's) or else as the layout's runner with the HOME and
    // XDG_DATA_HOME of Run. Empty when each ended well, else what failed.
    std::string Follow(const Layout& l, const std::string& databases, const std::string& home,
                       const std::string& dataHome, const std::vector<std::string>& commands, bool asRoot,
                       const std::string& errors) {
        const std::string results = InChild(
            [&] {
                std::string reason;
                if (asRoot && !UseDatabases(databases, reason)) return "!" + reason;
                if (!asRoot) {
                    const std::string became = BecomeAccount(l.runner, databases, false, Below(l, home),
                                                             dataHome.empty() ? dataHome : Below(l, dataHome));
                    if (!became.empty()) return became;
                }
                return RunAsTyped(commands);
            },
            errors);
        return results.empty() ? results : results + ReadAll(errors);
    }

    // The case's folder and its databases, laid out as the case has it:
    // the runner's home and root's, then what lay makes; skipped_ says why
    // when the layout cannot be had here.
    void LayOut(const Layout& l, const std::string& databases, const std::function<void(const Layout&)>& lay,
                const std::string& account) {
        ASSERT_EQ(::mkdir(l.at.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(databases.c_str(), 0755), 0);
        Folder(l, "home", Owner{l.runner.uid, l.runner.gid}, 0700);
        Folder(l, "root", Owner{0, 0}, 0700);
        lay(l);
        WriteDatabases(databases, l.runner, l.at + "/" + account, l.at + "/root");
    }

    quelmarin::testing::TempDir temp_{"qel-writers"};
    std::string skipped_;
};

// What a refusal names with "/../", "/./" or "//" in it; empty when none.
std::string UnresolvedIn(const std::string& refusal) {
    for (const char* text : {"/../", "/./", "//"}) {
        if (refusal.find(text) != std::string::npos) return text;
    }
    return std::string();
}

TEST_F(DriveFolderWriters, NoOtherUserMayMoveTheDrives) {
    const Owner user{kUser.uid, kUser.gid};
    const Owner userTeam{kUser.uid, kTeam};
    const Owner root{0, 0};
    const Owner rootTeam{0, kTeam};
    struct Case {
        const char* name;
        const TestAccount& runner;
        std::function<void(const Layout&)> lay;
        const char* home;       // HOME
        const char* dataHome;   // XDG_DATA_HOME; empty: not set
        const char* folder;     // where the folder of drives lies, "@" the case's folder; empty: refused
        bool existing;          // there beforehand, with C:\existing.txt
        const char* said;       // when refused: in the refusal
        const char* untouched;  // when used: a folder nothing is made in; empty: none
        const char* account = "home";  // the runner's home in the password database, in the case's folder
        const char* wayOut = "";       // when refused: the way out DrivesRefusal gives, besides QEL_DRIVE_ROOT
        // When refused with the folder of drives there: that folder as the move names it.
        const char* moved = "@home/.local/share/quelmarin-drives";
    };
    const Case cases[] = {
        // Refused: another user may write to a folder on the way.
        {"teamonway", kUser,
         [&](const Layout& l) {  // ~/.local links to a folder in a group's shared folder
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/team", rootTeam, 02775);
             Folder(l, "srv/team/u", user, 0755);
             Link(l, "home/.local", "@srv/team/u", user);
         },
         "@home", "", "", false, "@srv/team may be written by the group qelteam", "", "home",
         "ask the administrator to take that write away (\"chmod g-w @srv/team\")"},
        {"openonway", kUser,
         [&](const Layout& l) {  // open to all, not sticky
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/open", root, 0777);
             Folder(l, "srv/open/u", user, 0755);
             Link(l, "home/.local", "@srv/open/u", user);
         },
         "@home", "", "", false, "@srv/open may be written by all users", "", "home",
         "ask the administrator to take those writes away (\"chmod go-w @srv/open\")"},  // its group root's too
        {"teaminhome", kUser, [&](const Layout& l) { Folder(l, "home/.local", userTeam, 0775); }, "@home", "", "",
         false, "@home/.local may be written by the group qelteam", "", "home",
         "take that write away with \"chmod g-w @home/.local\""},
        {"teamhome", kUser, [&](const Layout& l) { Folder(l, "home", userTeam, 0770); }, "@home", "", "", false,
         "@home may be written by the group qelteam", ""},
        {"teambeyondlink", kUser,
         [&](const Layout& l) {
             Folder(l, "data", root, 0755);
             Folder(l, "data/local", userTeam, 0775);
             Link(l, "home/.local", "@data/local", user);
         },
         "@home", "", "", false, "@data/local may be written by the group qelteam", ""},
        {"xdgteam", kUser,  // the user's own data folder: refused, never replaced
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/team", rootTeam, 02775);
             Folder(l, "srv/team/u", user, 0755);
         },
         "@home", "@srv/team/u/data", "", false, "@srv/team may be written by the group qelteam", ""},
        {"xdgteamlinked", kUser,
         [&](const Layout& l) {
             Folder(l, "mnt", root, 0755);
             Folder(l, "mnt/team", rootTeam, 02775);
             Folder(l, "mnt/team/u", user, 0755);
             Link(l, "disk", "@mnt/team", root);
         },
         "@home", "@disk/u/data", "", false, "@mnt/team may be written by the group qelteam", ""},
        {"teamdrives", kUser,
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0700);
             Folder(l, "home/.local/share", user, 0700);
             Drives(l, "home/.local/share/quelmarin-drives", userTeam, 0770);
         },
         "@home", "", "", true,
         "@home/.local/share/quelmarin-drives may be written by the group qelteam, which qelo is also in", "", "home",
         "make the folder of drives yours alone with \"chmod 700 @home/.local/share/quelmarin-drives\""},
        {"namedbutshared", kSharedName,  // its group has another member
         [&](const Layout& l) { Folder(l, "home/.local", Owner{kSharedName.uid, kSharedName.gid}, 0775); }, "@home",
         "", "", false, "@home/.local may be written by the group qelv, which qelo is also in", ""},
        {"namedbutprimary", kSharedPrimary,  // its group is another account's primary group
         [&](const Layout& l) { Folder(l, "home/.local", Owner{kSharedPrimary.uid, kSharedPrimary.gid}, 0775); },
         "@home", "", "", false, "@home/.local may be written by the group qelw, which qelx is also in", ""},
        {"users", kInUsers,  // its primary group is every account's
         [&](const Layout& l) { Folder(l, "home/.local", Owner{kInUsers.uid, kInUsers.gid}, 0775); }, "@home", "",
         "", false, "@home/.local may be written by the group qelusers, which qelt is also in", "", "home",
         "take that write away with \"chmod g-w @home/.local\""},
        {"sole", kUser,  // a group of the user's alone, not made as its private group
         [&](const Layout& l) { Folder(l, "home/.local", Owner{kUser.uid, kSole}, 0775); }, "@home", "", "", false,
         "@home/.local may be written by the group qelsole", ""},
        {"aclother", kUser,  // another user's entry on a folder of the user's own group
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0775);
             if (!Acl(l, "home/.local", {{'u', kOther.uid, "rwx"}})) skipped_ = "no access-control lists here";
         },
         "@home", "", "", false, "@home/.local may be written by the user qelo through an access-control entry", "",
         "home", "take that write away with \"setfacl -x u:qelo @home/.local\""},
        {"aclgroup", kUser,
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0755);
             if (!Acl(l, "home/.local", {{'g', kTeam, "rwx"}})) skipped_ = "no access-control lists here";
         },
         "@home", "", "",
         false,
         "@home/.local may be written by the group qelteam, which qelo is also in, through an access-control entry",
         "", "home", "take that write away with \"setfacl -x g:qelteam @home/.local\""},
        {"homeinteam", kUser,  // a folder above the home
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/team", rootTeam, 02775);
             Folder(l, "srv/team/u", user, 0700);
         },
         "@srv/team/u", "", "", false, "@srv/team may be written by the group qelteam", "", "srv/team/u"},
        {"homelinkedintoteam", kUser,  // the home a link of root's into such a folder
         [&](const Layout& l) {
             Folder(l, "homes", root, 0755);
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/open", root, 0777);
             Folder(l, "srv/open/u", user, 0700);
             Link(l, "homes/u", "@srv/open/u", root);
         },
         "@homes/u", "", "", false, "@srv/open may be written by all users", "", "homes/u"},
        {"homeinotherssticky", kUser,  // another user's folder in a sticky folder holds the home
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/shared", root, 01777);
             Folder(l, "srv/shared/o", Owner{kOther.uid, kOther.gid}, 0755);
             Folder(l, "srv/shared/o/u", user, 0700);
         },
         "@srv/shared/o/u", "", "", false, "@srv/shared/o belongs to another user", "", "srv/shared/o/u"},
        {"homeasotherslinkinsticky", kUser,
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/shared", root, 01777);
             Folder(l, "data", root, 0755);
             Folder(l, "data/u", user, 0700);
             Link(l, "srv/shared/u", "@data/u", Owner{kOther.uid, kOther.gid});
         },
         "@srv/shared/u", "", "", false, "@srv/shared/u belongs to another user", "", "srv/shared/u"},
        {"rootsteam", kRoot, [&](const Layout& l) { Folder(l, "root/.local", rootTeam, 0775); }, "@root", "", "",
         false, "@root/.local may be written by the group qelteam", ""},
        // Every folder open to others named at once, with one way out for all.
        {"sharedprivategroup", kSharedName,  // made under umask 002; its group has another member
         [&](const Layout& l) {
             const Owner v{kSharedName.uid, kSharedName.gid};
             HomeTree(l, v, 0775);
             Drives(l, "home/.local/share/quelmarin-drives", v, 0775);
             Folder(l, "home/.local/share/quelmarin-drives/c/launcher", v, 0775);
         },
         "@home", "", "", true,
         "@home, @home/.local and @home/.local/share may be written by the group qelv, which qelo is also in; "
         "@home/.local/share/quelmarin-drives may be written by the group qelv, which qelo is also in, and entered "
         "by all users.",
         "", "home",
         "take those writes away with \"chmod g-w @home @home/.local @home/.local/share\" and make the folder of "
         "drives yours alone with \"chmod 700 @home/.local/share/quelmarin-drives\", or move the folder of drives"},
        {"teamaboveandin", kUser,  // a group's folder, and the user's folders in it that the group may write
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/team", rootTeam, 02775);
             Folder(l, "srv/team/u", userTeam, 02775);
             Folder(l, "srv/team/u/share", userTeam, 02775);
             Link(l, "home/.local", "@srv/team/u", user);
         },
         "@home", "", "", false,
         "@srv/team, @srv/team/u and @srv/team/u/share may be written by the group qelteam, which qelo is also in",
         "", "home",
         "take those writes away with \"chmod g-w @srv/team/u @srv/team/u/share\" and ask the administrator to "
         "take that write away (\"chmod g-w @srv/team\")"},
        {"openandteam", kUser, [&](const Layout& l) { Folder(l, "home/.local", userTeam, 0777); }, "@home", "", "",
         false, "@home/.local may be written by all users.", "", "home",
         "take those writes away with \"chmod go-w @home/.local\""},
        // The folder of drives that others may enter: what lies below it is theirs to reach.
        {"drivesentered", kUser,  // made by hand under umask 022
         [&](const Layout& l) {
             HomeTree(l, user, 0755);
             Drives(l, "home/.local/share/quelmarin-drives", user, 0755);
         },
         "@home", "", "", true, "@home/.local/share/quelmarin-drives may be entered by all users.", "", "home",
         "make the folder of drives yours alone with \"chmod 700 @home/.local/share/quelmarin-drives\", or move"},
        {"drivesteamenters", kUser,
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0700);
             Folder(l, "home/.local/share", user, 0700);
             Drives(l, "home/.local/share/quelmarin-drives", userTeam, 0750);
         },
         "@home", "", "", true,
         "@home/.local/share/quelmarin-drives may be entered by the group qelteam, which qelo is also in.", "", "home",
         "\"chmod 700 @home/.local/share/quelmarin-drives\""},
        {"drivesacl", kUser,  // another user's entry lets it enter, not write
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0700);
             Folder(l, "home/.local/share", user, 0700);
             Drives(l, "home/.local/share/quelmarin-drives", user, 0700);
             if (!Acl(l, "home/.local/share/quelmarin-drives", {{'u', kOther.uid, "r-x"}})) {
                 skipped_ = "no access-control lists here";
             }
         },
         "@home", "", "", true,
         "@home/.local/share/quelmarin-drives may be entered by the user qelo through an access-control entry.", "",
         "home", "\"chmod 700 @home/.local/share/quelmarin-drives\""},
        {"relativelink", kUser,  // the folder of drives a relative link of the user's, to a folder all may enter
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0755);
             Folder(l, "home/.local/share", user, 0755);
             Folder(l, "home/disk", user, 0755);
             Drives(l, "home/disk/drives", user, 0755);
             Link(l, "home/.local/share/quelmarin-drives", "../../disk/drives", user);
         },
         "@home", "", "", true, "@home/disk/drives may be entered by all users.", "", "home",
         "make the folder of drives yours alone with \"chmod 700 @home/disk/drives\", or move", "@home/disk/drives"},
        // Used: layouts only the user and root may change.
        {"debian", kUser,  // umask 022, the folder of drives made by the layer
         [&](const Layout& l) { HomeTree(l, user, 0755); }, "@home", "", "@home/.local/share/quelmarin-drives", false,
         "", ""},
        {"privategroup", kUser,
         [&](const Layout& l) {  // as made under umask 002, the folder of drives open to the private group
             HomeTree(l, user, 0775);
             Drives(l, "home/.local/share/quelmarin-drives", user, 0770);
             Folder(l, "home/.local/share/quelmarin-drives/c/launcher", user, 0775);
         },
         "@home", "", "@home/.local/share/quelmarin-drives", true, "", ""},
        {"renamed", kRenamed,  // the same, its private group named as it was before
         [&](const Layout& l) {
             const Owner renamed{kRenamed.uid, kRenamed.gid};
             HomeTree(l, renamed, 0775);
             Drives(l, "home/.local/share/quelmarin-drives", renamed, 0700);
         },
         "@home", "", "@home/.local/share/quelmarin-drives", true, "", ""},
        {"container", kContainer,  // no account; its HOME its own, made under umask 002
         [&](const Layout& l) { Folder(l, "w", Owner{kContainer.uid, kContainer.gid}, 0775); }, "@w", "",
         "@w/.local/share/quelmarin-drives", false, "", ""},
        {"aclmasked", kUser,  // another user's entry, its write masked
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0775);
             if (!Acl(l, "home/.local", {{'u', kOther.uid, "rwx"}, {'m', 0, "r-x"}})) {
                 skipped_ = "no access-control lists here";
             }
         },
         "@home", "", "@home/.local/share/quelmarin-drives", false, "", ""},
        {"aclself", kUser,  // entries for the user and for its own group
         [&](const Layout& l) {
             Folder(l, "home/.local", user, 0775);
             if (!Acl(l, "home/.local", {{'u', kUser.uid, "rwx"}, {'g', kUser.gid, "rwx"}})) {
                 skipped_ = "no access-control lists here";
             }
         },
         "@home", "", "@home/.local/share/quelmarin-drives", false, "", ""},
        {"sticky", kUser,
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/shared", root, 01777);
             Folder(l, "srv/shared/u", user, 0700);
             Link(l, "home/.local", "@srv/shared/u", user);
         },
         "@home", "", "@srv/shared/u/share/quelmarin-drives", false, "", ""},
        {"datadisk", kUser,
         [&](const Layout& l) {
             Folder(l, "mnt", root, 0755);
             Folder(l, "mnt/disk1", root, 0755);
             Folder(l, "mnt/disk1/u", user, 0755);
             Folder(l, "mnt/disk1/u/share", user, 0755);
             Drives(l, "mnt/disk1/u/share/quelmarin-drives", user);
             Link(l, "home/.local", "@mnt/disk1/u", user);
         },
         "@home", "", "@mnt/disk1/u/share/quelmarin-drives", true, "", ""},
        {"homeinsticky", kUser,
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/shared", root, 01777);
             Folder(l, "srv/shared/u", user, 0700);
         },
         "@srv/shared/u", "", "@srv/shared/u/.local/share/quelmarin-drives", false, "", "", "srv/shared/u"},
        {"homeondatadisk", kUser,
         [&](const Layout& l) {
             Folder(l, "mnt", root, 0755);
             Folder(l, "mnt/disk1", root, 0755);
             Folder(l, "mnt/disk1/homes", root, 0755);
             Folder(l, "mnt/disk1/homes/u", user, 0700);
             Folder(l, "mnt/disk1/homes/u/.local", user, 0700);
             Folder(l, "mnt/disk1/homes/u/.local/share", user, 0700);
             Drives(l, "mnt/disk1/homes/u/.local/share/quelmarin-drives", user);
         },
         "@mnt/disk1/homes/u", "", "@mnt/disk1/homes/u/.local/share/quelmarin-drives", true, "", "",
         "mnt/disk1/homes/u"},
        {"homeisrootslink", kUser,
         [&](const Layout& l) {
             Folder(l, "homes", root, 0755);
             Folder(l, "data", root, 0755);
             Folder(l, "data/u", user, 0700);
             Link(l, "homes/u", "@data/u", root);
         },
         "@homes/u", "", "@data/u/.local/share/quelmarin-drives", false, "", "", "homes/u"},
        {"homeinadmins", kUser,  // an administrator's folder no one else may write
         [&](const Layout& l) {
             Folder(l, "admin", Owner{kOther.uid, kOther.gid}, 0755);
             Folder(l, "admin/u", user, 0700);
         },
         "@admin/u", "", "@admin/u/.local/share/quelmarin-drives", false, "", "", "admin/u"},
        {"xdgsticky", kUser,
         [&](const Layout& l) {
             Folder(l, "srv", root, 0755);
             Folder(l, "srv/shared", root, 01777);
             Folder(l, "srv/shared/u", user, 0700);
         },
         "@home", "@srv/shared/u/data", "@srv/shared/u/data/quelmarin-drives", false, "", "home"},
        {"xdgrootslink", kUser,
         [&](const Layout& l) {
             Folder(l, "mnt", root, 0755);
             Folder(l, "mnt/disk1", root, 0755);
             Folder(l, "mnt/disk1/u", user, 0755);
             Drives(l, "mnt/disk1/u/quelmarin-drives", user);
             Link(l, "data", "@mnt/disk1", root);
         },
         "@home", "@data/u", "@mnt/disk1/u/quelmarin-drives", true, "", "home"},
        {"xdgownlink", kUser,  // a relative link of the user's outside the home
         [&](const Layout& l) {
             Folder(l, "data", root, 0755);
             Folder(l, "data/u", user, 0755);
             Folder(l, "data/u/v2", user, 0755);
             Folder(l, "data/u/v2/share", user, 0755);
             Drives(l, "data/u/v2/share/quelmarin-drives", user);
             Link(l, "data/u/current", "v2", user);
         },
         "@home", "@data/u/current/share", "@data/u/v2/share/quelmarin-drives", true, "", "home"},
        {"su", kRoot,  // the user's data folder kept; the user's home a link of root's
         [&](const Layout& l) {
             Folder(l, "data", root, 0755);
             Folder(l, "data/u", user, 0700);
             Folder(l, "data/u/.local", user, 0700);
             Folder(l, "data/u/.local/share", user, 0700);
             Folder(l, "homes", root, 0755);
             Link(l, "homes/u", "@data/u", root);
         },
         "@root", "@homes/u/.local/share", "@root/.local/share/quelmarin-drives", false, "", "data"},
        {"sudo", kRoot,  // the user's HOME and data folder kept, the data folder through root's link
         [&](const Layout& l) {
             Folder(l, "home", user, 0700);
             Folder(l, "data", root, 0755);
             Folder(l, "data/u", user, 0755);
             Folder(l, "data/u/xdg", user, 0755);
             Link(l, "datalink", "@data", root);
         },
         "@home", "@datalink/u/xdg", "@root/.local/share/quelmarin-drives", false, "", "data"},
    };
    // The refusal's move followed as the user types it, into a new folder
    // made first (as "mkdir -m 700" makes it, here or on another file
    // system) or not: with QEL_DRIVE_ROOT set to that folder, the next call
    // finds the drives that were there.
    const auto followTheMove = [&](const Case& c, const std::string& how) {
        SCOPED_TRACE(how);
        const Layout l{temp_.Sub(std::string(c.name) + "-" + how), c.runner};
        const std::string databases = temp_.Sub(std::string("db-") + c.name + "-" + how);
        ASSERT_NO_FATAL_FAILURE(LayOut(l, databases, c.lay, c.account));
        Folder(l, "mine", Owner{c.runner.uid, c.runner.gid}, 0700);
        std::string target = l.at + "/mine/drives";
        OtherFileSystem other(l.at);
        if (how == "other") {
            if (other.Path().empty()) {
                std::printf("%s: no other file system to move the drives to\n", c.name);
                return;
            }
            ASSERT_EQ(::chown(other.Path().c_str(), c.runner.uid, c.runner.gid), 0);
            target = other.Path() + "/drives";
        }
        const std::string errors = l.at + ".errors";
        const std::string ran = Run(l, databases, c.home, c.dataHome, c.existing, errors);
        ASSERT_EQ(ran.substr(0, 2), "r\n") << ReadAll(errors);
        const std::string move = MoveIn(ran.substr(2), target);
        ASSERT_NE(move, "") << ran;
        std::vector<std::string> typed = {move};
        if (how != "missing") typed.insert(typed.begin(), "mkdir -m 700 " + target);
        EXPECT_EQ(Follow(l, databases, c.home, c.dataHome, typed, false, errors), "");
        EXPECT_EQ(Run(l, databases, c.home, c.dataHome, c.existing, errors, target), "w\n") << move;
        EXPECT_EQ(StatOf(target + "/c/new.txt").st_uid, c.runner.uid) << target;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout l{temp_.Sub(c.name), c.runner};
        const std::string databases = temp_.Sub(std::string("db-") + c.name);
        ASSERT_NO_FATAL_FAILURE(LayOut(l, databases, c.lay, c.account));
        if (!skipped_.empty()) {
            std::printf("%s: %s\n", c.name, skipped_.c_str());
            skipped_.clear();
            continue;
        }
        const auto before = Entries(l.at);
        const auto untouched = Entries(l.at + "/" + c.untouched);
        const std::string errors = l.at + ".errors";

        const std::string ran = Run(l, databases, c.home, c.dataHome, c.existing, errors);
        if (!skipped_.empty()) GTEST_SKIP() << skipped_;
        const size_t end = ran.find('\n');
        const std::string result = ran.substr(0, end);
        const std::string refusal = end == std::string::npos ? std::string() : ran.substr(end + 1);
        const std::string said = ReadAll(errors);
        if (*c.folder == '\0') {
            EXPECT_EQ(result, "r") << said;
            EXPECT_NE(refusal.find(Below(l, c.said)), std::string::npos) << refusal;
            // Every folder is named with no "/../", "/./" or "//" in its path.
            EXPECT_EQ(UnresolvedIn(refusal), "") << refusal;
            // A folder of drives already there is to be moved where QEL_DRIVE_ROOT will lead.
            const std::string driveRoot =
                c.existing ? "\"mv -T " + Below(l, c.moved) + " <new folder>\", and set QEL_DRIVE_ROOT to <new folder>."
                           : "QEL_DRIVE_ROOT to a folder whose way only you and root may write.";
            EXPECT_NE(refusal.find(driveRoot), std::string::npos) << refusal;
            if (*c.wayOut != '\0') {
                EXPECT_NE(refusal.find(Below(l, c.wayOut)), std::string::npos) << refusal;
            }
            // The layer says nothing by itself.
            EXPECT_EQ(said, "");
            EXPECT_EQ(Entries(l.at), before) << "made on a refused way";
            if (c.existing) {
                for (const char* how : {"made", "missing", "other"}) followTheMove(c, how);
            }
            // Its commands, followed once (the user's as the user, the
            // administrator's as root), make the way usable.
            std::vector<std::string> users;
            std::vector<std::string> administrators;
            for (const RefusalCommand& command : CommandsIn(refusal)) {
                (command.administrators ? administrators : users).push_back(command.text);
            }
            if (users.empty() && administrators.empty()) continue;
            EXPECT_EQ(Follow(l, databases, c.home, c.dataHome, users, false, errors), "");
            EXPECT_EQ(Follow(l, databases, c.home, c.dataHome, administrators, true, errors), "");
            const std::string again = Run(l, databases, c.home, c.dataHome, c.existing, errors);
            EXPECT_EQ(again, "w\n") << "after " << ::testing::PrintToString(users) << " and, as root, "
                                    << ::testing::PrintToString(administrators);
            continue;
        }
        EXPECT_EQ(result, "w") << said;
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(StatOf(Below(l, c.folder) + "/c/new.txt").st_uid, c.runner.uid) << Below(l, c.folder);
        if (*c.untouched != '\0') {
            EXPECT_EQ(Entries(l.at + "/" + c.untouched), untouched) << c.untouched;
        }
    }
}

// Whether the user's group is private is asked again as soon as the group
// database changes: a member added to it while the process runs makes the
// way that its group may write refused at the next call, and taking the
// member out makes it usable again.
TEST_F(DriveFolderWriters, AChangeToTheGroupDatabaseCountsAtTheNextCall) {
    const Layout l{temp_.Sub("changing"), kUser};
    const std::string databases = temp_.Sub("db-changing");
    ASSERT_EQ(::mkdir(l.at.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(databases.c_str(), 0755), 0);
    const Owner user{kUser.uid, kUser.gid};
    Folder(l, "home", user, 0775);
    Folder(l, "home/.local", user, 0775);
    Folder(l, "home/.local/share", user, 0775);
    WriteDatabases(databases, kUser, l.at + "/home", "/root");
    // The user may rewrite the copy that stands for the group database.
    const std::string groupFile = databases + "/group";
    ASSERT_EQ(::chmod(groupFile.c_str(), 0666), 0);
    const std::string alone = ReadAll(groupFile);
    const std::string shared = ReadAll("/etc/group") + "qelu:x:47601:qelu,qelo\n" +
                               std::string(kTestGroups).substr(std::string("qelu:x:47601:\n").size());
    const std::string errors = l.at + ".errors";

    const std::string results = InChild(
        [&] {
            const std::string became = BecomeAccount(kUser, databases, false, l.at + "/home", "");
            if (!became.empty()) return became;
            std::string seen(1, Write(L"C:\\first.txt"));
            std::ofstream(groupFile, std::ios::trunc) << shared;
            seen += Write(L"C:\\second.txt");
            const std::string refusal = pf::DrivesRefusal();
            std::ofstream(groupFile, std::ios::trunc) << alone;
            seen += Write(L"C:\\third.txt");
            return seen + "\n" + refusal;
        },
        errors);
    if (!results.empty() && results[0] == '!') GTEST_SKIP() << results.substr(1);
    const std::string said = results.substr(results.find('\n') + 1);
    EXPECT_EQ(results.substr(0, results.find('\n')), "wrw") << said << ReadAll(errors);
    // The member added is named, so that the group is not taken for the user's own.
    EXPECT_NE(said.find(l.at + "/home, " + l.at + "/home/.local and " + l.at +
                        "/home/.local/share may be written by the group qelu, which qelo is also in"),
              std::string::npos)
        << said;
}

// A name service that fails at once is asked again at the next call: neither
// its answer nor the refusal it caused is kept, and the way is used as soon
// as the service answers. Two failures stand in, each at the first call: the
// only service nsswitch.conf names cannot be loaded, as a directory service
// that is down (the user's account is not found, an enumeration finds
// nothing), then it names the files again; and no descriptor is left to
// read the databases with (each lookup reports an error), then the limit is
// raised again. The home is made under umask 002, its group the user's own.
TEST_F(DriveFolderWriters, AFailedLookupIsAskedAgainAtTheNextCall) {
    const Owner user{kUser.uid, kUser.gid};
    const char* const files = "passwd: files\ngroup: files\n";
    struct Case {
        const char* name;
        const char* services;  // nsswitch.conf at the first call
        bool descriptors;      // no descriptor left at the first call
    };
    const Case cases[] = {
        {"servicedown", "passwd: qelabsent\ngroup: qelabsent\n", false},
        {"nodescriptor", files, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout l{temp_.Sub(c.name), kUser};
        const std::string databases = temp_.Sub(std::string("db-") + c.name);
        ASSERT_EQ(::mkdir(l.at.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(databases.c_str(), 0755), 0);
        Folder(l, "home", user, 0775);
        Folder(l, "home/.local", user, 0775);
        Folder(l, "home/.local/share", user, 0775);
        Drives(l, "home/.local/share/quelmarin-drives", user, 0770);
        WriteDatabases(databases, kUser, l.at + "/home", "/root");
        const std::string services = databases + "/nsswitch.conf";
        std::ofstream(services) << c.services;
        ASSERT_EQ(::chmod(services.c_str(), 0666), 0);  // the user turns the service back on
        const std::string errors = l.at + ".errors";

        const std::string results = InChild(
            [&] {
                const std::string became = BecomeAccount(kUser, databases, true, l.at + "/home", "");
                if (!became.empty()) return became;
                const auto found = [] {
                    pf::SetLastError(0);
                    if (pf::GetFileAttributes(L"C:\\existing.txt") != pf::INVALID_FILE_ATTRIBUTES) return 'w';
                    return pf::GetLastError() == pf::ERROR_ACCESS_DENIED ? 'r' : '?';
                };
                // The services' modules loaded while descriptors are left.
                ::getpwuid(0);
                struct rlimit limit;
                ::getrlimit(RLIMIT_NOFILE, &limit);
                if (c.descriptors) {
                    const int lowest = ::dup(0);
                    ::close(lowest);
                    struct rlimit none = limit;
                    none.rlim_cur = static_cast<rlim_t>(lowest);
                    ::setrlimit(RLIMIT_NOFILE, &none);
                }
                std::string seen(1, found());
                const std::string refusal = pf::DrivesRefusal();
                ::setrlimit(RLIMIT_NOFILE, &limit);
                std::ofstream(services, std::ios::trunc) << files;
                seen += found();
                return seen + "\n" + refusal + "\n" + pf::DrivesRefusal();
            },
            errors);
        if (!results.empty() && results[0] == '!') GTEST_SKIP() << results.substr(1);
        const std::string said = ReadAll(errors);
        EXPECT_EQ(results.substr(0, results.find('\n')), "rw") << said;
        const std::string refusals = results.substr(results.find('\n') + 1);
        EXPECT_NE(refusals.find(l.at + "/home, " + l.at + "/home/.local, " + l.at + "/home/.local/share and " + l.at +
                                "/home/.local/share/quelmarin-drives may be written by the group "),
                  std::string::npos)
            << refusals;
        EXPECT_NE(refusals.find("did not answer"), std::string::npos) << refusals;
        EXPECT_EQ(refusals.back(), '\n') << "refused at the second call: " << refusals;
    }
}

}  // namespace
