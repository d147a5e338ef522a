// Model units: the kinds of quantity and their texts, the unit record's JSON
// form and comparisons, the length units with their sizes and conversions,
// the typed units, and the GET operations against the loopback service.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/files/QelJson.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitType.h"
#include "common/records/QelModelUnitTyped.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::JsonOf;
using testing::ParseJson;
using testing::Utf8;

QelModelUnit Unit(int id, const wchar_t* name, int type, const wchar_t* abbreviation) {
    QelModelUnit unit(name, QelModelUnitType(type), abbreviation);
    unit.SetId(id);
    return unit;
}

// ----- Kinds of quantity -----

TEST(UnitsUnitType, ParseNamesTheKind) {
    // Each case pairs a text with the kind number Parse must give, -1 meaning no kind. Letter case
    // is ignored ("Length_Unit", "Temperature"). WEIGHT and MASS give the same kind 2. Leading
    // spaces, plurals and texts that are nothing but "unit" are rejected.
    const struct {
        const wchar_t* text;
        int kind;
    } cases[] = {
        {L"LENGTH", 0},       {L"Length_Unit", 0},   {L"length_unit", 0}, {L"angle_unit", 1},
        {L"WEIGHT", 2},       {L"MASS", 2},          {L"mass_unit", 2},   {L"weight_unit", 2},
        {L"time", 3},         {L"force_unit", 4},    {L"Temperature", 5}, {L"custom_unit", 6},
        // Every "_UNIT" goes, wherever it stands.
        {L"_unitLENGTH_unit", 0},
        {L"", -1},            {L"lengths", -1},      {L"unit", -1},       {L"_unit", -1},
        {L" length", -1},     {L"kg", -1},
    };
    for (const auto& c : cases) {
        // The static Parse and the constructor from a string are both checked, so the two reading
        // paths must agree on every text.
        EXPECT_EQ(c.kind, QelModelUnitType::Parse(c.text)) << Utf8(c.text);
        EXPECT_EQ(c.kind, QelModelUnitType(QelString(c.text)).GetNumber()) << Utf8(c.text);
    }
}

// Numbers outside 0..6 all behave alike: -1, 7 and 42 give an empty display text, the bare key
// "_unit" and IsValid false.
TEST(UnitsUnitType, TextsAndKeyTextsOfEveryNumber) {
    const struct {
        int number;
        const char* text;
        const char* key;
        bool valid;
    } cases[] = {
        {-1, "", "_unit", false},
        {0, "LENGTH", "length_unit", true},
        {1, "ANGLE", "angle_unit", true},
        {2, "WEIGHT", "weight_unit", true},
        {3, "TIME", "time_unit", true},
        {4, "FORCE", "force_unit", true},
        {5, "TEMPERATURE", "temperature_unit", true},
        {6, "CUSTOM", "custom_unit", true},
        {7, "", "_unit", false},
        {42, "", "_unit", false},
    };
    for (const auto& c : cases) {
        const QelModelUnitType type(c.number);
        // ToString gives the upper-case display name and KeyText the lower-case key form; for
        // example, 5 gives "TEMPERATURE" and "temperature_unit".
        EXPECT_EQ(c.text, Utf8(type.ToString())) << c.number;
        EXPECT_EQ(c.key, Utf8(type.KeyText())) << c.number;
        EXPECT_EQ(c.valid, type.IsValid()) << c.number;
        // The web service's names read back as the kind they were written for.
        if (c.valid) {
            // Only valid numbers round-trip, because an invalid number's key is the bare "_unit",
            // which Parse turns into -1.
            EXPECT_EQ(c.number, QelModelUnitType::Parse(type.KeyText()));
        }
    }
    EXPECT_TRUE(QelModelUnitType(QelModelUnitType::LENGTH).IsLength());
    EXPECT_TRUE(QelModelUnitType(QelModelUnitType::TEMPERATURE).IsTemperature());
    // A default-constructed kind must not report CUSTOM, so the default cannot pass for the last
    // named kind.
    EXPECT_FALSE(QelModelUnitType().IsCustom());
}

