#pragma once

#include <memory>
#include <string>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace spdlog {
class logger;
}

namespace quelmarin {

// Debug records: debug severity, with the function name and source line, sent
// to the library's logger. Nothing installs a sink on it, so the records are
// dropped; a test may attach a sink to look at them.
class QelLog {
public:
    // The logger behind the records (named "quelmarin", no sink, debug level).
    static std::shared_ptr<spdlog::logger> Logger();

    static void DebugRecord(const char* file, int line, const char* function, const std::string& utf8);
    static void DebugRecord(const char* file, int line, const char* function, const std::wstring& text);
    static void DebugRecord(const char* file, int line, const char* function, const char* utf8);
    static void DebugRecord(const char* file, int line, const char* function, const wchar_t* text);
    // A result as "(fixed text)" and, with a message, " -  message".
    static void DebugRecord(const char* file, int line, const char* function, const QelError& result);
};

}  // namespace quelmarin

// Writes one debug record of text (narrow UTF-8 or wide) or of a QelError,
// with the calling function and line:
//   QEL_DEBUG_RECORD(QelString("member missing: ") + key);
#define QEL_DEBUG_RECORD(text) ::quelmarin::QelLog::DebugRecord(__FILE__, __LINE__, __func__, (text))
