// The schedule record, and through it the catalogue record pattern that every
// record type shares: JSON form, identity, null-safe statics, references and
// the REST operations against the loopback web service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/QelPipingSchedule.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::JsonOf;
using testing::ParseJson;
using testing::RecordedRequest;
using testing::Utf8;

// Builds a record through the value-and-description constructor and then sets the id, so a test
// can pick any id, 0 and -1 included; -1 is the id of a record that has not been saved, as Fetch's
// default record and Delete's reset show.
QelPipingSchedule Schedule(int id, const wchar_t* value, const wchar_t* description = L"") {
    QelPipingSchedule schedule(value, description);
    schedule.SetId(id);
    return schedule;
}

// ----- JSON -----

TEST(CoreScheduleJson, WritesOnlyTheMembersThatHoldSomething) {
    // The expected texts give ToJson's rule: the id is written when it is 0 or above (0 appears,
    // -1 does not) and each text only when it is not empty, so a default record writes "{}".
    const struct {
        QelPipingSchedule schedule;
        const char* expected;
    } cases[] = {
        {QelPipingSchedule(), "{}"},
        {Schedule(0, L"40"), R"({"id":0,"value":"40"})"},
        {Schedule(-1, L"", L"thin"), R"({"description":"thin"})"},
        {Schedule(12, L"XS", L"extra strong"), R"({"id":12,"value":"XS","description":"extra strong"})"},
    };
    // JsonOf also checks that ToJson reports code 0 for every case.
    for (const auto& c : cases) EXPECT_EQ(JsonOf(c.schedule), c.expected);
}

// ToJson does not merge into what the document held: the array [1,2] is replaced by an object
// holding only the record's members.
TEST(CoreScheduleJson, ToJsonTurnsAnyValueIntoAnObject) {
    QelJsonDocument document;
    ParseJson(document, "[1,2]");
    Schedule(3, L"80").ToJson(document, document.GetAllocator());
    EXPECT_EQ(QelJsonWriteUtf8(document), R"({"id":3,"value":"80"})");
}

// Each case starts from id 99, "old" and "was". A member is taken only when its JSON type fits, so
// a string id, a fractional id, an id above the int range (2147483648), a null value or a numeric
// description each keep the old value. The code follows only the last member, description: 0 when
// it was read (even "" replaces "was"), 3 when it is missing or of the wrong type, whatever
// happened to id and value. A document that is no object changes nothing and gives 3.
TEST(CoreScheduleJson, FromJsonReadsIntoTheRecordAndReportsTheLastMember) {
    const struct {
        const char* json;
        int code;
        int id;
        const wchar_t* value;
        const wchar_t* description;
    } cases[] = {
        // Start: id 99, value "old", description "was".
        {R"({"id": 4, "value": "40", "description": "std"})", 0, 4, L"40", L"std"},
        {R"({"id": 4, "value": "40"})", 3, 4, L"40", L"was"},
        {R"({"id": "7", "value": "10", "description": ""})", 0, 99, L"10", L""},
        {R"({"id": 7.5, "value": null, "description": 3})", 3, 99, L"old", L"was"},
        {R"({"id": 2147483648})", 3, 99, L"old", L"was"},
        {"null", 3, 99, L"old", L"was"},
        {"[]", 3, 99, L"old", L"was"},
        {R"("text")", 3, 99, L"old", L"was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new record for every case, so one case's partial read cannot leak into the next.
        QelPipingSchedule schedule = Schedule(99, L"old", L"was");
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(schedule.FromJson(document).GetCode(), c.code);
        EXPECT_EQ(schedule.Id(), c.id);
        EXPECT_EQ(schedule.Value(), c.value);
        EXPECT_EQ(schedule.Description(), c.description);
    }
}

// Besides the members, the JSON constructor reads the two delete-count objects: a restrict count
// (here sizes: 2) makes CanDelete false, and warn counts are kept by name.
TEST(CoreScheduleJson, JsonConstructorReadsDeleteCountsAndDropsBadObjects) {
    QelJsonDocument document;
    ParseJson(document, R"({"id": 5, "value": "160", "restrict_delete_counts": {"sizes": 2},
                            "warn_delete_counts": {"pipes": 1}})");
    const QelPipingSchedule schedule(document);
    EXPECT_EQ(schedule.Id(), 5);
    EXPECT_EQ(schedule.Value(), L"160");
    EXPECT_FALSE(schedule.GetDeleteCounts().CanDelete());
    EXPECT_EQ(schedule.GetDeleteCounts().WarnDeleteCounts().at(L"pipes"), 1);

    // Copies carry the counts along.
    QelPipingSchedule copy;
    copy = schedule;
    EXPECT_EQ(copy.GetDeleteCounts().RestrictDeleteCounts().at(L"sizes"), 2);

    // A document that is no object, here an array holding an object, leaves the constructed record
    // at its defaults: id -1 and an empty value.
    QelJsonDocument bad;
    ParseJson(bad, "[{\"id\": 5}]");
    const QelPipingSchedule fromBad(bad);
    EXPECT_EQ(fromBad.Id(), -1);
    EXPECT_TRUE(fromBad.Value().empty());
}