// Incrementing stops at END: stepping CUSTOM (6) gives 7, and a second step stays at 7 instead of
// leaving the range.
TEST(UnitsUnitType, IncrementStopsAtTheEnd) {
    QelModelUnitType type(QelModelUnitType::CUSTOM);
    EXPECT_EQ(7, (++type).GetNumber());
    EXPECT_EQ(7, (++type).GetNumber());
    // Both forms give the stepped value.
    QelModelUnitType other(QelModelUnitType::LENGTH);
    // Unlike post-increment on an int, this expression yields the stepped value 1, not the old 0,
    // so callers must not rely on getting the previous kind back.
    EXPECT_EQ(1, (other++).GetNumber());
    int steps = 0;
    // Walking from LENGTH until END visits the seven kinds 0 through 6 exactly once.
    for (QelModelUnitType kind(QelModelUnitType::LENGTH); kind != QelModelUnitType(QelModelUnitType::END); ++kind) {
        ++steps;
    }
    EXPECT_EQ(7, steps);
    EXPECT_TRUE(QelModelUnitType(3) < QelModelUnitType(4));
}

// ----- The unit record -----

TEST(UnitsUnitJson, WritesAllFourMembersAlways) {
    // Empty members are written anyway, and the compared text fixes the key order: id, name,
    // abbreviation, unit_type.
    EXPECT_EQ(Compact(R"({"id": -1, "name": "", "abbreviation": "", "unit_type": "_unit"})"), JsonOf(QelModelUnit()));
    EXPECT_EQ(Compact(R"({"id": 2, "name": "Millimetre", "abbreviation": "mm", "unit_type": "length_unit"})"),
              JsonOf(Unit(2, L"Millimetre", 0, L"mm")));
}

TEST(UnitsUnitJson, FromJsonReadsWhatIsThereAndReportsTheType) {
    // Each case gives the JSON, the expected result code, and the four fields after reading.
    const struct {
        const char* json;
        int code;
        int id;
        const char* name;
        const char* abbreviation;
        int type;
    } cases[] = {
        // The start is Unit(1, "Old", WEIGHT, "kg").
        {R"({"id": 5, "name": "Metre", "abbreviation": "m"})", 3, 5, "Metre", "m", 2},
        {R"({"unit_type": "force_unit"})", 0, 1, "Old", "kg", 4},
        {R"({"unit_type": 4, "name": "N"})", 3, 1, "N", "kg", 2},
        {R"({"unit_type": "furlongs"})", 0, 1, "Old", "kg", -1},
        {R"({"id": 7.5, "name": null, "abbreviation": 3, "unit_type": "LENGTH"})", 0, 1, "Old", "kg", 0},
        {R"({"id": "8", "unit_type": null})", 3, 1, "Old", "kg", 2},
        {"null", 3, 1, "Old", "kg", 2},
        {"[]", 3, 1, "Old", "kg", 2},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        ParseJson(document, c.json);
        // Every case starts from a fresh Unit(1, "Old", WEIGHT, "kg"), so each expected field
        // shows whether that member was taken or kept.
        QelModelUnit unit = Unit(1, L"Old", 2, L"kg");
        // The code depends only on unit_type. It is 0 when unit_type is a string, even "furlongs",
        // which sets the kind to -1. It is 3 when unit_type is absent, null or a number, or when
        // the document is not an object. Other members are taken only with the matching JSON kind,
        // so 7.5, "8", null and 3 leave the old values.
        EXPECT_EQ(c.code, unit.FromJson(document).GetCode()) << c.json;
        EXPECT_EQ(c.id, unit.GetId()) << c.json;
        EXPECT_EQ(c.name, Utf8(unit.GetName())) << c.json;
        EXPECT_EQ(c.abbreviation, Utf8(unit.GetAbbreviation())) << c.json;
        EXPECT_EQ(c.type, unit.GetUnitType().GetNumber()) << c.json;
    }
}

