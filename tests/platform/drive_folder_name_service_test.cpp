#include <gtest/gtest.h>

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/DriveFolderAccounts.h"
#include "platform/DriveFolderChild.h"
#include "platform/windows/WinAccounts.h"
#include "platform/windows/WinDriveFolder.h"

namespace pf = quelmarin::platform;

namespace {

using quelmarin::testing::BecomeAccount;
using quelmarin::testing::InChild;
using quelmarin::testing::ReadAll;
using quelmarin::testing::TestAccount;
using quelmarin::testing::Write;

// Accounts and groups that only a directory service knows, served by the
// stand-in (fixtures/stand_in_name_service.cpp), which lists none of them
// when asked for all: two accounts whose primary group is the domain's one
// group for all; an account with a private group of its number; and one
// whose private group is named as it, with another number.
const TestAccount kDomainUser{"qelda", 47612, 47614, {}};
const TestAccount kDomainOther{"qeldb", 47613, 47614, {}};
const TestAccount kPrivate{"qeldc", 47615, 47615, {}};
const TestAccount kNamedPrivate{"qeldd", 47616, 47617, {}};
const TestAccount* const kDirectory[] = {&kDomainUser, &kDomainOther, &kPrivate, &kNamedPrivate};
const char* const kDirectoryGroups =
    "qeldomain:x:47614:\n"
    "qeldc:x:47615:\n"
    "qeldd:x:47617:\n";
// The stand-in answers after the local files, as a directory service does.
const char* const kFilesThenDirectory = "passwd: files qelstand\ngroup: files qelstand\n";

bool IdsAreFree() {
    for (const TestAccount* account : kDirectory) {
        if (::getpwuid(account->uid) != nullptr || ::getpwnam(account->name) != nullptr ||
            ::getgrgid(account->gid) != nullptr) {
            return false;
        }
    }
    for (const char* group : {"qeldomain", "qeldc", "qeldd"}) {
        if (::getgrnam(group) != nullptr) return false;
    }
    return true;
}

int64_t Milliseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Pause(long milliseconds) {
    struct timespec wait {};
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = (milliseconds % 1000) * 1000000L;
    ::nanosleep(&wait, nullptr);
}

// The default folder of drives of an account kept in a directory service,
// its home made under umask 002 (its folders 0775 of its primary group).
// Each case runs in a child as the account, with nsswitch.conf naming the
// stand-in. Needs root.
class DirectoryService : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to add accounts and act as them";
        if (!IdsAreFree()) GTEST_SKIP() << "this system already uses the test's account ids or names";
        ASSERT_EQ(::chmod(temp_.Path().c_str(), 0755), 0);
    }

    struct Case {
        const TestAccount& runner;
        std::string home;
        std::string service;    // the stand-in's folder
        std::string databases;  // the local databases' copies and nsswitch.conf
        std::string errors;
    };

    // Lays a case out: the runner's home; the stand-in's folder with the
    // directory's accounts (the runner's home in it) and the groups given;
    // copies of the local databases, localGroups added to the group file,
    // and nsswitch.conf as services says, which the runner may rewrite.
    Case Lay(const std::string& name, const TestAccount& runner, const std::string& services,
             const std::string& groups = kDirectoryGroups, const std::string& localGroups = "") {
        const std::string at = temp_.Sub(name);
        Case c{runner, at + "/home", at + "/service", at + "/databases", at + ".errors"};
        EXPECT_EQ(::mkdir(at.c_str(), 0755), 0);
        for (const std::string& folder : {c.home, c.home + "/.local", c.home + "/.local/share"}) {
            EXPECT_EQ(::mkdir(folder.c_str(), 0775), 0);
            EXPECT_EQ(::chown(folder.c_str(), runner.uid, runner.gid), 0);
            EXPECT_EQ(::chmod(folder.c_str(), 0775), 0);
        }
        // The runner may steer the stand-in (take its failure away).
        EXPECT_EQ(::mkdir(c.service.c_str(), 0755), 0);
        EXPECT_EQ(::chown(c.service.c_str(), runner.uid, runner.gid), 0);
        std::ofstream passwd(c.service + "/passwd");
        for (const TestAccount* account : kDirectory) {
            passwd << account->name << ":x:" << account->uid << ":" << account->gid << "::"
                   << (account == &runner ? c.home : std::string("/nonexistent")) << ":/bin/sh\n";
        }
        passwd.close();
        std::ofstream(c.service + "/group") << groups;
        std::ofstream(c.service + "/lookups");
        EXPECT_EQ(::chmod((c.service + "/lookups").c_str(), 0666), 0);
        EXPECT_EQ(::mkdir(c.databases.c_str(), 0755), 0);
        std::ofstream(c.databases + "/passwd") << ReadAll("/etc/passwd");
        std::ofstream(c.databases + "/group") << ReadAll("/etc/group") << localGroups;
        std::ofstream(c.databases + "/nsswitch.conf") << services;
        EXPECT_EQ(::chmod((c.databases + "/nsswitch.conf").c_str(), 0666), 0);
        return c;
    }

    // Runs body in a child as the case's runner, the stand-in loaded, no
    // QEL_DRIVE_ROOT: its results, else why not ("!" and the reason when the
    // system does not let the mounts).
    static std::string AsRunner(const Case& c, const std::function<std::string()>& body) {
        return InChild(
            [&] {
                // Loaded before the name service reads the case's
                // nsswitch.conf, it is found among the loaded libraries by
                // its name.
                if (::dlopen(QEL_TEST_NAME_SERVICE, RTLD_NOW) == nullptr) {
                    return std::string("cannot load the stand-in: ") + ::dlerror();
                }
                ::setenv("QEL_TEST_NAME_SERVICE", c.service.c_str(), 1);
                const std::string became = BecomeAccount(c.runner, c.databases, true, c.home, "");
                return became.empty() ? body() : became;
            },
            c.errors);
    }

    // The lookups the stand-in was asked in a case so far.
    static size_t Lookups(const Case& c) {
        const std::string lookups = ReadAll(c.service + "/lookups");
        return static_cast<size_t>(std::count(lookups.begin(), lookups.end(), '\n'));
    }

    quelmarin::testing::TempDir temp_{"qel-directory"};
};

