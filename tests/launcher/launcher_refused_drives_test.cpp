// A start-up whose drives are refused as a whole: the user's default folder
// of drives (no QEL_DRIVE_ROOT) lies below a folder that a group shared with
// another account may write. The launcher says why once, in the message log
// and an error dialog, and tries nothing else; beside it, the same home
// without that write starts as before.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LauncherEndToEnd.h"
#include "RefusalText.h"
#include "support/ChildProcess.h"
#include "support/RefusalWaysOut.h"

namespace {

using namespace quelmarin::testing;

// The group on the way: the user's (here root's) and another account's.
constexpr gid_t kCrew = 47641;
const char* const kCrewName = "qelcrew";
constexpr uid_t kMate = 47642;
const char* const kMateName = "qelmate";

// What Creo showed before, one line for each step that failed on a drive.
const Lines kStepFailures = {"No existing Quelmarin installation found.", "Current Quelmarin Version - 0.0.0.0",
                             "could not lock the application's folder", "Something went wrong!",
                             "the updater is missing."};

// The result of a run as text, and back (for a run in a child process).
std::string Packed(const ToolResult& result) {
    return std::to_string(result.status) + "\n" + std::to_string(result.out.size()) + "\n" + result.out + result.err;
}

ToolResult Unpacked(const std::string& text) {
    ToolResult result;
    std::istringstream in(text);
    size_t outSize = 0;
    in >> result.status >> outSize;
    in.get();
    const std::string rest = text.substr(static_cast<size_t>(in.tellg()));
    result.out = rest.substr(0, outSize);
    result.err = rest.substr(std::min(outSize, rest.size()));
    return result;
}

// The user's machine as it was set up before: the drives in the user's own
// default folder, ~/.local/share/quelmarin-drives, the home the password
// database gives root (in the test's databases).
class RefusedDrives : public LauncherEndToEnd {
protected:
    void SetUp() override {
        LauncherEndToEnd::SetUp();
        if (IsSkipped()) return;
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a mount namespace and the test's databases";
        if (::getgrgid(kCrew) != nullptr || ::getgrnam(kCrewName) != nullptr || ::getpwuid(kMate) != nullptr ||
            ::getpwnam(kMateName) != nullptr) {
            GTEST_SKIP() << "this system already uses the test's group or account";
        }
        home_ = temp_->Sub("home");
        local_ = home_ + "/.local";
        MakeFolders(local_ + "/share");
        const std::string drives = local_ + "/share/quelmarin-drives";
        ASSERT_EQ(::rename(drives_.c_str(), drives.c_str()), 0);
        drives_ = drives;
        // The user's alone, as the layer makes it.
        ASSERT_EQ(::chmod(drives_.c_str(), 0700), 0);
        WriteDatabases();
    }

    // The system's databases with root's home in the test's folder, the
    // other account, and the group of both.
    void WriteDatabases() {
        databases_ = temp_->Sub("databases");
        MakeFolders(databases_);
        std::ifstream system("/etc/passwd");
        std::ofstream passwd(databases_ + "/passwd");
        for (std::string line; std::getline(system, line);) {
            if (line.rfind("root:", 0) == 0) {
                std::vector<std::string> fields;
                std::stringstream split(line);
                for (std::string field; std::getline(split, field, ':');) fields.push_back(field);
                if (fields.size() == 7) line = "root:x:0:0:" + fields[4] + ":" + home_ + ":" + fields[6];
            }
            passwd << line << "\n";
        }
        passwd << kMateName << ":x:" << kMate << ":" << kMate << "::/nonexistent:/bin/sh\n";
        std::ofstream(databases_ + "/group") << ReadAll("/etc/group") << kCrewName << ":x:" << kCrew << ":root,"
                                             << kMateName << "\n";
    }

    // ~/.local as the case has it: mode, and its group.
    void LocalFolder(mode_t mode, gid_t group) {
        ASSERT_EQ(::chown(local_.c_str(), 0, group), 0);
        ASSERT_EQ(::chmod(local_.c_str(), mode), 0);
    }

    // Runs the body in a child with the test's databases mounted over the
    // system's, as root in the group shared with the other account; the
    // result it gives. Skips the test where the system allows no mount
    // namespace.
    ToolResult AsTheUser(const std::function<ToolResult()>& body) {
        const std::string packed = InChild(
            [&] {
                std::string reason;
                if (!MountOverInOwnNamespace(
                        {{databases_ + "/passwd", "/etc/passwd"}, {databases_ + "/group", "/etc/group"}}, reason)) {
                    return "!" + reason;
                }
                const gid_t groups[] = {kCrew};
                if (::setgroups(1, groups) != 0) return std::string("!setgroups failed");
                return Packed(body());
            },
            temp_->Sub("child-errors"));
        if (!packed.empty() && packed[0] == '!') skipped_ = packed.substr(1);
        return Unpacked(packed);
    }

