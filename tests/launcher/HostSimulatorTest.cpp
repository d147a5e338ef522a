// The host simulator, driven through a tiny launcher library whose arguments
// name the toolkit calls it makes, and the sample suite application it loads.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RefusalText.h"
#include "TestFiles.h"
#include "ToolProcess.h"
#include "support/TempDir.h"

namespace {

using quelmarin::testing::CopyFile;
using quelmarin::testing::MakeFolders;
using quelmarin::testing::RunTool;
using quelmarin::testing::TempDir;
using quelmarin::testing::ToolEnvironment;
using quelmarin::testing::ToolResult;
using Lines = std::vector<std::string>;

// Windows paths on drive C: where the sample application and the launcher are installed; OnDrive
// maps them under drives_.
const std::string AppFolder = "C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-creo";
const std::string AppDll = AppFolder + "\\bin\\quelmarin-creo.dll";
const std::string LauncherFolder = "C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-launcher";
const std::string LauncherDll = LauncherFolder + "\\bin\\quelmarin-launcher.dll";

// The sample application's start line names the path the host gave it.
std::string Started(const char* version) {
    return std::string("message: QEL_SAMPLE_APP_S | Quelmarin sample application ") + version +
           " started from " + AppDll;
}

std::string Stopped(const char* version) {
    return std::string("message: QEL_SAMPLE_APP_S | Quelmarin sample application ") + version +
           " stopped";
}

// The lines the fake launcher writes through the message area as info messages.
std::string Said(const std::string& text) {
    return "message: MESSAGE_INFO_S | " + text;
}

// Line prefixes kept by LinesOf in most comparisons, so that trace "call:" lines and the
// "initialize:" and "terminate:" lines are left out of them.
const std::vector<std::string> Events = {"dialog:", "message:", "load:", "unload:",
                                         "exit-unload:", "command:"};

class HostSimulatorTest : public ::testing::Test {
protected:
    // Each test gets its own temporary tree; drives/c makes drive C: exist, and Simulate points
    // QEL_DRIVE_ROOT at drives_.
    void SetUp() override {
        temp_ = std::make_unique<TempDir>("qelhost");
        drives_ = temp_->Sub("drives");
        MakeFolders(drives_ + "/c");
    }

    // Where a Windows path on drive C: lies here.
    std::string OnDrive(std::string windowsPath) const {
        for (char& c : windowsPath) {
            if (c == '\\') c = '/';
        }
        return drives_ + "/c" + windowsPath.substr(2);
    }

    // The library goes to bin with an empty text folder beside it; the load test below shows the
    // application is handed AppFolder, the folder that holds that text folder.
    void InstallApp(const char* library) {
        MakeFolders(OnDrive(AppFolder) + "/bin");
        MakeFolders(OnDrive(AppFolder) + "/text");
        CopyFile(library, OnDrive(AppDll));
    }

    ToolResult Simulate(const Lines& steps, const Lines& options = {},
                        const ToolEnvironment& environment = {}) {
        // Each step reaches the launcher as one --arg, in order; simulator options follow them,
        // and QEL_DRIVE_ROOT is added after the caller's variables.
        Lines command = {QEL_HOST_SIMULATOR, "--launcher", launcher_};
        for (const std::string& step : steps) {
            command.push_back("--arg");
            command.push_back(step);
        }
        command.insert(command.end(), options.begin(), options.end());
        ToolEnvironment variables = environment;
        variables.emplace_back("QEL_DRIVE_ROOT", drives_);
        return RunTool(command, variables);
    }