// Which group is the user's own, where the directory lists no accounts: a
// group shared by primary group alone is named in the refusal, though no
// other member is known (the judgement knows the members its entry lists);
// a private group, by number or by name, is used.
TEST_F(DirectoryService, OnlyAGroupPrivateByHowItWasMadeIsTheUsers) {
    struct Expected {
        const char* name;
        const TestAccount& runner;
        std::string groups;  // the directory's
        pf::GroupStanding standing;
        const char* group;   // its name, as judged
        const char* others;  // the others known in it, each followed by ","
        char written;        // C:\new.txt
    };
    const Expected cases[] = {
        {"domaingroup", kDomainUser, kDirectoryGroups, pf::GroupStanding::kShared, "qeldomain", "", 'r'},
        {"domaingrouplisted", kDomainUser, std::string("qeldomain:x:47614:qelda,qeldb\n") + kDirectoryGroups,
         pf::GroupStanding::kShared, "qeldomain", "qeldb,", 'r'},
        {"bynumber", kPrivate, kDirectoryGroups, pf::GroupStanding::kOwn, "qeldc", "", 'w'},
        {"byname", kNamedPrivate, kDirectoryGroups, pf::GroupStanding::kOwn, "qeldd", "", 'w'},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        const Case c = Lay(e.name, e.runner, kFilesThenDirectory, e.groups);
        const std::string ran = AsRunner(c, [&] {
            const pf::AccountAnswer account = pf::FindAccount(::geteuid());
            if (account.lookup != pf::Lookup::kFound) return std::string("the stand-in did not give the account");
            const pf::GroupJudgement group = pf::JudgeGroup(e.runner.gid, account);
            std::string said = std::to_string(static_cast<int>(group.standing)) + "\n" + group.name + "\n";
            for (const std::string& other : group.others) said += other + ",";
            return said + "\n" + Write(L"C:\\new.txt") + "\n" + pf::DrivesRefusal();
        });
        if (!ran.empty() && ran[0] == '!') GTEST_SKIP() << ran.substr(1);
        const std::string expected = std::to_string(static_cast<int>(e.standing)) + "\n" + e.group + "\n" +
                                     e.others + "\n" + e.written + "\n";
        ASSERT_EQ(ran.substr(0, expected.size()), expected) << ran;
        const std::string refusal = ran.substr(expected.size());
        if (e.written == 'w') {
            EXPECT_EQ(refusal, "");
            continue;
        }
        // The home's folders are all named at once, and so are the others
        // known to be in the group.
        const std::string others = std::string(e.others).empty()
                                       ? std::string(".")
                                       : ", which " + std::string(e.others).substr(0, std::strlen(e.others) - 1) +
                                             " is also in.";
        EXPECT_NE(refusal.find(c.home + "/.local/share may be written by the group " + e.group + others),
                  std::string::npos)
            << refusal;
    }
}

