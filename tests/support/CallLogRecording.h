#pragma once

#include "platform/windows/WinCallLog.h"

namespace quelmarin {
namespace testing {

// Turns the stand-ins' call log on, empty, for as long as it lives (a test
// fixture's member); off and empty again afterwards.
class CallLogRecording {
public:
    CallLogRecording() {
        platform::CallLog::Clear();
        platform::CallLog::SetEnabled(true);
    }
    ~CallLogRecording() {
        platform::CallLog::SetEnabled(false);
        platform::CallLog::Clear();
    }
    CallLogRecording(const CallLogRecording&) = delete;
    CallLogRecording& operator=(const CallLogRecording&) = delete;
};

}  // namespace testing
}  // namespace quelmarin
