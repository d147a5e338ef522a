// The process-wide lists of end-type compatibilities and pipe instance
// dimensions: one fetch, merges into held records, finders that never answer
// null, records added by the caller, and the unsaved ones pruned or posted.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/caches/QelPipingEndTypeCompatibilityList.h"
#include "common/caches/QelPipingPipeInstanceDimensionList.h"
#include "records/lists_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using Compatibility = QelPipingEndTypeCompatibility;
using Dimension = QelPipingPipeInstanceDimension;

// Compatibility 1 names both schedules; compatibility 2 names none.
constexpr const char* kCompatibilitiesAnswer = R"({"end_type_compatibilities": [
    {"id": 1, "first_end_type_id": 1, "second_end_type_id": 2, "first_schedule_id": 10, "second_schedule_id": 11},
    {"id": 2, "first_end_type_id": 2, "second_end_type_id": 2}]})";

// Dimension 1 carries a thickness list; dimension 2 has only its size and schedule.
constexpr const char* kDimensionsAnswer = R"({"pipe_instance_dimensions": [
    {"id": 1, "size_id": 20, "schedule_id": 10, "thickness": [{"id": 2, "value": 1.0}]},
    {"id": 2, "size_id": 21, "schedule_id": 11}]})";

class ListsListCaches : public testing::ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        AnswerCatalogue();
        Answer("GET", "end_type_compatibilities", kCompatibilitiesAnswer);
        Answer("GET", "pipe_instance_dimensions", kDimensionsAnswer);
    }

    // These helpers resolve ids through the process-wide caches that the fixture's catalogue
    // answers fill. Equal ids therefore give the same shared pointers that the lists hold.
    static std::shared_ptr<QelPipingEndType> EndType(int id) { return QelPipingEndTypeGlobal::Instance()->FindById(id); }
    static std::shared_ptr<QelPipingSchedule> Schedule(int id) {
        return QelPipingScheduleGlobal::Instance()->FindById(id);
    }
    static std::shared_ptr<QelPipingSize> Size(int id) { return QelPipingSizeGlobal::Instance()->FindById(id); }

    // Both schedules are 10. The default id -1 makes the record unsaved.
    static Compatibility Joint(int firstEndType, int secondEndType, int id = -1) {
        Compatibility record(EndType(firstEndType), EndType(secondEndType), Schedule(10), Schedule(10));
        record.SetId(id);
        return record;
    }
    static Dimension Wall(int sizeId, int scheduleId, int id = -1) {
        Dimension record(Size(sizeId), Schedule(scheduleId), QelModelUnitValue(QelModelUnitType::LENGTH));
        record.SetId(id);
        return record;
    }

    static std::vector<int> Ids(const QelPipingEndTypeCompatibilityList::SharedList& records) {
        std::vector<int> ids;
        for (const auto& record : records) ids.push_back(record->Id());
        return ids;
    }
};

TEST_F(ListsListCaches, OneObjectFetchedOnce) {
    QelPipingEndTypeCompatibilityList* list = QelPipingEndTypeCompatibilityList::Instance();
    EXPECT_EQ(list, QelPipingEndTypeCompatibilityList::Instance());
    EXPECT_EQ(Ids(list->Refresh()), (std::vector<int>{1, 2}));
    EXPECT_EQ(list->Size(), 2u);
    // second_schedule_id 11 resolves to the schedule cache's own record.
    EXPECT_EQ(list->FindById(1)->GetSecondSchedule(), Schedule(11));
    EXPECT_EQ(Sent("GET", "end_type_compatibilities"), 1u);

    QelPipingEndTypeCompatibilityList::FreeInstance();
    // A second FreeInstance on an already freed list does nothing. The next Instance fetches
    // again.
    QelPipingEndTypeCompatibilityList::FreeInstance();  // harmless
    EXPECT_EQ(QelPipingEndTypeCompatibilityList::Instance()->Size(), 2u);
    EXPECT_EQ(Sent("GET", "end_type_compatibilities"), 2u);

    EXPECT_EQ(QelPipingPipeInstanceDimensionList::Instance()->Size(), 2u);
    // The dimension list is a separate singleton with its own single fetch.
    EXPECT_EQ(Sent("GET", "pipe_instance_dimensions"), 1u);
}

