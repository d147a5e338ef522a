#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "platform/DriveFolderChild.h"
#include "platform/windows/WinDriveFolder.h"
#include "platform/windows/WinDrivesAccess.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileSecurity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinProcess.h"
#include "platform/windows/WinText.h"

namespace pf = quelmarin::platform;

namespace {

using quelmarin::testing::Entries;
using quelmarin::testing::Exists;
using quelmarin::testing::InChild;
using quelmarin::testing::ReadAll;
using quelmarin::testing::StatOf;
using quelmarin::testing::Write;
using quelmarin::testing::WriteThroughLayer;

// Makes a folder and its missing parents for a user.
void MakeFoldersOf(const std::string& folder, uid_t uid, gid_t gid) {
    for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        const std::string part = pos == std::string::npos ? folder : folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) == 0) {
            ASSERT_EQ(::chown(part.c_str(), uid, gid), 0) << part;
        }
        if (pos == std::string::npos) break;
    }
}

// A group that others may be in, not the user's own private one: as root,
// nobody's usual group; else another of the user's groups. False when the
// user is in no other group.
bool GroupOthersMayBeIn(gid_t& gid) {
    if (::geteuid() == 0) {
        gid = 65534;
        return true;
    }
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != ::getegid()) {
            gid = groups[i];
            return true;
        }
    }
    return false;
}

// Puts a folder in place of the home folder of the account, in a mount
// namespace of this process's own; false, with the reason, when this system
// does not let it.
bool StandInForHome(const std::string& folder, const std::string& home, std::string& reason) {
    return quelmarin::testing::MountOverInOwnNamespace({{folder, home}}, reason);
}

// Without QEL_DRIVE_ROOT, the drives lie in the user's own data folder. The
// test sets the variables that choose it and puts them back afterwards.
class DefaultDriveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"QEL_DRIVE_ROOT", "XDG_DATA_HOME", "HOME"}) {
            const char* value = ::getenv(name);
            if (value != nullptr) saved_[name] = value;
        }
        ::unsetenv("QEL_DRIVE_ROOT");
        ::unsetenv("XDG_DATA_HOME");
        // A HOME that is not the account's is used only when it is there and
        // the user's own.
        ASSERT_EQ(::mkdir(temp_.Sub("home").c_str(), 0700), 0);
        ::setenv("HOME", temp_.Sub("home").c_str(), 1);
        pf::ResetDriveRoots();
    }
    void TearDown() override {
        for (const char* name : {"QEL_DRIVE_ROOT", "XDG_DATA_HOME", "HOME"}) {
            const auto found = saved_.find(name);
            if (found == saved_.end()) {
                ::unsetenv(name);
            } else {
                ::setenv(name, found->second.c_str(), 1);
            }
        }
        pf::ResetDriveRoots();
    }

    static void SetOrUnset(const char* name, const std::string& value) {
        if (value.empty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.c_str(), 1);
        }
    }

    quelmarin::testing::TempDir temp_{"qel-drives"};
    std::map<std::string, std::string> saved_;
};

