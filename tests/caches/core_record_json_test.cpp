// The record-list JSON functions of the cache template: reading one record
// or a list from a member, writing them, parsing answer texts, and the
// created/updated/destroyed lists of a change answer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/caches/QelAppServerCache.h"
#include "common/records/QelPipingSchedule.h"
#include "records/core_fixture.h"

namespace quelmarin {

// A record whose cache form differs from its plain JSON form, as the
// bolt-nut code's does: the writers must go through QelRecordJsonWriter.
struct CoreTaggedRecord {
    CoreTaggedRecord() = default;
    // Only the "id" member is read, so the "full" flag that the writer specialization adds never
    // changes a record read back.
    explicit CoreTaggedRecord(const QelJsonValue& value) {
        QelValueJson::GetValueInt(value, L"id", id);
    }
    // Writes only the id. Any "full" member in the expected outputs must therefore come from the
    // QelRecordJsonWriter specialization and not from this method.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
        value.SetObject();
        value.AddMember(L"id", id, allocator);
        return QelError(0);
    }
    int id = -1;
};

// This specialization writes the plain form and then appends "full": true. The tests can tell from
// the output whether a cache writer went through QelRecordJsonWriter or called ToJson directly.
// The error returned by ToJson is ignored here.
template <>
struct QelRecordJsonWriter<CoreTaggedRecord> {
    static QelError Write(const CoreTaggedRecord& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        record.ToJson(value, allocator);
        value.AddMember(L"full", true, allocator);
        return QelError(0);
    }
};

