// The end type: where it departs from the schedule (its JSON form, the code
// as key text, CreateList that reports an error answer at once) and its
// splitting of code lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/QelPipingEndType.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::ParseJson;
using testing::Utf8;

// Builds an end type from code and name, then sets the id; -1 leaves it unsaved.
QelPipingEndType EndType(int id, const wchar_t* code, const wchar_t* name = L"") {
    QelPipingEndType endType(code, name);
    endType.SetId(id);
    return endType;
}

// The constructor takes the code before the name. DisplayText joins the two as "code - name", and
// every static returns empty or false for a null pointer.
TEST(CoreEndType, ConstructorTakesTheCodeFirst) {
    const QelPipingEndType endType(L"BW", L"Butt weld");
    EXPECT_EQ(endType.Code(), L"BW");
    EXPECT_EQ(endType.Name(), L"Butt weld");
    EXPECT_EQ(endType.Id(), -1);
    EXPECT_EQ(QelPipingEndType::DisplayText(&endType), L"BW - Butt weld");
    EXPECT_TRUE(QelPipingEndType::DisplayText(nullptr).empty());
    EXPECT_TRUE(QelPipingEndType::GetCode(nullptr).empty());
    EXPECT_TRUE(QelPipingEndType::GetName(nullptr).empty());
    EXPECT_FALSE(QelPipingEndType::IsValid(nullptr));
}

// "name" is always written, falling back to the code when the name is empty. An empty code drops
// the "code" key. An id of 0 is written, while -1 is omitted.
TEST(CoreEndType, ToJsonAlwaysWritesAName) {
    const struct {
        QelPipingEndType endType;
        const char* expected;
    } cases[] = {
        {QelPipingEndType(), R"({"name":""})"},
        {EndType(-1, L"SW"), R"({"code":"SW","name":"SW"})"},
        {EndType(0, L"SW", L"Socket weld"), R"({"id":0,"code":"SW","name":"Socket weld"})"},
        {EndType(4, L"", L"Nameless"), R"({"id":4,"name":"Nameless"})"},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        // ToJson fills the document itself, using the document's own allocator.
        EXPECT_EQ(c.endType.ToJson(document, document.GetAllocator()).GetCode(), 0);
        EXPECT_EQ(QelJsonWriteUtf8(document), c.expected);
    }
}

// Keys that are missing or have the wrong type ("7" as a string, 3 as a number, null) leave the
// old values and still return code 0. Only non-object documents return code 3.
TEST(CoreEndType, FromJsonKeepsWhatIsMissingAndReturnsZeroForEveryObject) {
    const struct {
        const char* json;
        int code;
        int id;
        const wchar_t* code_;
        const wchar_t* name;
    } cases[] = {
        {R"({"id": 7})", 0, 7, L"OLD", L"Old"},
        {R"({"id": 7, "code": "FL", "name": "Flange"})", 0, 7, L"FL", L"Flange"},
        {R"({"id": "7", "code": 3, "name": null})", 0, 2, L"OLD", L"Old"},
        {"null", 3, 2, L"OLD", L"Old"},
        {"[]", 3, 2, L"OLD", L"Old"},
    };
    for (const auto& c : cases) {
        QelPipingEndType endType = EndType(2, L"OLD", L"Old");
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(endType.FromJson(document).GetCode(), c.code) << c.json;
        EXPECT_EQ(endType.Id(), c.id) << c.json;
        EXPECT_EQ(endType.Code(), c.code_) << c.json;
        EXPECT_EQ(endType.Name(), c.name) << c.json;
    }
}

// Equal ids make two end types equal whatever their codes. If either id is unset they compare by
// code, and names never count. Two different set ids are unequal. A name without a code is not
// valid even with an id.
TEST(CoreEndType, IdentityByIdElseCode) {
    EXPECT_TRUE(EndType(4, L"BW") == EndType(4, L"SW"));
    EXPECT_TRUE(EndType(-1, L"BW") == EndType(4, L"BW"));
    EXPECT_FALSE(EndType(3, L"BW") == EndType(4, L"BW"));
    EXPECT_FALSE(EndType(-1, L"BW", L"same") == EndType(-1, L"SW", L"same"));
    EXPECT_TRUE(EndType(-1, L"BW") < EndType(-1, L"SW"));
    EXPECT_TRUE(EndType(9, L"A") < EndType(-1, L"B"));

    const QelPipingEndType nameOnly = EndType(3, L"", L"Flange");
    EXPECT_FALSE(QelPipingEndType::IsValid(&nameOnly));
}