TEST_F(DefaultDriveFolder, IsTheUsersOwnDataFolder) {
    struct Case {
        std::string dataHome;  // XDG_DATA_HOME; empty: not set
        std::string home;      // HOME
        std::string folder;    // the folder of drives expected
    };
    const std::string t = temp_.Path();
    const Case cases[] = {
        {t + "/data", t + "/home", t + "/data/quelmarin-drives"},
        {t + "/data/", t + "/home", t + "/data/quelmarin-drives"},
        {"", t + "/home", t + "/home/.local/share/quelmarin-drives"},
        {"relative/data", t + "/other", t + "/other/.local/share/quelmarin-drives"},  // not absolute: ignored
    };
    ASSERT_EQ(::mkdir((t + "/other").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        SetOrUnset("XDG_DATA_HOME", c.dataHome);
        SetOrUnset("HOME", c.home);
        EXPECT_EQ(pf::ToPosixPath(L"E:\\x"), c.folder + "/e/x");
        EXPECT_EQ(pf::GetDriveRoot(L'e'), c.folder + "/e");
        EXPECT_EQ(pf::ToPosixPath(L"\\\\server\\share\\x"), c.folder + "/unc/server/share/x");
        EXPECT_EQ(pf::FromPosixPath(c.folder + "/e/x"), L"E:\\x");
        // Made for this user alone.
        for (const std::string& folder : {c.folder, c.folder + "/e"}) {
            const struct stat st = StatOf(folder);
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
            EXPECT_EQ(st.st_uid, ::geteuid()) << folder;
        }
        EXPECT_TRUE(WriteThroughLayer(L"C:\\probe.txt"));
        EXPECT_TRUE(Exists(c.folder + "/c/probe.txt"));
    }
}

// A folder of drives that others may write or even enter, or that is no
// folder, is never used: every call on a drive or a share fails, nothing is
// written, and the refusal says why, who may write or enter it and how to
// make it the user's alone. Once it is the user's alone again, it is used.
TEST_F(DefaultDriveFolder, IsRefusedWhenOthersMayWriteOrEnterIt) {
    struct Case {
        const char* name;
        mode_t mode;  // 0: a file, not a folder
        const char* reason;
        bool sharedGroup;    // the folder's group is one that others may be in
        const char* wayOut;  // the command that closes it, before the folder; empty: none
    };
    const Case cases[] = {
        {"world", 0777, "quelmarin-drives may be written by all users", false, "chmod 700 "},
        {"sticky", 01777, "quelmarin-drives may be written by all users", false, "chmod 700 "},
        {"group", 0770, "quelmarin-drives may be written by the group ", true, "chmod 700 "},
        {"others", 0703, "quelmarin-drives may be written by all users", false, "chmod 700 "},
        {"umask022", 0755, "quelmarin-drives may be entered by all users", false, "chmod 700 "},
        {"groupenters", 0750, "quelmarin-drives may be entered by the group ", true, "chmod 700 "},
        {"file", 0, "it is not a folder", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gid_t shared = 0;
        if (c.sharedGroup && !GroupOthersMayBeIn(shared)) continue;
        const std::string data = temp_.Sub(c.name);
        const std::string folder = data + "/quelmarin-drives";
        ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
        if (c.mode == 0) {
            std::ofstream(folder) << "";
        } else {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
            if (c.sharedGroup) {
                ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), shared), 0);
            }
        }
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);

        ::testing::internal::CaptureStderr();
        pf::SetLastError(0);
        EXPECT_FALSE(WriteThroughLayer(L"C:\\probe.txt"));
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const std::string said = pf::DrivesRefusal();
        EXPECT_NE(said.find(folder), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find("QEL_DRIVE_ROOT"), std::string::npos) << said;
        if (*c.wayOut != '\0') {
            EXPECT_NE(said.find(c.wayOut + folder), std::string::npos) << said;
        }

        pf::SetLastError(0);
        EXPECT_EQ(pf::GetFileAttributes(L"C:\\"), pf::INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
        EXPECT_FALSE(pf::CreateDirectory(L"\\\\server\\share"));
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
        EXPECT_EQ(pf::CreateDirectoryTree(L"D:\\a\\b"), static_cast<int>(pf::ERROR_ACCESS_DENIED));
        // So do the layer's calls beside the file system's.
        const std::pair<const char*, std::function<bool()>> others[] = {
            {"SetCurrentDirectory", [] { return pf::SetCurrentDirectory(L"C:\\"); }},
            {"FlushFolder", [] { return pf::FlushFolder(L"C:\\"); }},
            {"FlushTree", [] { return pf::FlushTree(L"C:\\"); }},
            {"CopyFileSecurity", [] { return pf::CopyFileSecurity(L"C:\\a", L"C:\\b"); }},
            {"CreateOwnerOnlyFile", [] { return pf::CreateOwnerOnlyFile(L"C:\\token") != nullptr; }},
        };
        for (const auto& other : others) {
            pf::SetLastError(0);
            EXPECT_FALSE(other.second()) << other.first;
            EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED) << other.first;
        }
        EXPECT_FALSE(Exists(folder + "/c"));
        EXPECT_FALSE(Exists(folder + "/d"));
        EXPECT_FALSE(Exists(folder + "/unc"));

        if (c.mode != 0) {
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
            EXPECT_TRUE(WriteThroughLayer(L"C:\\probe.txt"));
            EXPECT_TRUE(Exists(folder + "/c/probe.txt"));
        }
    }
}

