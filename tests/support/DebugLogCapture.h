#pragma once
// Debug mode on, with the debug log moved to a file of the test's, for as long
// as the object lives; afterwards debug mode is off and the log is back at the
// path the library took at load.

#include "common/files/QelDebugLog.h"
#include "common/files/QelFile.h"

namespace quelmarin {
namespace testing {

class DebugLogCapture {
public:
    explicit DebugLogCapture(const QelFile& logFile) : original_(QelDebugLog::GetLogPath()) {
        QelDebugLog::ResetForTesting(logFile);
        QelDebugLog::SetDebugMode(true);
    }
    ~DebugLogCapture() {
        QelDebugLog::SetDebugMode(false);
        QelDebugLog::ResetForTesting(original_);
    }
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

private:
    QelFile original_;
};

}  // namespace testing
}  // namespace quelmarin