// Writing a record and then reading it through the document constructor gives back all four
// fields; kind WEIGHT is written as "weight_unit" and parses back to 2.
TEST(UnitsUnitJson, WrittenUnitReadsBackEqual) {
    const QelModelUnit unit = Unit(12, L"Pound", 2, L"lb");
    QelJsonDocument document;
    ParseJson(document, JsonOf(unit));
    const QelModelUnit read(document);
    EXPECT_EQ(12, read.GetId());
    EXPECT_EQ("Pound", Utf8(read.GetName()));
    EXPECT_EQ("lb", Utf8(read.GetAbbreviation()));
    EXPECT_EQ(QelModelUnitType(QelModelUnitType::WEIGHT), read.GetUnitType());
}

TEST(UnitsUnitCompare, EqualityPrefersIdsThenAbbreviationAndType) {
    // When both ids are set, the ids decide: 5 equals 5 despite different abbreviations, and 5
    // differs from 6. When one id is -1, the abbreviation (case-sensitive, so "mm" differs from
    // "MM") and the kind decide. The name never takes part.
    const struct {
        QelModelUnit a;
        QelModelUnit b;
        bool equal;
    } cases[] = {
        {Unit(5, L"Metre", 0, L"m"), Unit(5, L"Inch", 0, L"in"), true},
        {Unit(5, L"Metre", 0, L"m"), Unit(6, L"Metre", 0, L"m"), false},
        {Unit(5, L"Metre", 0, L"m"), Unit(-1, L"Other", 0, L"m"), true},
        {Unit(0, L"A", 0, L"mm"), Unit(0, L"B", 0, L"mm"), true},
        {Unit(-1, L"", 0, L"mm"), Unit(-1, L"", -1, L"mm"), false},
        {Unit(-1, L"", 0, L"mm"), Unit(-1, L"", 0, L"MM"), false},
        {QelModelUnit(), QelModelUnit(), true},
    };
    for (const auto& c : cases) {
        // Each pair is checked in both directions and through !=, so == stays symmetric and !=
        // stays its exact negation.
        EXPECT_EQ(c.equal, c.a == c.b) << Utf8(c.a.GetAbbreviation()) << " / " << Utf8(c.b.GetAbbreviation());
        EXPECT_EQ(c.equal, c.b == c.a);
        EXPECT_EQ(!c.equal, c.a != c.b);
    }
}

TEST(UnitsUnitCompare, OrderingPrefersIdsThenNames) {
    // Set ids decide the order: 3 sorts before 9 although Zeta follows Alpha, and 3 ties with 3
    // whatever the names. Two units without an id (-1) fall back to their names compared by
    // character code, so upper-case "B" sorts before lower-case "a".
    const struct {
        QelModelUnit a;
        QelModelUnit b;
        bool less;
        bool greater;
    } cases[] = {
        {Unit(3, L"Zeta", 0, L"z"), Unit(9, L"Alpha", 0, L"a"), true, false},
        {Unit(3, L"Alpha", 0, L"a"), Unit(3, L"Zeta", 0, L"z"), false, false},
        {Unit(3, L"Zeta", 0, L"z"), Unit(-1, L"Alpha", 0, L"a"), false, true},
        {Unit(-1, L"Alpha", 0, L"a"), Unit(0, L"Beta", 0, L"b"), true, false},
        {Unit(-1, L"B", 0, L"a"), Unit(-1, L"a", 0, L"b"), true, false},  // by character code
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.less, c.a < c.b) << Utf8(c.a.GetName()) << " < " << Utf8(c.b.GetName());
        EXPECT_EQ(c.greater, c.b < c.a) << Utf8(c.b.GetName()) << " < " << Utf8(c.a.GetName());
    }
}

// IsValid needs a kind in 0..6 and a non-empty abbreviation, but neither an id nor a name. The
// static forms take a pointer and answer for null with false and id -1.
TEST(UnitsUnitCompare, ValidityAndNullSafeStatics) {
    const QelModelUnit valid = Unit(-1, L"", 5, L"C");
    const QelModelUnit noType = Unit(4, L"Odd", -1, L"x");
    const QelModelUnit endType = Unit(4, L"Odd", 7, L"x");
    const QelModelUnit noAbbreviation = Unit(4, L"Odd", 0, L"");
    EXPECT_TRUE(QelModelUnit::IsValid(&valid));
    EXPECT_FALSE(QelModelUnit::IsValid(&noType));
    EXPECT_FALSE(QelModelUnit::IsValid(&endType));
    EXPECT_FALSE(QelModelUnit::IsValid(&noAbbreviation));
    EXPECT_FALSE(QelModelUnit::IsValid(nullptr));
    EXPECT_EQ(-1, QelModelUnit::GetId(nullptr));
    EXPECT_EQ(4, QelModelUnit::GetId(&noType));
}