// ----- Identity -----

TEST(CoreScheduleIdentity, EqualityPrefersIdsAndFallsBackToTheValue) {
    // When both ids are above zero they decide alone: 12 and 13 differ despite the same value, and
    // 12 and 12 match despite different values. When either id is 0 or -1 the values decide,
    // compared exactly, so "xs" and "XS" differ. Two default records are equal.
    const struct {
        QelPipingSchedule left;
        QelPipingSchedule right;
        bool equal;
    } cases[] = {
        {Schedule(12, L"40"), Schedule(-1, L"40"), true},
        {Schedule(12, L"40"), Schedule(13, L"40"), false},
        {Schedule(12, L"40"), Schedule(12, L"80"), true},
        {Schedule(0, L"40"), Schedule(12, L"40"), true},
        {Schedule(-1, L"40"), Schedule(-1, L"40S"), false},
        {Schedule(-1, L"xs"), Schedule(-1, L"XS"), false},
        {QelPipingSchedule(), QelPipingSchedule(), true},
    };
    // Each case is checked in both orders and through != as well, so == stays symmetric and != its
    // negation.
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << Utf8(c.left.Value()) << " / " << Utf8(c.right.Value());
        EXPECT_EQ(c.left != c.right, !c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
    }
}

// Ids order the records only when both are saved and differ (3 before 9 though "Z" follows "A");
// otherwise, as with 3 against -1 or 5 against 5, the values order them. "B" comes before "a"
// because 66 is below 97 in character code, and equal values are not less.
TEST(CoreScheduleIdentity, OrderingByIdOnlyWhenBothAreSavedAndDiffer) {
    const struct {
        QelPipingSchedule left;
        QelPipingSchedule right;
        bool less;
    } cases[] = {
        {Schedule(3, L"Z"), Schedule(9, L"A"), true},
        {Schedule(9, L"A"), Schedule(3, L"Z"), false},
        {Schedule(3, L"Z"), Schedule(-1, L"A"), false},
        {Schedule(-1, L"A"), Schedule(3, L"Z"), true},
        {Schedule(5, L"A"), Schedule(5, L"B"), true},
        {Schedule(-1, L"B"), Schedule(-1, L"a"), true},  // by character code
        {Schedule(-1, L"A"), Schedule(-1, L"A"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left < c.right, c.less) << Utf8(c.left.Value()) << " < " << Utf8(c.right.Value());
    }
}

// Each static takes a raw pointer or a shared_ptr and gives false, -1 or an empty text for a null
// one. Validity rests on the value alone: id 4 with no value is invalid, yet GetId still gives 4,
// while id -1 with value "40" is valid.
TEST(CoreScheduleIdentity, StaticsAreNullSafe) {
    EXPECT_FALSE(QelPipingSchedule::IsValid(nullptr));
    EXPECT_EQ(QelPipingSchedule::GetId(nullptr), -1);
    EXPECT_TRUE(QelPipingSchedule::GetValue(nullptr).empty());
    EXPECT_TRUE(QelPipingSchedule::GetDescription(nullptr).empty());

    const std::shared_ptr<QelPipingSchedule> none;
    EXPECT_FALSE(QelPipingSchedule::IsValid(none));
    EXPECT_EQ(QelPipingSchedule::GetId(none), -1);

    const QelPipingSchedule noValue = Schedule(4, L"", L"described");
    EXPECT_FALSE(QelPipingSchedule::IsValid(&noValue));
    EXPECT_EQ(QelPipingSchedule::GetId(&noValue), 4);
    const auto valid = std::make_shared<QelPipingSchedule>(Schedule(-1, L"40", L"d"));
    EXPECT_TRUE(QelPipingSchedule::IsValid(valid));
    EXPECT_EQ(QelPipingSchedule::GetValue(valid.get()), L"40");
    EXPECT_EQ(QelPipingSchedule::GetDescription(valid.get()), L"d");
}

// The plural key names the list route and the list member of answers ("schedules"), the singular
// key the member holding one record ("schedule"), and the id key the member by which another
// object refers to a schedule.
TEST(CoreScheduleIdentity, ResourceNames) {
    EXPECT_EQ(QelPipingSchedule::SingularKey(), L"schedule");
    EXPECT_EQ(QelPipingSchedule::PluralKey(), L"schedules");
    EXPECT_EQ(QelPipingSchedule::IdKey(), L"schedule_id");
}

// ReadIdFromJson prefers "schedule_id" whenever it is present, so null or a string there gives 0
// rather than falling back to "schedule". Without it the id inside a nested "schedule" object is
// taken, -1 when that object has no id. A null or array "schedule", an empty object and a document
// that is no object all give 0.
TEST(CoreScheduleIdentity, ReadIdFromJsonOfAReferringObject) {
    const struct {
        const char* json;
        int id;
    } cases[] = {
        {R"({"schedule_id": 8, "schedule": {"id": 5}})", 8},
        {R"({"schedule_id": null, "schedule": {"id": 5}})", 0},
        {R"({"schedule_id": "8"})", 0},
        {R"({"schedule": {"id": 5, "value": "40"}})", 5},
        {R"({"schedule": {"value": "40"}})", -1},
        {R"({"schedule": null})", 0},
        {R"({"schedule": [5]})", 0},
        {"{}", 0},
        {"[]", 0},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(QelPipingSchedule::ReadIdFromJson(document), c.id) << c.json;
    }
}

// ----- REST -----

class CoreScheduleRest : public testing::CatalogServiceFixture {
protected:
    // The route of FetchList and Create, also asked by Fetch when it has no id.
    const std::string schedules_ = ApiPath("schedules");
};

// Fetch(5) sends a GET to schedules/5 and reads the "schedule" member of the answer. The request
// carries the fixture's token after "JWT", the client header and a JSON content type, even with an
// empty body.
TEST_F(CoreScheduleRest, FetchReadsOneRecordAndSendsTheServiceHeaders) {
    service_.Answer("GET", ApiPath("schedules/5"), 200, R"({"schedule": {"id": 5, "value": "40", "description": "std"}})");
    const QelPipingSchedule schedule = QelPipingSchedule::Fetch(5);
    EXPECT_EQ(schedule.Id(), 5);
    EXPECT_EQ(schedule.Value(), L"40");

    const RecordedRequest request = service_.LastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, ApiPath("schedules/5"));
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(request.Header("Authorization"), "JWT tok-42");
    EXPECT_EQ(request.Header("X-Quelmarin-Client"), "app");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
}