    std::unique_ptr<TempDir> temp_;
    std::string drives_;
    // The fake launcher by its POSIX path, unless a test replaces it before calling Simulate.
    std::string launcher_ = QEL_FAKE_LAUNCHER;
};

TEST_F(HostSimulatorTest, GivesTheLauncherItsHostValuesAndItsWindowsPath) {
    MakeFolders(OnDrive(LauncherFolder) + "/bin");
    MakeFolders(OnDrive(LauncherFolder) + "/text/resource");
    CopyFile(QEL_FAKE_LAUNCHER, OnDrive(LauncherDll));
    // Given by its Windows path, the launcher is loaded from drive C:, so dll and appdir come back
    // in Windows form, appdir being the folder above bin.
    launcher_ = LauncherDll;

    // Every host value is set here; the next test shows the defaults (release 31, datecode M180,
    // version 2.0 build M180).
    const ToolResult result = Simulate({"host"}, {"--release", "33", "--datecode", "M040",
                                                  "--host-version", "3.0", "--host-build", "M040"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.Lines(), (Lines{Said("release 33 (0)"), Said("datecode M040"),
                                     Said("dll " + LauncherDll), Said("appdir " + LauncherFolder),
                                     Said("resource 0"), Said("version 3.0 build M040"),
                                     "initialize: 0", "terminate: done"}));
}

TEST_F(HostSimulatorTest, HostValuesFollowTheOptions) {
    struct Case {
        Lines options;
        std::string expected;
    } cases[] = {
        {{}, Said("release 31 (0)")},
        {{"--release", "29"}, Said("release 29 (0)")},
        {{"--release", "28"}, Said("release -1 (-4)")},
        {{}, Said("datecode M180")},
        {{"--datecode", "5.0.2.0"}, Said("datecode 5.0.2.0")},
        {{"--datecode-error", "-33"}, Said("datecode error -33")},
        {{"--app-dir", "D:\\apps\\x"}, Said("appdir D:\\apps\\x")},
        {{"--app-dir", "D:\\apps\\x"}, Said("resource -15")},
        {{}, Said("version 2.0 build M180")},
    };
    // Each case is a fresh simulator run and only checks that its one expected line is among the
    // message lines; the two --app-dir cases share options but check different lines, an app dir
    // on D: giving resource -15 where the previous test's launcher folder, with text/resource,
    // gave 0.
    for (const Case& c : cases) {
        const ToolResult result = Simulate({"host"}, c.options);
        EXPECT_EQ(result.status, 0) << c.expected << "\n" << result.err;
        const Lines messages = result.Lines("message:");
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.expected), messages.end())
            << c.expected << "\n" << result.out;
    }

    // A launcher given by its POSIX path sees that path in Windows form.
    char* real = realpath(QEL_FAKE_LAUNCHER, nullptr);
    // realpath gives an absolute path with links resolved, which is the form the expected dll line
    // is built from.
    std::string windows = real;
    free(real);
    for (char& c : windows) {
        if (c == '/') c = '\\';
    }
    // For example, \a\b\bin\fake.so gives folder \a\b\bin and appdir \a\b, the folder above the
    // one holding the library.
    const std::string folder = windows.substr(0, windows.rfind('\\'));
    const ToolResult result = Simulate({"host"});
    EXPECT_EQ(result.Lines("message: MESSAGE_INFO_S | dll")[0], Said("dll " + windows));
    EXPECT_EQ(result.Lines("message: MESSAGE_INFO_S | appdir")[0],
              Said("appdir " + folder.substr(0, folder.rfind('\\'))));
}

TEST_F(HostSimulatorTest, DialogsTakeTheScriptedAnswersInOrder) {
    struct Case {
        Lines steps;
        Lines answers;
        Lines expected;
        int status;
    } cases[] = {
        {{"ask:Update now?"}, {"no"},
         {"dialog: Fake Question | Update now? | no", Said("answer 5 (0)")}, 0},
        {{"ask:Update now?"}, {},
         {"dialog: Fake Question | Update now? | yes", Said("answer 4 (0)")}, 0},
        {{"ask:A", "error:B"}, {"yes", "ok"},
         {"dialog: Fake Question | A | yes", Said("answer 4 (0)"), "dialog: Fake Error | B | ok",
          Said("answer 6 (0)")}, 0},
        {{"ask:Update now?"}, {"fail"},
         {"dialog: Fake Question | Update now? | failed", Said("answer 0 (-1)")}, 0},
        {{"error:Something went wrong!\n\nPlease contact support."}, {"ok"},
         {"dialog: Fake Error | Something went wrong!\\n\\nPlease contact support. | ok",
          Said("answer 6 (0)")}, 0},
        {{"badbuttons"}, {},
         {"dialog: Fake Bad | no such default | refused", Said("answer 0 (-2)")}, 0},
        // An answer the dialog does not offer, and answers nobody asked for,
        // mean the script does not fit the run.
        {{"error:B"}, {"yes"}, {"dialog: Fake Error | B | ok", Said("answer 6 (0)")}, 3},
        {{"ask:A"}, {"no", "yes"}, {"dialog: Fake Question | A | no", Said("answer 5 (0)")}, 3},
    };
    // Answers go as repeated --answer options in the order given and are used one per dialog in
    // that order; with none, a question takes yes, "fail" makes the dialog call return -1, and a
    // dialog naming a default it lacks is refused with -2.
    for (const Case& c : cases) {
        Lines options;
        for (const std::string& answer : c.answers) {
            options.push_back("--answer");
            options.push_back(answer);
        }
        const ToolResult result = Simulate(c.steps, options);
        // Exit status 3 marks a script that does not fit the run, while the dialog and answer
        // lines still come out.
        EXPECT_EQ(result.status, c.status) << c.steps[0] << "\n" << result.err;
        EXPECT_EQ(result.LinesOf(Events), c.expected) << c.steps[0];
    }
}

