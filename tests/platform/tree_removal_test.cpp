// Removing a folder tree: only the path given is read the Windows way; the
// names below it are the disk's own, whatever Windows would make of them.

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DriveTest.h"
#include "ScopedMount.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinTreeRemoval.h"

namespace pf = quelmarin::platform;
using quelmarin::testing::ScopedMount;

namespace {

bool IsOpenCall(long number) {
#ifdef SYS_open
    if (number == SYS_open) return true;
#endif
    return number == SYS_openat || number == SYS_openat2;
}

// Runs body in a child process, traced from here (as user nobody when
// asNobody): the first time a system call of the child ends as stopAt says,
// race runs before the child goes on, as a racing process could act just
// then. Empty when the child ran to its end with exit status 0 and race
// ran; else why not.
std::string RunRacing(const std::function<int()>& body, bool asNobody,
                      const std::function<bool(long number, const __ptrace_syscall_info& exit)>& stopAt,
                      const std::function<void()>& race) {
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (asNobody) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) return "there is no user nobody";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(4);
        ::raise(SIGSTOP);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
        // A process whose user has changed loses its own entries in /proc;
        // a process started as that user has them.
        ::prctl(PR_SET_DUMPABLE, 1);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return "the child was lost";
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 4 ? "this system does not allow tracing" : "the child ended early";
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return "this system does not allow tracing";
    }
    bool raced = false;
    long number = -1;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) break;
        signal = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) continue;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            number = static_cast<long>(info.entry.nr);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && !raced && stopAt(number, info)) {
            race();
            raced = true;
        }
    }
    if (!WIFEXITED(status)) return "the child did not end well";
    if (WEXITSTATUS(status) != 0) return "the child ended with status " + std::to_string(WEXITSTATUS(status));
    return raced ? std::string() : "the child never reached the point of the race";
}

// The same as user nobody, racing the first time the child is refused an
// open (EACCES).
std::string RunAsNobodyRacing(const std::function<void()>& body, const std::function<void()>& race) {
    const std::string failure = RunRacing(
        [&] {
            body();
            return 0;
        },
        true,
        [](long number, const __ptrace_syscall_info& exit) {
            return IsOpenCall(number) && exit.exit.is_error && exit.exit.rval == -EACCES;
        },
        race);
    return failure == "the child never reached the point of the race" ? "the child was never refused an open" : failure;
}

class TreeRemovalTest : public quelmarin::testing::DriveTest {
protected:
    TreeRemovalTest() : DriveTest("qel-tree") {
        pf::ResetDriveRoots();
        MapDriveC();
        MakeFile("Local/victimdir/precious.txt", "keep");
        MakeFile("Local/outside/kept.txt", "keep");
        MakeFolder("Local/Quelmarin/leftover");
    }
    ~TreeRemovalTest() override { pf::ResetDriveRoots(); }

    static constexpr const wchar_t* Leftover = L"C:\\Local\\Quelmarin\\leftover";
    static std::string InLeftover(const std::string& name) { return "Local/Quelmarin/leftover/" + name; }

    void Link(const std::string& target, const std::string& relative) const {
        ASSERT_EQ(::symlink(target.c_str(), OnDisk(relative).c_str()), 0) << relative;
    }

    // The things a removal must leave alone, beside and above the tree.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(ReadBytes("Local/victimdir/precious.txt"), "keep");
        EXPECT_EQ(ReadBytes("Local/outside/kept.txt"), "keep");
        EXPECT_TRUE(IsFolderOnDisk("Local/Quelmarin"));
    }
};

TEST_F(TreeRemovalTest, NamesWindowsCannotHoldAreRemovedAsThemselves) {
    // Each of these, read again as a Windows path, names something else: the
    // folder itself, its parent, a place two levels up, or a cut-short name.
    for (const char* name : {"...", "..\\..\\victimdir", "a\\b", "x.", "x ", "..\\outside", ".hidden", "CON"}) {
        MakeFile(InLeftover(name));
        MakeFile(InLeftover(std::string("sub/") + name));
    }
    MakeFile(InLeftover("deep/.../..\\..\\..\\victimdir/y.txt"));
    ::chmod(OnDisk(InLeftover("x.")).c_str(), 0444);

    EXPECT_TRUE(pf::RemoveTree(Leftover));

    EXPECT_FALSE(IsOnDisk(InLeftover("")));
    ExpectOutsideUntouched();
}

TEST_F(TreeRemovalTest, LinksAreRemovedNeverFollowed) {
    MakeFile(InLeftover("bin/app.dll"));
    Link(OnDisk("Local/outside"), InLeftover("to-folder"));
    Link(OnDisk("Local/outside/kept.txt"), InLeftover("bin/to-file"));
    Link(OnDisk("Local/nowhere"), InLeftover("dangling"));
    Link("..", InLeftover("bin/up"));

    EXPECT_TRUE(pf::RemoveTree(Leftover));

    EXPECT_FALSE(IsOnDisk(InLeftover("")));
    EXPECT_EQ(Names("Local/outside"), std::vector<std::string>{"kept.txt"});
    ExpectOutsideUntouched();
}