// Ids 0 and -1 are not sent as ids: Fetch asks the list route once, yet returns a default record
// rather than any element of the answer.
TEST_F(CoreScheduleRest, FetchWithoutAnIdAsksForTheListAndGivesADefaultRecord) {
    service_.Answer("GET", schedules_, 200, R"({"schedules": [{"id": 1, "value": "10"}]})");
    for (int id : {0, -1}) {
        // Cleared on each pass so RequestCount counts this Fetch only.
        service_.ClearRequests();
        const QelPipingSchedule schedule = QelPipingSchedule::Fetch(id);
        EXPECT_EQ(schedule.Id(), -1);
        EXPECT_TRUE(schedule.Value().empty());
        ASSERT_EQ(service_.RequestCount(), 1u);
        EXPECT_EQ(service_.LastRequest().path, schedules_);
    }
}

TEST_F(CoreScheduleRest, FetchFailuresGiveADefaultRecord) {
    // Each answer comes with status 200, so the default record is caused by the body alone: empty,
    // not JSON, a null record or no "schedule" member.
    for (const char* answer : {"", "not json", R"({"schedule": null})", R"({"error": "gone"})"}) {
        service_.Answer("GET", ApiPath("schedules/3"), 200, answer);
        EXPECT_EQ(QelPipingSchedule::Fetch(3).Id(), -1) << answer;
    }
}

