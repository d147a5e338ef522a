// Pipe length limits: read from JSON (bare numbers in the default unit
// system's length unit) and from the host's parameter table (in the unit
// system the table names), and the repair of lengths read without a unit.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelJson.h"
#include "common/records/QelPipingLengthLimits.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

using testing::ParseJson;
using Table = QelPipingLengthLimits::Table;

class UnitsLengthLimits : public testing::UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        AnswerUnits();
        AnswerUnitSystems();
        // Organization 77's master catalogue names the Metric system with length unit 2 (mm). Bare
        // JSON numbers are read in this length unit.
        AnswerMasterCatalog(77, R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})");
        // Setting the organization lets the master catalogue request go out, since it is only sent
        // when an organization is current.
        SetOrganization(77);
    }
    // Precondition: the id must be one of the units in the units answer (2, 3, 9, 11, 12 or 20),
    // because FindById's result is dereferenced without a check.
    static QelModelUnit Cached(int id) { return *QelModelUnitGlobal::Instance()->FindById(id); }
    static std::shared_ptr<QelModelUnitSystem> SystemNamed(const wchar_t* name) {
        return QelModelUnitSystemGlobal::Instance()->FindByName(name);
    }
};

TEST_F(UnitsLengthLimits, FromJson) {
    QelJsonDocument document;
    // The document mixes a bare number, numeric texts ("6000", "2") and a value list with an
    // explicit unit id. Bare numbers and texts land in mm (unit 2), and the list keeps its inch
    // unit (3).
    ParseJson(document, R"({"min_length": 100.0, "max_length": "6000", "max_overall_length": [{"id": 3, "value": 240.0}],
                           "min_bends": "2", "max_bends": 5})");
    const QelPipingLengthLimits limits(document);
    EXPECT_EQ(100.0, limits.GetMinLength().GetValue(Cached(2)));
    EXPECT_EQ(6000.0, limits.GetMaxLength().GetValue(Cached(2)));
    EXPECT_EQ(240.0, limits.GetMaxOverallLength().GetValue(Cached(3)));
    // A bare number gives exactly one unit value, not one per known length unit.
    EXPECT_EQ(1u, limits.GetMinLength().GetValues().size());
    EXPECT_TRUE(limits.GetMaxLength().IsValid());
    EXPECT_EQ(2, limits.GetMinBends());
    EXPECT_EQ(5, limits.GetMaxBends());
}

// An integer max_length (6000) and null or fractional members keep the start values. A non-numeric
// bend text sets 0, and a negative bend count is taken as it is. A document that is no object
// returns code 3 and changes nothing.
TEST_F(UnitsLengthLimits, FromJsonKeepsWhatItCannotRead) {
    const struct {
        const char* json;
        int code;
        double maxLength;
        int minBends;
        int maxBends;
    } cases[] = {
        // The start: max length 1000 mm, bends 1 and 9.
        {R"({"max_length": 6000})", 0, 1000.0, 1, 9},
        {R"({"max_length": null, "min_bends": 2.5, "max_bends": null})", 0, 1000.0, 1, 9},
        {R"({"min_bends": "x", "max_bends": "12"})", 0, 1000.0, 0, 12},
        {R"({"max_length": 6000.0, "max_bends": -3})", 0, 6000.0, 1, -3},
        {"{}", 0, 1000.0, 1, 9},
        {"null", 3, 1000.0, 1, 9},
        {"[]", 3, 1000.0, 1, 9},
    };
    for (const auto& c : cases) {
        // Each case starts fresh from mm, max length 1000 and bends min 1, max 9. The constructor
        // takes the max bends (9) before the min bends (1).
        QelPipingLengthLimits limits(Cached(2), 0.0, 1000.0, 0.0, 9, 1);
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(c.code, limits.FromJson(document).GetCode()) << c.json;
        EXPECT_EQ(c.maxLength, limits.GetMaxLength().GetValue(Cached(2))) << c.json;
        EXPECT_EQ(c.minBends, limits.GetMinBends()) << c.json;
        EXPECT_EQ(c.maxBends, limits.GetMaxBends()) << c.json;
    }
}

TEST_F(UnitsLengthLimits, FromTableInTheNamedUnitSystem) {
    // PRO_UNIT_SYS names Imperial, so the table's lengths are in inch (unit 3). The unknown
    // COMMENT key is skipped, and so are rows with fewer than two cells.
    const Table rows = {
        {QelValue("PRO_UNIT_SYS"), QelValue("Imperial")},
        {QelValue("MAX_LEN"), QelValue(240.0)},
        {QelValue("MIN_LEN"), QelValue(12)},
        {QelValue("MAX_OVERALL_LEN"), QelValue("480")},  // a text is no number
        {QelValue("MAX_BENDS"), QelValue(4)},
        {QelValue("MIN_BENDS"), QelValue(1)},
        {QelValue("COMMENT"), QelValue("ignored")},
        {QelValue("MIN_BENDS")},  // too short: skipped
        {},
    };
    QelPipingLengthLimits limits;
    EXPECT_EQ(0, limits.FromTable(rows).GetCode());
    EXPECT_EQ(240.0, limits.GetMaxLength().GetValue(Cached(3)));
    EXPECT_EQ(12.0, limits.GetMinLength().GetValue(Cached(3)));
    // The MAX_OVERALL_LEN text reads as 0.0, yet the length still holds an inch value.
    EXPECT_EQ(0.0, limits.GetMaxOverallLength().GetValue(Cached(3)));
    EXPECT_TRUE(limits.GetMaxOverallLength().HasValue(Cached(3)));
    EXPECT_EQ(4, limits.GetMaxBends());
    EXPECT_EQ(1, limits.GetMinBends());
    // An empty table gives code 3.
    EXPECT_EQ(3, QelPipingLengthLimits(Table{}).FromTable(Table{}).GetCode());
}