// The layer tells no one by itself: however many calls it refuses, it
// writes nothing to standard error, and leaves no descriptor open for it;
// DrivesRefusal and CheckDrivesAccess give the text, for the program to
// tell its user.
TEST_F(DefaultDriveFolder, TheLayerSaysNothingOnStandardError) {
    const std::string data = temp_.Sub("told");
    const std::string folder = data + "/quelmarin-drives";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string errors = temp_.Sub("told.errors");
    const std::string results = InChild(
        [] {
            const auto descriptors = [] {
                std::string open;
                for (int fd = 3; fd < 1024; ++fd) {
                    if (::fcntl(fd, F_GETFD) >= 0) open += std::to_string(fd) + " ";
                }
                return open;
            };
            const std::string before = descriptors();
            std::string letters;
            for (int i = 0; i < 3; ++i) {
                letters += pf::GetFileAttributes(L"C:\\") == pf::INVALID_FILE_ATTRIBUTES ? 'r' : 'w';
                letters += Write(L"D:\\x.txt");
            }
            std::wstring refusal;
            const bool usable = pf::CheckDrivesAccess(refusal);
            const std::string text = pf::DrivesRefusal();
            return letters + (usable ? " usable" : "") + (descriptors() == before ? "" : " descriptors left") +
                   (pf::Utf8ToWide(text) == refusal ? "" : " two texts") + "\n" + text;
        },
        errors);
    const std::string refusal = results.substr(results.find('\n') + 1);
    EXPECT_EQ(results.substr(0, results.find('\n')), "rrrrrr");
    EXPECT_NE(refusal.find(folder + " may be written by all users"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("chmod 700 " + folder), std::string::npos) << refusal;
    EXPECT_EQ(ReadAll(errors), "");
}

// Another user's folder of drives is refused, world-writable or not: the
// user's files never land in it. Needs root, to act as user nobody.
TEST_F(DefaultDriveFolder, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user (nobody)";
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody on this machine";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // A refused folder would give way to one in the account's own home.
    struct stat home;
    if (::stat(nobody->pw_dir, &home) == 0 && home.st_uid == uid) GTEST_SKIP() << "user nobody has a home of its own";
    ASSERT_EQ(::chmod(temp_.Path().c_str(), 0755), 0);

    struct Case {
        const char* name;
        bool madeByNobody;
        mode_t mode;  // of the folder of drives; 0: not made beforehand
        bool used;
    };
    const Case cases[] = {
        {"shared", false, 0777, false},  // another user made it first, open to all
        {"rootowned", false, 0755, false},
        {"nobodywide", true, 0777, false},
        {"own", true, 0, true},  // made by the user on first use
    };
    for (const Case& c : cases) {
        const std::string data = temp_.Sub(c.name);
        ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
        ASSERT_EQ(::chown(data.c_str(), c.madeByNobody ? uid : 0, c.madeByNobody ? gid : 0), 0);
        if (c.mode != 0) {
            const std::string folder = data + "/quelmarin-drives";
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
            ASSERT_EQ(::chown(folder.c_str(), c.madeByNobody ? uid : 0, c.madeByNobody ? gid : 0), 0);
        }
    }

    // One letter a case: 'w' written, 'r' refused with access denied, '?'
    // otherwise. The refusals are said on standard error.
    const std::string results = InChild(
        [&] {
            if (::setgid(gid) != 0 || ::setuid(uid) != 0) return std::string("setuid failed");
            std::string letters;
            for (const Case& c : cases) {
                ::setenv("XDG_DATA_HOME", temp_.Sub(c.name).c_str(), 1);
                pf::SetLastError(0);
                const bool written = WriteThroughLayer(L"C:\\o8-probe.txt");
                letters += written ? 'w' : pf::GetLastError() == pf::ERROR_ACCESS_DENIED ? 'r' : '?';
            }
            return letters;
        },
        "/dev/null");
    ASSERT_EQ(results.size(), sizeof cases / sizeof cases[0]) << results;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string folder = temp_.Sub(std::string(c.name) + "/quelmarin-drives");
        EXPECT_EQ(results[i], c.used ? 'w' : 'r');
        EXPECT_EQ(Exists(folder + "/c/o8-probe.txt"), c.used);
        if (c.used) {
            const struct stat st = StatOf(folder);
            EXPECT_EQ(st.st_uid, uid);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
}

// Root, run with another user's HOME (as "sudo -E" leaves it), makes nothing
// in that user's folders: its drives lie in its own account's home, and that
// user's own runs keep working. Needs root, to act as user nobody and to put
// a folder of the test's own in place of root's home.
class AnotherUsersHome : public DefaultDriveFolder {
protected:
    void SetUp() override {
        DefaultDriveFolder::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as user nobody and to stand in for root's home";
        const struct passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "no user nobody on this machine";
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        const struct passwd* account = ::getpwuid(0);
        ASSERT_NE(account, nullptr);
        accountHome_ = account->pw_dir;
        ASSERT_EQ(::chmod(temp_.Path().c_str(), 0755), 0);
        others_ = temp_.Sub("nobody");
        MakeFoldersOf(others_, uid_, gid_);
    }

    struct Account {
        uid_t uid;
        gid_t gid;
        std::string home;  // from the password database
    };

    // Runs body in a child as the account given, the folder given standing
    // in for its home; standard error goes to errors. Skips the test when
    // this system cannot stand in for the home.
    std::string AsAccountWithHome(const Account& account, const std::string& home,
                                  const std::function<std::string()>& body, const std::string& errors) {
        const std::string results = InChild(
            [&] {
                std::string reason;
                if (!StandInForHome(home, account.home, reason)) return "!" + reason;
                if (::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) return std::string("setuid failed");
                return body();
            },
            errors);
        if (!results.empty() && results[0] == '!') skipped_ = results.substr(1);
        return results;
    }

    // An account other than root and nobody whose home is a folder other
    // than "/" (a system account's, say): a second user to run as, a folder
    // of the test's own standing in for its home. False when there is none.
    static bool SecondAccount(Account& found) {
        const struct passwd* nobody = ::getpwnam("nobody");
        const uid_t nobodyUid = nobody == nullptr ? 0 : nobody->pw_uid;
        bool any = false;
        ::setpwent();
        while (const struct passwd* entry = ::getpwent()) {
            struct stat st;
            const std::string home = entry->pw_dir == nullptr ? std::string() : entry->pw_dir;
            if (entry->pw_uid == 0 || entry->pw_uid == nobodyUid || home.size() < 2 ||
                home[0] != '/' || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                continue;
            }
            found = Account{entry->pw_uid, entry->pw_gid, home};
            any = true;
            break;
        }
        ::endpwent();
        return any;
    }

    // Runs body as root in a child whose account home is the folder given;
    // skips the test when this system cannot stand in for the home.
    std::string AsRootWithHome(const std::string& home, const std::function<std::string()>& body) {
        return AsAccountWithHome(Account{0, 0, accountHome_}, home, body, errors_);
    }

    // As root with the home given, each case's environment set in turn and
    // C:\<case name>.txt written: a letter for each write.
    template <typename Cases, typename SetEnvironment>
    std::string WriteEachAsRoot(const std::string& home, const Cases& cases, const SetEnvironment& set) {
        return AsRootWithHome(home, [&] {
            std::string letters;
            for (const auto& c : cases) {
                set(c);
                letters += Write(L"C:\\" + std::wstring(c.name, c.name + std::strlen(c.name)) + L".txt");
            }
            return letters;
        });
    }

    // As nobody, each case's environment set in turn and C:\own.txt
    // written: a letter for each write, then a line with the refusals given;
    // standard error goes to errors.
    template <typename Cases, typename SetEnvironment>
    std::string WriteEachAsNobody(const Cases& cases, const SetEnvironment& set, const std::string& errors) {
        return InChild(
            [&] {
                if (::setgid(gid_) != 0 || ::setuid(uid_) != 0) return std::string("setuid failed");
                std::string letters;
                std::string refusals;
                for (const auto& c : cases) {
                    set(c);
                    letters += Write(L"C:\\own.txt");
                    refusals += pf::DrivesRefusal();
                }
                return letters + "\n" + refusals;
            },
            errors);
    }

    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string accountHome_;
    std::string others_;  // nobody's folders
    std::string errors_ = temp_.Sub("errors.txt");
    std::string skipped_;
};

TEST_F(AnotherUsersHome, GetsNothingOfRoots) {
    struct Case {
        const char* name;      // also the name of the file written
        const char* home;      // HOME, below nobody's folders
        const char* dataHome;  // XDG_DATA_HOME below them; empty: not set
        const char* made;      // made by nobody beforehand, below them
    };
    const Case cases[] = {
        {"home", "a", "", "a"},  // a home without .local
        {"share", "b", "", "b/.local/share"},
        {"drives", "c", "", "c/.local/share/quelmarin-drives"},  // nobody's own folder of drives
        {"data", "a", "d", "d"},
        {"missingdata", "a", "e/data", "e"},  // the nearest folder on disk is nobody's
    };
    for (const Case& c : cases) MakeFoldersOf(others_ + "/" + c.made, uid_, gid_);
    // As the layer made it: nobody's alone.
    ASSERT_EQ(::chmod((others_ + "/c/.local/share/quelmarin-drives").c_str(), 0700), 0);
    const auto setEnvironment = [&](const Case& c) {
        ::setenv("HOME", (others_ + "/" + c.home).c_str(), 1);
        SetOrUnset("XDG_DATA_HOME", *c.dataHome == '\0' ? std::string() : others_ + "/" + c.dataHome);
    };
    const std::string rootHome = temp_.Sub("root");
    ASSERT_EQ(::mkdir(rootHome.c_str(), 0700), 0);
    const auto before = Entries(others_);

    const std::string results = WriteEachAsRoot(rootHome, cases, setEnvironment);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_EQ(Entries(others_), before) << "made in nobody's folders";
    EXPECT_EQ(results, std::string(sizeof cases / sizeof cases[0], 'w')) << ReadAll(errors_);
    const std::string rootDrives = rootHome + "/.local/share/quelmarin-drives";
    for (const Case& c : cases) EXPECT_TRUE(Exists(rootDrives + "/c/" + c.name + ".txt")) << c.name;
    for (const std::string& folder : {rootHome + "/.local", rootDrives}) {
        const struct stat st = StatOf(folder);
        EXPECT_EQ(st.st_uid, 0u) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    // The user's own runs keep their folder of drives.
    const std::string ownErrors = others_ + "/errors.txt";
    const std::string own = WriteEachAsNobody(cases, setEnvironment, ownErrors);
    EXPECT_EQ(own, std::string(sizeof cases / sizeof cases[0], 'w') + "\n") << ReadAll(ownErrors);
    for (const Case& c : cases) {
        const std::string data = *c.dataHome == '\0' ? std::string(c.home) + "/.local/share" : c.dataHome;
        const std::string file = others_ + "/" + data + "/quelmarin-drives/c/own.txt";
        EXPECT_TRUE(Exists(file)) << file;
        EXPECT_EQ(StatOf(file).st_uid, uid_) << file;
    }
}

// When root's own home is not its own either, nothing is made anywhere: every
// call fails with access denied, and the refusal says why.
TEST_F(AnotherUsersHome, IsRefusedWhenNoHomeIsTheUsersOwn) {
    const std::string standIn = others_ + "/roothome";
    MakeFoldersOf(standIn, uid_, gid_);
    const auto before = Entries(others_);
    const std::string results = AsRootWithHome(standIn, [&] {
        ::setenv("HOME", others_.c_str(), 1);
        return std::string(1, Write(L"C:\\probe.txt")) + "\n" + pf::DrivesRefusal();
    });
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_EQ(results.substr(0, results.find('\n')), "r");
    EXPECT_EQ(Entries(others_), before) << "made in nobody's folders";
    const std::string said = results.substr(results.find('\n') + 1);
    EXPECT_NE(said.find(others_ + "/.local/share/quelmarin-drives is not used"), std::string::npos) << said;
    EXPECT_NE(said.find("QEL_DRIVE_ROOT"), std::string::npos) << said;
}

// Whatever another program left in that user's home (a root-owned
// ~/.local/share or ~/.local, a link of the user's to a root-owned folder),
// root makes nothing there nor where a link there leads: its drives lie in
// its own account's home. Nor does it through a data folder that lies in the
// user's home or that is a link of the user's, nor when that home, or a
// folder above it, is a link of root's (homes kept on a data disk). The
// user's own runs fare as they would have without root's run.
TEST_F(AnotherUsersHome, GetsNothingWhateverWasLeftInIt) {
    const std::string rootOwned = temp_.Sub("rootowned");
    ASSERT_EQ(::mkdir(rootOwned.c_str(), 0755), 0);
    const std::string shared = temp_.Sub("shared");  // open to all, as /tmp is
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const auto rootFolder = [](const std::string& folder) { ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder; };
    const auto nobodysLink = [&](const std::string& at) {
        ASSERT_EQ(::symlink(rootOwned.c_str(), at.c_str()), 0) << at;
        ASSERT_EQ(::lchown(at.c_str(), uid_, gid_), 0) << at;
    };
    const auto rootsLink = [](const std::string& at, const std::string& to) {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
    };
    const std::string homeLink = temp_.Sub("homelink");  // root's links, in root's folder
    const std::string homes = temp_.Sub("homes");
    struct Case {
        const char* name;      // also the name of the file written
        std::string home;      // HOME
        std::string dataHome;  // XDG_DATA_HOME; empty: not set
        std::function<void()> leave;
        char own;  // nobody's own run: 'w' written, 'r' refused
    };
    const std::string o = others_ + "/";
    const Case cases[] = {
        {"rootshare", o + "p1", "",
         [&] {
             MakeFoldersOf(o + "p1/.local", uid_, gid_);
             rootFolder(o + "p1/.local/share");
         },
         'r'},
        {"rootlocal", o + "p2", "",
         [&] {
             MakeFoldersOf(o + "p2", uid_, gid_);
             rootFolder(o + "p2/.local");
         },
         'r'},
        {"linkedshare", o + "p3", "",
         [&] {
             MakeFoldersOf(o + "p3/.local", uid_, gid_);
             nobodysLink(o + "p3/.local/share");
         },
         'r'},
        {"datainhome", o + "p4", o + "p4/.local/share",
         [&] {
             MakeFoldersOf(o + "p4/.local", uid_, gid_);
             rootFolder(o + "p4/.local/share");
         },
         'r'},
        {"linkeddata", o + "p5", shared + "/data",
         [&] {
             MakeFoldersOf(o + "p5", uid_, gid_);
             nobodysLink(shared + "/data");
         },
         'r'},
        {"rootcache", o + "p6", "",
         [&] {
             MakeFoldersOf(o + "p6", uid_, gid_);
             rootFolder(o + "p6/.cache");
         },
         'w'},
        // A HOME that is a link is refused on a way from "/", whoever runs.
        {"linkedhome", homeLink, "",
         [&] {
             MakeFoldersOf(o + "q1/.local/share", uid_, gid_);
             rootsLink(homeLink, o + "q1");
         },
         'r'},
        {"linkedhomes", homes + "/q2", "",
         [&] {
             MakeFoldersOf(o + "q2", uid_, gid_);
             rootsLink(homes, others_);
         },
         'r'},
        {"datalinkedhome", homes + "/q3", homes + "/q3/data", [&] { MakeFoldersOf(o + "q3/data", uid_, gid_); }, 'r'},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    for (const Case& c : cases) c.leave();
    const auto setEnvironment = [&](const Case& c) {
        ::setenv("HOME", c.home.c_str(), 1);
        SetOrUnset("XDG_DATA_HOME", c.dataHome);
    };
    const std::string rootHome = temp_.Sub("root");
    ASSERT_EQ(::mkdir(rootHome.c_str(), 0700), 0);
    const auto before = Entries(others_);
    const auto rootOwnedBefore = Entries(rootOwned);
    const auto sharedBefore = Entries(shared);

    const std::string results = WriteEachAsRoot(rootHome, cases, setEnvironment);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_EQ(Entries(others_), before) << "made in nobody's folders";
    EXPECT_EQ(Entries(rootOwned), rootOwnedBefore) << "made where nobody's link leads";
    EXPECT_EQ(Entries(shared), sharedBefore) << "made where nobody's link leads";
    EXPECT_EQ(results, std::string(count, 'w')) << ReadAll(errors_);
    for (const Case& c : cases) {
        EXPECT_TRUE(Exists(rootHome + "/.local/share/quelmarin-drives/c/" + c.name + ".txt")) << c.name;
    }

    const std::string ownErrors = others_ + "/errors.txt";
    const std::string own = WriteEachAsNobody(cases, setEnvironment, ownErrors);
    ASSERT_EQ(own.find('\n'), count) << own;
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(own[i], cases[i].own) << cases[i].name;
    // Refused for what was left, never for something root made.
    EXPECT_EQ(own.find("belongs to another user"), std::string::npos) << own;
    EXPECT_TRUE(Exists(o + "p6/.local/share/quelmarin-drives/c/own.txt"));
}

// On a way from the account's own home, a link of the user's or of root's is
// followed (a data disk linked in, folders a dotfile manager links): drives
// already there through it are reached, the missing folders are made where
// it leads, and a link to a link, relative or absolute, is followed too. Its
// target is walked as a way from "/": every folder on it the user's or
// root's, making begun in a folder of the user's, the folder of drives the
// user's and closed to others. Another user's link, a target through another
// user's folder, a loop of links are refused, and nothing is made anywhere.
// Run as root and as a second account, each with a folder of the test's own
// in place of its home.
TEST_F(AnotherUsersHome, FollowsTheUsersOwnLinks) {
    Account second{0, 0, std::string()};
    if (!SecondAccount(second)) GTEST_SKIP() << "no account but root and nobody has a home folder to stand in for";
    const Account root{0, 0, accountHome_};
    const uid_t nobody = uid_;
    struct Layout {
        std::string at;  // the case's folder; its "home" stands in for the account's home
        Account user;    // who runs
    };
    // Folders and links below the case's folder, each owned as given.
    const auto folder = [&](const Layout& l, const std::string& path, uid_t owner, mode_t mode = 0755) {
        const std::string full = l.at + "/" + path;
        ASSERT_EQ(::mkdir(full.c_str(), mode), 0) << full;
        ASSERT_EQ(::chmod(full.c_str(), mode), 0) << full;
        ASSERT_EQ(::chown(full.c_str(), owner, owner == nobody ? gid_ : owner == l.user.uid ? l.user.gid : 0), 0);
    };
    // A target written "@x" is x in the case's folder.
    const auto link = [&](const Layout& l, const std::string& path, const std::string& to, uid_t owner) {
        const std::string full = l.at + "/" + path;
        const std::string target = to[0] == '@' ? l.at + "/" + to.substr(1) : to;
        ASSERT_EQ(::symlink(target.c_str(), full.c_str()), 0) << full;
        ASSERT_EQ(::lchown(full.c_str(), owner, 0), 0) << full;
    };
    // Drives already there: C:\existing.txt in the folder of drives given.
    const auto drives = [&](const Layout& l, const std::string& path) {
        folder(l, path, l.user.uid, 0700);
        folder(l, path + "/c", l.user.uid, 0700);
        std::ofstream(l.at + "/" + path + "/c/existing.txt") << "there";
    };
    struct Case {
        const char* name;
        bool asSecond;  // run as the second account, else as root
        std::function<void(const Layout&)> lay;
        const char* folder;  // where the folder of drives lies, below the case's folder; empty: refused
        bool existing;       // there beforehand, with C:\existing.txt
        const char* said;    // when refused: in the refusal
    };
    const Case cases[] = {
        {"share", false,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "data", l.user.uid);
             folder(l, "data/share", l.user.uid);
             drives(l, "data/share/quelmarin-drives");
             link(l, "home/.local/share", "@data/share", l.user.uid);
         },
         "data/share/quelmarin-drives", true, ""},
        {"local", false,
         [&](const Layout& l) {
             folder(l, "data", l.user.uid);
             folder(l, "data/local", l.user.uid);
             link(l, "home/.local", "@data/local", l.user.uid);
         },
         "data/local/share/quelmarin-drives", false, ""},
        {"drives", false,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "home/.local/share", l.user.uid);
             folder(l, "data", l.user.uid);
             drives(l, "data/drives");
             link(l, "home/.local/share/quelmarin-drives", "@data/drives", l.user.uid);
         },
         "data/drives", true, ""},
        {"relative", false,  // as a tree of dotfiles links it (".." stays in the home standing in)
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "home/dotfiles", l.user.uid);
             folder(l, "home/dotfiles/share", l.user.uid);
             drives(l, "home/dotfiles/share/quelmarin-drives");
             link(l, "home/.local/share", "../dotfiles/./share/", l.user.uid);
         },
         "home/dotfiles/share/quelmarin-drives", true, ""},
        {"chain", false,  // a link to a link, the second relative to its own folder
         [&](const Layout& l) {
             folder(l, "data", l.user.uid);
             folder(l, "data/local", l.user.uid);
             link(l, "hop", "data/local", l.user.uid);
             link(l, "home/.local", "@hop", l.user.uid);
         },
         "data/local/share/quelmarin-drives", false, ""},
        {"rootslink", true,  // a link root made in the user's home
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "data", l.user.uid);
             folder(l, "data/share", l.user.uid);
             drives(l, "data/share/quelmarin-drives");
             link(l, "home/.local/share", "@data/share", 0);
         },
         "data/share/quelmarin-drives", true, ""},
        {"inrootsfolder", true,  // the user's folder on a disk root mounted
         [&](const Layout& l) {
             folder(l, "disk", 0);
             folder(l, "disk/user", l.user.uid);
             link(l, "home/.local", "@disk/user", l.user.uid);
         },
         "disk/user/share/quelmarin-drives", false, ""},
        {"nobodyslink", false,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "data", l.user.uid);
             folder(l, "data/share", l.user.uid);
             link(l, "home/.local/share", "@data/share", nobody);
         },
         "", false, "/.local/share is a link of another user's, which is not followed"},
        {"throughnobodys", false,
         [&](const Layout& l) {
             folder(l, "theirs", nobody);
             folder(l, "theirs/local", l.user.uid);
             link(l, "home/.local", "@theirs/local", l.user.uid);
         },
         "", false, "it lies in another user's folder"},
        {"nobodysdrives", false,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "home/.local/share", l.user.uid);
             folder(l, "theirs", nobody, 0700);
             link(l, "home/.local/share/quelmarin-drives", "@theirs", l.user.uid);
         },
         "", false, "it belongs to another user"},
        {"rootsdrives", true,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "home/.local/share", l.user.uid);
             folder(l, "roots", 0, 0700);
             link(l, "home/.local/share/quelmarin-drives", "@roots", l.user.uid);
         },
         "", false, "it belongs to another user"},
        {"madeinroots", true,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "disk", 0);
             link(l, "home/.local/share", "@disk/share", l.user.uid);
         },
         "", false, "it would be made in another user's folder"},
        {"opendrives", false,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             folder(l, "home/.local/share", l.user.uid);
             folder(l, "open", l.user.uid, 0777);
             link(l, "home/.local/share/quelmarin-drives", "@open", l.user.uid);
         },
         "", false, "/open may be written by all users"},
        {"tofile", false,
         [&](const Layout& l) {
             folder(l, "home/.local", l.user.uid);
             std::ofstream(l.at + "/file") << "";
             link(l, "home/.local/share", "@file", l.user.uid);
         },
         "", false, "/file is not a folder"},
        {"loop", false,
         [&](const Layout& l) {
             link(l, "home/.local", "loop", l.user.uid);
             link(l, "home/loop", ".local", l.user.uid);
         },
         "", false, "more than 40 links lie on the way to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout l{temp_.Sub(std::string("links-") + c.name), c.asSecond ? second : root};
        ASSERT_EQ(::mkdir(l.at.c_str(), 0755), 0);
        folder(l, "home", l.user.uid, 0700);
        c.lay(l);
        const auto before = Entries(l.at);
        const std::string errors = l.at + ".errors";
        // 'w' written (and C:\existing.txt found when there), 'r' refused
        // with access denied, '?' otherwise.
        const std::string result = AsAccountWithHome(
            l.user, l.at + "/home",
            [&] {
                ::setenv("HOME", l.user.home.c_str(), 1);
                const char written = Write(L"C:\\new.txt");
                const bool seen =
                    !c.existing || pf::GetFileAttributes(L"C:\\existing.txt") != pf::INVALID_FILE_ATTRIBUTES;
                return std::string(1, written == 'w' && !seen ? 'e' : written) + "\n" + pf::DrivesRefusal();
            },
            errors);
        if (!skipped_.empty()) GTEST_SKIP() << skipped_;
        const std::string said = result.substr(result.find('\n') + 1);
        if (*c.folder == '\0') {
            EXPECT_EQ(result.substr(0, 1), "r") << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(Entries(l.at), before) << "made on a refused way";
            continue;
        }
        EXPECT_EQ(result, "w\n") << said;
        const std::string found = l.at + "/" + c.folder;
        EXPECT_EQ(StatOf(found + "/c/new.txt").st_uid, l.user.uid) << found;
        EXPECT_EQ(StatOf(found).st_mode & 0777, 0700u) << found;
    }
}

