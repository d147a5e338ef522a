/*
 * Runs QelSystem and QelStartupPaths on top of the platform layer, whose settable state lets each
 * test fix what the Windows calls return: command line, module path, drive roots, process and
 * shell results, call log. The SystemTest fixture saves and clears the variables in kVariables and
 * the working directory before each test, resets the platform state, and restores everything
 * afterwards. A test may therefore set variables and change directory freely. The tests cover
 * case-insensitive lookup, the application-data folders and their C:\Users fallback, the load-time
 * user name, argument splitting, and the classic path limit. They also cover the values
 * QelStartupPaths keeps and how StartProcess and RunHiddenCommand build calls and map results.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/foundation/QelSystem.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinProcess.h"
#include "platform/windows/WinShell.h"
#include "support/TempDir.h"

using namespace quelmarin;

namespace {

// The variables the folder functions read; each test starts without them and
// the process gets its own values back afterwards.
const wchar_t* const kVariables[] = {L"LocalAppData", L"AppData", L"USERNAME", L"UserProfile", L"QEL_SYSTEM_TEST"};

class SystemTest : public ::testing::Test {
protected:
    // Each variable is recorded and then removed, so a value the host happens to set, such as
    // USERNAME, cannot reach the expectations.
    void SetUp() override {
        for (const wchar_t* name : kVariables) {
            Saved saved{name, false, L""};
            // GetEnv reports whether the variable existed; wasSet tells TearDown whether to
            // restore the value or remove the variable again.
            saved.wasSet = platform::GetEnv(name, saved.value);
            saved_.push_back(saved);
            platform::UnsetEnv(name);
        }
        // A failing getcwd ends SetUp, and with it the test, before anything depends on the saved
        // directory.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        cwd_ = cwd;
        // The platform state starts from its defaults, so values one test sets, such as the
        // command line, module path or process and shell results, never reach the next.
        platform::ResetEnvironmentStandIn();
        platform::ResetProcesses();
        platform::ResetShell();
        platform::CallLog::Clear();
    }

    void TearDown() override {
        for (const Saved& saved : saved_) {
            if (saved.wasSet) {
                // Variables the process had get their old values back; the others are unset, which
                // removes whatever value the test gave them.
                platform::SetEnv(saved.name, saved.value);
            } else {
                platform::UnsetEnv(saved.name);
            }
        }
        // Tests chdir into temporary folders; this puts the process back in the directory SetUp
        // saw.
        EXPECT_EQ(chdir(cwd_.c_str()), 0);
        platform::ResetEnvironmentStandIn();
        platform::ResetProcesses();
        platform::ResetShell();
        // Drive roots are reset only here; SetUp leaves them alone, and only
        // StartProcessReallyStartsTheProgram maps one.
        platform::ResetDriveRoots();
        platform::CallLog::Clear();
    }

    // A null value removes the variable, which is how the Folders cases express "not set".
    static void Set(const wchar_t* name, const wchar_t* value) {
        if (value == nullptr) {
            platform::UnsetEnv(name);
        } else {
            platform::SetEnv(name, value);
        }
    }

private:
    // One entry per name in kVariables, in that order.
    struct Saved {
        std::wstring name;
        bool wasSet;
        std::wstring value;
    };
    std::vector<Saved> saved_;
    std::string cwd_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits (briefly) for a file that a started child writes.
bool WaitForFile(const std::string& path) {
    // 500 tries at 10 ms each: about five seconds before giving up.
    for (int i = 0; i < 500; ++i) {
        struct stat st;
        // The size check also waits for content, since the child may create the file before it
        // writes to it.
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST_F(SystemTest, EnvironmentVariables) {
    Set(L"QEL_SYSTEM_TEST", L"value with blanks");
    QelString value("untouched");
    // Names are found whatever their case, as on Windows.
    EXPECT_EQ(QelSystem::GetEnvironmentVariable(QelString("qel_system_test"), value).GetCode(), 0);
    EXPECT_EQ(value, QelString("value with blanks"));
    EXPECT_EQ(QelSystem::GetEnvironmentText(QelString("QEL_SYSTEM_TEST")), QelString("value with blanks"));

    platform::UnsetEnv(L"QEL_SYSTEM_TEST");
    value = QelString("untouched");
    const QelError missing = QelSystem::GetEnvironmentVariable(QelString("QEL_SYSTEM_TEST"), value);
    // A missing variable gives code 6 with no message and leaves the output argument untouched;
    // GetEnvironmentText turns the same case into empty text.
    EXPECT_EQ(missing.GetCode(), 6);
    EXPECT_FALSE(missing.HasMessage());
    EXPECT_EQ(value, QelString("untouched"));
    EXPECT_EQ(QelSystem::GetEnvironmentText(QelString("QEL_SYSTEM_TEST")), QelString());
    // An empty name is treated the same way as a missing variable.
    EXPECT_EQ(QelSystem::GetEnvironmentVariable(QelString(), value).GetCode(), 6);
}

TEST_F(SystemTest, Folders) {
    struct Case {
        const wchar_t* localAppData;  // null: not set
        const wchar_t* appData;
        const wchar_t* userName;
        const char* local;
        const char* roaming;
        const char* product;
    };
    const Case cases[] = {
        {L"D:\\Data", L"E:\\Roam", L"ann", "D:\\Data\\", "E:\\Roam\\", "D:\\Data\\Quelmarin\\"},
        // A folder that ends with a backslash gets no second one.
        {L"D:\\Data\\", L"E:\\Roam\\", L"ann", "D:\\Data\\", "E:\\Roam\\", "D:\\Data\\Quelmarin\\"},
        {nullptr, nullptr, L"ann", "C:\\Users\\ann\\AppData\\Local\\", "C:\\Users\\ann\\AppData\\Roaming\\",
         "C:\\Users\\ann\\AppData\\Local\\Quelmarin\\"},
        // An empty value counts as missing.
        {L"", L"", L"bob", "C:\\Users\\bob\\AppData\\Local\\", "C:\\Users\\bob\\AppData\\Roaming\\",
         "C:\\Users\\bob\\AppData\\Local\\Quelmarin\\"},
        // Without a user name the fallback is not repaired.
        {nullptr, nullptr, nullptr, "C:\\Users\\\\AppData\\Local\\", "C:\\Users\\\\AppData\\Roaming\\",
         "C:\\Users\\\\AppData\\Local\\Quelmarin\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        // All three variables are set or removed in every round, so nothing from the previous case
        // carries over.
        Set(L"LocalAppData", c.localAppData);
        Set(L"AppData", c.appData);
        Set(L"USERNAME", c.userName);
        // With LocalAppData set, the result is its value plus a trailing backslash. Otherwise it
        // is built from C:\Users\, the user name and \AppData\Local\, with Roaming in place of
        // Local for the roaming folder. The product folder is the local folder plus one fixed
        // subfolder.
        EXPECT_EQ(QelSystem::GetLocalAppDataDirectory(), QelString(c.local));
        EXPECT_EQ(QelSystem::GetRoamingAppDataDirectory(), QelString(c.roaming));
        EXPECT_EQ(QelSystem::GetProductDirectory(), QelString(c.product));
        // The last two folders are the roaming folder plus fixed subpaths, so they follow the same
        // fallback.
        EXPECT_EQ(QelSystem::GetCompanyAppDataDirectory(),
                  QelString(c.roaming) + "Quelmarin Technologies, LLC\\Quelmarin\\");
        EXPECT_EQ(QelSystem::GetPtcAppDataDirectory(), QelString(c.roaming) + "PTC\\");
    }

    // The variables are found under any spelling of their names.
    platform::UnsetEnv(L"LocalAppData");
    platform::UnsetEnv(L"AppData");
    Set(L"LOCALAPPDATA", L"F:\\Local");
    Set(L"appdata", L"F:\\Roaming");
    EXPECT_EQ(QelSystem::GetProductDirectory(), QelString("F:\\Local\\Quelmarin\\"));
    EXPECT_EQ(QelSystem::GetCompanyAppDataDirectory(),
              QelString("F:\\Roaming\\Quelmarin Technologies, LLC\\Quelmarin\\"));
}

TEST_F(SystemTest, UserNameIsReadOnceAtLoad) {
    Set(L"USERNAME", L"ann");
    EXPECT_EQ(QelSystem::ReadUserName(), QelString("ann"));
    platform::UnsetEnv(L"USERNAME");
    // ReadUserName reads the environment at each call, so a removed variable gives empty text.
    EXPECT_EQ(QelSystem::ReadUserName(), QelString());

    // The load-time text stays what it was, whatever the environment does now.
    const QelString& atLoad = QelSystem::UserName();
    const QelString copy = atLoad;
    Set(L"USERNAME", L"someone else");
    // The same address shows that UserName hands out one object fixed at load rather than building
    // the text anew.
    EXPECT_EQ(&QelSystem::UserName(), &atLoad);
    EXPECT_EQ(QelSystem::UserName(), copy);
    EXPECT_NE(QelSystem::UserName(), QelString("someone else"));
}

TEST_F(SystemTest, CommandLineAndArguments) {
    // Windows quoting applies: the quoted program path keeps its blanks, and "a b" becomes one
    // argument without its quotes. A backslash before a quote gives a literal quote, so c\"d
    // becomes c"d.
    const std::wstring line = L"\"C:\\Program Files\\PTC\\xtop.exe\" -g:no_graphics \"a b\" c\\\"d";
    platform::SetCommandLine(line);
    EXPECT_EQ(QelSystem::GetCommandLine(), QelString(line));
    const std::vector<QelString> expected{QelString("C:\\Program Files\\PTC\\xtop.exe"), QelString("-g:no_graphics"),
                                          QelString("a b"), QelString("c\"d")};
    EXPECT_EQ(QelSystem::GetArguments(), expected);

    // By default: this process's own arguments, the program first.
    platform::ResetEnvironmentStandIn();
    const std::vector<QelString> own = QelSystem::GetArguments();
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own.front().find(L"test_foundation"), std::wstring::npos);
}

TEST_F(SystemTest, ImagePathMustFitClassicPath) {
    struct Case {
        size_t length;
        bool whole;
    };
    for (const Case& c : {Case{12, true}, Case{259, true}, Case{260, false}, Case{400, false}}) {
        SCOPED_TRACE(c.length);
        // "C:\" is 3 characters and "\a.exe" is 6, so length minus 9 x's give a path of exactly
        // that length; for 12, three x's.
        const std::wstring path = L"C:\\" + std::wstring(c.length - 9, L'x') + L"\\a.exe";
        ASSERT_EQ(path.size(), c.length);
        platform::SetModulePath(path);
        // A 259-character path plus its terminator fits the classic 260-character Windows limit
        // and comes back whole. A path of 260 or more gives empty text, not a cut-off path.
        EXPECT_EQ(QelSystem::GetProcessImagePath(), c.whole ? QelString(path) : QelString());
    }
    platform::ResetEnvironmentStandIn();
    EXPECT_NE(QelSystem::GetProcessImagePath().find(L"test_foundation"), std::wstring::npos);
}

TEST_F(SystemTest, CurrentDirectoryMustFitClassicPath) {
    quelmarin::testing::TempDir temp("qelsys");
    ASSERT_EQ(chdir(temp.Path().c_str()), 0);
    const QelString base = QelSystem::GetCurrentDirectory();
    ASSERT_FALSE(base.empty());
    // The directory comes back in Windows form, with backslashes.
    EXPECT_EQ(base.find(L'/'), std::wstring::npos);

    for (size_t length : {size_t{259}, size_t{260}}) {
        SCOPED_TRACE(length);
        // One character goes to the backslash between base and the new folder: for a 40-character
        // base, length 259 needs a 218-character name.
        const std::string name(length - base.size() - 1, 'd');
        // 255 is the usual limit for a single path component, so a longer name could be refused by
        // mkdir.
        ASSERT_LE(name.size(), 255u);
        const std::string folder = temp.Path() + "/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // The platform call gives the raw directory text, which confirms the length before
        // QelSystem applies its limit.
        const std::wstring shown = platform::GetCurrentDirectory();
        ASSERT_EQ(shown.size(), length);
        EXPECT_EQ(QelSystem::GetCurrentDirectory(), length < 260 ? QelString(shown) : QelString());
        ASSERT_EQ(chdir(temp.Path().c_str()), 0);
    }

    // A failing platform call also yields empty text.
    platform::SetCurrentDirectoryFailure(true);
    EXPECT_EQ(QelSystem::GetCurrentDirectory(), QelString());
}

TEST_F(SystemTest, StartupPathsKeepWhatTheyFound) {
    quelmarin::testing::TempDir temp("qelsys");
    ASSERT_EQ(mkdir(temp.Sub("later").c_str(), 0700), 0);
    ASSERT_EQ(chdir(temp.Path().c_str()), 0);
    const QelString startDirectory = QelSystem::GetCurrentDirectory();
    platform::SetModulePath(L"C:\\Program Files\\PTC\\Creo 9.0\\Common Files\\x86e_win64\\bin\\xtop.exe");

    // The constructor reads the current directory and module path once; the getters return those
    // kept values.
    QelStartupPaths paths;
    // The current directory exists, so it is kept as a folder.
    EXPECT_EQ(paths.GetCurrentDirectory().GetDirectory(), startDirectory + "\\");
    EXPECT_EQ(paths.GetCurrentDirectory().GetName(), QelString());
    EXPECT_EQ(paths.GetImagePath().GetDirectory(),
              QelString("C:\\Program Files\\PTC\\Creo 9.0\\Common Files\\x86e_win64\\bin\\"));
    EXPECT_EQ(paths.GetImagePath().GetFileName(), QelString("xtop.exe"));

    // A later change of the process does not reach the kept values...
    ASSERT_EQ(chdir(temp.Sub("later").c_str()), 0);
    platform::SetModulePath(L"C:\\other.exe");
    EXPECT_EQ(paths.GetCurrentDirectory().GetDirectory(), startDirectory + "\\");
    EXPECT_EQ(paths.GetImagePath().GetFileName(), QelString("xtop.exe"));
    // ...unless it is set.
    const QelStartupPaths copy = paths;
    paths.SetCurrentDirectory(QelFile(QelSystem::GetCurrentDirectory()));
    EXPECT_EQ(paths.GetCurrentDirectory().GetDirectory(), QelSystem::GetCurrentDirectory() + "\\");
    EXPECT_EQ(copy.GetCurrentDirectory().GetDirectory(), startDirectory + "\\");

    // An image path that cannot be read gives an empty path.
    platform::SetModulePath(std::wstring(300, L'x'));
    EXPECT_FALSE(QelStartupPaths().GetImagePath().IsSet());
}

TEST_F(SystemTest, UserDirectory) {
    Set(L"UserProfile", L"C:\\Users\\ann");
    EXPECT_EQ(QelStartupPaths::GetUserDirectory().GetFullPath(), QelString("C:\\Users\\ann"));
    // Unset, the reference itself stays as the expansion leaves it.
    platform::UnsetEnv(L"UserProfile");
    EXPECT_EQ(QelStartupPaths::GetUserDirectory().GetFullPath(), QelString("%UserProfile%"));
}

TEST_F(SystemTest, StartProcessBuildsTheCommandLine) {
    // In record-only mode the platform notes each start request without running anything;
    // ProcessesStarted returns the notes in order.
    platform::SetStartProcessRecordOnly(true);
    const std::vector<QelString> updater{QelString("\"C:\\Quelmarin\\updater.exe\""), QelString("/checknow"),
                                         QelString("-url https://127.0.0.1:47613/launcher/update.txt")};
    // With no application name, the first argument names the program; it arrives already quoted
    // and is used as given.
    EXPECT_EQ(QelSystem::StartProcess(QelString(), true, updater).GetCode(), 0);
    EXPECT_EQ(QelSystem::StartProcess(QelString("C:\\tools\\tool.exe"), false,
                                      {QelString("tool"), QelString("a b")})
                  .GetCode(),
              0);
    // Nothing names a program.
    EXPECT_EQ(QelSystem::StartProcess(QelString(), true, {}).GetCode(), 1);

    const std::vector<platform::ProcessRecord> started = platform::ProcessesStarted();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].applicationName, L"");
    // Arguments are joined with single blanks and none gets quotes added, so the last one, which
    // holds blanks, passes through as one piece of text.
    EXPECT_EQ(started[0].commandLine,
              L"\"C:\\Quelmarin\\updater.exe\" /checknow -url https://127.0.0.1:47613/launcher/update.txt");
    // showWindow follows the bool argument of each call.
    EXPECT_TRUE(started[0].showWindow);
    EXPECT_FALSE(started[0].wait);  // nothing waits for the new process
    EXPECT_EQ(started[1].applicationName, L"C:\\tools\\tool.exe");
    EXPECT_EQ(started[1].commandLine, L"tool a b");  // nothing quoted
    EXPECT_FALSE(started[1].showWindow);
    EXPECT_EQ(started[2].commandLine, L"");

    // A platform failure gives code 1 with no message, the same as a call with nothing to start.
    platform::SetStartProcessFailure(true);
    const QelError failed = QelSystem::StartProcess(QelString(), true, updater);
    EXPECT_EQ(failed.GetCode(), 1);
    EXPECT_FALSE(failed.HasMessage());
}

TEST_F(SystemTest, StartProcessReallyStartsTheProgram) {
    quelmarin::testing::TempDir temp("qelsys");
    // Drive C: is mapped to the temporary folder, so the Windows paths in the arguments below
    // resolve inside it.
    platform::SetDriveRoot(L'C', temp.Path());
    ASSERT_EQ(mkdir(temp.Sub("Quelmarin Tools").c_str(), 0700), 0);
    // A stand-in for the updater: writes the arguments it got beside itself.
    const std::string script = temp.Sub("Quelmarin Tools/updater");
    {
        std::ofstream out(script);
        // The script writes its arguments, joined by blanks, into arguments.txt in its own folder;
        // echo adds the trailing newline.
        out << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);

    const std::vector<QelString> arguments{QelString("\"C:\\Quelmarin Tools\\updater.exe\""), QelString("/checknow"),
                                           QelString("-minuseractions"), QelString("-url http://127.0.0.1/u.txt")};
    ASSERT_EQ(QelSystem::StartProcess(QelString(), true, arguments).GetCode(), 0);
    const std::string marker = temp.Sub("Quelmarin Tools/arguments.txt");
    ASSERT_TRUE(WaitForFile(marker));
    // The program path is not among the arguments the child sees; only the rest arrive.
    EXPECT_EQ(ReadFile(marker), "/checknow -minuseractions -url http://127.0.0.1/u.txt\n");

    // A program that is not there cannot be started.
    EXPECT_EQ(QelSystem::StartProcess(QelString(), true, {QelString("\"C:\\Quelmarin Tools\\missing.exe\"")})
                  .GetCode(),
              1);
}

TEST_F(SystemTest, RunHiddenCommandMapsTheShellResult) {
    struct Case {
        std::intptr_t shell;
        int code;
    };
    // ShellExecute reports success with values above 32, so 42 and 33 give code 0; the other
    // results map to the codes listed.
    for (const Case& c : {Case{42, 0}, Case{33, 0}, Case{2, 1}, Case{26, 14}, Case{30, 23}}) {
        SCOPED_TRACE(c.shell);
        platform::SetShellResult(c.shell);
        EXPECT_EQ(QelSystem::RunHiddenCommand(QelString("/c echo hi")).GetCode(), c.code);
    }
    const std::vector<platform::Call> calls = platform::CallLog::Calls(L"ShellExecute");
    ASSERT_FALSE(calls.empty());
    // The fields are verb, file, parameters, directory and show command, and 0 is the hidden show
    // command. The last entry comes from the final round of the loop.
    EXPECT_EQ(calls.back().detail, L"open|cmd.exe|/c echo hi||0");
}

// Only a lower bound can be checked, since the count depends on the machine.
TEST_F(SystemTest, ProcessorCount) { EXPECT_GE(QelSystem::GetProcessorCount(), 1u); }
