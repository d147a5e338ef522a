/*
 * Sends every debug record to one shared logger. Each DebugRecord overload normalises its text,
 * turning a null pointer into an empty text and wide text into UTF-8, and hands it on to the
 * narrow std::string overload. That overload logs at debug level with the caller's file, line and
 * function.
 */
#include "common/foundation/QelLog.h"

#include <spdlog/logger.h>

namespace quelmarin {

std::shared_ptr<spdlog::logger> QelLog::Logger() {
    // Built on first use only. C++ runs the initialisation of a function-local static exactly
    // once, even with concurrent callers, so every call returns the same logger.
    static const std::shared_ptr<spdlog::logger> logger = [] {
        auto made = std::make_shared<spdlog::logger>("quelmarin", spdlog::sinks_init_list{});
        made->set_level(spdlog::level::debug);
        return made;
    }();
    return logger;
}

void QelLog::DebugRecord(const char* file, int line, const char* function, const std::string& utf8) {
    Logger()->log(spdlog::source_loc{file, line, function}, spdlog::level::debug, utf8);
}

void QelLog::DebugRecord(const char* file, int line, const char* function, const std::wstring& text) {
    DebugRecord(file, line, function, QelStringUtil::ToUtf8(text));
}

void QelLog::DebugRecord(const char* file, int line, const char* function, const char* utf8) {
    DebugRecord(file, line, function, std::string(utf8 != nullptr ? utf8 : ""));
}

void QelLog::DebugRecord(const char* file, int line, const char* function, const wchar_t* text) {
    DebugRecord(file, line, function, std::wstring(text != nullptr ? text : L""));
}

void QelLog::DebugRecord(const char* file, int line, const char* function, const QelError& result) {
    DebugRecord(file, line, function, result.RecordText());
}

}  // namespace quelmarin