TEST_F(ListsListCaches, AFailedFetchLeavesAnEmptyLoadedList) {
    // A 503 leaves the list empty yet marked loaded, so Refresh does not fetch again; only Reset
    // allows a new fetch.
    Answer("GET", "end_type_compatibilities", R"({"error": "down"})", 503);
    QelPipingEndTypeCompatibilityList* list = QelPipingEndTypeCompatibilityList::Instance();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_TRUE(list->IsLoaded());
    list->Refresh();
    EXPECT_EQ(Sent("GET", "end_type_compatibilities"), 1u);
    Answer("GET", "end_type_compatibilities", kCompatibilitiesAnswer);
    list->Reset();
    EXPECT_EQ(list->Refresh().size(), 2u);
    EXPECT_EQ(Sent("GET", "end_type_compatibilities"), 2u);

    QelPipingPipeInstanceDimensionList::FreeInstance();
    UseUnreachableService();
    EXPECT_TRUE(QelPipingPipeInstanceDimensionList::Instance()->IsEmpty());
    // An unreachable service is treated like a failed answer: the list is empty and loaded.
    EXPECT_TRUE(QelPipingPipeInstanceDimensionList::Instance()->IsLoaded());
}

TEST_F(ListsListCaches, ARefreshUpdatesHeldRecordsInPlaceAndAddsNone) {
    QelPipingEndTypeCompatibilityList* list = QelPipingEndTypeCompatibilityList::Instance();
    const auto held = list->FindById(2);
    // After Reset only the held pointer is listed, so the refresh below can add nothing but update
    // it.
    list->Reset();
    EXPECT_TRUE(list->IsEmpty());
    list->Add(held);
    Answer("GET", "end_type_compatibilities", R"({"end_type_compatibilities": [
        {"id": 2, "first_end_type_id": 3, "second_end_type_id": 3}, {"id": 9, "first_end_type_id": 1}]})");
    // Id 2 is updated in place through the held pointer, and the new id 9 is not taken into the
    // list.
    list->Refresh();
    EXPECT_EQ(Ids(list->Records()), (std::vector<int>{2}));
    EXPECT_EQ(held->GetFirstEndType(), EndType(3));  // the finder's earlier result sees the change
    EXPECT_EQ(list->FindById(2), held);
}

TEST_F(ListsListCaches, AddingRecords) {
    QelPipingEndTypeCompatibilityList* list = QelPipingEndTypeCompatibilityList::Instance();
    // An empty vector or an empty shared list gives code 3.
    EXPECT_EQ(list->AddList(std::vector<Compatibility>{}).GetCode(), 3);
    EXPECT_EQ(list->AddList(QelPipingEndTypeCompatibilityList::SharedList{}).GetCode(), 3);
    // Both records are unsaved and skipped, yet the code is 0 and the list keeps its 2 fetched
    // records.
    EXPECT_EQ(list->AddList(std::vector<Compatibility>{Joint(1, 3), Joint(3, 3)}).GetCode(), 0);
    EXPECT_EQ(list->Size(), 2u);  // unsaved records are not taken

    EXPECT_EQ(list->AddList(std::vector<Compatibility>{Joint(1, 3, 7), Joint(3, 3)}).GetCode(), 0);
    EXPECT_EQ(Ids(list->Records()), (std::vector<int>{1, 2, 7}));
    EXPECT_NE(list->FindById(7), nullptr);

    const auto shared = std::make_shared<Compatibility>(Joint(3, 1, 8));
    // The saved shared pointer is stored itself, not copied; the unsaved record and the nullptr
    // are skipped.
    EXPECT_EQ(list->AddList({shared, std::make_shared<Compatibility>(Joint(3, 1)), nullptr}).GetCode(), 0);
    EXPECT_EQ(Ids(list->Records()), (std::vector<int>{1, 2, 7, 8}));
    EXPECT_EQ(list->FindById(8), shared);  // the pointer itself

    const auto unsaved = std::make_shared<Compatibility>(Joint(2, 3));
    EXPECT_EQ(list->Add(unsaved).GetCode(), 0);
    // Add, unlike AddList, takes unsaved records and adds equal ones again, so the size goes from
    // 4 to 6.
    EXPECT_EQ(list->Add(Joint(2, 3)).GetCode(), 0);  // no duplicate test
    EXPECT_EQ(list->Size(), 6u);
    EXPECT_EQ(list->Find(Joint(2, 3)), unsaved);  // the first equal one
}