TEST_F(HostSimulatorTest, MessageAreaLinesAndTheirFailures) {
    // A 39-character message file name still works while a 40-character one is refused, which pins
    // the limit between them; a refused message turns into an error dialog in place of the message
    // line.
    const std::string longName(40, 'm');
    const std::string longestName(39, 'm');
    struct Case {
        Lines steps;
        Lines options;
        Lines expected;
    } cases[] = {
        {{"info:first\nsecond"}, {}, {Said("first\\nsecond")}},
        {{"msgfile:" + longestName, "info:fits"}, {}, {Said("fits")}},
        {{"msgfile:" + longName, "info:too long"},
         {},
         {"dialog: Fake | message failed: message file name too long: " + longName + " | ok"}},
        {{"info:refused"},
         {"--fail-messages"},
         {"dialog: Fake | message failed: message display failed with -1 | ok"}},
    };
    for (const Case& c : cases) {
        const ToolResult result = Simulate(c.steps, c.options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.LinesOf(Events), c.expected) << c.steps.back();
    }
}

TEST_F(HostSimulatorTest, LoadsStartsStopsAndUnloadsASuiteApplication) {
    InstallApp(QEL_SAMPLE_APP_OLD);

    // --trace adds the "call:" lines checked below.
    const ToolResult result = Simulate({"load:" + AppDll, "unload"}, {"--trace"});

    EXPECT_EQ(result.status, 0) << result.err;
    // The application's start line comes before the load result, since it starts during the load,
    // and its stop line comes before the unload result.
    EXPECT_EQ(result.LinesOf(Events),
              (Lines{Started(QEL_SAMPLE_APP_OLD_VERSION), "load: " + AppDll + " -> 0",
                     Said("load 0 status 0 text "), Stopped(QEL_SAMPLE_APP_OLD_VERSION),
                     "unload: Quelmarin -> 0", Said("unload 0")}));
    // The application gets the folder that holds its text folder.
    EXPECT_EQ(result.Lines("call: ProToolkitDllLoad"),
              (Lines{"call: ProToolkitDllLoad | Quelmarin | " + AppDll + " | " + AppFolder +
                     " | display 0 -> 0 | status 0"}));
}

