/*
 * Pins down QelError: a code with an optional message. Codes 0 to 27 each have a fixed text, and
 * any other code reads "Unknown Error". Errors compare on the code alone. Results from the
 * shell-execute and system-error sources map onto the codes. The record text has the form "(text)
 * -  message", and the captured stack trace lists the innermost frame first. Each test builds its
 * own errors and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/QelError.h"

using quelmarin::QelError;
using quelmarin::QelErrorCode;
using quelmarin::QelShellInstance;
using quelmarin::QelString;

namespace {

TEST(Error, DefaultIsSuccessWithoutMessage) {
    const QelError ok;
    EXPECT_EQ(ok.GetCode(), 0);
    EXPECT_FALSE(ok.IsError());
    EXPECT_FALSE(ok.HasMessage());
    EXPECT_EQ(ok.GetMessage(), L"");
    EXPECT_EQ(ok.ErrorText(), "No Error");
}

// The table is indexed by code, so its order must match the code values. Codes 11 and 12 both read
// "Unknown Error", and 12 is PASSWORD_RESET_REQUIRED.
TEST(Error, EveryCodeHasItsFixedText) {
    const char* const texts[] = {
        "No Error", "General Error", "Critical Error", "Bad Inputs", "User Abort", "Item Empty",
        "Item Not Found", "Item Found", "Line Too Long", "Bad Context", "Not Implemented",
        "Unknown Error", "Unknown Error", "No change", "Can't Open", "Can't Access", "Can't Modify",
        "Does not exist", "Invalid Type.", "Invalid Directory.", "Invalid File.", "Try again.",
        "Please continue.", "Operation is busy", "Operation incomplete", "Operation timed out.",
        "Application doesn't exist.", "Application is for a newer supported version.",
    };
    for (int code = 0; code < 28; ++code) {
        EXPECT_EQ(QelError(code).ErrorText(), texts[code]) << code;
        EXPECT_EQ(QelError::ErrorText(code), texts[code]) << code;
    }
    // Codes past either end, including INT32_MIN, fall back to the unknown text instead of
    // indexing the table.
    for (int code : {28, -1, 1000, INT32_MIN}) EXPECT_EQ(QelError(code).ErrorText(), "Unknown Error") << code;
    EXPECT_EQ(QelErrorCode::APPLICATION_NEWER_VERSION, 27);
    EXPECT_EQ(QelErrorCode::PASSWORD_RESET_REQUIRED, 12);
}

// These codes report a state rather than a failure, yet being non-zero they still count as errors.
TEST(Error, StateCodesAreStillErrors) {
    for (int code : {QelErrorCode::ITEM_FOUND, QelErrorCode::NO_CHANGE, QelErrorCode::TRY_AGAIN,
                     QelErrorCode::PLEASE_CONTINUE}) {
        EXPECT_TRUE(QelError(code).IsError()) << code;
    }
}

// The message takes no part in comparison, so two code-6 errors naming different files are equal.
TEST(Error, ComparesCodesOnly) {
    const QelError a(6, QelString("user.json"));
    const QelError b(6, QelString("other"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a == 6);
    EXPECT_TRUE(a != 5);
    EXPECT_TRUE(a == QelErrorCode::ITEM_NOT_FOUND);
    EXPECT_TRUE(a.HasCode(6));
    EXPECT_FALSE(a.HasCode(5));
    EXPECT_TRUE(a != QelError());
}

TEST(Error, MessagesAreKeptSetAndCleared) {
    QelError error(QelErrorCode::BAD_INPUTS);
    EXPECT_FALSE(error.HasMessage());
    error.SetMessage(QelString("bad key"));
    EXPECT_EQ(error.GetCode(), 3);
    EXPECT_EQ(error.GetMessage(), "bad key");
    const QelError copy = error;
    EXPECT_EQ(copy.GetMessage(), "bad key");
    error.Clear();
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_FALSE(error.HasMessage());
    EXPECT_EQ(copy.GetCode(), 3);  // copies are independent
}

// Each shell result must map the same way through all three entry points: the int overload, the
// intptr_t overload and the QelShellInstance constructor. 33 and 42 mean success, the listed
// values get their own codes, and the rest, including 0 and negatives, give 1 (General Error).
TEST(Error, MapsShellResults) {
    const struct {
        int shell;
        int code;
    } cases[] = {
        {33, 0}, {42, 0}, {32, 1}, {26, 14}, {27, 24}, {28, 25}, {30, 23},
        {29, 1}, {31, 1}, {2, 1},  {0, 1},   {-5, 1},
    };
    for (const auto& c : cases) {
        const QelError mapped = QelError::FromShellExecuteCode(c.shell);
        EXPECT_EQ(mapped.GetCode(), c.code) << c.shell;
        EXPECT_FALSE(mapped.HasMessage());
        EXPECT_EQ(QelError::FromShellExecuteResult(c.shell).GetCode(), c.code) << c.shell;
        EXPECT_EQ(QelError(QelShellInstance(c.shell)).GetCode(), c.code) << c.shell;
    }
    // Only the low 32 bits of the handle count.
    const std::intptr_t high = (static_cast<std::intptr_t>(1) << 40) + 26;
    // The value is 2^40 + 26. Keeping the low 32 bits leaves 26, so it must map to 14 (Can't Open)
    // just as a plain 26 does.
    EXPECT_EQ(QelError::FromShellExecuteResult(high).GetCode(), 14);
    EXPECT_FALSE(QelError(QelShellInstance(42)).HasMessage());
}

// System numbers 2 and 3 both become Item Not Found, 11 becomes Bad Inputs and 0 stays success.
// The other values shown fall to General Error, and none of them carries a message.
TEST(Error, MapsSystemErrors) {
    const struct {
        int system;
        int code;
    } cases[] = {{0, 0}, {2, 6}, {3, 6}, {11, 3}, {5, 1}, {-1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(QelError::FromSystemErrorCode(c.system).GetCode(), c.code) << c.system;
        EXPECT_FALSE(QelError::FromSystemErrorCode(c.system).HasMessage());
    }
}

// Two spaces follow the dash. A wide message comes out as UTF-8 through both RecordText and the
// stream operator.
TEST(Error, WritesItsRecordText) {
    EXPECT_EQ(QelError().RecordText(), "(No Error)");
    EXPECT_EQ(QelError(6, QelString("user.json")).RecordText(), "(Item Not Found) -  user.json");
    std::ostringstream out;
    out << QelError(3, QelString(L"cl\u00E9"));
    EXPECT_EQ(out.str(), "(Bad Inputs) -  cl\xC3\xA9");
}

// Each line must read "N: - name - 0xHEX", with upper-case hex. Numbers count down to 0 on the
// last line, so the first line carries the highest number. The trailing newline yields an empty
// last piece, which Split drops because dropEmpty is true.
TEST(Error, CapturesTheCallStackInnermostFirst) {
    const QelString trace = QelError::CaptureStackTrace();
    ASSERT_FALSE(trace.empty());
    std::vector<QelString> lines = trace.Split('\n', true);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(trace.back(), L'\n');
    const std::regex shape(R"(^(\d+): - .+ - 0x[0-9A-F]+$)");
    for (size_t k = 0; k < lines.size(); ++k) {
        std::smatch match;
        const std::string line = lines[k].GetUtf8();
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        EXPECT_EQ(std::stoul(match[1]), lines.size() - k - 1) << line;
    }
}

}  // namespace
