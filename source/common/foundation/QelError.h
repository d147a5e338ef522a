#pragma once

#include <cstdint>
#include <ostream>

#include "common/foundation/QelString.h"

namespace quelmarin {

// The result codes. A struct around the enumeration keeps the names out of
// the namespace while QelErrorCode::ITEM_NOT_FOUND still converts to int.
struct QelErrorCode {
    enum Value : int {
        NO_ERROR = 0,
        GENERAL_ERROR = 1,
        CRITICAL_ERROR = 2,
        BAD_INPUTS = 3,
        USER_ABORT = 4,
        ITEM_EMPTY = 5,
        ITEM_NOT_FOUND = 6,
        ITEM_FOUND = 7,
        LINE_TOO_LONG = 8,
        BAD_CONTEXT = 9,
        NOT_IMPLEMENTED = 10,
        UNSUPPORTED_PROTOCOL = 11,
        PASSWORD_RESET_REQUIRED = 12,
        NO_CHANGE = 13,
        CANT_OPEN = 14,
        CANT_ACCESS = 15,
        CANT_MODIFY = 16,
        DOES_NOT_EXIST = 17,
        INVALID_TYPE = 18,
        INVALID_DIRECTORY = 19,
        INVALID_FILE = 20,
        TRY_AGAIN = 21,
        PLEASE_CONTINUE = 22,
        OPERATION_BUSY = 23,
        OPERATION_INCOMPLETE = 24,
        OPERATION_TIMED_OUT = 25,
        APPLICATION_DOES_NOT_EXIST = 26,
        APPLICATION_NEWER_VERSION = 27,
    };
};

// What "open with the default program" handed back (the shell's instance
// handle value): above 32 is success, 0 to 32 a shell error.
struct QelShellInstance {
    explicit QelShellInstance(std::intptr_t handle) : value(handle) {}
    std::intptr_t value;
};

// The result of every fallible operation: a code (0 = success) and an
// optional message. Two results are equal when their codes are.
class QelError {
public:
    QelError() = default;
    QelError(const int& code);  // implicit: "return QelErrorCode::BAD_INPUTS;"
    QelError(int code, const QelString& message);
    explicit QelError(const QelShellInstance& instance);
    QelError(const QelError&) = default;
    QelError& operator=(const QelError&) = default;

    int GetCode() const { return code_; }
    QelString ErrorText() const;
    static QelString ErrorText(int code);  // the fixed text of any code
    bool IsError() const { return code_ != 0; }
    bool HasMessage() const { return !message_.empty(); }
    QelString GetMessage() const { return message_; }
    void SetMessage(const QelString& message) { message_ = message; }
    void Clear();
    bool HasCode(int code) const { return code_ == code; }

    bool operator==(const QelError& other) const { return code_ == other.code_; }
    bool operator!=(const QelError& other) const { return code_ != other.code_; }
    bool operator==(int code) const { return code_ == code; }
    bool operator!=(int code) const { return code_ != code; }

    // The text a debug record shows: "(" + fixed text + ")" and, with a
    // message, " -  " + message.
    QelString RecordText() const;

    static QelError FromShellExecuteResult(std::intptr_t instance);
    static QelError FromShellExecuteCode(int shellResult);
    static QelError FromSystemErrorCode(int systemError);
    // The current call stack, innermost frame first, one line per frame:
    // "<n>: - <symbol> - 0x<address>"; empty when it cannot be captured.
    static QelString CaptureStackTrace();

private:
    int code_ = 0;
    QelString message_;
};

// Writes RecordText() as UTF-8, for debug records.
std::ostream& operator<<(std::ostream& out, const QelError& error);

}  // namespace quelmarin