TEST_F(HostSimulatorTest, LoadFailuresAreReportedWithTheirToolkitErrors) {
    struct Case {
        const char* name;
        Lines steps;
        Lines options;
        ToolEnvironment environment;
        Lines expected;
    } cases[] = {
        {"scripted error on the first load only",
         {"load:" + AppDll, "load:" + AppDll},
         {"--load-error", "1:-98"},
         {},
         {"load: " + AppDll + " -> -98", Said("load -98 status 0 text "),
          Started(QEL_SAMPLE_APP_OLD_VERSION), "load: " + AppDll + " -> 0",
          Said("load 0 status 0 text "), Stopped(QEL_SAMPLE_APP_OLD_VERSION),
          "unload: Quelmarin -> 0", Said("unload 0")}},
        {"scripted error on every load",
         {"load:" + AppDll, "load:" + AppDll},
         {"--load-error", "-33"},
         {},
         {"load: " + AppDll + " -> -33", Said("load -33 status 0 text "),
          "load: " + AppDll + " -> -33", Said("load -33 status 0 text ")}},
        {"the application's start-up fails",
         {"load:" + AppDll},
         {},
         {{"QEL_SAMPLE_APP_FAIL", "broken"}},
         {"load: " + AppDll + " -> -3", Said("load -3 status 1 text broken")}},
        {"the same application twice",
         {"load:" + AppDll, "load:" + AppDll},
         {},
         {},
         {Started(QEL_SAMPLE_APP_OLD_VERSION), "load: " + AppDll + " -> 0",
          Said("load 0 status 0 text "), "load: " + AppDll + " -> -5",
          Said("load -5 status 0 text "), Stopped(QEL_SAMPLE_APP_OLD_VERSION),
          "unload: Quelmarin -> 0", Said("unload 0")}},
        {"no such file",
         {"load:" + AppFolder + "\\bin\\missing.dll"},
         {},
         {},
         {"load: " + AppFolder + "\\bin\\missing.dll -> -4", Said("load -4 status 0 text ")}},
    };
    // Installed once for all cases; each case is its own simulator run, so nothing stays loaded
    // from one case to the next, and a run that ends with the application loaded shows its stop
    // and unload after its steps.
    InstallApp(QEL_SAMPLE_APP_OLD);
    for (const Case& c : cases) {
        // --load-error 1:-98 fails only the first load, as its case name says, while -33 alone
        // fails every load; a failed load prints no start line.
        const ToolResult result = Simulate(c.steps, c.options, c.environment);
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.LinesOf(Events), c.expected) << c.name;
    }

    // A file that is no library cannot be started; the reason comes back.
    std::ofstream(OnDrive(AppDll), std::ios::trunc) << "not a library";
    const ToolResult result = Simulate({"load:" + AppDll});
    ASSERT_EQ(result.Lines("load:"), (Lines{"load: " + AppDll + " -> -95"}));
    const std::string report = result.Lines("message:")[0];
    // rfind at position 0 tests that the report starts with the prefix; the size check then asks
    // for a reason after it.
    EXPECT_EQ(report.rfind(Said("load -95 status 0 text "), 0), 0u) << report;
    EXPECT_GT(report.size(), Said("load -95 status 0 text ").size());
}

TEST_F(HostSimulatorTest, UnloadResultsAndApplicationsLeftLoaded) {
    InstallApp(QEL_SAMPLE_APP_NEW);
    struct Case {
        const char* name;
        Lines steps;
        Lines options;
        Lines expected;
    } cases[] = {
        {"no handle", {"unload-null"}, {}, {"unload: (none) -> -2", Said("unload -2")}},
        {"scripted error on the first unload; termination unloads it",
         {"load:" + AppDll, "unload"},
         {"--unload-error", "1:-1"},
         {Started(QEL_SAMPLE_APP_NEW_VERSION), "load: " + AppDll + " -> 0",
          Said("load 0 status 0 text "), "unload: Quelmarin -> -1", Said("unload -1"),
          Stopped(QEL_SAMPLE_APP_NEW_VERSION), "unload: Quelmarin -> 0", Said("unload 0")}},
        {"left loaded by the launcher: the host ends it",
         {"load:" + AppDll, "keep-loaded"},
         {},
         {Started(QEL_SAMPLE_APP_NEW_VERSION), "load: " + AppDll + " -> 0",
          Said("load 0 status 0 text "), Stopped(QEL_SAMPLE_APP_NEW_VERSION),
          "exit-unload: Quelmarin -> 0"}},
    };
    // The scripted unload error 1:-1 leaves the application loaded, so termination unloads it
    // again with 0; with keep-loaded, the host's own unload at exit gives an exit-unload line and
    // no unload message.
    for (const Case& c : cases) {
        const ToolResult result = Simulate(c.steps, c.options);
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.LinesOf(Events), c.expected) << c.name;
    }
}