    // The simulator as Creo starts the launcher from where it lies on the
    // drive, given by its POSIX path, with the drives in their default
    // folder: QEL_DRIVE_ROOT empty (not set), XDG_DATA_HOME not absolute.
    Lines Command(const Lines& options) const {
        Lines command = {QEL_HOST_SIMULATOR, "--launcher", OnDrive(LauncherDll)};
        command.insert(command.end(), options.begin(), options.end());
        return command;
    }
    // QEL_DRIVE_ROOT is driveRoot when one is given.
    ToolEnvironment Environment(const std::string& driveRoot = std::string()) const {
        ToolEnvironment environment = SimulatorEnvironment({});
        for (auto& variable : environment) {
            if (variable.first == "QEL_DRIVE_ROOT") variable.second = driveRoot;
        }
        environment.emplace_back("HOME", home_);
        environment.emplace_back("XDG_DATA_HOME", "");
        return environment;
    }
    ToolResult Start(const Lines& options = {}, const std::string& driveRoot = std::string()) {
        return AsTheUser([&] { return RunTool(Command(options), Environment(driveRoot)); });
    }

    // The refusal's text, from the run's first line.
    static std::string FirstError(const ToolResult& result) {
        const Lines events = Events(result);
        const std::string prefix = Error("");
        if (events.empty() || events[0].rfind(prefix, 0) != 0) {
            ADD_FAILURE() << "no error line first\n" << Show(result.Lines()) << result.err;
            return std::string();
        }
        return events[0].substr(prefix.size());
    }

    // The refusal's text; checks that it names the folder of drives,
    // ~/.local and the way out (RefusalText.h).
    std::string Refusal(const ToolResult& result) const {
        const std::string text = FirstError(result);
        if (text.empty()) return text;
        EXPECT_EQ(RefusalLacks(text, drives_, local_), "") << text;
        // The other account in the group is named.
        EXPECT_NE(text.find(std::string("which ") + kMateName + " is also in"), std::string::npos) << text;
        return text;
    }

    std::string home_;
    std::string local_;
    std::string databases_;
    std::string skipped_;
};

#define SKIP_WHERE_NO_NAMESPACE() \
    if (!skipped_.empty()) GTEST_SKIP() << skipped_

// ~/.local group-writable by a group the user shares with another account:
// the refusal once, as an error line and in the error dialog, and nothing
// else: no installation, lock, updater or network, nothing made or changed
// in the home. The update command says the same refusal again and does
// nothing else.
TEST_F(RefusedDrives, ARefusalIsToldOnceAndNothingElseIsTried) {
    StartWithAnUpdatePublished();
    LocalFolder(0775, kCrew);
    const Tree home = ReadTree(home_);
    StorageRequests();

    const ToolResult started = Start();
    SKIP_WHERE_NO_NAMESPACE();

    EXPECT_EQ(started.status, 0) << started.err;
    const std::string refusal = Refusal(started);
    EXPECT_EQ(Events(started), (Lines{Error(refusal), ErrorDialog(refusal), "initialize: 0", "terminate: done"}))
        << Show(started.Lines());
    for (const std::string& failure : kStepFailures) {
        EXPECT_EQ(started.out.find(failure), std::string::npos) << failure << "\n" << Show(started.Lines());
    }
    EXPECT_FALSE(Exists(updaterLog_));
    EXPECT_EQ(StorageRequests(), Lines{});
    EXPECT_EQ(ReadTree(home_), home);

    const ToolResult command = Start({"--command", "quelmarin_update"});
    EXPECT_EQ(command.status, 0) << command.err;
    EXPECT_EQ(Events(command), (Lines{Error(refusal), ErrorDialog(refusal), "initialize: 0", ErrorDialog(refusal),
                                      "command: quelmarin_update -> -33", "terminate: done"}))
        << Show(command.Lines());
    EXPECT_FALSE(Exists(updaterLog_));
    EXPECT_EQ(StorageRequests(), Lines{});
    EXPECT_EQ(ReadTree(home_), home);
}

// The write taken away while the session runs: the command finds the drives
// usable, but the start-up set nothing up, so it only asks for a new start.
TEST_F(RefusedDrives, TheCommandAfterTheWriteIsTakenAwayAsksForANewStart) {
    StartWithAnUpdatePublished();
    LocalFolder(0775, kCrew);
    const Tree app = AppTree();
    StorageRequests();
    const std::string go = temp_->Sub("go");

    const ToolResult session = AsTheUser([&] {
        BackgroundTool simulator;
        if (!simulator.Start(Command({"--wait-at", "command:1=" + go, "--command", "quelmarin_update"}),
                             Environment())) {
            return ToolResult();
        }
        Lines seen;
        if (ReadUntil(simulator, "waiting:", seen)) {
            ::chmod(local_.c_str(), 0755);
            std::ofstream(go) << "go";
        }
        return FinishSimulation(simulator, seen);
    });
    SKIP_WHERE_NO_NAMESPACE();

    EXPECT_EQ(session.status, 0) << session.err;
    const std::string refusal = Refusal(session);
    EXPECT_EQ(Events(session),
              (Lines{Error(refusal), ErrorDialog(refusal), "initialize: 0",
                     Dialog("Please select an option to proceed.", NotStarted, "ok"),
                     "command: quelmarin_update -> -8", "terminate: done"}))
        << Show(session.Lines());
    EXPECT_FALSE(Exists(updaterLog_));
    EXPECT_EQ(StorageRequests(), Lines{});
    EXPECT_EQ(AppTree(), app);
}

// The same home without that write starts as before: the installed build
// is found and loaded from the default folder, the updater runs and the
// update is offered.
TEST_F(RefusedDrives, TheOrdinaryHomeStartsAsBefore) {
    StartWithAnUpdatePublished();
    LocalFolder(0755, 0);

    const ToolResult started = Start({"--answer", "no"});
    SKIP_WHERE_NO_NAMESPACE();

    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(Events(started), Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion),
                                      Loaded, Question(OldVersion, NewVersion, "no")},
                                     {"initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0",
                                      "terminate: done"}}))
        << Show(started.Lines()) << started.err;
    EXPECT_TRUE(Exists(updaterLog_));
}