TEST_F(ListsListCaches, FindersNeverAnswerNull) {
    QelPipingEndTypeCompatibilityList* list = QelPipingEndTypeCompatibilityList::Instance();
    // A record of id 0 is listed, yet FindById(0) below still answers a default record.
    list->Add(Joint(1, 1, 0));
    for (int id : {0, -1, 99}) {
        const auto found = list->FindById(id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Id(), -1) << id;
    }
    // Each miss makes a new default record, so two misses never share a pointer.
    EXPECT_NE(list->FindById(0), list->FindById(0));  // a new default each time
    EXPECT_EQ(list->Find(Joint(3, 3))->Id(), -1);
    EXPECT_EQ(list->Size(), 3u);

    // FindOrAdd: an invalid record is not added; a valid one once.
    EXPECT_EQ(list->FindOrAdd(Compatibility())->Id(), -1);
    EXPECT_EQ(list->Size(), 3u);
    const auto added = list->FindOrAdd(Joint(3, 3));
    EXPECT_EQ(list->Size(), 4u);
    EXPECT_EQ(list->FindOrAdd(Joint(3, 3)), added);
    EXPECT_EQ(list->Size(), 4u);
    // A record with id 1 gives the listed record 1, although that record's second schedule is 11
    // and not 10.
    EXPECT_EQ(list->FindOrAdd(Joint(1, 2, 1)), list->FindById(1));
}

TEST_F(ListsListCaches, PruneNewAndCreateNewOfCompatibilities) {
    QelPipingEndTypeCompatibilityList* list = QelPipingEndTypeCompatibilityList::Instance();
    service_.ClearRequests();
    // With every listed record saved, CreateNew returns 3 and sends no request.
    EXPECT_EQ(list->CreateNew().GetCode(), 3);  // every record is saved
    EXPECT_EQ(service_.RequestCount(), 0u);

    // noFirst is unsaved and lacks a first end type; savedNoFirst lacks one too but has id 5.
    const auto noFirst = std::make_shared<Compatibility>(nullptr, EndType(1), Schedule(10), Schedule(10));
    const auto postable = std::make_shared<Compatibility>(Joint(3, 1));
    const auto savedNoFirst = std::make_shared<Compatibility>(nullptr, EndType(1), nullptr, nullptr);
    savedNoFirst->SetId(5);
    list->Add(noFirst);
    list->Add(postable);
    list->Add(savedNoFirst);
    // This answer nests the created records under "new".
    Answer("POST", "end_type_compatibilities", R"({"end_type_compatibilities": {"new": [
        {"id": 30, "first_end_type_id": 3, "second_end_type_id": 1, "first_schedule_id": 10, "second_schedule_id": 10}]}})");
    EXPECT_EQ(list->CreateNew().GetCode(), 0);
    EXPECT_EQ(postable->Id(), 30);  // in place
    EXPECT_EQ(Sent("POST", "end_type_compatibilities"), 1u);
    // Only postable is posted: the unsaved record without a first end type and the saved record
    // are both left out of the body.
    EXPECT_EQ(Compact(LastBody("POST", "end_type_compatibilities")),
              R"({"end_type_compatibilities":[{"first_end_type_id":3,"first_schedule_id":10,)"
              R"("second_end_type_id":1,"second_schedule_id":10}]})");

    list->Add(std::make_shared<Compatibility>(Joint(2, 3)));
    EXPECT_EQ(list->PruneNew().GetCode(), 0);
    // PruneNew removes only the unsaved record without a first end type. The saved id 5 stays, and
    // so does the complete unsaved Joint(2, 3).
    EXPECT_EQ(Ids(list->Records()), (std::vector<int>{1, 2, 30, 5, -1}));  // only noFirst went
}

