// End-type compatibilities: references resolved through the end-type and
// schedule caches, identity-based equality, the table row, and the REST
// operations whose answers carry a "new" list, against the loopback service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/QelPipingEndTypeCompatibility.h"
#include "records/lists_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::FromJsonText;
using testing::JsonOf;
using Compatibility = QelPipingEndTypeCompatibility;
using EndTypePtr = Compatibility::EndTypePtr;
using SchedulePtr = Compatibility::SchedulePtr;

// Fixture for the compatibility tests. Every helper below resolves records through the global
// end-type and schedule caches, so the pointers it returns are the very objects a record read from
// ids ends up holding.
class ListsCompatibility : public testing::ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        // Runs after the base SetUp so the catalogue answers go to the service the base has just
        // prepared; the cache lookups below depend on those answers.
        AnswerCatalogue();
    }

    // Both lookups return the cached shared pointers, so the tests can compare references with
    // EXPECT_EQ on the pointers, which checks identity rather than contents.
    static EndTypePtr EndType(int id) { return QelPipingEndTypeGlobal::Instance()->FindById(id); }
    static SchedulePtr Schedule(int id) { return QelPipingScheduleGlobal::Instance()->FindById(id); }

    // FL/40 to BW/80, from the caches.
    static Compatibility FlangeToWeld(int id = -1) {
        // Ids 1, 2, 10 and 11 are the ones behind the expected JSON ids and the table row FL, 40,
        // BW, 80 further down. The default id of -1 leaves the record unsaved.
        Compatibility record(EndType(1), EndType(2), Schedule(10), Schedule(11));
        record.SetId(id);
        return record;
    }
};

// Each case writes with JsonOf, which gives compact JSON with keys in the order id,
// first_end_type_id, first_schedule_id, second_end_type_id, second_schedule_id. An id of 0 is
// still written, but the default -1 is not. A reference is written only when it has an id: in
// firstOnly the end type set to 7 appears, while the default schedule is left out.
TEST_F(ListsCompatibility, WritesTheIdFromZeroAndOnlySavedReferences) {
    Compatibility firstOnly;
    firstOnly.SetFirstEndType(std::make_shared<QelPipingEndType>(L"XX", L""));
    firstOnly.GetFirstEndType()->SetId(7);
    firstOnly.SetFirstSchedule(std::make_shared<QelPipingSchedule>());
    Compatibility withZero;
    withZero.SetId(0);
    const struct {
        Compatibility record;
        const char* expected;
    } cases[] = {
        {Compatibility(), "{}"},
        {withZero, R"({"id":0})"},
        {firstOnly, R"({"first_end_type_id":7})"},
        {FlangeToWeld(5),
         R"({"id":5,"first_end_type_id":1,"first_schedule_id":10,"second_end_type_id":2,"second_schedule_id":11})"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonOf(c.record), c.expected);
}

// Each reference may come either as a numeric "x_id" member or as a nested object carrying "id";
// both forms go through the same caches.
TEST_F(ListsCompatibility, ReadsReferencesThroughTheCaches) {
    const Compatibility read = FromJsonText<Compatibility>(
        R"({"id": 8, "first_end_type_id": 1, "first_schedule": {"id": 10}, "second_end_type": {"id": 2},
            "second_schedule_id": 11})");
    EXPECT_EQ(read.Id(), 8);
    // These are pointer comparisons, so the record holds the cached objects themselves, not copies
    // of them.
    EXPECT_EQ(read.GetFirstEndType(), EndType(1));
    EXPECT_EQ(read.GetFirstSchedule(), Schedule(10));
    EXPECT_EQ(read.GetSecondEndType(), EndType(2));
    EXPECT_EQ(read.GetSecondSchedule(), Schedule(11));
    // The first read created both caches, each with one request.
    EXPECT_EQ(Sent("GET", "end_types"), 1u);
    EXPECT_EQ(Sent("GET", "schedules"), 1u);
}

