// Unit values: entries read from and written to JSON with their units
// resolved through the unit cache, look-ups by unit and by unit system, the
// custom unit, and the rule by which records read a length member.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelJson.h"
#include "common/records/QelModelUnitValue.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::JsonOf;
using testing::ParseJson;
using testing::Utf8;

// Answers the units list before each test, so the unit cache can fill from the loopback service
// when it is first used.
class UnitsValue : public testing::UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        AnswerUnits();
    }
    // The id must be one the cache holds, because the found pointer is dereferenced directly.
    static QelModelUnit Cached(int id) { return *QelModelUnitGlobal::Instance()->FindById(id); }
};

TEST_F(UnitsValue, ReadsAnArrayOfEntries) {
    QelModelUnitValue value{QelModelUnitType(QelModelUnitType::LENGTH)};
    QelJsonDocument document;
    // Each entry's id is resolved through the unit cache, and a numeric text such as "1.0" counts
    // as a number.
    ParseJson(document, R"([{"id": 3, "value": 25.4}, {"id": 9, "value": "1.0"}])");
    EXPECT_EQ(0, value.FromJson(document).GetCode());
    ASSERT_EQ(2u, value.GetValues().size());
    EXPECT_EQ(25.4, value.GetValue(Cached(3)));
    EXPECT_EQ(1.0, value.GetValue(Cached(9)));
    EXPECT_TRUE(value.IsValid());

    // Read again into the same value: unit 3 is replaced, unit 9 stays.
    ParseJson(document, R"({"id": 3, "value": 1.5})");
    EXPECT_EQ(0, value.FromJson(document).GetCode());
    EXPECT_EQ(1.5, value.GetValue(Cached(3)));
    EXPECT_EQ(1.0, value.GetValue(Cached(9)));
}

TEST_F(UnitsValue, OneEntry) {
    // ReadEntry returns 0 for any object and 3 when the document is null or an array. An entry is
    // stored only if its integer id is in the cache. A stored entry whose value is not a
    // floating-point number or a text gets -1. A text is read from its leading number, so
    // "12.75mm" gives 12.75 and "abc" gives 0.
    const struct {
        const char* json;
        int code;
        bool stored;
        double number;
    } cases[] = {
        {R"({"id": 3, "value": 25.4})", 0, true, 25.4},
        {R"({"id": 3, "value": 2.5e1})", 0, true, 25.0},
        // Only floating-point numbers and numeric texts are numbers here.
        {R"({"id": 3, "value": 25})", 0, true, -1.0},
        {R"({"id": 3})", 0, true, -1.0},
        {R"({"id": 3, "value": null})", 0, true, -1.0},
        {R"({"id": 3, "value": true})", 0, true, -1.0},
        {R"({"id": 3, "value": "abc"})", 0, true, 0.0},
        {R"({"id": 3, "value": "12.75mm"})", 0, true, 12.75},
        // Units the cache does not hold are dropped.
        {R"({"id": 999, "value": 1.5})", 0, false, 0.0},
        {R"({"value": 1.5})", 0, false, 0.0},
        {R"({"id": "3", "value": 1.5})", 0, false, 0.0},
        {R"({"id": 0, "value": 1.5})", 0, false, 0.0},
        {"null", 3, false, 0.0},
        {"[1]", 3, false, 0.0},
    };
    for (const auto& c : cases) {
        QelModelUnitValue value{QelModelUnitType(QelModelUnitType::LENGTH)};
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(c.code, value.ReadEntry(document).GetCode()) << c.json;
        // GetValue gives 0 for a unit without an entry. That is why dropped cases expect 0.0 while
        // stored non-numbers expect -1.0.
        EXPECT_EQ(c.stored, value.HasValue(Cached(3))) << c.json;
        EXPECT_EQ(c.stored ? 1u : 0u, value.GetValues().size()) << c.json;
        EXPECT_EQ(c.number, value.GetValue(Cached(3))) << c.json;
    }
}