// The copy-with-kind constructor copies the record only when its kind equals the given one.
// Otherwise the result has id -1, an empty abbreviation and kind -1.
TEST(UnitsUnitCompare, CopyOfAKindKeepsOnlyThatKind) {
    const QelModelUnit metre = Unit(9, L"Metre", 0, L"m");
    const QelModelUnit kept(metre, QelModelUnitType(QelModelUnitType::LENGTH));
    EXPECT_EQ(9, kept.GetId());
    EXPECT_EQ("Metre", Utf8(kept.GetName()));
    const QelModelUnit dropped(metre, QelModelUnitType(QelModelUnitType::WEIGHT));
    EXPECT_EQ(-1, dropped.GetId());
    EXPECT_TRUE(dropped.GetAbbreviation().empty());
    EXPECT_EQ(-1, dropped.GetUnitType().GetNumber());
}

// ----- Length units -----

TEST(UnitsLength, ParseAndTexts) {
    // ParseLengthUnit ignores letter case ("MM", "Km", "MIL") and accepts "Mile" as well as "mi".
    // It rejects leading spaces, plurals and spelled-out names such as "inch".
    const struct {
        const wchar_t* text;
        QelLengthUnit unit;
    } cases[] = {
        {L"nm", QelLengthUnit::NM}, {L"mic", QelLengthUnit::MIC}, {L"MM", QelLengthUnit::MM},
        {L"cm", QelLengthUnit::CM}, {L"m", QelLengthUnit::M},     {L"Km", QelLengthUnit::KM},
        {L"in", QelLengthUnit::IN}, {L"MIL", QelLengthUnit::MIL}, {L"ft", QelLengthUnit::FT},
        {L"mi", QelLengthUnit::MI}, {L"Mile", QelLengthUnit::MI}, {L" mm", QelLengthUnit::UNDEFINED},
        {L"", QelLengthUnit::UNDEFINED}, {L"miles", QelLengthUnit::UNDEFINED}, {L"inch", QelLengthUnit::UNDEFINED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.unit), static_cast<int>(QelModelUnitLength::ParseLengthUnit(c.text)))
            << Utf8(c.text);
    }
    // The texts are indexed by enum number: 0..5 are metric and 6..9 imperial, which the IsMetric
    // and IsImperial checks below rely on.
    const char* texts[] = {"nm", "mic", "mm", "cm", "m", "km", "in", "mil", "ft", "mi"};
    for (int number = 0; number <= 9; ++number) {
        const auto unit = static_cast<QelLengthUnit>(number);
        EXPECT_EQ(texts[number], Utf8(QelModelUnitLength::LengthUnitText(unit)));
        // Every text parses back to the number it was made from.
        EXPECT_EQ(number, static_cast<int>(QelModelUnitLength::ParseLengthUnit(QelModelUnitLength::LengthUnitText(unit))));
        const QelModelUnitLength length(unit);
        EXPECT_EQ(number <= 5, length.IsMetric()) << number;
        EXPECT_EQ(number >= 6, length.IsImperial()) << number;
    }
    EXPECT_TRUE(QelModelUnitLength::LengthUnitText(QelLengthUnit::UNDEFINED).empty());
    // UNDEFINED and 10 (one past MI) both give an empty text, and a default length unit is neither
    // metric nor imperial.
    EXPECT_TRUE(QelModelUnitLength::LengthUnitText(static_cast<QelLengthUnit>(10)).empty());
    EXPECT_FALSE(QelModelUnitLength().IsMetric());
    EXPECT_FALSE(QelModelUnitLength().IsImperial());
}

