#pragma once

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// The exit code of a process that has not ended (or was not waited for).
constexpr unsigned long STILL_ACTIVE = 259;

// Starts a program as Windows does from one command line: the line is split
// by the Windows rules (CommandLineToArgv); its first argument names the
// program (a Windows path, mapped to POSIX; a bare name is looked for in the
// current directory, then along PATH; a missing "x.exe" is also tried as
// "x"); the other arguments are passed on as they were split. The child
// inherits the environment (a relative QEL_DRIVE_ROOT given as the absolute
// place the layer took it at, so the child's drives are the parent's:
// WinDriveFolder.h), the current directory and the inheritable handles:
// the descriptors the process holds without close-on-exec (the host's own),
// as Windows hands on only the handles made inheritable. Every descriptor
// the layer and the library open is close-on-exec from its opening, never
// made so afterwards, so neither this child nor one that another thread of
// the host starts meanwhile receives any of them.
// With wait the call returns when the child has ended and gives its exit
// code (128 + the signal number for a child killed by a signal); without, the
// exit code reads STILL_ACTIVE and the child is reaped later. False when the
// program could not be started (an empty command line included). Recorded.
bool StartProcess(const std::wstring& commandLine, bool wait, unsigned long* exitCode);
// The full form: a non-empty application name names the program instead of
// the first argument (which is still passed as the child's first argument);
// the show-window choice is recorded only.
bool StartProcess(const std::wstring& applicationName, const std::wstring& commandLine, bool showWindow, bool wait,
                  unsigned long* exitCode);

// One start as it was asked for.
struct ProcessRecord {
    std::wstring applicationName;
    std::wstring commandLine;
    std::vector<std::wstring> arguments;  // the split command line
    bool showWindow = true;
    bool wait = false;
    bool started = false;
};

// Test controls: make every start fail; or record starts without starting
// anything (they then succeed, with the exit code given).
void SetStartProcessFailure(bool fail);
void SetStartProcessRecordOnly(bool recordOnly, unsigned long exitCode = 0);
// The starts made while the call log records (WinCallLog.h), in order.
std::vector<ProcessRecord> ProcessesStarted();
// Forgets the records and modes (children still running go on).
void ResetProcesses();

}  // namespace platform
}  // namespace quelmarin