TEST_F(CoreScheduleRest, FetchListReadsObjectElementsInOrder) {
    service_.Answer("GET", schedules_, 200,
                    R"({"schedules": [{"id": 1, "value": "10"}, null, 7, "x", {"id": 2, "value": "20"}]})");
    // Only object elements of the "schedules" array become records, in answer order, so null, 7
    // and "x" are dropped and two remain.
    const std::vector<QelPipingSchedule> list = QelPipingSchedule::FetchList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id(), 1);
    EXPECT_EQ(list[1].Value(), L"20");
    EXPECT_EQ(service_.LastRequest().path, schedules_);
}

TEST_F(CoreScheduleRest, FetchListIsEmptyWhenTheServiceFailsOrIsAway) {
    // Unknown route: a 404 with an error answer.
    EXPECT_TRUE(QelPipingSchedule::FetchList().empty());
    // A "schedules" member that is an object, not an array, gives no records.
    service_.Answer("GET", schedules_, 200, R"({"schedules": {"id": 1}})");
    EXPECT_TRUE(QelPipingSchedule::FetchList().empty());
    // With the service stopped no answer arrives at all, and the list is again empty.
    service_.Stop();
    EXPECT_TRUE(QelPipingSchedule::FetchList().empty());
}

TEST_F(CoreScheduleRest, CreatePostsOneRecordAndReadsTheAnswer) {
    const struct {
        const char* answer;
        int code;
        const char* message;  // nullptr: empty
        int id;
        const wchar_t* value;
    } cases[] = {
        {R"({"schedules": [{"id": 8, "value": "40S"}]})", 0, nullptr, 8, L"40S"},
        {R"({"schedules": []})", 5, nullptr, -1, L"40"},
        {R"({"schedules": {"id": 8}})", 0, nullptr, -1, L"40"},
        {R"({"schedule": {"id": 31}})", 0, nullptr, 31, L"40"},
        {R"({"schedule": 31})", 0, nullptr, -1, L"40"},
        {"{}", 0, nullptr, -1, L"40"},
        {R"({"errors": ["value taken"]})", 1, R"({"errors": ["value taken"]})", -1, L"40"},
        {R"({"error": "bad", "schedule": {"id": 3}})", 1, R"({"error": "bad", "schedule": {"id": 3}})", -1, L"40"},
        {"[1]", 1, "[1]", -1, L"40"},
        {"plain text", 1, "plain text", -1, L"40"},
        {"", 1, nullptr, -1, L"40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        service_.Answer("POST", schedules_, 200, c.answer);
        service_.ClearRequests();
        // The first element of a "schedules" array replaces the members it names (id 8, value
        // "40S"); an empty array gives 5; a "schedule" object is read in part, so id 31 comes in
        // while the value stays "40"; a member of the wrong type, or neither member, gives 0 and
        // changes nothing. An "error" or "errors" member wins over a record and gives 1 with the
        // whole answer as message, as do answers that are no JSON object; an empty answer gives 1
        // with an empty message.
        QelPipingSchedule schedule = Schedule(-1, L"40", L"std");
        const QelError result = schedule.Create();
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(Utf8(result.GetMessage()), c.message ? c.message : "");
        EXPECT_EQ(schedule.Id(), c.id);
        EXPECT_EQ(schedule.Value(), c.value);
        EXPECT_EQ(schedule.Description(), L"std");

        // The body wraps the record in a one-element array under "schedules", without an id since
        // it is -1.
        ASSERT_EQ(service_.RequestCount(), 1u);
        const RecordedRequest request = service_.LastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, schedules_);
        EXPECT_EQ(request.body, R"({"schedules":[{"value":"40","description":"std"}]})");
    }
}