TEST_F(ListsListCaches, DimensionsPruneTheIncompleteAndPostTheCompleteUnsavedRecords) {
    QelPipingPipeInstanceDimensionList* list = QelPipingPipeInstanceDimensionList::Instance();
    const auto complete = std::make_shared<Dimension>(Wall(21, 10));
    const auto noSchedule = std::make_shared<Dimension>(Wall(21, 10));
    noSchedule->SetSchedule(nullptr);
    const auto noSize = std::make_shared<Dimension>(Wall(20, 11));
    noSize->SetSize(nullptr);
    list->Add(complete);
    list->Add(noSchedule);
    list->Add(noSize);

    // What the user entered survives the prune and is what gets posted.
    EXPECT_EQ(list->PruneNew().GetCode(), 0);
    std::vector<int> ids;
    for (const auto& record : list->Records()) ids.push_back(record->Id());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(list->Records().back(), complete);

    // Unlike the compatibilities answer, this answer is a plain array.
    Answer("POST", "pipe_instance_dimensions", R"({"pipe_instance_dimensions": [{"id": 40, "size_id": 21,
        "schedule_id": 10}]})");
    EXPECT_EQ(list->CreateNew().GetCode(), 0);
    EXPECT_EQ(complete->Id(), 40);
    EXPECT_EQ(Sent("POST", "pipe_instance_dimensions"), 1u);
    // The body holds only the complete record. Its unit, with no unit set, is sent as unit_id -1.
    EXPECT_EQ(Compact(LastBody("POST", "pipe_instance_dimensions")),
              R"({"pipe_instance_dimensions":[{"size_id":21,"schedule_id":10,"unit_id":-1}]})");
}

TEST_F(ListsListCaches, FindBySizeAndScheduleComparesRecordsByEquality) {
    QelPipingPipeInstanceDimensionList* list = QelPipingPipeInstanceDimensionList::Instance();
    const auto sizeCopy = std::make_shared<QelPipingSize>(*Size(21));
    const auto byName = std::make_shared<QelPipingSize>(L"DN10", L"", L"");
    // A copy of size 21 finds record 2, so sizes are compared by equality and not by pointer.
    EXPECT_EQ(list->FindBySizeAndSchedule(sizeCopy, Schedule(11))->Id(), 2);
    // A size built only from the name DN10 matches record 1, whose size is 20.
    EXPECT_EQ(list->FindBySizeAndSchedule(byName, Schedule(10))->Id(), 1);
    EXPECT_EQ(list->FindBySizeAndSchedule(Size(20), Schedule(11))->Id(), -1);
    EXPECT_EQ(list->FindBySizeAndSchedule(std::make_shared<QelPipingSize>(), Schedule(10))->Id(), -1);
    // A default size, a null size and a null schedule all give a default record of id -1.
    EXPECT_EQ(list->FindBySizeAndSchedule(nullptr, Schedule(10))->Id(), -1);
    EXPECT_EQ(list->FindBySizeAndSchedule(Size(20), nullptr)->Id(), -1);

    // A listed record without a size compares as a default size.
    list->Add(Dimension(nullptr, Schedule(10), QelModelUnitValue(QelModelUnitType::LENGTH)));
    EXPECT_EQ(list->FindBySizeAndSchedule(Size(22), Schedule(10))->Id(), -1);
}

}  // namespace
}  // namespace quelmarin
