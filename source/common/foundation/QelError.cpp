#include "common/foundation/QelError.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quelmarin {

namespace {

const char* const kErrorTexts[] = {
    "No Error",
    "General Error",
    "Critical Error",
    "Bad Inputs",
    "User Abort",
    "Item Empty",
    "Item Not Found",
    "Item Found",
    "Line Too Long",
    "Bad Context",
    "Not Implemented",
    nullptr,  // unsupported protocol: no text of its own
    nullptr,  // password reset required: no text of its own
    "No change",
    "Can't Open",
    "Can't Access",
    "Can't Modify",
    "Does not exist",
    "Invalid Type.",
    "Invalid Directory.",
    "Invalid File.",
    "Try again.",
    "Please continue.",
    "Operation is busy",
    "Operation incomplete",
    "Operation timed out.",
    "Application doesn't exist.",
    "Application is for a newer supported version.",
};

constexpr int kErrorTextCount = static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));

// The symbol of an address as a readable name. A function that the dynamic
// symbol table does not list shows as its module's file name and "!?" (the
// address is then the frame's own); "?" when not even the module is known.
std::string SymbolName(void* address, std::uintptr_t& start) {
    Dl_info info{};
    start = reinterpret_cast<std::uintptr_t>(address);
    if (dladdr(address, &info) == 0) return "?";
    if (info.dli_sname == nullptr) {
        if (info.dli_fname == nullptr || *info.dli_fname == '\0') return "?";
        const std::string module(info.dli_fname);
        return module.substr(module.find_last_of('/') + 1) + "!?";
    }
    start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : info.dli_sname;
    std::free(demangled);
    return name;
}

}  // namespace

QelError::QelError(const int& code) : code_(code) {}

QelError::QelError(int code, const QelString& message) : code_(code), message_(message) {}

QelError::QelError(const QelShellInstance& instance)
    : code_(FromShellExecuteResult(instance.value).GetCode()) {}

QelString QelError::ErrorText() const { return ErrorText(code_); }

QelString QelError::ErrorText(int code) {
    if (code < 0 || code >= kErrorTextCount || kErrorTexts[code] == nullptr) {
        return QelString("Unknown Error");
    }
    return QelString(kErrorTexts[code]);
}

void QelError::Clear() {
    code_ = 0;
    message_.clear();
}

QelString QelError::RecordText() const {
    QelString text(L"(");
    text += ErrorText();
    text += L")";
    if (HasMessage()) {
        text += L" -  ";
        text += message_;
    }
    return text;
}

QelError QelError::FromShellExecuteResult(std::intptr_t instance) {
    // Only the low 32 bits carry the shell's result.
    return FromShellExecuteCode(static_cast<int>(static_cast<std::uint32_t>(instance)));
}

QelError QelError::FromShellExecuteCode(int shellResult) {
    if (shellResult > 32) return QelError(QelErrorCode::NO_ERROR);
    switch (shellResult) {
        case 26: return QelError(QelErrorCode::CANT_OPEN);             // sharing violation
        case 27: return QelError(QelErrorCode::OPERATION_INCOMPLETE);  // association incomplete
        case 28: return QelError(QelErrorCode::OPERATION_TIMED_OUT);   // DDE timed out
        case 30: return QelError(QelErrorCode::OPERATION_BUSY);        // DDE busy
        default: return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelError QelError::FromSystemErrorCode(int systemError) {
    switch (systemError) {
        case 0: return QelError(QelErrorCode::NO_ERROR);
        case 2:   // file not found
        case 3:   // path not found
            return QelError(QelErrorCode::ITEM_NOT_FOUND);
        case 11:  // bad format
            return QelError(QelErrorCode::BAD_INPUTS);
        default: return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelString QelError::CaptureStackTrace() {
    constexpr int kMaxFrames = 100;
    void* frames[kMaxFrames + 1];
    const int captured = backtrace(frames, kMaxFrames + 1);
    // The first frame is this function itself.
    const int count = captured > 1 ? captured - 1 : 0;
    QelString result;
    for (int k = 0; k < count; ++k) {
        std::uintptr_t start = 0;
        const std::string name = SymbolName(frames[k + 1], start);
        char line[1000];
        std::snprintf(line, sizeof(line), "%i: - %s - 0x%X\n", count - k - 1, name.c_str(),
                      static_cast<unsigned>(start & 0xFFFFFFFFu));
        result += std::string(line);
    }
    return result;
}

std::ostream& operator<<(std::ostream& out, const QelError& error) {
    return out << error.RecordText().GetUtf8();
}

}  // namespace quelmarin