// The refusal's move followed word for word keeps what is installed: the
// folder of drives, with the installed build and the updater, is one all
// users may enter (made by hand under umask 022), in its default place or
// reached through the user's relative link ~/.local/share/quelmarin-drives
// -> ../../disk/drives. The user runs the quoted "mv" as typed, into a new
// folder made first with "mkdir -m 700" or not, and sets QEL_DRIVE_ROOT to
// that folder: the next start loads the installed build, and its update
// check finds the updater and offers the update.
TEST_F(RefusedDrives, TheMoveFollowedAsWrittenKeepsWhatIsInstalled) {
    const struct {
        const char* name;
        bool linked;     // the folder of drives reached through the relative link
        bool madeFirst;  // the new folder made before the move
    } cases[] = {
        {"made first", false, true},
        {"not made", false, false},
        {"linked, made first", true, true},
        {"linked, not made", true, false},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) StartEmpty();
        first = false;
        if (c.linked) {
            const std::string disk = home_ + "/disk/drives";
            MakeFolders(home_ + "/disk");
            ASSERT_EQ(::rename(drives_.c_str(), disk.c_str()), 0);
            ASSERT_EQ(::symlink("../../disk/drives", drives_.c_str()), 0);
            drives_ = disk;
        }
        ASSERT_EQ(::chmod(drives_.c_str(), 0755), 0);
        StartWithAnUpdatePublished();

        const ToolResult refused = Start();
        SKIP_WHERE_NO_NAMESPACE();
        const std::string refusal = FirstError(refused);
        EXPECT_NE(refusal.find(drives_ + " may be entered by all users"), std::string::npos) << refusal;
        const std::string mine = temp_->Sub("mine");
        MakeFolders(mine);
        ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
        const std::string target = mine + "/drives";
        const std::string move = MoveIn(refusal, target);
        ASSERT_NE(move, "") << refusal;
        Lines typed = {move};
        if (c.madeFirst) typed.insert(typed.begin(), "mkdir -m 700 " + target);
        const ToolResult moved = AsTheUser([&] {
            ToolResult result;
            result.err = RunAsTyped(typed);
            result.status = result.err.empty() ? 0 : 1;
            return result;
        });
        ASSERT_EQ(moved.status, 0) << moved.err;

        // Creo loads the launcher from where it now lies.
        drives_ = target;
        const ToolResult started = Start({"--answer", "no"}, target);
        EXPECT_EQ(started.status, 0) << started.err;
        EXPECT_EQ(Events(started), Join({{Info("Found Quelmarin Application - v" + OldVersion), Started(OldVersion),
                                          Loaded, Question(OldVersion, NewVersion, "no")},
                                         {"initialize: 0", Stopped(OldVersion), "unload: Quelmarin -> 0",
                                          "terminate: done"}}))
            << move << "\n"
            << Show(started.Lines()) << started.err;
        EXPECT_TRUE(Exists(updaterLog_));
    }
}

}  // namespace