// A service that answers slowly is asked once, not again at every call nor
// answer by answer: 6 s of calls, every 50 ms, ask it nothing more after
// the first call (its answers are kept a minute).
TEST_F(DirectoryService, ASlowServiceIsAskedAtTheFirstCallOnly) {
    const Case c = Lay("slow", kPrivate, kFilesThenDirectory);
    std::ofstream(c.service + "/wait") << 200;
    const std::string ran = AsRunner(c, [&] {
        std::string written(1, Write(L"C:\\first.txt"));
        const size_t first = Lookups(c);
        for (const int64_t end = Milliseconds() + 6000; Milliseconds() < end; Pause(50)) {
            const char again = Write(L"C:\\again.txt");
            if (again != 'w') written += again;
        }
        return written + "\n" + std::to_string(first) + "\n" + std::to_string(Lookups(c));
    });
    if (!ran.empty() && ran[0] == '!') GTEST_SKIP() << ran.substr(1);
    const size_t first = std::strtoul(ran.substr(ran.find('\n') + 1).c_str(), nullptr, 10);
    EXPECT_GT(first, 0u) << "the stand-in was not asked: " << ran;
    EXPECT_EQ(ran, "w\n" + std::to_string(first) + "\n" + std::to_string(first)) << ReadAll(c.errors);
}

// A service that fails after a wait is not asked again at every call: 2 s
// of calls, every 50 ms, ask it nothing more after the first, each refused
// as the first was; once it answers again, the way is used within a few
// seconds.
TEST_F(DirectoryService, AServiceThatFailsAfterAWaitIsAskedAgainAfterAFewSeconds) {
    const Case c = Lay("failing", kPrivate, kFilesThenDirectory);
    std::ofstream(c.service + "/wait") << 200;
    std::ofstream(c.service + "/fail");
    const std::string ran = AsRunner(c, [&] {
        std::string written(1, Write(L"C:\\first.txt"));
        const std::string refusal = pf::DrivesRefusal();
        const size_t first = Lookups(c);
        for (const int64_t end = Milliseconds() + 2000; Milliseconds() < end; Pause(50)) {
            const char again = Write(L"C:\\again.txt");
            if (again != 'r') written += again;
        }
        const size_t failing = Lookups(c);
        ::unlink((c.service + "/fail").c_str());
        char last = 'r';
        for (const int64_t end = Milliseconds() + 15000; last == 'r' && Milliseconds() < end; Pause(50)) {
            last = Write(L"C:\\answered.txt");
        }
        return written + last + "\n" + std::to_string(first) + "\n" + std::to_string(failing) + "\n" + refusal;
    });
    if (!ran.empty() && ran[0] == '!') GTEST_SKIP() << ran.substr(1);
    ASSERT_EQ(ran.substr(0, 3), "rw\n") << ran << ReadAll(c.errors);
    const std::string counts = ran.substr(3);
    const size_t first = std::strtoul(counts.c_str(), nullptr, 10);
    EXPECT_GT(first, 0u) << "the stand-in was not asked: " << ran;
    EXPECT_EQ(counts.substr(0, counts.find('\n', counts.find('\n') + 1)),
              std::to_string(first) + "\n" + std::to_string(first))
        << ran;
    EXPECT_NE(ran.find("did not answer"), std::string::npos) << ran;
}

// A change to nsswitch.conf counts at the next call, as one to the
// databases' files does: the directory lists another member in the user's
// group, the local group file none; the services' order turned to the
// files first makes the way usable at once.
TEST_F(DirectoryService, AChangeToTheServicesCountsAtTheNextCall) {
    const std::string listed = std::string("qeldc:x:47615:qeldb\n") + kDirectoryGroups;
    const Case c =
        Lay("services", kPrivate, "passwd: files qelstand\ngroup: qelstand files\n", listed, "qeldc:x:47615:\n");
    const std::string ran = AsRunner(c, [&] {
        std::string written(1, Write(L"C:\\first.txt"));
        const std::string refusal = pf::DrivesRefusal();
        std::ofstream(c.databases + "/nsswitch.conf", std::ios::trunc) << kFilesThenDirectory;
        return written + Write(L"C:\\second.txt") + "\n" + refusal;
    });
    if (!ran.empty() && ran[0] == '!') GTEST_SKIP() << ran.substr(1);
    EXPECT_EQ(ran.substr(0, 3), "rw\n") << ran << ReadAll(c.errors);
    EXPECT_NE(ran.find(c.home + "/.local/share may be written by the group qeldc, which qeldb is also in"), std::string::npos)
        << ran;
}

}  // namespace
