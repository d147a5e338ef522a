// qel-host-simulator: plays Creo for the launcher library. See Usage below.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/OptionReader.h"
#include "Host.h"

namespace {

// Printed unchanged by --help, which exits with status 0. The option names and exit statuses it
// lists are the ones main and the host act on.
const char* const Usage = R"(Usage: qel-host-simulator --launcher PATH [options]

Plays the Creo session for a toolkit library: loads the launcher, calls its
user_initialize_plus with the argument vector, host version and build below,
provides the toolkit functions it calls, runs the scripted commands, then
calls user_terminate_plus. Suite applications loaded through ProToolkitDllLoad
are really loaded (dlopen) and started through their exported user_initialize;
ProToolkitDllUnload calls their user_terminate and unloads them.

Paths written the Windows way (drive letter or backslash) are mapped to POSIX
with the platform layer's drive mapping (drive X: is $QEL_DRIVE_ROOT/x, or
without it the user's own $XDG_DATA_HOME/quelmarin-drives/x, by default
~/.local/share/quelmarin-drives/x). A POSIX launcher path is shown to the
launcher in that mapping's Windows form.

Options (VALUE may also be given as --option=VALUE):
  --launcher PATH        the launcher library (required)
  --arg TEXT             append an argument to the vector (repeatable);
                         the first entry is the program name
  --program TEXT         program name, first argument (default: xtop)
  --host-version TEXT    version text passed to the launcher (default: 2.0)
  --host-build TEXT      build text passed to the launcher (default: M180)
  --release N            host release number (default: 31); below 29 the
                         toolkit reports none
  --datecode TEXT        host date code (default: M180)
  --datecode-error CODE  the date-code request fails with this toolkit error
  --app-dir PATH         the application folder given to the launcher
                         (default: the folder above the launcher's folder)
  --answer WORD          the next dialog's answer, in order (repeatable):
                         yes, no, ok, or fail (the dialog cannot be shown);
                         a dialog without a scripted answer gets its default
  --load-error [N:]CODE  the N-th ProToolkitDllLoad (counted from 1), or
                         every one, returns CODE without loading (repeatable)
  --unload-error [N:]CODE  the same for ProToolkitDllUnload
  --fail-messages        every message-area line is refused
  --command NAME         run the registered command NAME after start-up
                         (repeatable, in order)
  --wait-at POINT=PATH   wait until PATH (a POSIX path) exists at POINT:
                         command:N before the N-th scripted command, or
                         dialog:N in the N-th dialog before it is answered
                         (repeatable; given up after 60 s, exit status 3)
  --trace                also print every toolkit call as "call: ..." lines
  --help                 show this text

Output, one line each on stdout (line breaks inside texts written as \n):
  dialog: TITLE | TEXT | PRESSED     PRESSED is yes, no, ok, failed (scripted
                                     failure) or refused (bad arguments)
  message: KEY | TEXT                a message-area line (more texts follow
                                     with " | ")
  load: PATH -> CODE                 a ProToolkitDllLoad and its toolkit error
  unload: NAME -> CODE               a ProToolkitDllUnload (NAME is (none) for
                                     an unknown handle)
  initialize: RESULT                 what user_initialize_plus returned
  initialize-error: TEXT             the launcher's error buffer, when set
  command: NAME -> RESULT            a scripted command (or "not registered",
                                     "unavailable")
  waiting: PATH                      a --wait-at point reached
  terminate: done                    user_terminate_plus returned
  exit-unload: NAME -> 0             an application still loaded at the end

Exit status: 0 done; 1 bad options; 2 the launcher cannot be loaded or lacks
its entries (the reason on stderr: a Windows launcher path on a drive while
the drives are refused gives that refusal); 3 the script did not fit (an answer the dialog does not offer,
answers left over, an unknown command, a wait in vain) or toolkit objects
were never freed (arrays, date-code texts); 4 user_initialize_plus returned
non-zero (commands and user_terminate_plus are then skipped).
)";

// The whole text must be a decimal integer within ±1000000; "12x" fails and "-4" gives -4. An
// empty text is refused explicitly, because strtol would leave end on its closing null and the
// text would pass as 0.
bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < -1000000 || parsed > 1000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