TEST_F(ListsCompatibility, EqualIdsShareOneRecordAndMissingOnesGiveDefaults) {
    const Compatibility same = FromJsonText<Compatibility>(R"({"first_end_type_id": 3, "second_end_type_id": 3})");
    // Two equal ids resolve to one shared cached object.
    EXPECT_EQ(same.GetFirstEndType(), same.GetSecondEndType());
    EXPECT_EQ(same.GetFirstEndType(), EndType(3));

    // Missing references are never null. Each becomes a default record with id -1, and the second
    // end type and schedule share the very default objects of the first.
    const Compatibility empty = FromJsonText<Compatibility>("{}");
    ASSERT_TRUE(empty.GetFirstEndType() && empty.GetFirstSchedule());
    EXPECT_EQ(empty.GetFirstEndType()->Id(), -1);
    EXPECT_EQ(empty.GetFirstSchedule()->Id(), -1);
    EXPECT_EQ(empty.GetSecondEndType(), empty.GetFirstEndType());
    EXPECT_EQ(empty.GetSecondSchedule(), empty.GetFirstSchedule());

    // Only a numeric "first_end_type_id", or a nested object with a numeric "id" when that member
    // is absent, resolves to a cached record. A string id, an unknown id, or a null id member that
    // hides a nested object all give the default with id -1.
    const struct {
        const char* json;
        int firstEndTypeId;  // the id of the record resolved
    } cases[] = {
        {R"({"first_end_type_id": 99})", -1},                              // not cached
        {R"({"first_end_type_id": null, "first_end_type": {"id": 2}})", -1},  // the id member wins
        {R"({"first_end_type_id": "2"})", -1},
        {R"({"first_end_type": {"code": "BW"}})", -1},                     // nested without id
        {R"({"first_end_type": {"id": 2}})", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(FromJsonText<Compatibility>(c.json).GetFirstEndType()->Id(), c.firstEndTypeId);
    }
}

// For a document that is not an object, FromJson returns code 3 and leaves the record as it was:
// its id stays 4 and its references stay the cached ones.
TEST_F(ListsCompatibility, FromJsonRefusesWhatIsNoObject) {
    for (const char* json : {"null", "[]", "3"}) {
        Compatibility record = FlangeToWeld(4);
        QelJsonDocument document;
        QelJsonParseUtf8(document, json);
        EXPECT_EQ(record.FromJson(document).GetCode(), 3) << json;
        EXPECT_EQ(record.Id(), 4);
        EXPECT_EQ(record.GetFirstEndType(), EndType(1));
    }
}

// When both ids are above zero, only the ids decide, so saved equals FlangeToWeld(5) despite its
// other schedule. Otherwise the four references are compared as pointers: a copied end type with
// equal contents makes the records unequal. Id 0 counts as no id, so 0 against 6 falls back to
// comparing references.
TEST_F(ListsCompatibility, EqualityComparesIdsOrTheVeryRecords) {
    const EndTypePtr copyOfFlange = std::make_shared<QelPipingEndType>(*EndType(1));
    Compatibility sameContents(copyOfFlange, EndType(2), Schedule(10), Schedule(11));
    Compatibility otherSchedule(EndType(1), EndType(2), Schedule(10), Schedule(10));
    Compatibility saved = otherSchedule;
    saved.SetId(5);
    const struct {
        Compatibility a;
        Compatibility b;
        bool equal;
    } cases[] = {
        {FlangeToWeld(), FlangeToWeld(), true},
        {FlangeToWeld(), sameContents, false},  // equal contents, another object
        {FlangeToWeld(), otherSchedule, false},
        {FlangeToWeld(5), saved, true},         // ids decide
        {FlangeToWeld(5), FlangeToWeld(6), false},
        {FlangeToWeld(0), FlangeToWeld(6), true},  // id 0 is no id
        {Compatibility(), Compatibility(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// IsValid is false for a null pointer and for a record missing any of its four references.
// GetId(nullptr) gives -1.
TEST_F(ListsCompatibility, ValidityAndTableRowLookAtValidReferences) {
    EXPECT_FALSE(Compatibility::IsValid(nullptr));
    const Compatibility full = FlangeToWeld();
    EXPECT_TRUE(Compatibility::IsValid(&full));
    const Compatibility firstOnly(EndType(1), nullptr, nullptr, nullptr);
    EXPECT_FALSE(Compatibility::IsValid(&firstOnly));
    EXPECT_EQ(Compatibility::GetId(nullptr), -1);

    // The row always has four cells, in the order first end type, first schedule, second end type,
    // second schedule; each missing reference gives an empty cell, not an empty string.
    const std::vector<QelValue> row = firstOnly.ToTableRow();
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].GetType(), QelValueType::STRING);
    EXPECT_EQ(row[0].GetString(), L"FL");
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(row[i].HasValue()) << i;

    EXPECT_EQ(QelValue::ToStrings(full.ToTableRow()), (std::vector<QelString>{L"FL", L"40", L"BW", L"80"}));
}

// FetchList skips the null entry, so the three array elements give two records.
TEST_F(ListsCompatibility, FetchListReadsEveryRecord) {
    Answer("GET", "end_type_compatibilities",
           R"({"end_type_compatibilities": [{"id": 1, "first_end_type_id": 1}, null, {"id": 2}]})");
    const std::vector<Compatibility> list = Compatibility::FetchList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].GetFirstEndType(), EndType(1));
    EXPECT_EQ(list[1].Id(), 2);

    Answer("GET", "end_type_compatibilities/4", R"({"end_type_compatibility": {"id": 4}})");
    EXPECT_EQ(Compatibility::Fetch(4).Id(), 4);
    // No answer is set for id 0, and Fetch gives back a record with the unsaved id -1.
    EXPECT_EQ(Compatibility::Fetch(0).Id(), -1);
}

// Create reads the id only from end_type_compatibilities.new[0]. An empty "new" list gives code 5;
// any other successful shape gives code 0 and leaves the id at -1. An error body, an empty answer
// or a non-object answer gives code 1, and the raw answer text becomes the message in those cases.
TEST_F(ListsCompatibility, CreateReadsTheFirstNewRecord) {
    const struct {
        const char* answer;
        int code;
        bool answerAsMessage;
        int id;
    } cases[] = {
        {R"({"end_type_compatibilities": {"new": [{"id": 31, "first_end_type_id": 1}]}})", 0, false, 31},
        {R"({"end_type_compatibilities": {"new": []}})", 5, true, -1},
        {R"({"end_type_compatibility": {"id": 31}})", 0, false, -1},  // no other member is read
        {R"({"end_type_compatibilities": [{"id": 31}]})", 0, false, -1},
        {R"({"errors": ["first end type is missing"]})", 1, true, -1},
        {"", 1, true, -1},
        {"[1]", 1, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Answer("POST", "end_type_compatibilities", c.answer, 201);
        Compatibility record = FlangeToWeld();
        const QelError result = record.Create();
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(result.GetMessage(), c.answerAsMessage ? QelString(c.answer) : QelString());
        EXPECT_EQ(record.Id(), c.id);
    }
    // The request wraps the record in a one-element array under the plural key, with no id member
    // because the record is still at -1.
    EXPECT_EQ(Compact(LastBody("POST", "end_type_compatibilities")),
              R"({"end_type_compatibilities":[{"first_end_type_id":1,"first_schedule_id":10,)"
              R"("second_end_type_id":2,"second_schedule_id":11}]})");
}

// CreateList sends one POST and gives each answer entry to the record with the same four reference
// ids, not by position: id 42, listed first, goes to second. Entry 43 has only the first end type
// 1, so it matches none of the records and unanswered stays at -1.
TEST_F(ListsCompatibility, CreateListMatchesAnswersByTheirReferences) {
    const auto first = std::make_shared<Compatibility>(FlangeToWeld());
    const auto second = std::make_shared<Compatibility>(EndType(3), EndType(3), Schedule(10), Schedule(10));
    const auto unanswered = std::make_shared<Compatibility>(EndType(2), EndType(2), Schedule(11), Schedule(11));
    Answer("POST", "end_type_compatibilities", R"({"end_type_compatibilities": {"new": [
        {"id": 42, "first_end_type_id": 3, "second_end_type_id": 3, "first_schedule_id": 10, "second_schedule_id": 10},
        {"id": 41, "first_end_type_id": 1, "second_end_type_id": 2, "first_schedule_id": 10, "second_schedule_id": 11},
        {"id": 43, "first_end_type_id": 1}]}})");
    EXPECT_EQ(Compatibility::CreateList({first, second, unanswered}).GetCode(), 0);
    EXPECT_EQ(first->Id(), 41);
    EXPECT_EQ(second->Id(), 42);
    EXPECT_EQ(unanswered->Id(), -1);
    EXPECT_EQ(Sent("POST", "end_type_compatibilities"), 1u);
}