TEST_F(HostSimulatorTest, RunsARegisteredCommandAfterStartUp) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    const ToolResult result = Simulate({"load:" + AppDll, "register"},
                                       {"--command", "fake_update", "--answer", "yes", "--trace"});

    EXPECT_EQ(result.status, 0) << result.err;
    // With initialize and terminate in the filter, the command's dialog and its unload and new
    // load all fall between them, after start-up.
    EXPECT_EQ(result.LinesOf({"dialog:", "load:", "unload:", "command:", "initialize:", "terminate:"}),
              (Lines{"load: " + AppDll + " -> 0", "initialize: 0",
                     "dialog: Fake Update | Update now? | yes", "unload: Quelmarin -> 0",
                     "load: " + AppDll + " -> 0", "command: fake_update -> 0",
                     "unload: Quelmarin -> 0", "terminate: done"}));
    // ActionAdd returns id 1, and the designation and icon calls use that same id.
    EXPECT_EQ(result.Lines("call: ProCmd"),
              (Lines{"call: ProCmdActionAdd | fake_update | priority 5 | non-active 0 | "
                     "accessory 0 -> 0 | id 1",
                     "call: ProCmdDesignate | id 1 | FAKE_UPDATE_TEXT | FAKE_UPDATE_HELP | "
                     "FAKE_UPDATE_DESC | qellaunchcmd.txt -> 0",
                     "call: ProCmdIconSet | id 1 | fake_update.png -> 0"}));

    // A "no" to the update question makes the command return 7 rather than 0.
    const ToolResult declined =
        Simulate({"register"}, {"--command", "fake_update", "--answer", "no"});
    EXPECT_EQ(declined.status, 0) << declined.err;
    EXPECT_EQ(declined.Lines("command:"), (Lines{"command: fake_update -> 7"}));

    // Registering the same command twice: the second registration reports -5 and -2 values where
    // the first reported zeros.
    const ToolResult twice = Simulate({"register", "register"}, {});
    EXPECT_EQ(twice.Lines("message:"), (Lines{Said("register 0 0 0"), Said("register -5 -2 -2")}));

    // Running a command that was never registered ends with exit status 3 and a "not registered"
    // line.
    const ToolResult unknown = Simulate({"register"}, {"--command", "nope"});
    EXPECT_EQ(unknown.status, 3);
    EXPECT_EQ(unknown.Lines("command:"), (Lines{"command: nope -> not registered"}));
}

// A session waits at the scripted point until its file exists: here it is
// there at once, and the lines show where it waited.
TEST_F(HostSimulatorTest, WaitsAtTheScriptedPoints) {
    const std::string go = temp_->Sub("go");
    // The go file exists before the run, so each wait ends at once; "dialog:2" waits before the
    // second dialog, and "command:1" before the first command, whose update dialog comes after its
    // wait line.
    std::ofstream(go) << "go";
    const ToolResult result =
        Simulate({"ask:A", "ask:B", "register"},
                 {"--wait-at", "dialog:2=" + go, "--wait-at", "command:1=" + go, "--command", "fake_update"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.LinesOf({"dialog:", "waiting:", "command:"}),
              (Lines{"dialog: Fake Question | A | yes", "waiting: " + go, "dialog: Fake Question | B | yes",
                     "waiting: " + go, "dialog: Fake Update | Update now? | yes", "command: fake_update -> 0"}));
}

// A launcher given by its Windows path, the drives in the user's default
// folder (no QEL_DRIVE_ROOT): loaded from there when that folder may be
// used; else not loaded, the reason being the drives' refusal, with the
// "cannot load" status, and nothing made on the refused way.
TEST_F(HostSimulatorTest, ALauncherOnRefusedDrivesIsNotLoadedAndTheRefusalSaysWhy) {
    struct Case {
        const char* name;
        mode_t mode;  // of the folder that holds the data folder
        int status;
    } cases[] = {
        {"a folder of the user's own", 0755, 0},
        {"a folder all users may write", 0777, 2},
    };
    for (const Case& c : cases) {
        // Each case gets its own holder folder, since only the holder's mode differs between
        // cases.
        const std::string holder = temp_->Sub(c.mode == 0755 ? "own" : "open");
        const std::string drives = holder + "/data/quelmarin-drives";
        MakeFolders(drives + "/c/launcher");
        ASSERT_EQ(chmod(drives.c_str(), 0700), 0);  // the user's alone, as the layer makes it
        CopyFile(QEL_FAKE_LAUNCHER, drives + "/c/launcher/fake.so");
        ASSERT_EQ(chmod(holder.c_str(), c.mode), 0);
        const quelmarin::testing::FileTree before = quelmarin::testing::ReadTree(holder);

        // With QEL_DRIVE_ROOT empty and XDG_DATA_HOME set, the drives come from
        // holder/data/quelmarin-drives, the folder made above.
        const ToolResult result = RunTool({QEL_HOST_SIMULATOR, "--launcher", "C:\\launcher\\fake.so", "--arg", "host"},
                                          {{"QEL_DRIVE_ROOT", ""}, {"XDG_DATA_HOME", holder + "/data"}});

        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.err;
        // Neither case may fail on a missing entry point, since the library is the fake launcher,
        // which has them.
        EXPECT_EQ(result.err.find("does not export"), std::string::npos) << c.name << "\n" << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.Lines("message: MESSAGE_INFO_S | dll"), (Lines{Said("dll C:\\launcher\\fake.so")}))
                << c.name << "\n" << result.out;
            continue;
        }
        const std::string cannotLoad = "qel-host-simulator: cannot load the launcher C:\\launcher\\fake.so: ";
        const size_t said = result.err.find(cannotLoad);
        ASSERT_NE(said, std::string::npos) << c.name << "\n" << result.err;
        // Said by the simulator alone, once: the platform layer says nothing by itself.
        EXPECT_EQ(said, 0u) << result.err;
        // Exactly one newline, at the end: the whole error output is that single line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        const std::string reason = result.err.substr(said + cannotLoad.size());
        // RefusalLacks is expected to find nothing missing from the reason for these drives and
        // holder paths.
        EXPECT_EQ(quelmarin::testing::RefusalLacks(reason, drives, holder), "") << reason;
        EXPECT_EQ(result.out, "");
        // The tree read before and after the run shows that the refused run made and changed
        // nothing under holder.
        EXPECT_EQ(quelmarin::testing::ReadTree(holder), before) << c.name;
    }
}

