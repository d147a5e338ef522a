#pragma once

#include "common/files/QelFile.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The process-wide debug switch and debug log. Debug mode is on while the
// switch file "quelmarin-debug.txt" exists in the product's "config" folder
// (read by Initialize or set by SetDebugMode); then every WriteLine appends a
// time-stamped record to "quelmarin-debug.log" in the working directory the
// process had when the library was loaded. Off, WriteLine does nothing.
class QelDebugLog {
public:
    QelDebugLog() = delete;

    static QelFile GetSwitchFile();
    // The log path for the current working directory; the debug log itself
    // keeps the one taken at load.
    static QelFile GetLogFile();
    static bool IsSwitchFilePresent();
    static bool IsDebugMode();

    // Once per process: debug mode follows the switch file; when it is there
    // the switch file is rewritten and a fresh log started.
    static void Initialize();
    // Writes (true) or deletes (false) the switch file; the mode then follows
    // the file, and a fresh log is started when it is on. Always 0.
    static QelError SetDebugMode(const bool& on);
    // Starts a new debug log (folder made, file truncated to the header).
    static QelError Open();
    // In debug mode appends one record, first re-creating a missing log; the
    // error of that re-creation is returned and the record lost. Else 0.
    static QelError WriteLine(const QelString& text);
    // Deletes the debug log file: 0, 13 when it is still there, 6 when there
    // was none.
    static QelError Close();

    // The debug log's path, fixed at load.
    static QelFile GetLogPath();
    // For tests: both flags cleared and the debug log moved to the given
    // path, as if the library had just been loaded there.
    static void ResetForTesting(const QelFile& logFile);
};

}  // namespace quelmarin