// With the service stopped Create reports 1 and carries no message at all, not even an empty text.
TEST_F(CoreScheduleRest, CreateWithoutAnAnswerReportsOneWithAnEmptyMessage) {
    service_.Stop();
    QelPipingSchedule schedule = Schedule(-1, L"40");
    const QelError result = schedule.Create();
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_FALSE(result.HasMessage());
}

// One POST carries all three records, the saved one with its id 5. Answer records are matched to
// inputs by id when the input has one (5 takes "twenty" and its restrict count) and otherwise by
// value (value "10" takes id 1), whatever their order in the answer. The id 9 record matches no
// input, and the input no answer record matches, value "30", stays as it was.
TEST_F(CoreScheduleRest, CreateListMatchesAnswerRecordsToTheInputs) {
    service_.Answer("POST", schedules_, 200,
                    R"({"schedules": [{"id": 9, "value": "99"}, {"id": 1, "value": "10"},
                                      {"id": 5, "value": "twenty", "restrict_delete_counts": {"a": 1}}]})");
    const auto fresh = std::make_shared<QelPipingSchedule>(Schedule(-1, L"10", L"kept?"));
    const auto saved = std::make_shared<QelPipingSchedule>(Schedule(5, L"20"));
    const auto unmatched = std::make_shared<QelPipingSchedule>(Schedule(-1, L"30", L"mine"));
    EXPECT_EQ(QelPipingSchedule::CreateList({fresh, saved, unmatched}).GetCode(), 0);

    // Assigned whole: the answer record replaces the input, description included.
    EXPECT_EQ(fresh->Id(), 1);
    EXPECT_TRUE(fresh->Description().empty());
    EXPECT_EQ(saved->Value(), L"twenty");
    EXPECT_FALSE(saved->GetDeleteCounts().CanDelete());
    EXPECT_EQ(unmatched->Id(), -1);
    EXPECT_EQ(unmatched->Description(), L"mine");

    ASSERT_EQ(service_.RequestCount(), 1u);
    // Compared through Compact, so the spacing of the expected literal does not matter.
    EXPECT_EQ(Compact(service_.LastRequest().body),
              Compact(R"({"schedules":[{"value":"10","description":"kept?"},{"id":5,"value":"20"},
                                       {"value":"30","description":"mine"}]})"));
}