// The form is KIND:N=PATH, with the first colon before the first '='. "dialog:2=/tmp/go" gives
// kind dialog, ordinal 2 and path /tmp/go. An empty path, an ordinal below 1 or another kind
// fails. Fields may already be written when it fails, and the caller then discards the point.
bool ParseWait(const std::string& text, quelmarin::hostsim::WaitPoint& point) {
    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    if (colon == std::string::npos || equals == std::string::npos || colon > equals) return false;
    point.kind = text.substr(0, colon);
    point.path = text.substr(equals + 1);
    return (point.kind == "command" || point.kind == "dialog") && !point.path.empty() &&
           ParseInt(text.substr(colon + 1, equals - colon - 1), point.ordinal) && point.ordinal > 0;
}

// "CODE" alone gives ordinal 0, which stands for every call; "N:CODE" targets the N-th call, so
// "2:-4" gives ordinal 2 and code -4. Code 0 is refused because the toolkit side treats a zero
// scripted error as none.
bool ParseScripted(const std::string& text, quelmarin::hostsim::ScriptedError& error) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        error.ordinal = 0;
        return ParseInt(text, error.code) && error.code != 0;
    }
    return ParseInt(text.substr(0, colon), error.ordinal) && error.ordinal > 0 &&
           ParseInt(text.substr(colon + 1), error.code) && error.code != 0;
}

// Every option error ends here with the message on stderr and exit status 1.
int Fail(const std::string& message) {
    std::fprintf(stderr, "qel-host-simulator: %s\nTry --help.\n", message.c_str());
    return 1;
}

}  // namespace

// Options are read in order, and the first bad one ends the run. --help exits at once, so options
// after it are never checked and --launcher is not required with it.
int main(int argc, char** argv) {
    using quelmarin::hostsim::Answer;
    quelmarin::hostsim::HostOptions options;

    quelmarin::tools::OptionReader arguments(argc, argv);
    while (arguments.Next()) {
        const std::string& name = arguments.Name();
        if (name == "--help" || name == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (name == "--trace") {
            options.trace = true;
        } else if (name == "--fail-messages") {
            options.failMessages = true;
        } else if (name == "--launcher" || name == "--arg" || name == "--program" ||
                   name == "--host-version" || name == "--host-build" || name == "--release" ||
                   name == "--datecode" || name == "--datecode-error" || name == "--app-dir" ||
                   name == "--answer" || name == "--load-error" || name == "--unload-error" ||
                   name == "--command" || name == "--wait-at") {
            // Each of these options needs a value; a missing value ends with status 1.
            if (!arguments.TakeValue()) return Fail(name + " needs a value");
            const std::string& value = arguments.Value();
            if (name == "--launcher") {
                options.launcherPath = value;
            } else if (name == "--arg") {
                options.arguments.push_back(value);
            } else if (name == "--program") {
                options.program = value;
            } else if (name == "--host-version") {
                options.hostVersion = value;
            } else if (name == "--host-build") {
                options.hostBuild = value;
            } else if (name == "--release") {
                if (!ParseInt(value, options.release)) return Fail("bad release number: " + value);
            } else if (name == "--datecode") {
                options.dateCode = value;
            } else if (name == "--datecode-error") {
                if (!ParseInt(value, options.dateCodeError) || options.dateCodeError == 0) {
                    return Fail("bad toolkit error: " + value);
                }
            } else if (name == "--app-dir") {
                options.applicationDir = value;
            } else if (name == "--answer") {
                if (value == "yes") {
                    options.answers.push_back(Answer::Yes);
                } else if (value == "no") {
                    options.answers.push_back(Answer::No);
                } else if (value == "ok") {
                    options.answers.push_back(Answer::Ok);
                } else if (value == "fail") {
                    options.answers.push_back(Answer::Fail);
                } else {
                    return Fail("bad answer: " + value + " (yes, no, ok or fail)");
                }
            } else if (name == "--load-error" || name == "--unload-error") {
                quelmarin::hostsim::ScriptedError error;
                if (!ParseScripted(value, error)) return Fail("bad " + name + ": " + value);
                (name == "--load-error" ? options.loadErrors : options.unloadErrors).push_back(error);
            } else if (name == "--command") {
                options.commands.push_back(value);
            } else if (name == "--wait-at") {
                quelmarin::hostsim::WaitPoint point;
                if (!ParseWait(value, point)) return Fail("bad --wait-at: " + value);
                options.waits.push_back(point);
            }
        } else {
            return Fail("unknown option: " + arguments.Argument());
        }
    }
    // --launcher is checked only after all options are read, so it may appear anywhere on the
    // command line.
    if (options.launcherPath.empty()) return Fail("--launcher is required");

    // Run plays the whole session, and its return value becomes the exit status.
    return quelmarin::hostsim::Host::Instance().Run(options);
}