TEST(UnitsLength, FactorsToAndFromMillimetres) {
    const struct {
        QelLengthUnit unit;
        double millimetres;
    } cases[] = {
        {QelLengthUnit::NM, 1e-6},     {QelLengthUnit::MIC, 1e-3},  {QelLengthUnit::MM, 1.0},
        {QelLengthUnit::CM, 10.0},     {QelLengthUnit::M, 1000.0},  {QelLengthUnit::KM, 1e6},
        {QelLengthUnit::IN, 25.4},     {QelLengthUnit::MIL, 0.0254}, {QelLengthUnit::FT, 304.8},
        {QelLengthUnit::MI, 1609344.0},
    };
    // A relative tolerance of 1e-12 is used because decimal sizes such as 1e-6 or 0.0254 are not
    // exact in binary.
    for (const auto& c : cases) {
        const double factor = QelModelUnitLength::FactorToMillimetres(c.unit);
        EXPECT_NEAR(c.millimetres, factor, c.millimetres * 1e-12) << static_cast<int>(c.unit);
        // The from-millimetre factor must be the reciprocal of the to-millimetre factor; for IN
        // that is 1/25.4.
        EXPECT_DOUBLE_EQ(1.0 / factor, QelModelUnitLength::FactorFromMillimetres(c.unit));
    }
    // The imperial sizes are the products of inches, in double precision.
    EXPECT_EQ(12.0 * 25.4, QelModelUnitLength::FactorToMillimetres(QelLengthUnit::FT));
    // Units without a size have none either way, never an infinite one.
    for (QelLengthUnit unit : {QelLengthUnit::UNDEFINED, static_cast<QelLengthUnit>(10)}) {
        // Zero both ways means no reciprocal is ever taken of a zero size.
        EXPECT_EQ(0.0, QelModelUnitLength::FactorToMillimetres(unit));
        EXPECT_EQ(0.0, QelModelUnitLength::FactorFromMillimetres(unit));
    }
}