TEST_F(UnitsValue, WholeValuesOfOtherKinds) {
    // For a whole document, scalars, an empty array and an empty object give code 0 and no
    // entries, while null gives 3. In the last case, the non-object 7 is skipped, both objects are
    // stored, and the final entry's code 0 is returned.
    const struct {
        const char* json;
        int code;
        size_t entries;
    } cases[] = {
        {"12.5", 0, 0},
        {R"("12.5")", 0, 0},
        {"true", 0, 0},
        {"[]", 0, 0},
        {"{}", 0, 0},
        {"null", 3, 0},
        // An array goes on past a bad entry; the code is the last entry's.
        {R"([null, {"id": 2, "value": 1.5}])", 0, 1},
        {R"([{"id": 2, "value": 1.5}, null])", 3, 1},
        {R"([{"id": 2, "value": 1.5}, 7, {"id": 3, "value": 2.5}])", 0, 2},
    };
    for (const auto& c : cases) {
        QelModelUnitValue value{QelModelUnitType(QelModelUnitType::LENGTH)};
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(c.code, value.FromJson(document).GetCode()) << c.json;
        EXPECT_EQ(c.entries, value.GetValues().size()) << c.json;
    }
}

TEST_F(UnitsValue, WritesEntriesInUnitOrder) {
    // An empty value is written as an empty array.
    EXPECT_EQ("[]", JsonOf(QelModelUnitValue(QelModelUnitType(QelModelUnitType::LENGTH))));

    QelJsonDocument document;
    ParseJson(document, R"([{"id": 9, "value": 0.5}, {"id": 2, "value": 500.0}, {"id": 3, "value": 19.685}])");
    const QelModelUnitValue value(QelModelUnitType(QelModelUnitType::LENGTH), document);
    const std::string written = JsonOf(value);
    // Entries are written in unit order (ids 2, 3, 9), whatever order they were read in.
    EXPECT_EQ(Compact(R"([{"id": 2, "value": 500.0}, {"id": 3, "value": 19.685}, {"id": 9, "value": 0.5}])"), written);

    // What is written reads back to the same entries.
    ParseJson(document, written);
    const QelModelUnitValue back(QelModelUnitType(QelModelUnitType::LENGTH), document);
    EXPECT_EQ(value.GetValues(), back.GetValues());
    // The first unit is the lowest in unit order, here id 2 with value 500.
    EXPECT_EQ(2, back.GetFirstUnit().GetId());
    EXPECT_EQ(500.0, back.GetFirstValue());
}

TEST_F(UnitsValue, EmptyValuesAndMissingEntries) {
    // An empty value is invalid. Its first value is 0, its first unit is a default one with id -1,
    // and GetValue gives 0 for any unit and for null.
    const QelModelUnitValue empty{QelModelUnitType(QelModelUnitType::LENGTH)};
    EXPECT_FALSE(empty.HasValues());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(0.0, empty.GetFirstValue());
    EXPECT_EQ(-1, empty.GetFirstUnit().GetId());
    EXPECT_EQ(0.0, empty.GetValue(Cached(2)));
    EXPECT_EQ(0.0, empty.GetValue(nullptr));

    // Entries but no kind: not valid.
    QelJsonDocument document;
    ParseJson(document, R"({"id": 2, "value": 3.0})");
    // Entries are read even when the kind is -1, but the value is still invalid. Unit 3 gives 0
    // simply because only unit 2 has an entry.
    const QelModelUnitValue untyped(QelModelUnitType(), document);
    EXPECT_TRUE(untyped.HasValues());
    EXPECT_FALSE(untyped.IsValid());
    EXPECT_EQ(0.0, untyped.GetValue(Cached(3)));
}

TEST_F(UnitsValue, AUnitWithoutIdIsLookedUpInTheCache) {
    // By abbreviation and kind: the cached millimetre, with its id.
    const QelModelUnitValue known(QelModelUnitLength(L"mm"), 12.0);
    EXPECT_EQ(QelModelUnitType(QelModelUnitType::LENGTH), known.GetUnitType());
    EXPECT_EQ(2, known.GetFirstUnit().GetId());
    EXPECT_EQ(12.0, known.GetValue(Cached(2)));
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));

    // A unit the cache does not know becomes a unit that is no unit.
    const QelModelUnitValue unknown(QelModelUnitLength(L"ft"), 3.0);
    // "ft" is not in the cached answer. The value is kept under a unit that fails IsValid, and the
    // kind still comes from the typed unit.
    EXPECT_TRUE(unknown.GetUnitType().IsLength());
    EXPECT_FALSE(QelModelUnit::IsValid(&unknown.GetValues().begin()->first));
    EXPECT_EQ(3.0, unknown.GetFirstValue());
}

