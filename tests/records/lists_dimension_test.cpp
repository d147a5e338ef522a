// Pipe instance dimensions: wall areas, the JSON form (a plain thickness with
// "unit_id" written, only an array of unit entries read), identity-based
// equality, and the REST operations against the loopback service.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/records/QelPipingPipeInstanceDimension.h"
#include "records/lists_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::FromJsonText;
using testing::JsonOf;
using Dimension = QelPipingPipeInstanceDimension;

// Used only to build the expected wall areas.
constexpr double kPi = 3.141592653589793;
constexpr int kOrganization = 3;
// Answer for the organisation's master catalog: a unit system whose length unit is id 2.
constexpr const char* kMetricAnswer = R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})";

class ListsDimension : public testing::ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        AnswerCatalogue();
    }

    // The default unit system is the metric one (lengths in mm, unit 2).
    void UseMetricOrganization() {
        SetOrganization(kOrganization);
        AnswerMasterCatalog(kOrganization, kMetricAnswer);
    }

    static std::shared_ptr<QelPipingSize> Size(int id) { return QelPipingSizeGlobal::Instance()->FindById(id); }
    static std::shared_ptr<QelPipingSchedule> Schedule(int id) {
        return QelPipingScheduleGlobal::Instance()->FindById(id);
    }
    // Copies the cached unit, so the id must already be in the cache.
    static QelModelUnit Unit(int id) { return *QelModelUnitGlobal::Instance()->FindById(id); }

    // A dimension of a cached size and schedule with a thickness in mm.
    static Dimension Of(int sizeId, int scheduleId, double millimetres, int id = -1) {
        // The thickness is stored as a value in unit 2, millimetres.
        Dimension record(Size(sizeId), Schedule(scheduleId), QelModelUnitValue(Unit(2), millimetres));
        record.SetId(id);
        return record;
    }
};

// The area is the outer section minus the inner one, taking the thickness off each side. Round
// size 20 with thickness 1 gives pi(25 - 16), which is outer radius 5 and inner radius 4.
// Rectangular size 21 gives 10 x 20 minus 8 x 18 = 56. A thickness of 5 leaves no bore, so the
// whole section is wall.
TEST_F(ListsDimension, WallAreaFollowsTheSizesShape) {
    const QelModelUnit millimetre = Unit(2);
    EXPECT_NEAR(Of(20, 10, 1.0).GetWallArea(millimetre), 9.0 * kPi, 1e-9);  // pi (25 - 16)
    EXPECT_NEAR(Of(21, 10, 1.0).GetWallArea(millimetre), 56.0, 1e-9);       // 200 - 8 x 18
    EXPECT_NEAR(Of(20, 10, 5.0).GetWallArea(millimetre), 25.0 * kPi, 1e-9);  // all wall: the full section
    EXPECT_EQ(Of(20, 10, 0.0).GetWallArea(millimetre), 0.0);
    EXPECT_EQ(Of(22, 10, 1.0).GetWallArea(millimetre), 0.0);                 // size without shape
    EXPECT_EQ(Dimension().GetWallArea(millimetre), 0.0);                      // no size
    EXPECT_EQ(Of(20, 10, 1.0).GetThicknessIn(millimetre), 1.0);
    // GetThicknessIn does not convert: a value held only in unit 2 reads as 0 in unit 3.
    EXPECT_EQ(Of(20, 10, 1.0).GetThicknessIn(Unit(3)), 0.0);  // no value in inches
}

