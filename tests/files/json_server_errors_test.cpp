// Deciding whether a web-service answer is an error answer, the boxes shown
// for it, the pending-migration answer and the validation answer's messages.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "platform/windows/WinMessageBox.h"

namespace quelmarin {
namespace {

// Fixture for the recorded message boxes: each test starts with no recorded boxes and with OK as
// the default answer, so the first check in a test sees only boxes that test raised.
class JsonServerErrors : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetMessageBoxes();
        platform::SetMessageBoxDefaultAnswer(platform::IDOK);
    }
    void TearDown() override { platform::ResetMessageBoxes(); }

    // The boxes shown since the last call, as (text, title).
    static std::vector<std::pair<std::wstring, std::wstring>> TakeBoxes() {
        std::vector<std::pair<std::wstring, std::wstring>> boxes;
        for (const platform::MessageBoxRecord& box : platform::MessageBoxesShown()) {
            // Every box these checks raise must be a plain OK box; any other style fails the test
            // at this point.
            EXPECT_EQ(platform::MB_OK, box.style);
            boxes.emplace_back(box.text, box.title);
        }
        // Clearing the record and restoring the default answer makes each call report only the
        // boxes raised since the previous call, and the per-case loops rely on this.
        platform::ResetMessageBoxes();
        platform::SetMessageBoxDefaultAnswer(platform::IDOK);
        return boxes;
    }
};

using Boxes = std::vector<std::pair<std::wstring, std::wstring>>;

// One answer text, whether it counts as an error answer, and the exact boxes expected, in order,
// when the check runs verbosely.
struct AnswerCase {
    const wchar_t* text;
    bool error;
    Boxes boxesWhenVerbose;
};