TEST_F(HostSimulatorTest, ExitStatusTellsWhatWentWrong) {
    // Status 4: the launcher's initialize failed, and the registered command after it never runs.
    const ToolResult failed = Simulate({"fail-init", "register"}, {"--command", "fake_update"});
    EXPECT_EQ(failed.status, 4);
    EXPECT_EQ(failed.Lines(), (Lines{"initialize: 1", "initialize-error: fake start-up failed"}));

    const ToolResult leaked = Simulate({"leak-array"});
    // Status 3: an array the launcher never freed, reported on the error output.
    EXPECT_EQ(leaked.status, 3);
    EXPECT_NE(leaked.err.find("never freed"), std::string::npos) << leaked.err;

    std::ofstream(temp_->Sub("bad.so")) << "not a library";
    launcher_ = temp_->Sub("bad.so");
    // Status 2: the launcher cannot be loaded, whether the file is no library or a library without
    // the launcher entries.
    EXPECT_EQ(Simulate({}).status, 2);
    launcher_ = QEL_SAMPLE_APP_OLD;  // a library without the launcher entries
    EXPECT_EQ(Simulate({}).status, 2);

    // Status 1: bad command lines, such as no launcher, an unknown option or an answer the
    // simulator does not accept.
    EXPECT_EQ(RunTool({QEL_HOST_SIMULATOR}).status, 1);
    EXPECT_EQ(RunTool({QEL_HOST_SIMULATOR, "--launcher", QEL_FAKE_LAUNCHER, "--bogus"}).status, 1);
    EXPECT_EQ(RunTool({QEL_HOST_SIMULATOR, "--launcher", QEL_FAKE_LAUNCHER, "--answer", "maybe"})
                  .status,
              1);
    // Each malformed --wait-at is refused with status 1: a zero count, an unknown point, no "="
    // with a file, an empty file and an empty point.
    for (const char* wait : {"dialog:0=/tmp/x", "later:1=/tmp/x", "command:1", "command:1=", "=/tmp/x"}) {
        EXPECT_EQ(RunTool({QEL_HOST_SIMULATOR, "--launcher", QEL_FAKE_LAUNCHER, "--wait-at", wait}).status, 1)
            << wait;
    }
    // --help is the only call in this test expected to end with 0, and its usage text names
    // --answer.
    const ToolResult help = RunTool({QEL_HOST_SIMULATOR, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--answer"), std::string::npos);
}

}  // namespace