namespace {

using testing::ParseJson;
using Json = QelAppServerCache<QelPipingSchedule>;

// The second constructor argument is left empty. Passing id -1 gives the unsaved records that the
// merge tests match by value.
QelPipingSchedule Schedule(int id, const wchar_t* value) {
    QelPipingSchedule schedule(value, L"");
    schedule.SetId(id);
    return schedule;
}

// Reduces a list to its ids in order, so that one EXPECT_EQ compares the whole list.
std::vector<int> Ids(const std::vector<QelPipingSchedule>& list) {
    std::vector<int> ids;
    for (const auto& record : list) ids.push_back(record.Id());
    return ids;
}

// The codes are 0 for a record read, 6 for a missing key, 3 for a member that is not an object,
// and 5 for a document that is not an object. The out record starts as id 77, so every failure is
// seen to leave it untouched.
TEST(CoreRecordJson, ReadRecord) {
    const struct {
        const char* json;
        const wchar_t* key;
        int code;
        int id;  // of the out record, which starts as id 77
    } cases[] = {
        {R"({"schedule": {"id": 4, "value": "40"}})", L"schedule", 0, 4},
        {R"({"schedule": {"id": 4, "value": "40"}})", L"schedules", 6, 77},
        {R"({"schedule": null})", L"schedule", 3, 77},
        {R"({"schedule": [{"id": 4}]})", L"schedule", 3, 77},
        {R"([{"schedule": {"id": 4}}])", L"schedule", 5, 77},
        {"null", L"schedule", 5, 77},
        {R"({"schedule": {}})", L"schedule", 0, -1},  // assigned whole: a default record
    };
    // Each case parses into a fresh document and starts a fresh out record, so no case sees
    // another's result.
    for (const auto& c : cases) {
        QelJsonDocument document;
        ParseJson(document, c.json);
        QelPipingSchedule out = Schedule(77, L"seventy-seven");
        EXPECT_EQ(Json::ReadRecord(document, c.key, out).GetCode(), c.code) << c.json;
        EXPECT_EQ(out.Id(), c.id) << c.json;
    }
}

// Only object elements become records: the null and the 7 are skipped. An object without "id"
// still yields a record of id -1. An object member, a null member, a missing key and an array
// document all give an empty list.
TEST(CoreRecordJson, ReadRecordsTakesObjectElementsInOrder) {
    const struct {
        const char* json;
        std::vector<int> ids;
    } cases[] = {
        {R"({"schedules": [{"id": 1}, null, 7, {"id": 2}]})", {1, 2}},
        {R"({"schedules": [{"value": "x"}]})", {-1}},
        {R"({"schedules": {}})", {}},
        {R"({"schedules": null})", {}},
        {R"({"other": [{"id": 1}]})", {}},
        {R"([{"id": 1}])", {}},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(Ids(Json::ReadRecords(document, L"schedules")), c.ids) << c.json;
    }
}

TEST(CoreRecordJson, ParseFunctionsOfAnswerTexts) {
    // The three texts are empty, not JSON, and cut off inside an array. Each parse function fails
    // quietly on them: an empty list, a default record of id -1, and code 5 with out left at id 3.
    for (const wchar_t* text : {L"", L"not json", L"{\"schedules\": ["}) {
        EXPECT_TRUE(Json::ParseRecords(text, L"schedules").empty());
        EXPECT_EQ(Json::ParseRecord(text, L"schedule").Id(), -1);
        QelPipingSchedule out = Schedule(3, L"x");
        EXPECT_EQ(Json::ParseRecordInto(text, L"schedule", out).GetCode(), 5);
        EXPECT_EQ(out.Id(), 3);
    }
    EXPECT_EQ(Json::ParseRecord(L"{\"schedule\": {\"id\": 9}}", L"schedule").Id(), 9);
    EXPECT_EQ(Ids(Json::ParseRecords(L"{\"schedules\": [{\"id\": 9}, {\"id\": 8}]}", L"schedules")),
              (std::vector<int>{9, 8}));
    QelPipingSchedule out;
    // Text that parses but lacks the key gives 6, the same code ReadRecord uses for a missing key,
    // and not the 5 of unparsable text.
    EXPECT_EQ(Json::ParseRecordInto(L"{}", L"schedule", out).GetCode(), 6);
}

TEST(CoreRecordJson, Writers) {
    QelJsonDocument empty;
    // An empty list still writes the key with an empty array and reports 0.
    EXPECT_EQ(Json::WriteRecords(empty, L"schedules", {}).GetCode(), 0);
    EXPECT_EQ(QelJsonWriteUtf8(empty), R"({"schedules":[]})");

    QelJsonDocument document;
    ParseJson(document, "[1]");  // no object: replaced
    // The default record writes as {}: its id -1 and empty value are both left out.
    Json::WriteRecords(document, L"schedules", {Schedule(1, L"10"), QelPipingSchedule()});
    EXPECT_EQ(QelJsonWriteUtf8(document), R"({"schedules":[{"id":1,"value":"10"},{}]})");

    QelJsonDocument twice;
    ParseJson(twice, R"({"schedule": {"id": 1}})");
    // WriteRecord adds a second member with the same name rather than replacing the first one, so
    // the output holds two "schedule" members.
    EXPECT_EQ(Json::WriteRecord(twice, L"schedule", Schedule(2, L"20")).GetCode(), 0);
    EXPECT_EQ(QelJsonWriteUtf8(twice), R"({"schedule":{"id":1},"schedule":{"id":2,"value":"20"}})");

    QelJsonDocument shared;
    const auto a = std::make_shared<QelPipingSchedule>(Schedule(-1, L"a"));
    // The null pointer is skipped and the same pointer given twice is written twice. Id -1 leaves
    // "id" out of each element.
    Json::WriteSharedRecords(shared, L"schedules", {a, nullptr, a});
    EXPECT_EQ(QelJsonWriteUtf8(shared), R"({"schedules":[{"value":"a"},{"value":"a"}]})");

    QelJsonDocument single;
    // WriteRecordArray wraps the one record in a one-element array under the key.
    Json::WriteRecordArray(single, L"bolt_nut_families", Schedule(5, L"5"));
    EXPECT_EQ(QelJsonWriteUtf8(single), R"({"bolt_nut_families":[{"id":5,"value":"5"}]})");
}

// All three writers (list, single-element array and single member) show "full": true, so each goes
// through QelRecordJsonWriter.
TEST(CoreRecordJson, WritersUseTheRecordTypesCacheForm) {
    using Tagged = QelAppServerCache<CoreTaggedRecord>;
    CoreTaggedRecord record;
    record.id = 3;
    QelJsonDocument list;
    Tagged::WriteRecords(list, L"k", {record});
    EXPECT_EQ(QelJsonWriteUtf8(list), R"({"k":[{"id":3,"full":true}]})");
    QelJsonDocument array;
    Tagged::WriteRecordArray(array, L"k", record);
    EXPECT_EQ(QelJsonWriteUtf8(array), R"({"k":[{"id":3,"full":true}]})");
    QelJsonDocument one;
    Tagged::WriteRecord(one, L"k", record);
    EXPECT_EQ(QelJsonWriteUtf8(one), R"({"k":{"id":3,"full":true}})");
}

// Trace of the third case: created [1, null, 2] reads as [1, 2] and destroyed reads as [9]. The
// merge then drops 9 from [100, 5, 9] and appends 1 and 2, giving [100, 5, 1, 2].
TEST(CoreRecordJson, DiffResults) {
    // ReadDiffResults runs on lists that already hold one record (id 50), so
    // the table shows which lists an answer replaces; MergeDiffResults applies
    // the answer to the list [100, 5, 9].
    const struct {
        const char* json;
        // 13 comes back when the answer holds nothing usable. For empty lists that means replaced
        // but empty lists; for a non-array "created" the read reports 0 and keeps the lists, while
        // the merge reports 13.
        int readCode;
        std::vector<int> created;
        std::vector<int> updated;
        std::vector<int> destroyed;
        // A merge of an answer whose member is not an object, or that lacks the key, gives 3 and
        // leaves the list unchanged.
        int mergeCode;
        std::vector<int> merged;
    } cases[] = {
        {R"({"k": {"created": [], "updated": [], "destroyed": []}})", 13, {}, {}, {}, 13, {100, 5, 9}},
        {R"({"k": {"updated": [{"id": 5}]}})", 0, {50}, {5}, {50}, 0, {100, 5, 9}},
        {R"({"k": {"created": [{"id": 1}, null, {"id": 2}], "destroyed": [{"id": 9}]}})", 0, {1, 2}, {50}, {9}, 0,
         {100, 5, 1, 2}},
        {R"({"k": {"destroyed": [{"id": 5}, {"id": 100}, {"id": 77}]}})", 0, {50}, {50}, {5, 100, 77}, 0, {9}},
        {R"({"k": {"created": {"id": 1}}})", 0, {50}, {50}, {50}, 13, {100, 5, 9}},
        {R"({"k": [{"created": [{"id": 1}]}]})", 3, {50}, {50}, {50}, 3, {100, 5, 9}},
        {R"({"k": null})", 3, {50}, {50}, {50}, 3, {100, 5, 9}},
        {R"({"j": {}})", 3, {50}, {50}, {50}, 3, {100, 5, 9}},
        {"[]", 3, {50}, {50}, {50}, 3, {100, 5, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QelJsonDocument document;
        ParseJson(document, c.json);
        // Each list starts with a record of id 50, so a list that the answer does not replace
        // still shows [50].
        std::vector<QelPipingSchedule> created{Schedule(50, L"c")};
        std::vector<QelPipingSchedule> updated{Schedule(50, L"u")};
        std::vector<QelPipingSchedule> destroyed{Schedule(50, L"d")};
        EXPECT_EQ(Json::ReadDiffResults(document, L"k", created, updated, destroyed).GetCode(), c.readCode);
        EXPECT_EQ(Ids(created), c.created);
        EXPECT_EQ(Ids(updated), c.updated);
        EXPECT_EQ(Ids(destroyed), c.destroyed);

        // In the fourth case the destroyed id 77 is not in this list and is passed over without an
        // error; removing 5 and 100 leaves [9].
        std::vector<QelPipingSchedule> list{Schedule(100, L"kept"), Schedule(5, L"5"), Schedule(9, L"9")};
        EXPECT_EQ(Json::MergeDiffResults(document, L"k", list).GetCode(), c.mergeCode);
        EXPECT_EQ(Ids(list), c.merged);
    }
}

TEST(CoreRecordJson, CreatedRecordsTakeThePlaceOfTheUnsavedRecordsTheyCameFrom) {
    // Each created record is read into the first unsaved listed record equal
    // to it, or into the listed record of its id; only the others are added.
    QelPipingSchedule standard = Schedule(-1, L"40");
    standard.SetDescription(L"standard");
    // Trace: 7 "160" goes into list[2]. 8 "40" goes into the first unsaved "40", which is the
    // described list[0]. 6 "80S" goes into the listed id 6. 9 "XS" matches nothing and is
    // appended. 10 "40" goes into list[3], because list[0] is no longer unsaved.
    std::vector<QelPipingSchedule> list{standard, Schedule(6, L"80"), Schedule(-1, L"160"), Schedule(-1, L"40")};
    QelJsonDocument document;
    ParseJson(document, R"({"k": {"created": [{"id": 7, "value": "160"}, {"id": 8, "value": "40"},
        {"id": 6, "value": "80S"}, {"id": 9, "value": "XS"}, {"id": 10, "value": "40"}]}})");
    EXPECT_EQ(Json::MergeDiffResults(document, L"k", list).GetCode(), 0);
    ASSERT_EQ(Ids(list), (std::vector<int>{8, 6, 7, 10, 9}));
    // Reading into an existing record sets only the members the answer holds, so the description
    // entered earlier stays.
    EXPECT_EQ(list[0].Description(), L"standard");  // not in the answer: kept
    EXPECT_EQ(list[1].Value(), L"80S");
}

// Only the update with a listed integer id is applied. The id 77 absent from the list, the missing
// id, -1, the string "6" and the bare 6 are all skipped, and none of them is added.
TEST(CoreRecordJson, MergedUpdatesAreReadIntoTheListedRecordOfTheirId) {
    QelPipingSchedule standard = Schedule(5, L"40");
    standard.SetDescription(L"standard");
    std::vector<QelPipingSchedule> list{standard, Schedule(6, L"80")};
    QelJsonDocument document;
    ParseJson(document, R"({"k": {"updated": [{"id": 5, "value": "40S"}, {"id": 77, "value": "x"},
        {"value": "x"}, {"id": -1, "value": "x"}, {"id": "6", "value": "x"}, 6]}})");
    EXPECT_EQ(Json::MergeDiffResults(document, L"k", list).GetCode(), 0);
    ASSERT_EQ(Ids(list), (std::vector<int>{5, 6}));
    EXPECT_EQ(list[0].Value(), L"40S");
    EXPECT_EQ(list[0].Description(), L"standard");  // not in the answer: kept
    EXPECT_EQ(list[1].Value(), L"80");
}

}  // namespace
}  // namespace quelmarin