// The box text is the exception with two leading characters and one trailing character dropped:
// "#<Name: detail>" gives "Name: detail", "abcd" gives "c", and a text of three characters or
// fewer, such as "abc", gives an empty box text. A 500 status counts as a number or as text
// holding 500 (" 500 server" too). An "errors" member overrides even an "error" with status 500,
// and a present but empty array means no error.
TEST_F(JsonServerErrors, ClassificationAndBoxes) {
    const AnswerCase cases[] = {
        // Not an object.
        {L"", false, {}},
        {L"null", true, {}},
        {L"[]", true, {}},
        {L"[{\"ok\":true}]", true, {}},
        {L"\"text\"", true, {}},
        {L"42", true, {}},
        {L"true", true, {}},
        {L"<html><body>502 Bad Gateway</body></html>", true, {}},
        // Internal server error: "error" and a status of 500 are both needed.
        {LR"({"status":500})", false, {}},
        {LR"({"error":"Boom","status":500})", true, {{L"Boom", L"Internal Server Error"}}},
        {LR"({"error":"Boom","status":"500"})", true, {{L"Boom", L"Internal Server Error"}}},
        {LR"({"error":{"x":1},"status":" 500 server"})", true, {{L"", L"Internal Server Error"}}},
        {LR"({"error":null,"status":"500"})", true, {{L"", L"Internal Server Error"}}},
        {LR"({"error":"E","status":500.0,"errors":[]})", false, {}},
        {LR"({"error":"E","status":"404","errors":[]})", false, {}},
        // "errors" decides alone when present.
        {LR"({"errors":[]})", false, {}},
        {LR"({"errors":"bad"})", false, {}},
        {LR"({"errors":null})", false, {}},
        {LR"({"errors":0})", false, {}},
        {LR"({"errors":false})", false, {}},
        {LR"({"errors":{}})", true, {}},
        {LR"({"errors":["is taken"]})", true, {}},
        {LR"({"errors":[],"error":"E","exception":"#<X: y>"})", false, {}},
        // "error" without "errors"; a box only with an "exception".
        {LR"({"error":"E"})", true, {}},
        {LR"({"error":"Not Found","exception":"#<Name: detail>"})", true, {{L"Name: detail", L"Not Found"}}},
        {LR"({"error":"T","exception":"abc"})", true, {{L"", L"T"}}},
        {LR"({"error":"T","exception":"abcd"})", true, {{L"c", L"T"}}},
        {LR"({"error":5,"exception":7})", true, {{L"", L""}}},
        // Anything else.
        {LR"({})", false, {}},
        {LR"({"id":3,"name":"x"})", false, {}},
    };
    // Each text is checked quietly first, where no box may appear, then verbosely; TakeBoxes
    // between the two calls both asserts and clears, so each pass is judged alone.
    for (const AnswerCase& c : cases) {
        // The answer text in UTF-8 names the failing case in the test output.
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        EXPECT_EQ(c.error, QelValueJson::ResponseHasError(c.text, false));
        EXPECT_TRUE(TakeBoxes().empty());
        EXPECT_EQ(c.error, QelValueJson::ResponseHasError(c.text, true));
        EXPECT_EQ(c.boxesWhenVerbose, TakeBoxes());
    }
}

// A verbose check of a parsed document must not change it; the document is compared through its
// serialized text before and after.
TEST_F(JsonServerErrors, ParsedValueLeftUnchanged) {
    QelJsonDocument document;
    // The document has "error", "exception" and a non-empty "errors" object, so the check both
    // reports an error and walks several members.
    ASSERT_TRUE(QelJsonParse(document, LR"({"error":"E","exception":"#<A: b>","errors":{"x":[1]}})"));
    const QelString before = QelValueJson::ToString(document);
    EXPECT_TRUE(QelValueJson::HasServerError(document, true));
    EXPECT_EQ(before, QelValueJson::ToString(document));
}

// Only an "error" with status 500 counts here, and that case raises one box with the error text
// under the fixed "Internal Server Error" title; a 404, an empty text and text that is no JSON
// give false and raise nothing.
TEST_F(JsonServerErrors, InternalServerErrorOnItsOwn) {
    EXPECT_TRUE(QelValueJson::ResponseIsInternalServerError(LR"({"error":"Boom","status":500})", true));
    EXPECT_EQ((Boxes{{L"Boom", L"Internal Server Error"}}), TakeBoxes());
    EXPECT_FALSE(QelValueJson::ResponseIsInternalServerError(LR"({"error":"Boom","status":404})", true));
    EXPECT_FALSE(QelValueJson::ResponseIsInternalServerError(L"", true));
    EXPECT_FALSE(QelValueJson::ResponseIsInternalServerError(L"not json", true));
    EXPECT_TRUE(TakeBoxes().empty());
}

// One answer text, whether it reports pending migrations, and the boxes expected when the check
// runs verbosely.
struct MigrationCase {
    const wchar_t* text;
    bool needsMigration;
    Boxes boxesWhenVerbose;
};

// A pending migration needs an "error" member of any kind plus an "exception" string naming the
// migration exception in its exact case; lower case, another exception, a non-string exception or
// a missing "error" do not match, and an "errors" member overrides it all. A box is raised only
// when "error" is non-empty text: the first case is titled with that text and shows the exception
// without its leading "#<" and trailing ".>".
TEST_F(JsonServerErrors, PendingMigration) {
    const MigrationCase cases[] = {
        {LR"({"error":"Migrations are pending","exception":"#<ActiveRecord::PendingMigrationError: Migrations are pending.>"})",
         true,
         {{L"ActiveRecord::PendingMigrationError: Migrations are pending", L"Migrations are pending"}}},
        {LR"({"error":"","exception":"#<ActiveRecord::PendingMigrationError: x>"})", true, {}},
        {LR"({"error":7,"exception":"#<ActiveRecord::PendingMigrationError: x>"})", true, {}},
        {LR"({"error":"E","exception":"#<activerecord::pendingmigrationerror: x>"})", false, {}},
        {LR"({"error":"E","exception":"#<NoMethodError: x>"})", false, {}},
        {LR"({"error":"E","exception":5})", false, {}},
        {LR"({"error":"E"})", false, {}},
        {LR"({"exception":"#<ActiveRecord::PendingMigrationError: x>"})", false, {}},
        {LR"({"errors":[],"error":"E","exception":"#<ActiveRecord::PendingMigrationError: x>"})", false, {}},
        {L"[\"ActiveRecord::PendingMigrationError\"]", false, {}},
        {L"not json", false, {}},
        {L"", false, {}},
    };
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        EXPECT_EQ(c.needsMigration, QelValueJson::ResponseNeedsMigration(c.text, false));
        EXPECT_TRUE(TakeBoxes().empty());
        // Only the migration box: the error-answer check inside shows none.
        EXPECT_EQ(c.needsMigration, QelValueJson::ResponseNeedsMigration(c.text, true));
        EXPECT_EQ(c.boxesWhenVerbose, TakeBoxes());
    }
}

// One answer text, the code GetNewRecordErrors must return for it, and the records it must append.
struct RecordErrorsCase {
    const wchar_t* text;
    int code;
    std::vector<QelValueJson::RecordError> errors;
};

// Code 3 unless the path errors, detailed, new ends at an object; an empty "new" object gives 0
// and appends nothing. Only the first element of a record's "value" array is taken, so "too long"
// is never read. In the last case "new" has nine members, so indexes 0 to 8 are tried by their
// decimal names, and only "0" and "1" match.
TEST_F(JsonServerErrors, NewRecordErrors) {
    using E = QelValueJson::RecordError;
    const RecordErrorsCase cases[] = {
        {L"not json", 3, {}},
        {L"{}", 3, {}},
        {L"[1]", 3, {}},
        {LR"({"errors":["x"]})", 3, {}},
        {LR"({"errors":{}})", 3, {}},
        {LR"({"errors":{"detailed":"x"}})", 3, {}},
        {LR"({"errors":{"detailed":{"old":{}}}})", 3, {}},
        {LR"({"errors":{"detailed":{"new":{}}}})", 0, {}},
        // Indexes from 0 up to the member count: "2" is never reached.
        {LR"({"errors":{"detailed":{"new":{"0":{"errors":{"value":["is taken","too long"]}},)"
         LR"("2":{"errors":{"value":["x"]}}}}}})",
         0,
         {E(0, L"is taken")}},
        // Members in any order come out by index.
        {LR"({"errors":{"detailed":{"new":{"1":{"errors":{"value":["b"]}},"0":{"errors":{"value":["a"]}}}}}})",
         0,
         {E(0, L"a"), E(1, L"b")}},
        // Shapes that carry no message are skipped; a message that is no text is empty.
        {LR"({"errors":{"detailed":{"new":{"0":null,"1":{"errors":null},"2":{"errors":{"value":[]}},)"
         LR"("3":{"errors":{"value":"x"}},"4":{"errors":{"value":[5]}},"5":["x"],"6":{"errors":["v"]}}}}})",
         0,
         {E(4, L"")}},
        // Only the plain decimal text names an index; a repeated name counts
        // with its first member.
        {LR"({"errors":{"detailed":{"new":{"01":{"errors":{"value":["lead"]}},"+1":{"errors":{"value":["sign"]}},)"
         LR"(" 2":{"errors":{"value":["blank"]}},"3.0":{"errors":{"value":["dot"]}},"":{"errors":{"value":["e"]}},)"
         LR"("1":{"errors":{"value":["first"]}},"1":{"errors":{"value":["second"]}},)"
         LR"("0":{"errors":{"value":["zero"]}},"99999999999999999999":{"errors":{"value":["huge"]}}}}}})",
         0,
         {E(0, L"zero"), E(1, L"first")}},
    };
    for (const RecordErrorsCase& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        // The list starts with a sentinel record, which shows that results are appended after
        // existing contents and that a failed read leaves them as they were.
        std::vector<E> errors{E(-1, L"kept")};
        EXPECT_EQ(c.code, QelValueJson::GetNewRecordErrors(c.text, errors).GetCode());
        std::vector<E> expected{E(-1, L"kept")};
        expected.insert(expected.end(), c.errors.begin(), c.errors.end());
        EXPECT_EQ(expected, errors);
    }
}

// The members are written from index 39999 down to 0, so results must come from lookup by name,
// not member order. The 13334 indexes divisible by 3 get an empty object and add no record,
// leaving 26666 expected records in ascending order.
TEST_F(JsonServerErrors, NewRecordErrorsOfALargeAnswer) {
    // Members in reverse order, every third record without a message.
    const int count = 40000;
    std::wstring text = L"{\"errors\":{\"detailed\":{\"new\":{";
    std::vector<QelValueJson::RecordError> expected;
    for (int index = count - 1; index >= 0; --index) {
        const std::wstring name = std::to_wstring(index);
        text += L"\"" + name + L"\":";
        text += index % 3 == 0 ? L"{}" : L"{\"errors\":{\"value\":[\"m" + name + L"\"]}}";
        // Each member except the last is followed by a comma; the last, index 0, closes the "new",
        // "detailed" and "errors" objects and the root.
        text += index > 0 ? L"," : L"}}}}";
    }
    // The expected list is built separately, in ascending index order, to match the order in which
    // the indexes are looked up.
    for (int index = 0; index < count; ++index) {
        if (index % 3 != 0) expected.emplace_back(index, QelString(L"m" + std::to_wstring(index)));
    }
    std::vector<QelValueJson::RecordError> errors;
    ASSERT_EQ(0, QelValueJson::GetNewRecordErrors(text, errors).GetCode());
    EXPECT_EQ(expected, errors);
}

}  // namespace
}  // namespace quelmarin