// Each expected result is the value times the source unit's millimetre size divided by the
// target's. For example, 2 ft = 2 × 304.8 / 25.4 = 24 in, and 50.8 mm = 50.8 / 25.4 = 2 in.
TEST(UnitsLength, Convert) {
    const struct {
        const wchar_t* from;
        const wchar_t* to;
        double value;
        double expected;
    } cases[] = {
        {L"in", L"mm", 1.0, 25.4},   {L"mil", L"mm", 1.0, 0.0254}, {L"mi", L"km", 1.0, 1.609344},
        {L"ft", L"in", 2.0, 24.0},   {L"mm", L"in", 50.8, 2.0},    {L"m", L"m", 3.5, 3.5},
        {L"nm", L"mic", 1000.0, 1.0}, {L"cm", L"m", -250.0, -2.5}, {L"mm", L"ft", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        // The result is preset to -99, so a conversion that reported success without writing a
        // result would fail the check.
        double result = -99.0;
        EXPECT_EQ(0, QelModelUnitLength::Convert(QelModelUnitLength(c.from), QelModelUnitLength(c.to), c.value, result)
                         .GetCode())
            << Utf8(c.from) << " -> " << Utf8(c.to);
        // The tolerance is relative plus 1e-15, so the 0.0 case still gets a tolerance above zero.
        EXPECT_NEAR(c.expected, result, std::fabs(c.expected) * 1e-12 + 1e-15) << Utf8(c.from) << " -> " << Utf8(c.to);
    }
}

TEST(UnitsLength, ConvertRefusesUnitsWithoutASize) {
    // A LENGTH unit of the catalogue whose abbreviation names no length unit.
    const QelModelUnitLength unknown(Unit(30, L"Furlong", 0, L"fur"));
    ASSERT_TRUE(QelModelUnit::IsValid(&unknown));
    const QelModelUnitLength mm(L"mm");
    const QelModelUnitLength notALengthUnit(Unit(11, L"Kilogram", 2, L"kg"));
    const struct {
        QelModelUnitLength from;
        QelModelUnitLength to;
    } cases[] = {
        {QelModelUnitLength(), mm}, {mm, QelModelUnitLength()}, {unknown, mm}, {mm, unknown}, {notALengthUnit, mm},
    };
    for (const auto& c : cases) {
        double result = 7.0;
        // Code 3 is returned whenever either side lacks a size, including a weight unit, and the
        // result variable keeps its old 7.0.
        EXPECT_EQ(3, QelModelUnitLength::Convert(c.from, c.to, 1.0, result).GetCode());
        EXPECT_EQ(7.0, result);
    }
}

// Each typed unit built from a record keeps the record part only when the record's kind is its
// own; otherwise the id is -1 and the record is not valid.
TEST(UnitsTyped, ConstructionKeepsOnlyTheOwnKind) {
    const QelModelUnit metre = Unit(9, L"Metre", 0, L"m");
    const QelModelUnit kilogram = Unit(11, L"Kilogram", 2, L"kg");
    const QelModelUnit heavyM = Unit(13, L"Heavy", 2, L"m");

    const QelModelUnitWeight weightFromLength(metre);
    EXPECT_EQ(-1, weightFromLength.GetId());
    EXPECT_FALSE(QelModelUnit::IsValid(&weightFromLength));
    const QelModelUnitWeight weight(kilogram);
    EXPECT_EQ(11, weight.GetId());

    // A weight unit with the abbreviation "m": no unit part, the length unit
    // read from the abbreviation all the same.
    const QelModelUnitLength lengthFromWeight(heavyM);
    EXPECT_EQ(-1, lengthFromWeight.GetId());
    EXPECT_TRUE(lengthFromWeight.GetAbbreviation().empty());
    EXPECT_EQ(QelLengthUnit::M, lengthFromWeight.GetLengthUnit());

    const QelModelUnitLength length(metre);
    EXPECT_EQ(9, length.GetId());
    EXPECT_EQ("m", Utf8(length.GetLengthUnitText()));

    const QelModelUnitAngle angle(Unit(40, L"Degree", 1, L"deg"));
    const QelModelUnitTime time(Unit(20, L"Second", 3, L"s"));
    const QelModelUnitForce force(Unit(21, L"Newton", 4, L"N"));
    const QelModelUnitTemperature temperature(Unit(22, L"Kelvin", 5, L"K"));
    EXPECT_EQ(40, angle.GetId());
    EXPECT_EQ(20, time.GetId());
    EXPECT_EQ(21, force.GetId());
    EXPECT_EQ(22, temperature.GetId());
    // A typed unit of another kind is dropped in the same way: a force unit built from a time unit
    // has id -1.
    EXPECT_EQ(-1, QelModelUnitForce(time).GetId());
}

TEST(UnitsTyped, LengthFromTextOrLengthUnit) {
    // The abbreviation keeps the text exactly as given, while the length unit is matched without
    // regard to case. The kind is set to LENGTH, but no id or name.
    const QelModelUnitLength upper(L"MM");
    EXPECT_EQ("MM", Utf8(upper.GetAbbreviation()));  // kept as written
    EXPECT_EQ(QelModelUnitType(QelModelUnitType::LENGTH), upper.GetUnitType());
    EXPECT_EQ(QelLengthUnit::MM, upper.GetLengthUnit());
    EXPECT_EQ(-1, upper.GetId());
    EXPECT_TRUE(upper.GetName().empty());

    // An unknown text gives UNDEFINED, an empty abbreviation and kind -1, so the result is not a
    // valid record.
    const QelModelUnitLength unknown(L"yard");
    EXPECT_EQ(QelLengthUnit::UNDEFINED, unknown.GetLengthUnit());
    EXPECT_TRUE(unknown.GetAbbreviation().empty());
    EXPECT_EQ(-1, unknown.GetUnitType().GetNumber());

    const QelModelUnitLength feet(QelLengthUnit::FT);
    EXPECT_EQ("ft", Utf8(feet.GetAbbreviation()));
    EXPECT_TRUE(feet.GetUnitType().IsLength());
    // UNDEFINED has no text, so the abbreviation stays empty and IsValid fails.
    const QelModelUnitLength none(QelLengthUnit::UNDEFINED);
    EXPECT_FALSE(QelModelUnit::IsValid(&none));

    // Typed lengths compare by their length unit alone.
    EXPECT_TRUE(QelModelUnitLength(L"mm") == QelModelUnitLength(Unit(2, L"Millimetre", 0, L"mm")));
    EXPECT_TRUE(QelModelUnitLength(L"in") != QelModelUnitLength(L"mm"));
}

// ----- GET operations -----

using UnitsUnitRest = testing::UnitsFixture;

TEST_F(UnitsUnitRest, FetchListReadsTheUnitsOfTheService) {
    // The fixture's answer holds six units. The one at index 4 is written as "mass_unit" and reads
    // as WEIGHT; the one at index 5 reads as TIME.
    AnswerUnits();
    const auto units = QelModelUnit::FetchList();
    ASSERT_EQ(6u, units.size());
    EXPECT_EQ(2, units[0].GetId());
    EXPECT_EQ("Millimetre", Utf8(units[0].GetName()));
    EXPECT_TRUE(units[4].GetUnitType().IsWeight());  // "mass_unit"
    EXPECT_TRUE(units[5].GetUnitType().IsTime());

    // Checks the method, the path and the two headers the fetch sends; the expected header texts
    // are the ones the fixture sets up.
    const auto request = service_.LastRequest();
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ(ApiPath("units"), request.path);
    EXPECT_EQ("JWT tok-42", request.Header("Authorization"));
    EXPECT_EQ("app", request.Header("X-Quelmarin-Client"));
}

TEST_F(UnitsUnitRest, FetchOneUnit) {
    // A single fetch reads the unit from the "unit" member of the answer object.
    service_.Answer("GET", ApiPath("units/5"), 200,
                    R"({"unit": {"id": 5, "name": "Foot", "abbreviation": "ft", "unit_type": "length_unit"}})");
    const QelModelUnit unit = QelModelUnit::Fetch(5);
    EXPECT_EQ(5, unit.GetId());
    EXPECT_EQ("ft", Utf8(unit.GetAbbreviation()));

    // No id asks for the list, whose answer holds no single unit.
    AnswerUnits();
    for (int id : {0, -1}) {
        // The requests are cleared so that LastRequest is the one made by this Fetch.
        service_.ClearRequests();
        const QelModelUnit none = QelModelUnit::Fetch(id);
        EXPECT_EQ(-1, none.GetId());
        EXPECT_EQ(ApiPath("units"), service_.LastRequest().path);
    }
}

TEST_F(UnitsUnitRest, FailedRequestsGiveNothing) {
    // A 500 answer, a 200 answer whose body is not JSON, and a stopped service all give an empty
    // list; Fetch on a stopped service gives a unit with id -1. Each Answer replaces the previous
    // answer for the same path.
    service_.Answer("GET", ApiPath("units"), 500, R"({"error": "boom", "status": 500})");
    EXPECT_TRUE(QelModelUnit::FetchList().empty());
    service_.Answer("GET", ApiPath("units"), 200, "not json");
    EXPECT_TRUE(QelModelUnit::FetchList().empty());
    service_.Stop();
    EXPECT_TRUE(QelModelUnit::FetchList().empty());
    EXPECT_EQ(-1, QelModelUnit::Fetch(3).GetId());
}

TEST(UnitsUnitReference, ReadIdFromJson) {
    const struct {
        const char* json;
        int id;
    } cases[] = {
        {R"({"unit_id": 7})", 7},
        {R"({"unit_id": null, "unit": {"id": 5}})", 0},
        {R"({"unit_id": "7"})", 0},
        {R"({"unit": {"id": 5, "abbreviation": "mm"}})", 5},
        {R"({"unit": {"name": "x"}})", -1},
        {R"({"unit": null})", 0},
        {"{}", 0},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        ParseJson(document, c.json);
        // Any unit_id member is taken first: an integer gives its value, while null or a string
        // gives 0 without looking at "unit". Otherwise a "unit" object gives its id, or -1 when it
        // has none. A null "unit" or an empty object gives 0.
        EXPECT_EQ(c.id, QelModelUnit::ReadIdFromJson(document)) << c.json;
    }
    // These are the key names used in the service's JSON for one unit, the list and a reference by
    // id.
    EXPECT_EQ("unit", Utf8(QelModelUnit::SingularKey()));
    EXPECT_EQ("units", Utf8(QelModelUnit::PluralKey()));
    EXPECT_EQ("unit_id", Utf8(QelModelUnit::IdKey()));
}

}  // namespace
}  // namespace quelmarin