// Split on commas. Double quotes group a piece containing commas and are stripped only when they
// enclose the whole piece. Spaces are kept, and every comma produces a piece, so "" gives one
// empty piece and ",," gives three.
TEST(CoreEndType, SplitCodes) {
    const struct {
        const wchar_t* text;
        std::vector<QelString> pieces;
    } cases[] = {
        {L"BW,SW,FL", {L"BW", L"SW", L"FL"}},
        {L"BW,\"SW,FL\",TH", {L"BW", L"SW,FL", L"TH"}},
        {L"BW, SW", {L"BW", L" SW"}},
        {L"", {L""}},
        {L"BW,", {L"BW", L""}},
        {L",,", {L"", L"", L""}},
        {L"\"BW\"", {L"BW"}},
        {L"a\"b,c\"d", {L"a\"b,c\"d"}},  // quotes inside a piece stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelPipingEndType::SplitCodes(c.text), c.pieces) << Utf8(c.text);
    }
}

TEST(CoreEndType, ResourceNames) {
    EXPECT_EQ(QelPipingEndType::SingularKey(), L"end_type");
    EXPECT_EQ(QelPipingEndType::PluralKey(), L"end_types");
    EXPECT_EQ(QelPipingEndType::IdKey(), L"end_type_id");
}

class CoreEndTypeRest : public testing::CatalogServiceFixture {};

// Unlike the size's CreateList, an error answer is returned at once with code 1 and the answer as
// the message. Only the single list request is sent, holding both end types.
TEST_F(CoreEndTypeRest, CreateListReportsAnErrorAnswerAtOnce) {
    const std::string error = R"({"errors": ["code taken"]})";
    service_.Answer("POST", ApiPath("end_types"), 422, error);
    const auto first = std::make_shared<QelPipingEndType>(EndType(-1, L"BW"));
    const auto second = std::make_shared<QelPipingEndType>(EndType(-1, L"SW"));
    const QelError result = QelPipingEndType::CreateList({first, second});
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(Utf8(result.GetMessage()), error);
    ASSERT_EQ(service_.RequestCount(), 1u);
    EXPECT_EQ(Compact(service_.LastRequest().body),
              Compact(R"({"end_types":[{"code":"BW","name":"BW"},{"code":"SW","name":"SW"}]})"));
}

// The answer's entry carries code SW, and only the end type with that code takes its id and name.
// A single Create reads the singular "end_type" member and keeps the code, which the answer lacks.
TEST_F(CoreEndTypeRest, CreateListAndCreateReadTheirAnswers) {
    service_.Answer("POST", ApiPath("end_types"), 200,
                    R"({"end_types": [{"id": 11, "code": "SW", "name": "Socket weld"}]})");
    const auto first = std::make_shared<QelPipingEndType>(EndType(-1, L"BW"));
    const auto second = std::make_shared<QelPipingEndType>(EndType(-1, L"SW"));
    EXPECT_EQ(QelPipingEndType::CreateList({first, second}).GetCode(), 0);
    EXPECT_EQ(first->Id(), -1);
    EXPECT_EQ(second->Id(), 11);
    EXPECT_EQ(second->Name(), L"Socket weld");

    service_.Answer("POST", ApiPath("end_types"), 200, R"({"end_type": {"id": 12}})");
    QelPipingEndType single = EndType(-1, L"FL", L"Flange");
    EXPECT_EQ(single.Create().GetCode(), 0);
    EXPECT_EQ(single.Id(), 12);
    EXPECT_EQ(single.Code(), L"FL");
}

// Three requests in total: two GETs and one DELETE. The second Delete finds the id reset to -1,
// returns code 9 and sends nothing.
TEST_F(CoreEndTypeRest, FetchAndDeleteUseTheEndTypePaths) {
    service_.Answer("GET", ApiPath("end_types/6"), 200, R"({"end_type": {"id": 6, "code": "TH"}})");
    EXPECT_EQ(QelPipingEndType::Fetch(6).Code(), L"TH");
    service_.Answer("GET", ApiPath("end_types"), 200, R"({"end_types": [{"id": 6, "code": "TH"}, {"id": 7}]})");
    EXPECT_EQ(QelPipingEndType::FetchList().size(), 2u);

    service_.Answer("DELETE", ApiPath("end_types/6"), 200, "{}");
    QelPipingEndType endType = EndType(6, L"TH");
    EXPECT_EQ(endType.Delete().GetCode(), 0);
    EXPECT_EQ(endType.Id(), -1);
    EXPECT_EQ(endType.Delete().GetCode(), 9);
    EXPECT_EQ(service_.RequestCount(), 3u);
}

}  // namespace
}  // namespace quelmarin