TEST_F(UnitsValue, AUnitWithIdIsTakenAsItIs) {
    QelModelUnit unit(L"Yard", QelModelUnitType(QelModelUnitType::LENGTH), L"yd");
    unit.SetId(77);
    // A unit that already has an id is stored directly: no cache instance is created and no
    // request is sent.
    const QelModelUnitValue value(unit, 4.0);
    EXPECT_EQ(77, value.GetFirstUnit().GetId());
    EXPECT_EQ("yd", Utf8(value.GetFirstUnit().GetAbbreviation()));
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());
    EXPECT_EQ(0u, service_.RequestCount());
}

TEST_F(UnitsValue, ValueInAUnitSystem) {
    AnswerUnitSystems();
    QelJsonDocument document;
    // The same three entries are read into values of four kinds. Each value's kind chooses which
    // of the system's units is asked for.
    ParseJson(document, R"([{"id": 2, "value": 25.4}, {"id": 3, "value": 1.0}, {"id": 11, "value": 4.0}])");
    const QelModelUnitValue length(QelModelUnitType(QelModelUnitType::LENGTH), document);
    const QelModelUnitValue weight(QelModelUnitType(QelModelUnitType::WEIGHT), document);
    const QelModelUnitValue custom(QelModelUnitType(QelModelUnitType::CUSTOM), document);
    const QelModelUnitValue untyped(QelModelUnitType(), document);

    const auto metric = QelModelUnitSystemGlobal::Instance()->FindByName(L"Metric");
    const auto imperial = QelModelUnitSystemGlobal::Instance()->FindByName(L"Imperial");
    ASSERT_TRUE(QelModelUnitSystem::IsValid(metric));
    // With the fixture's systems, Metric gives unit 2 for length and 11 for weight, and Imperial
    // gives unit 3 for length. Both the shared pointer and the reference form are accepted.
    EXPECT_EQ(25.4, length.GetValueInSystem(metric));
    EXPECT_EQ(1.0, length.GetValueInSystem(*imperial));
    EXPECT_EQ(4.0, weight.GetValueInSystem(metric));
    EXPECT_EQ(0.0, weight.GetValueInSystem(imperial));  // no entry in pounds
    EXPECT_EQ(0.0, custom.GetValueInSystem(metric));
    // CUSTOM, an untyped value and a null system all give 0.
    EXPECT_EQ(0.0, untyped.GetValueInSystem(metric));
    EXPECT_EQ(0.0, length.GetValueInSystem(std::shared_ptr<QelModelUnitSystem>()));
}

TEST_F(UnitsValue, CustomUnit) {
    QelModelUnit part(L"Bar", QelModelUnitType(QelModelUnitType::CUSTOM), L"bar");
    QelModelUnit first = part;
    first.SetId(50);
    // Built from the two lists, the custom unit keeps both lists, with the duplicate in the second
    // list intact.
    QelModelUnitCustom custom(std::vector<QelModelUnit>{first}, std::vector<QelModelUnit>{first, first});
    EXPECT_FALSE(QelModelUnit::IsValid(&custom));  // the lists leave the unit part a default one
    EXPECT_EQ(1u, custom.GetFirstList().size());
    EXPECT_EQ(2u, custom.GetSecondList().size());

    QelJsonDocument document;
    ParseJson(document, R"({"id": 60, "name": "Bar", "abbreviation": "bar", "unit_type": "custom_unit"})");
    // Read from JSON, the record fields are taken and both lists stay empty.
    const QelModelUnitCustom fromJson(document);
    EXPECT_EQ(60, fromJson.GetId());
    EXPECT_TRUE(fromJson.GetFirstList().empty());

    const QelModelUnitValue value(fromJson, 2.5);
    EXPECT_TRUE(value.GetUnitType().IsCustom());
    // The custom unit's validity and value come from the custom unit the value was built with.
    EXPECT_TRUE(value.IsCustomUnitValid());
    EXPECT_EQ(2.5, value.GetCustomUnitValue());
    EXPECT_EQ(60, value.GetFirstUnit().GetId());
    // The custom unit is used as it is: no unit cache.
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());

    const QelModelUnitValue copy = QelModelUnitValue(custom, 1.0);
    // The value holds its own copy of the custom unit, lists included, and it reports invalid
    // because the list-built record part is a default one.
    EXPECT_EQ(2u, copy.GetCustomUnit().GetSecondList().size());
    EXPECT_FALSE(copy.IsCustomUnitValid());
    // A value of another kind carries a custom unit with empty lists.
    EXPECT_TRUE(QelModelUnitValue(QelModelUnitType(QelModelUnitType::LENGTH)).GetCustomUnit().GetFirstList().empty());
}

