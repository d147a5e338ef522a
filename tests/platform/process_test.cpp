/*
 * Tests for StartProcess, which runs a Windows-style command line as a host program. Drive C: is
 * mapped onto a temporary folder, and the child is a shell script that writes the arguments it
 * gets into the file named by QEL_ARGS_OUT. The tests check how the command line is split, how
 * programs are found, exit codes, which descriptors are passed on, error codes, the records from
 * ProcessesStarted, the call log and the two test modes. Each test starts and ends with drive
 * roots, process records and the call log reset.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinProcess.h"

namespace pf = quelmarin::platform;

namespace {

// The child writes each argument it got, bracketed, one to a line, into the
// file that QEL_ARGS_OUT names, then ends with exit code 7.
const char kPrintArgs[] =
    "#!/bin/sh\n"
    ": > \"$QEL_ARGS_OUT.tmp\"\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$QEL_ARGS_OUT.tmp\"; done\n"
    "mv \"$QEL_ARGS_OUT.tmp\" \"$QEL_ARGS_OUT\"\n"
    "exit 7\n";

class Process : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    // The resets come before C: is mapped so no roots or records from an earlier test remain; with
    // C: on the temporary folder, C:\Program Files\Tool Box\printargs.exe names the script written
    // below.
    void SetUp() override {
        pf::ResetDriveRoots();
        pf::ResetProcesses();
        pf::CallLog::Clear();
        pf::SetDriveRoot(L'C', temp_.Path());
        out_ = temp_.Sub("args.txt");
        ::setenv("QEL_ARGS_OUT", out_.c_str(), 1);
        ASSERT_EQ(::mkdir(temp_.Sub("Program Files").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(temp_.Sub("Program Files/Tool Box").c_str(), 0777), 0);
        Script("Program Files/Tool Box/printargs.exe", kPrintArgs);
    }
    void TearDown() override {
        ::unsetenv("QEL_ARGS_OUT");
        pf::ResetProcesses();
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
    }

    // The default mode makes the script runnable; a mode of 0644 gives a file that cannot be run.
    void Script(const std::string& name, const std::string& text, mode_t mode = 0755) const {
        std::ofstream(temp_.Sub(name), std::ios::binary) << text;
        ASSERT_EQ(::chmod(temp_.Sub(name).c_str(), mode), 0);
    }
    // Yields an empty string when the file is missing.
    std::string Output() const {
        std::ifstream in(out_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Polls up to 500 times at 10 ms, about five seconds. The script writes to a .tmp file and
    // renames it, so once the file exists its contents are complete.
    bool WaitForOutput() const {
        for (int i = 0; i < 500; ++i) {
            if (::access(out_.c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    quelmarin::testing::TempDir temp_{"qel-process"};
    std::string out_;
};

// Worked splits: "a b" gives [a b]; backslashes not before a quote stay literal (back\\slash);
// four backslashes before a closing quote give two; "" gives an empty argument; a tab separates
// arguments; a"b c"d joins into [ab cd]; three backslashes before a quote give one backslash and a
// literal quote; single quotes are kept as they are.
TEST_F(Process, StartsTheProgramWithTheWindowsSplitOfItsCommandLine) {
    const std::wstring commandLine =
        LR"("C:\Program Files\Tool Box\printargs.exe" plain "a b" "say \"hi\"" back\\slash "trail\\\\" "")"
        L"\t"
        LR"(a"b c"d \\\"x 'single')";
    unsigned long exitCode = 0;
    ASSERT_TRUE(pf::StartProcess(commandLine, true, &exitCode)) << pf::GetLastError();
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(Output(),
              "[plain]\n[a b]\n[say \"hi\"]\n[back\\\\slash]\n[trail\\\\]\n[]\n[ab cd]\n[\\\"x]\n['single']\n");

    const std::vector<pf::ProcessRecord> started = pf::ProcessesStarted();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].started);
    EXPECT_TRUE(started[0].wait);
    EXPECT_EQ(started[0].commandLine, commandLine);
    // Ten arguments: the program path is arguments[0], followed by the nine that the child prints.
    ASSERT_EQ(started[0].arguments.size(), 10u);
    EXPECT_EQ(started[0].arguments[0], L"C:\\Program Files\\Tool Box\\printargs.exe");
    const std::vector<pf::Call> calls = pf::CallLog::Calls(L"StartProcess");
    ASSERT_EQ(calls.size(), 1u);
    // The fields are joined by '|'; the first field is empty because this call passes no separate
    // program name.
    EXPECT_EQ(calls[0].detail, L"|" + commandLine + L"|show|wait");
}

TEST_F(Process, RunsOnWithoutWaiting) {
    unsigned long exitCode = 0;
    ASSERT_TRUE(pf::StartProcess(LR"("C:\Program Files\Tool Box\printargs.exe" /checknow -url x)", false, &exitCode));
    // Without waiting, the exit code is STILL_ACTIVE and the child keeps running, so the test
    // polls for its output.
    EXPECT_EQ(exitCode, pf::STILL_ACTIVE);
    ASSERT_TRUE(WaitForOutput());
    EXPECT_EQ(Output(), "[/checknow]\n[-url]\n[x]\n");
}

// As Windows hands a child the handles made inheritable and no others, the
// child gets the descriptors the process holds without close-on-exec (the
// host's own) and none that are close-on-exec, as every one of the layer is.
TEST_F(Process, HandsOnOnlyTheDescriptorsWithoutCloseOnExec) {
    Script("Program Files/Tool Box/fds.exe",
           "#!/bin/sh\n"
           ": > \"$QEL_ARGS_OUT.tmp\"\n"
           "for d in \"$@\"; do if [ -e /proc/$$/fd/$d ]; then echo \"$d yes\"; else echo \"$d no\"; fi >> "
           "\"$QEL_ARGS_OUT.tmp\"; done\n"
           "mv \"$QEL_ARGS_OUT.tmp\" \"$QEL_ARGS_OUT\"\n");
    // The first descriptor lacks close-on-exec and the second has it; their numbers are passed as
    // arguments so the child can look them up under /proc.
    const int handedOn = ::open("/dev/null", O_RDONLY);
    const int own = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(handedOn, 0);
    ASSERT_GE(own, 0);
    unsigned long exitCode = 1;
    const bool started =
        pf::StartProcess(LR"("C:\Program Files\Tool Box\fds.exe" )" + std::to_wstring(handedOn) + L" " +
                             std::to_wstring(own),
                         true, &exitCode);
    ::close(handedOn);
    ::close(own);
    // Checked only after both descriptors are closed, so a failed start does not leak them.
    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(Output(), std::to_string(handedOn) + " yes\n" + std::to_string(own) + " no\n");
}

TEST_F(Process, FindsProgramsAsWindowsDoes) {
    ASSERT_EQ(::mkdir(temp_.Sub("bin").c_str(), 0777), 0);
    Script("bin/tool", kPrintArgs);  // named without ".exe"
    unsigned long exitCode = 0;
    // The folder bin is found through BIN, and tool is found through tool.exe, with no .exe on
    // disk.
    EXPECT_TRUE(pf::StartProcess(L"C:\\BIN\\tool.exe one", true, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(Output(), "[one]\n");

    // A bare name is looked for along PATH.
    EXPECT_TRUE(pf::StartProcess(L"sh -c \"exit 3\"", true, &exitCode));
    EXPECT_EQ(exitCode, 3u);
    EXPECT_TRUE(pf::StartProcess(L"sh -c \"kill -9 $$\"", true, &exitCode));
    // A child killed by signal 9 reports 128 + 9 = 137.
    EXPECT_EQ(exitCode, 128u + 9u);

    // An application name names the program; the command line is still split.
    ::unlink(out_.c_str());
    EXPECT_TRUE(pf::StartProcess(L"C:\\Program Files\\Tool Box\\printargs.exe", L"name \"first arg\"", false, true,
                                 &exitCode));
    EXPECT_EQ(Output(), "[first arg]\n");
    EXPECT_FALSE(pf::ProcessesStarted().back().showWindow);
}

// A program named without a drive is found from the current folder first,
// also when that folder lies on a drive.
TEST_F(Process, FindsProgramsInTheCurrentFolder) {
    // The real current folder is saved here and restored at the end.
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(pf::SetCurrentDirectory(L"C:\\Program Files\\Tool Box"));
    unsigned long exitCode = 0;
    EXPECT_TRUE(pf::StartProcess(L"printargs.exe bare", true, &exitCode));
    EXPECT_EQ(Output(), "[bare]\n");
    // The .. is resolved against the current folder set above.
    EXPECT_TRUE(pf::StartProcess(L"\"..\\Tool Box\\printargs.exe\" relative", true, &exitCode));
    EXPECT_EQ(Output(), "[relative]\n");
    EXPECT_EQ(exitCode, 7u);
    ASSERT_EQ(::chdir(saved), 0);
}

TEST_F(Process, ReportsProgramsThatCannotStart) {
    Script("plain.txt", "not a program", 0644);
    struct Case {
        const wchar_t* commandLine;
        unsigned long error;
    };
    // Cases: a missing file, a file that cannot be run (mode 0644), an empty command line, and a
    // bare name found nowhere on PATH.
    const Case cases[] = {
        {L"C:\\nothing.exe /x", pf::ERROR_FILE_NOT_FOUND},
        {L"C:\\plain.txt", pf::ERROR_ACCESS_DENIED},
        {L"", pf::ERROR_INVALID_PARAMETER},
        {L"qel-no-such-program-anywhere", pf::ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        unsigned long exitCode = 99;
        EXPECT_FALSE(pf::StartProcess(c.commandLine, true, &exitCode)) << c.commandLine;
        EXPECT_EQ(pf::GetLastError(), c.error) << c.commandLine;
    }
    const std::vector<pf::ProcessRecord> started = pf::ProcessesStarted();
    // Every failed attempt is still recorded, with started false.
    ASSERT_EQ(started.size(), 4u);
    EXPECT_FALSE(started[0].started);
}

TEST_F(Process, TestModesFailOrOnlyRecord) {
    // In failure mode the call returns false and runs nothing, so no output file appears.
    pf::SetStartProcessFailure(true);
    unsigned long exitCode = 0;
    EXPECT_FALSE(pf::StartProcess(LR"("C:\Program Files\Tool Box\printargs.exe" a)", true, &exitCode));
    EXPECT_EQ(::access(out_.c_str(), F_OK), -1);  // nothing ran

    pf::SetStartProcessFailure(false);
    // In record-only mode nothing runs. The call succeeds and reports the given exit code 5 when
    // waiting, or STILL_ACTIVE when not.
    pf::SetStartProcessRecordOnly(true, 5);
    EXPECT_TRUE(pf::StartProcess(L"C:\\anything.exe /checknow", true, &exitCode));
    EXPECT_EQ(exitCode, 5u);
    EXPECT_TRUE(pf::StartProcess(L"C:\\anything.exe", false, &exitCode));
    EXPECT_EQ(exitCode, pf::STILL_ACTIVE);
    const std::vector<pf::ProcessRecord> started = pf::ProcessesStarted();
    // Three records: the attempt in failure mode plus the two record-only calls.
    ASSERT_EQ(started.size(), 3u);
    EXPECT_FALSE(started[0].started);
    EXPECT_TRUE(started[1].started);
    EXPECT_EQ(started[1].arguments, (std::vector<std::wstring>{L"C:\\anything.exe", L"/checknow"}));

    pf::ResetProcesses();
    EXPECT_TRUE(pf::ProcessesStarted().empty());
}

}  // namespace