TEST_F(ListsCompatibility, CreateListRetriesOneByOneAfterAnErrorAnswer) {
    // An empty list is refused with code 3 before any request is made.
    EXPECT_EQ(Compatibility::CreateList({}).GetCode(), 3);
    EXPECT_EQ(Sent("POST", "end_type_compatibilities"), 0u);

    const std::string refusal = R"({"errors": {"detailed": {}}})";
    Answer("POST", "end_type_compatibilities", refusal, 422);
    // After the 422 answer the list is retried one record at a time: one list POST plus one per
    // record makes three. The call returns code 1 with the refusal text as its message.
    const QelError result = Compatibility::CreateList(
        {std::make_shared<Compatibility>(FlangeToWeld()), std::make_shared<Compatibility>(FlangeToWeld())});
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(result.GetMessage(), QelString(refusal));
    EXPECT_EQ(Sent("POST", "end_type_compatibilities"), 3u);

    Answer("POST", "end_type_compatibilities", "not json");
    EXPECT_EQ(Compatibility::CreateList({std::make_shared<Compatibility>()}).GetCode(), 1);
}

// Delete refuses only ids below zero, with code 3 and no request. The two requests counted are the
// end-type and schedule lists that FlangeToWeld loaded into the caches.
TEST_F(ListsCompatibility, DeleteRefusesOnlyNegativeIds) {
    Compatibility unsaved = FlangeToWeld(-1);
    EXPECT_EQ(unsaved.Delete().GetCode(), 3);
    EXPECT_EQ(service_.RequestCount(), 2u);  // the two cache lists only

    Answer("DELETE", "end_type_compatibilities/0", "{}");
    Compatibility zero = FlangeToWeld(0);
    // Id 0 is sent like any other, and a successful delete resets the id to -1.
    EXPECT_EQ(zero.Delete().GetCode(), 0);
    EXPECT_EQ(zero.Id(), -1);
    EXPECT_EQ(Sent("DELETE", "end_type_compatibilities/0"), 1u);

    Answer("DELETE", "end_type_compatibilities/7", R"({"error": "in use"})", 409);
    Compatibility used = FlangeToWeld(7);
    const QelError refused = used.Delete();
    // A 409 answer gives code 1 with the body as its message, and the record keeps its id.
    EXPECT_EQ(refused.GetCode(), 1);
    EXPECT_EQ(refused.GetMessage(), QelString(R"({"error": "in use"})"));
    EXPECT_EQ(used.Id(), 7);
}

}  // namespace
}  // namespace quelmarin