// ----- Length members of records -----

class UnitsLengthMember : public UnitsValue {
protected:
    void SetUp() override {
        UnitsValue::SetUp();
        AnswerUnitSystems();
        // The master catalogue for organization 77 names Metric as the default system with length
        // unit id 2.
        AnswerMasterCatalog(77, R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})");
    }

    // The field before the read: 7 m.
    static QelModelUnitValue Before() { return QelModelUnitValue(Cached(9), 7.0); }
};

TEST_F(UnitsLengthMember, ReadsInTheDefaultSystemsLengthUnit) {
    // Selecting organization 77 makes the catalogue's default system apply. A floating-point
    // number or a text replaces the field with one entry in length unit 2, and "wide" reads as 0.
    // An array is read as entries and replaces the field, so [] leaves no entries. Integers, null,
    // objects, booleans and a missing member return false and keep the field.
    SetOrganization(77);
    const struct {
        const char* json;
        bool replaced;
        size_t entries;
        int unitId;
        double number;
    } cases[] = {
        {R"({"len": 12.5})", true, 1, 2, 12.5},
        {R"({"len": "12.5"})", true, 1, 2, 12.5},
        {R"({"len": "wide"})", true, 1, 2, 0.0},
        {R"({"len": [{"id": 3, "value": 0.5}]})", true, 1, 3, 0.5},
        {R"({"len": []})", true, 0, -1, 0.0},
        // Anything else keeps the field.
        {R"({"len": 12})", false, 1, 9, 7.0},
        {R"({"len": null})", false, 1, 9, 7.0},
        {R"({"len": {"id": 3, "value": 0.5}})", false, 1, 9, 7.0},
        {R"({"len": false})", false, 1, 9, 7.0},
        {R"({"other": 12.5})", false, 1, 9, 7.0},
    };
    for (const auto& c : cases) {
        QelModelUnitValue field = Before();
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(c.replaced, QelModelUnitValue::ReadLengthMember(document, L"len", field)) << c.json;
        EXPECT_EQ(c.unitId, field.GetFirstUnit().GetId()) << c.json;
        EXPECT_EQ(c.number, field.GetFirstValue()) << c.json;
        EXPECT_EQ(c.entries, field.GetValues().size()) << c.json;
        // Every case leaves the field with kind LENGTH, whether it was replaced or kept.
        EXPECT_TRUE(field.GetUnitType().IsLength()) << c.json;
    }
    // The default system was asked for once.
    EXPECT_EQ(1u, Count("GET", MasterCatalogPath(77)));
}

TEST_F(UnitsLengthMember, WithoutDefaultSystemTheNumberHasNoUnit) {
    // No organization is selected here, so no catalogue is requested. The number is still stored,
    // under a unit that fails IsValid.
    QelModelUnitValue field = Before();
    QelJsonDocument document;
    ParseJson(document, R"({"len": 12.5})");
    EXPECT_TRUE(QelModelUnitValue::ReadLengthMember(document, L"len", field));
    EXPECT_EQ(1u, field.GetValues().size());
    const QelModelUnit unit = field.GetFirstUnit();
    EXPECT_FALSE(QelModelUnit::IsValid(&unit));
    EXPECT_EQ(12.5, field.GetFirstValue());
    EXPECT_EQ(0u, Count("GET", MasterCatalogPath(77)));
}

}  // namespace
}  // namespace quelmarin
