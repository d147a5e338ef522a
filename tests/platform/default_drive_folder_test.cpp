#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileSecurity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace pf = quelmarin::platform;

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates (or empties) a file through the layer; true when it could.
bool WriteThroughLayer(const std::wstring& path) {
    std::FILE* file = pf::OpenNarrow(path, "wb");
    return file != nullptr && std::fclose(file) == 0;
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

// A folder of drives that others may write, or that is no folder, is never
// used: every call on a drive or a share fails, nothing is written, and
// standard error says why. Once it is the user's own again, it is used.
TEST_F(DefaultDriveFolder, IsRefusedWhenOthersMayWriteIt) {
    struct Case {
        const char* name;
        mode_t mode;  // 0: a file, not a folder
        const char* reason;
    };
    const Case cases[] = {
        {"world", 0777, "others may write to it"},
        {"sticky", 01777, "others may write to it"},
        {"group", 0770, "others may write to it"},
        {"others", 0703, "others may write to it"},
        {"file", 0, "it is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = temp_.Sub(c.name);
        const std::string folder = data + "/quelmarin-drives";
        ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
        if (c.mode == 0) {
            std::ofstream(folder) << "";
        } else {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        }
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);

        ::testing::internal::CaptureStderr();
        pf::SetLastError(0);
        EXPECT_FALSE(WriteThroughLayer(L"C:\\probe.txt"));
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(folder), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find("QEL_DRIVE_ROOT"), std::string::npos) << said;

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

// Another user's folder of drives is refused, world-writable or not: the
// user's files never land in it. Needs root, to act as user nobody.
TEST_F(DefaultDriveFolder, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user (nobody)";
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody on this machine";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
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

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::freopen("/dev/null", "w", stderr);  // the refusals are said there
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(2);
        // One letter a case: 'w' written, 'r' refused with access denied, '?' otherwise.
        std::string results;
        for (const Case& c : cases) {
            ::setenv("XDG_DATA_HOME", temp_.Sub(c.name).c_str(), 1);
            pf::SetLastError(0);
            const bool written = WriteThroughLayer(L"C:\\o8-probe.txt");
            results += written ? 'w' : pf::GetLastError() == pf::ERROR_ACCESS_DENIED ? 'r' : '?';
        }
        const bool sent = ::write(report[1], results.data(), results.size()) == static_cast<ssize_t>(results.size());
        _exit(sent ? 0 : 3);
    }
    ::close(report[1]);
    char buffer[16] = {};
    const ssize_t got = ::read(report[0], buffer, sizeof buffer);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof cases / sizeof cases[0]));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string folder = temp_.Sub(std::string(c.name) + "/quelmarin-drives");
        EXPECT_EQ(buffer[i], c.used ? 'w' : 'r');
        EXPECT_EQ(Exists(folder + "/c/o8-probe.txt"), c.used);
        if (c.used) {
            const struct stat st = StatOf(folder);
            EXPECT_EQ(st.st_uid, uid);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
}

}  // namespace