// A user whose home folder is not there is told so, whatever HOME says, and
// nothing is made. Needs root, to act as user nobody, whose home is missing
// on most systems.
TEST_F(DefaultDriveFolder, SaysWhenTheHomeFolderIsMissing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user (nobody)";
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody on this machine";
    const std::string home = nobody->pw_dir;
    if (home.empty() || home[0] != '/' || Exists(home)) GTEST_SKIP() << "user nobody's home " << home << " exists";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string errors = temp_.Sub("errors.txt");
    const std::string results = InChild(
        [&] {
            if (::setgid(gid) != 0 || ::setuid(uid) != 0) return std::string("setuid failed");
            std::string letters;
            std::string refusals;
            for (const char* value : {home.c_str(), "", "relative/home"}) {
                SetOrUnset("HOME", value);
                pf::SetLastError(0);
                const bool written = WriteThroughLayer(L"C:\\probe.txt");
                letters += written ? 'w' : pf::GetLastError() == pf::ERROR_ACCESS_DENIED ? 'r' : '?';
                refusals += pf::DrivesRefusal() + "\n";
            }
            return letters + "\n" + refusals;
        },
        errors);
    EXPECT_EQ(results.substr(0, results.find('\n')), "rrr") << ReadAll(errors);
    EXPECT_FALSE(Exists(home));
    const std::string said = results.substr(results.find('\n') + 1);
    EXPECT_NE(said.find("the home folder " + home + " does not exist"), std::string::npos) << said;
    EXPECT_EQ(said.find("another user"), std::string::npos) << said;
}