// Thickness is written only when it is above zero, while unit_id is always written. A size or
// schedule is written only when its id is not negative, so a size with id 0 still appears.
TEST_F(ListsDimension, WritesThicknessOnlyAboveZeroAndTheUnitAlways) {
    Dimension zeroSize(std::make_shared<QelPipingSize>(L"Z", L"", L""), Schedule(10),
                       QelModelUnitValue(QelModelUnitType::LENGTH));
    zeroSize.GetSize()->SetId(0);
    const struct {
        Dimension record;
        const char* expected;
    } cases[] = {
        {Dimension(), R"({"unit_id":-1})"},  // no default system: no unit id to name
        {Of(20, 11, 2.5, 9), R"({"id":9,"size_id":20,"schedule_id":11,"unit_id":2,"thickness":2.5})"},
        {Of(20, 11, 0.0), R"({"size_id":20,"schedule_id":11,"unit_id":2})"},
        {Dimension(std::make_shared<QelPipingSize>(), nullptr, QelModelUnitValue(Unit(2), 1.5)),
         R"({"unit_id":2,"thickness":1.5})"},  // a default size has no id to write
        {zeroSize, R"({"size_id":0,"schedule_id":10,"unit_id":-1})"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonOf(c.record), c.expected);
}

// With the metric organisation set, an empty thickness names unit 2. A read without any thickness
// gets the mm unit from the default system.
TEST_F(ListsDimension, TheDefaultSystemNamesTheUnitOfAnEmptyThickness) {
    UseMetricOrganization();
    EXPECT_EQ(JsonOf(Dimension()), R"({"unit_id":2})");
    const Dimension read = FromJsonText<Dimension>(R"({"size_id": 20})");
    ASSERT_TRUE(read.GetUnit());
    EXPECT_EQ(read.GetUnit()->GetAbbreviation(), L"mm");
    EXPECT_EQ(read.GetUnit()->GetId(), 2);
}

// A plain number for thickness is ignored on read, though unit_id still resolves to the cached
// unit pointer. Only an array of entries, each with a unit id and a value, fills the thickness.
TEST_F(ListsDimension, ReadsTheThicknessOnlyFromUnitEntries) {
    const Dimension plain = FromJsonText<Dimension>(R"({"thickness": 2.5, "unit_id": 3})");
    EXPECT_FALSE(plain.GetThickness().HasValues());
    EXPECT_EQ(plain.GetUnit(), QelModelUnitGlobal::Instance()->FindById(3));  // the cached unit itself

    const Dimension entries =
        FromJsonText<Dimension>(R"({"id": 5, "size_id": 20, "schedule": {"id": 11}, "thickness": [{"id": 2, "value": 2.5}]})");
    EXPECT_EQ(entries.Id(), 5);
    EXPECT_EQ(entries.GetThicknessIn(Unit(2)), 2.5);
    EXPECT_EQ(entries.GetSize(), Size(20));
    EXPECT_EQ(entries.GetSchedule(), Schedule(11));
    // No default system: the unit is a default unit, never null.
    ASSERT_TRUE(entries.GetUnit());
    EXPECT_EQ(entries.GetUnit()->GetId(), -1);

    // Unknown size and schedule ids resolve to default records with id -1.
    const Dimension unknown = FromJsonText<Dimension>(R"({"size_id": 99, "schedule_id": 99})");
    EXPECT_EQ(unknown.GetSize()->Id(), -1);
    EXPECT_EQ(unknown.GetSchedule()->Id(), -1);

    // For a non-object document FromJson returns code 3 and keeps the id and the size unchanged.
    Dimension kept = Of(20, 10, 1.0, 4);
    QelJsonDocument document;
    QelJsonParseUtf8(document, "[]");
    EXPECT_EQ(kept.FromJson(document).GetCode(), 3);
    EXPECT_EQ(kept.Id(), 4);
    EXPECT_EQ(kept.GetSize(), Size(20));
}

TEST_F(ListsDimension, TheJsonConstructorReadsDeleteCounts) {
    // restrict_delete_counts is read into the delete counts; a count of 2 for fittings makes
    // CanDelete false.
    const Dimension read = FromJsonText<Dimension>(R"({"id": 3, "restrict_delete_counts": {"fittings": 2}})");
    EXPECT_FALSE(read.GetDeleteCounts().CanDelete());
    EXPECT_EQ(read.GetDeleteCounts().RestrictDeleteCounts().at(L"fittings"), 2);
}

TEST_F(ListsDimension, GettersNeverAnswerNull) {
    const Dimension empty;
    // A default size and schedule are built on each call, so two calls return different objects.
    ASSERT_TRUE(empty.GetSize() && empty.GetSchedule());
    EXPECT_NE(empty.GetSize(), empty.GetSize());  // a new default each time, not kept
    EXPECT_FALSE(Dimension::IsValid(nullptr));
    EXPECT_FALSE(Dimension::IsValid(&empty));
    const Dimension valid = Of(20, 10, 1.0);
    // IsValid needs both a size and a schedule; the thickness plays no part, as noSchedule shows.
    EXPECT_TRUE(Dimension::IsValid(&valid));
    const Dimension noSchedule(Size(20), nullptr, QelModelUnitValue(QelModelUnitType::LENGTH));
    EXPECT_FALSE(Dimension::IsValid(&noSchedule));
}

TEST_F(ListsDimension, EqualityAndOrderPreferIdsThenTheVeryRecords) {
    const Dimension copiedSize(std::make_shared<QelPipingSize>(*Size(20)), Schedule(10),
                               QelModelUnitValue(QelModelUnitType::LENGTH));
    const struct {
        Dimension a;
        Dimension b;
        bool equal;
    } cases[] = {
        {Of(20, 10, 1.0), Of(20, 10, 2.0), true},
        {Of(20, 10, 1.0), Of(20, 11, 1.0), false},
        {Of(20, 10, 1.0), copiedSize, false},
        {Of(20, 10, 1.0, 5), Of(21, 11, 1.0, 5), true},
        {Of(20, 10, 1.0, 5), Of(20, 10, 1.0, 6), false},
        {Dimension(), Dimension(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // The ordering puts id 3 before id 9 even though its size is 21. Without ids, it falls back to
    // an order between the size records in which one of two different sizes comes first.
    EXPECT_TRUE(Of(21, 10, 1.0, 3) < Of(20, 10, 1.0, 9));
    EXPECT_FALSE(Of(20, 10, 1.0, 9) < Of(21, 10, 1.0, 3));
    const Dimension a = Of(20, 10, 1.0);
    const Dimension b = Of(21, 10, 1.0);
    EXPECT_NE(a < b, b < a);  // some fixed order of the size records
    EXPECT_FALSE(a < a);
}

// Create takes the id from either the first element of the plural array or the singular object. An
// empty array gives code 5; an error body or an empty answer gives code 1.
TEST_F(ListsDimension, CreateAndCreateListReadTheAnswers) {
    const struct {
        const char* answer;
        int code;
        int id;
    } cases[] = {
        {R"({"pipe_instance_dimensions": [{"id": 61, "size_id": 20, "schedule_id": 10}]})", 0, 61},
        {R"({"pipe_instance_dimension": {"id": 62}})", 0, 62},
        {R"({"pipe_instance_dimensions": []})", 5, -1},
        {R"({"errors": ["size is missing"]})", 1, -1},
        {"", 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Answer("POST", "pipe_instance_dimensions", c.answer);
        Dimension record = Of(20, 10, 2.5);
        EXPECT_EQ(record.Create().GetCode(), c.code);
        EXPECT_EQ(record.Id(), c.id);
    }
    // The body carries unit_id and the thickness in mm, but no id, since the record is still at
    // -1.
    EXPECT_EQ(Compact(LastBody("POST", "pipe_instance_dimensions")),
              R"({"pipe_instance_dimensions":[{"size_id":20,"schedule_id":10,"unit_id":2,"thickness":2.5}]})");

    const auto first = std::make_shared<Dimension>(Of(20, 10, 1.0));
    const auto second = std::make_shared<Dimension>(Of(21, 11, 1.0));
    // The answer lists the records in reverse order. CreateList matches them by size and schedule,
    // and also reads the thickness entries into the matched record.
    Answer("POST", "pipe_instance_dimensions", R"({"pipe_instance_dimensions": [
        {"id": 72, "size_id": 21, "schedule_id": 11, "thickness": [{"id": 2, "value": 1.0}]},
        {"id": 71, "size_id": 20, "schedule_id": 10}]})");
    EXPECT_EQ(Dimension::CreateList({first, second}).GetCode(), 0);
    EXPECT_EQ(first->Id(), 71);
    EXPECT_EQ(second->Id(), 72);
    EXPECT_EQ(second->GetThicknessIn(Unit(2)), 1.0);

    // Clearing first means the count covers only this call: one list POST after the 422, then one
    // POST per record.
    service_.ClearRequests();
    Answer("POST", "pipe_instance_dimensions", R"({"errors": ["no"]})", 422);
    EXPECT_EQ(Dimension::CreateList({first, second}).GetCode(), 1);
    EXPECT_EQ(Sent("POST", "pipe_instance_dimensions"), 3u);  // the list, then one by one
}

TEST_F(ListsDimension, FetchAndDelete) {
    // The non-object entry 4 is skipped, so the list holds a single record.
    Answer("GET", "pipe_instance_dimensions", R"({"pipe_instance_dimensions": [{"id": 1, "size_id": 21}, 4]})");
    const std::vector<Dimension> list = Dimension::FetchList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetSize(), Size(21));

    Dimension unsaved = Of(20, 10, 1.0);
    service_.ClearRequests();
    // A negative id is refused before any request is sent.
    EXPECT_EQ(unsaved.Delete().GetCode(), 3);
    EXPECT_EQ(service_.RequestCount(), 0u);

    Answer("DELETE", "pipe_instance_dimensions/0", R"({"deleted": true})");
    Dimension zero = Of(20, 10, 1.0, 0);
    EXPECT_EQ(zero.Delete().GetCode(), 0);
    // A successful delete of id 0 resets the id to -1.
    EXPECT_EQ(zero.Id(), -1);

    Dimension gone = Of(20, 10, 1.0, 8);  // no route: the service answers with an error
    EXPECT_EQ(gone.Delete().GetCode(), 1);
    EXPECT_EQ(gone.Id(), 8);
}

}  // namespace
}  // namespace quelmarin