// Rows are read in order, so MAX_LEN comes before the unit system is known and is stored without a
// unit. MIN_LEN, read after it, gets inch.
TEST_F(UnitsLengthLimits, LengthsBeforeTheUnitSystemAreRepaired) {
    const Table rows = {
        {QelValue("MAX_LEN"), QelValue(240.0)},
        {QelValue("PRO_UNIT_SYS"), QelValue("Imperial")},
        {QelValue("MIN_LEN"), QelValue(6.0)},
    };
    QelPipingLengthLimits limits(rows);
    const QelModelUnit before = limits.GetMaxLength().GetFirstUnit();
    EXPECT_FALSE(QelModelUnit::IsValid(&before));
    EXPECT_EQ(240.0, limits.GetMaxLength().GetFirstValue());
    EXPECT_FALSE(limits.GetMaxOverallLength().HasValues());

    // AssignUnitSystem gives the unit-less values the system's length unit (inch here) without
    // adding a second value.
    EXPECT_EQ(0, limits.AssignUnitSystem(SystemNamed(L"Imperial")).GetCode());
    EXPECT_EQ(240.0, limits.GetMaxLength().GetValue(Cached(3)));
    EXPECT_EQ(1u, limits.GetMaxLength().GetValues().size());
    // A length that had its unit, and a length without values, stay.
    EXPECT_EQ(6.0, limits.GetMinLength().GetValue(Cached(3)));
    EXPECT_FALSE(limits.GetMaxOverallLength().HasValues());

    // A second system changes nothing now that the lengths have a unit.
    EXPECT_EQ(0, limits.AssignUnitSystem(SystemNamed(L"Metric")).GetCode());
    EXPECT_EQ(240.0, limits.GetMaxLength().GetValue(Cached(3)));
    EXPECT_FALSE(limits.GetMaxLength().HasValue(Cached(2)));
}

// The cache holds "Metric", not "metric", so the lookup finds no system and MAX_LEN keeps no unit.
TEST_F(UnitsLengthLimits, UnknownSystemNamesAndBadSystems) {
    // A system the cache does not hold leaves the lengths without a unit.
    const Table rows = {{QelValue("PRO_UNIT_SYS"), QelValue("metric")}, {QelValue("MAX_LEN"), QelValue(5.0)}};
    QelPipingLengthLimits limits(rows);
    const QelModelUnit unit = limits.GetMaxLength().GetFirstUnit();
    EXPECT_FALSE(QelModelUnit::IsValid(&unit));

    // A null system and a default-constructed system both return code 3 and leave the value 5.0 as
    // it is.
    EXPECT_EQ(3, limits.AssignUnitSystem(nullptr).GetCode());
    EXPECT_EQ(3, limits.AssignUnitSystem(std::make_shared<QelModelUnitSystem>()).GetCode());
    EXPECT_FALSE(QelModelUnit::IsValid(&unit));
    EXPECT_EQ(5.0, limits.GetMaxLength().GetFirstValue());
}

TEST(UnitsLengthLimitsNumbers, RatioAndProduct) {
    const struct {
        double a;
        double b;
        double ratio;
        double product;
    } cases[] = {
        {6.0, 3.0, 2.0, 18.0}, {6.0, 0.0, 0.0, 0.0}, {6.0, -2.0, 0.0, -12.0}, {-1.0, 4.0, -0.25, -4.0},
    };
    for (const auto& c : cases) {
        // Ratio gives 0 when the divisor is zero or negative: 6 / -2 gives 0, while -1 / 4 gives
        // -0.25. Product is a plain multiplication.
        EXPECT_EQ(c.ratio, QelPipingLengthLimits::Ratio(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.product, QelPipingLengthLimits::Product(c.a, c.b)) << c.a << " * " << c.b;
    }
}

TEST(UnitsLengthLimitsNumbers, SettersAndDefaults) {
    QelPipingLengthLimits limits;
    // A default object has no length values, but its lengths are still typed as lengths and the
    // bends are 0.
    EXPECT_FALSE(limits.GetMaxLength().HasValues());
    EXPECT_TRUE(limits.GetMaxLength().GetUnitType().IsLength());
    EXPECT_EQ(0, limits.GetMaxBends());
    QelModelUnit metre(L"Metre", QelModelUnitType(QelModelUnitType::LENGTH), L"m");
    metre.SetId(9);
    limits.SetMaxLength(QelModelUnitValue(metre, 6.0));
    limits.SetMinBends(2);
    EXPECT_EQ(6.0, limits.GetMaxLength().GetValue(metre));
    EXPECT_EQ(2, limits.GetMinBends());
}

}  // namespace
}  // namespace quelmarin