// A relative QEL_DRIVE_ROOT is taken from the process's current directory
// when the layer first reads that value, and keeps that place wherever the
// process goes.
class RelativeDriveFolder : public DefaultDriveFolder {
protected:
    void SetUp() override {
        DefaultDriveFolder::SetUp();
        savedDirectory_ = pf::CurrentPosixFolder();
        ASSERT_FALSE(savedDirectory_.empty());
        ASSERT_EQ(::mkdir(work_.c_str(), 0700), 0);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(savedDirectory_.c_str()), 0);
        DefaultDriveFolder::TearDown();
    }

    std::string savedDirectory_;
    std::string work_ = temp_.Sub("work");
};

TEST_F(RelativeDriveFolder, StaysWhereItWasGiven) {
    // The layer keeps each value's place for the whole process: the names are
    // the test's own.
    const std::string name = temp_.Path().substr(temp_.Path().rfind('/') + 1);
    struct Case {
        std::string value;
        std::string folder;  // where it lies
    };
    const Case cases[] = {
        {name, work_ + "/" + name},
        {"./dot//" + name + "/", work_ + "/dot/" + name},
        {"../" + name, temp_.Sub(name)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(::chdir(work_.c_str()), 0);
        ::setenv("QEL_DRIVE_ROOT", c.value.c_str(), 1);
        EXPECT_EQ(pf::GetDriveRoot(L'c'), c.folder + "/c");
        EXPECT_TRUE(pf::CreateDirectory(L"C:\\sub"));
        ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\sub"));
        EXPECT_EQ(pf::GetCurrentDirectory(), L"C:\\sub");
        EXPECT_EQ(pf::ToPosixPath(L"C:\\x.txt"), c.folder + "/c/x.txt");
        EXPECT_EQ(pf::ToPosixPath(L"..\\y.txt"), c.folder + "/c/y.txt");
        EXPECT_EQ(pf::FromPosixPath(c.folder + "/c/sub"), L"C:\\sub");
        EXPECT_TRUE(WriteThroughLayer(L"C:\\x.txt"));
        EXPECT_TRUE(Exists(c.folder + "/c/x.txt"));
    }
    // The first value again, read now from elsewhere.
    ASSERT_EQ(::chdir(temp_.Path().c_str()), 0);
    ::setenv("QEL_DRIVE_ROOT", cases[0].value.c_str(), 1);
    EXPECT_EQ(pf::ToPosixPath(L"C:\\x.txt"), cases[0].folder + "/c/x.txt");
}

// A child started after the value was made absolute gets the absolute
// value, so it finds the same drives wherever the parent's current folder
// has gone.
TEST_F(RelativeDriveFolder, ChildrenGetThePlaceItWasTakenAt) {
    const std::string name = temp_.Path().substr(temp_.Path().rfind('/') + 1) + "-child";
    struct Case {
        std::string value;
        std::string folder;  // where it lies
    };
    const Case cases[] = {
        {name, work_ + "/" + name},
        {"../" + name + "/", temp_.Sub(name)},
    };
    const std::string out = temp_.Sub("child.txt");
    ::setenv("QEL_CHILD_OUT", out.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(::chdir(work_.c_str()), 0);
        ::setenv("QEL_DRIVE_ROOT", c.value.c_str(), 1);
        EXPECT_TRUE(pf::CreateDirectory(L"C:\\sub"));
        ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\sub"));
        std::ofstream(c.folder + "/c/show") << "#!/bin/sh\nprintf '%s' \"$QEL_DRIVE_ROOT\" > \"$QEL_CHILD_OUT\"\n";
        ASSERT_EQ(::chmod((c.folder + "/c/show").c_str(), 0755), 0);
        unsigned long exitCode = 99;
        ASSERT_TRUE(pf::StartProcess(L"C:\\show.exe", true, &exitCode)) << pf::GetLastError();
        EXPECT_EQ(exitCode, 0u);
        EXPECT_EQ(ReadAll(out), c.folder);
        // The parent's own environment keeps the value as it was given.
        EXPECT_STREQ(::getenv("QEL_DRIVE_ROOT"), c.value.c_str());
    }
    ::unsetenv("QEL_CHILD_OUT");
}

}  // namespace