TEST_F(TreeRemovalTest, APathThatIsALinkLosesTheLinkOnly) {
    Link(OnDisk("Local/outside"), "Local/Quelmarin/link");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\link"));
    EXPECT_FALSE(IsOnDisk("Local/Quelmarin/link"));
    ExpectOutsideUntouched();

    Link(OnDisk("Local/missing"), "Local/Quelmarin/dangling");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\dangling"));
    EXPECT_TRUE(Names("Local/Quelmarin") == std::vector<std::string>{"leftover"});
}

TEST_F(TreeRemovalTest, ReadOnlyAndUnreadableFoldersGoToo) {
    MakeFile(InLeftover("locked/inner/a.txt"));
    MakeFile(InLeftover("closed/b.txt"));
    ::chmod(OnDisk(InLeftover("locked/inner")).c_str(), 0555);
    ::chmod(OnDisk(InLeftover("locked")).c_str(), 0555);
    ::chmod(OnDisk(InLeftover("closed")).c_str(), 0);

    EXPECT_TRUE(pf::RemoveTree(Leftover));
    EXPECT_FALSE(IsOnDisk(InLeftover("")));
}

// A racing process of the same user swaps a folder the removal must open
// up (mode 000) for a link to one of the user's files outside the tree, at
// the moment the folder's opening is refused: the opening up acts on the
// folder the removal found, never on what the link leads to.
TEST_F(TreeRemovalTest, OpeningAFolderUpNeverFollowsALink) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "there is no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    MakeFile(InLeftover("d/f.txt"));
    MakeFile("Local/outside/mine.txt", "mine");
    // The user's own: the product folder, the leftover and a file outside.
    ASSERT_EQ(::chmod(drive_.Path().c_str(), 0755), 0);
    for (const std::string& relative : {std::string("Local/Quelmarin"), InLeftover(""), InLeftover("d"),
                                        InLeftover("d/f.txt"), std::string("Local/outside/mine.txt")}) {
        ASSERT_EQ(::chown(OnDisk(relative).c_str(), uid, gid), 0) << relative;
    }
    ASSERT_EQ(::chmod(OnDisk("Local/outside/mine.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(OnDisk(InLeftover("d")).c_str(), 0), 0);

    const std::string failure = RunAsNobodyRacing([] { pf::RemoveTree(Leftover); }, [&] {
        ASSERT_EQ(::rename(OnDisk(InLeftover("d")).c_str(), OnDisk(InLeftover("found")).c_str()), 0);
        ASSERT_EQ(::symlink(OnDisk("Local/outside/mine.txt").c_str(), OnDisk(InLeftover("d")).c_str()), 0);
    });
    if (failure == "this system does not allow tracing") GTEST_SKIP() << failure;
    ASSERT_EQ(failure, "");

    struct stat status {};
    ASSERT_EQ(::stat(OnDisk("Local/outside/mine.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadBytes("Local/outside/mine.txt"), "mine");
    ExpectOutsideUntouched();
    // What was opened up is the folder the removal found.
    ASSERT_EQ(::lstat(OnDisk(InLeftover("found")).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IRWXU, static_cast<mode_t>(S_IRWXU));
}

// A folder where something is mounted (another file system, or a folder of
// the same one bound there) is left with all that is mounted there; the
// rest goes, and the call says the tree was not wholly removed.
TEST_F(TreeRemovalTest, AMountPointIsLeftWithWhatIsMountedThere) {
    const std::string unavailable = quelmarin::testing::MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    MakeFile("Local/shared/data.txt", "data");
    MakeFile("Local/shared/sub/notes.txt", "notes");
    struct Case {
        const char* name;
        bool bind;             // else a tmpfs
        std::string mountedAt;  // below the leftover; empty for the leftover itself
    } cases[] = {
        {"a bind mount of the same file system", true, "text/shared"},
        {"a tmpfs", false, "text/shared"},
        {"the path itself", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(InLeftover("bin/app.dll"));
        MakeFile(InLeftover("text/readme.txt"));
        const std::string at = c.mountedAt.empty() ? std::string() : c.mountedAt + "/";
        MakeFolder(InLeftover(at));
        {
            ScopedMount mount;
            if (c.bind) {
                ASSERT_TRUE(mount.Bind(OnDisk("Local/shared"), OnDisk(InLeftover(at)))) << mount.Reason();
            } else {
                ASSERT_TRUE(mount.Tmpfs(OnDisk(InLeftover(at)))) << mount.Reason();
                MakeFile(InLeftover(at + "data.txt"), "data");
                MakeFile(InLeftover(at + "sub/notes.txt"), "notes");
            }

            pf::SetLastError(0);
            EXPECT_FALSE(pf::RemoveTree(Leftover));
            EXPECT_EQ(pf::GetLastError(), pf::ERROR_SHARING_VIOLATION);

            EXPECT_EQ(ReadBytes(InLeftover(at + "data.txt")), "data");
            EXPECT_EQ(ReadBytes(InLeftover(at + "sub/notes.txt")), "notes");
            if (!c.mountedAt.empty()) {
                EXPECT_EQ(Names(InLeftover("")), std::vector<std::string>{"text"});
                EXPECT_EQ(Names(InLeftover("text")), std::vector<std::string>{"shared"});
            }
        }
        EXPECT_EQ(ReadBytes("Local/shared/data.txt"), "data");
        EXPECT_EQ(ReadBytes("Local/shared/sub/notes.txt"), "notes");
        ExpectOutsideUntouched();
        quelmarin::testing::TempDir::RemoveTree(OnDisk(InLeftover("")));
    }
}

TEST_F(TreeRemovalTest, AFileAndAMissingPath) {
    MakeFile("Local/Quelmarin/update.zip");
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\update.zip"));
    EXPECT_FALSE(IsOnDisk("Local/Quelmarin/update.zip"));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\Quelmarin\\missing"));
    EXPECT_TRUE(pf::RemoveTree(L"C:\\Local\\missing\\below"));
    ExpectOutsideUntouched();
}

// The lowest descriptor limit the process can have now with room for
// spare more descriptors: one above the highest it holds, plus spare.
rlim_t DescriptorsInUsePlus(rlim_t spare) {
    rlim_t highest = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] != '.') highest = std::max<rlim_t>(highest, std::stoul(entry->d_name));
        }
        ::closedir(folder);
    }
    return highest + 1 + spare;
}

// A chain of folders "d" levels deep below the folder at posix, made one
// folder at a time (the whole path may be longer than a path can be), with
// a file, a read-only file and a link out of the tree at its bottom.
void MakeChain(const std::string& posix, int levels, const std::string& linkTarget) {
    int folder = ::open(posix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0) << posix;
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(::mkdirat(folder, "d", 0755), 0) << level;
        const int inner = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(inner, 0) << level;
        folder = inner;
    }
    const int file = ::openat(folder, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0444);
    EXPECT_GE(file, 0);
    if (file >= 0) ::close(file);
    EXPECT_EQ(::symlinkat(linkTarget.c_str(), folder, "out"), 0);
    // The deepest folder read-only.
    EXPECT_EQ(::fchmod(folder, 0555), 0);
    ::close(folder);
}

// A tree goes whatever its depth, with no more than a few descriptors: with
// the process's limit set a few above those it holds, a chain of thousands
// of folders (deeper than a path can name) goes, links at its bottom never
// followed.
TEST_F(TreeRemovalTest, AnyDepthGoesWithAFewDescriptors) {
    struct Case {
        const char* name;
        int levels;
    } cases[] = {{"255 levels", 255}, {"256 levels", 256}, {"300 levels", 300}, {"3000 levels", 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deep = "Local/Quelmarin/deep-" + std::to_string(c.levels);
        MakeFolder(deep);
        MakeChain(OnDisk(deep), c.levels, OnDisk("Local/outside"));

        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit few = before;
        few.rlim_cur = DescriptorsInUsePlus(8);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        pf::SetLastError(0);
        const bool removed = pf::RemoveTree(pf::Utf8ToWide("C:\\" + deep));
        const unsigned long error = pf::GetLastError();
        ::setrlimit(RLIMIT_NOFILE, &before);

        EXPECT_TRUE(removed) << error;
        EXPECT_FALSE(IsOnDisk(deep));
        ExpectOutsideUntouched();
    }
}

// A folder of the tree is moved out of it while the removal is below it:
// the way back up through ".." then leads outside the tree. Nothing is
// removed there (not even an empty folder whose name a folder of the tree
// had), and the rest of the tree goes.
TEST_F(TreeRemovalTest, AFolderMovedOutDuringTheRemovalIsLeftWhereItWent) {
    MakeFile(InLeftover("d1/d2/d3/d4/f.txt"));
    MakeFolder("Local/outside/d2");
    const std::string failure = RunRacing(
        [] {
            return pf::RemoveTree(Leftover) ? 0 : 1;
        },
        false,
        [](long number, const __ptrace_syscall_info& exit) {
            return number == SYS_unlinkat && !exit.exit.is_error;
        },
        [&] {
            // Right after the first removal, that of f.txt at the bottom.
            ASSERT_EQ(::rename(OnDisk(InLeftover("d1/d2")).c_str(), OnDisk("Local/outside/moved").c_str()), 0);
        });
    if (failure == "this system does not allow tracing") GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "") << "status 1: the removal failed";

    EXPECT_TRUE(IsFolderOnDisk("Local/outside/d2"));
    EXPECT_TRUE(IsFolderOnDisk("Local/outside/moved"));
    EXPECT_FALSE(IsOnDisk(InLeftover("")));
    ExpectOutsideUntouched();
}

}  // namespace
