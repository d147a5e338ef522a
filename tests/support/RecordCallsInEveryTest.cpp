// Linked into the test programs whose tests check the calls made to the
// stand-ins (not into the support library): the call log records from the
// program's start.
#include "platform/windows/WinCallLog.h"

namespace {

const bool kRecording = (quelmarin::platform::CallLog::SetEnabled(true), true);

}  // namespace