TEST_F(CoreScheduleRest, CreateListOfNothingSendsNothing) {
    // An empty list gives 3 before anything is sent.
    EXPECT_EQ(QelPipingSchedule::CreateList({}).GetCode(), 3);
    EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(CoreScheduleRest, CreateListRetriesOneByOneOnAnErrorAnswer) {
    const std::string error = R"({"errors": {"value": ["taken"]}})";
    // Status 422 with an "errors" object makes CreateList send the whole list once and then each
    // record alone in input order, three requests in all; the result is 1 with the error answer as
    // message.
    service_.Answer("POST", schedules_, 422, error);
    const auto first = std::make_shared<QelPipingSchedule>(Schedule(-1, L"10"));
    const auto second = std::make_shared<QelPipingSchedule>(Schedule(-1, L"20"));
    const QelError result = QelPipingSchedule::CreateList({first, second});
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(Utf8(result.GetMessage()), error);

    const std::vector<RecordedRequest> requests = service_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].body, R"({"schedules":[{"value":"10"}]})");
    EXPECT_EQ(requests[2].body, R"({"schedules":[{"value":"20"}]})");
}

TEST_F(CoreScheduleRest, CreateListWithAnAnswerThatIsNoObject) {
    // An answer that is empty, not JSON or an array gives 1 with the answer as message after the
    // single batch request: the one-by-one retry follows only an error answer that is an object.
    for (const char* answer : {"", "oops", "[]"}) {
        service_.Answer("POST", schedules_, 200, answer);
        service_.ClearRequests();
        const auto record = std::make_shared<QelPipingSchedule>(Schedule(-1, L"10"));
        const QelError result = QelPipingSchedule::CreateList({record});
        EXPECT_EQ(result.GetCode(), 1) << answer;
        EXPECT_EQ(Utf8(result.GetMessage()), answer);
        EXPECT_EQ(service_.RequestCount(), 1u) << "no retry for an answer that is no object";
    }
}

// Delete sends a DELETE to schedules/12 with an empty body; on success the id falls back to -1
// while the value stays, so the record can be created again.
TEST_F(CoreScheduleRest, DeleteSendsTheIdAndMakesTheRecordNewAgain) {
    service_.Answer("DELETE", ApiPath("schedules/12"), 200, R"({"schedule": {"id": 12}})");
    QelPipingSchedule schedule = Schedule(12, L"40", L"std");
    EXPECT_EQ(schedule.Delete().GetCode(), 0);
    EXPECT_EQ(schedule.Id(), -1);
    EXPECT_EQ(schedule.Value(), L"40");
    ASSERT_EQ(service_.RequestCount(), 1u);
    EXPECT_EQ(service_.LastRequest().method, "DELETE");
    EXPECT_TRUE(service_.LastRequest().body.empty());

    // With the id now -1 Delete gives 9 and sends no request.
    EXPECT_EQ(schedule.Delete().GetCode(), 9);
    EXPECT_EQ(service_.RequestCount(), 1u);
}

TEST_F(CoreScheduleRest, DeleteFailuresKeepTheId) {
    const struct {
        int status;
        const char* answer;
    } cases[] = {{422, R"({"errors": ["in use"]})"}, {200, ""}, {200, "deleted"}, {200, "[]"}};
    // A 422 error answer, and 200 answers that are empty, not JSON or an array, each give 1 with
    // the answer text as message and leave id 12 in place.
    for (const auto& c : cases) {
        service_.Answer("DELETE", ApiPath("schedules/12"), c.status, c.answer);
        QelPipingSchedule schedule = Schedule(12, L"40");
        const QelError result = schedule.Delete();
        EXPECT_EQ(result.GetCode(), 1) << c.answer;
        EXPECT_EQ(Utf8(result.GetMessage()), c.answer);
        EXPECT_EQ(schedule.Id(), 12);
    }
}

TEST_F(CoreScheduleRest, DeleteRequestWithoutAnIdIsNotSent) {
    for (int id : {0, -1}) {
        // For ids 0 and -1 MakeDeleteRequest builds a message with no URL and no response, and
        // nothing reaches the service.
        const QelAppServerHttpMessage message = QelPipingSchedule::MakeDeleteRequest(id);
        EXPECT_TRUE(message.GetUrl().empty());
        EXPECT_TRUE(message.GetResponse().empty());
    }
    EXPECT_EQ(service_.RequestCount(), 0u);
}

}  // namespace
}  // namespace quelmarin
