// Pipe sizes: their cross sections as unit values, the JSON form that follows
// the shape and takes plain numbers in the default system's length unit, the
// checks before a create, and their REST operations, against the loopback
// web service with its units, unit systems and master catalogue.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/records/QelPipingSize.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::FromJsonText;
using testing::JsonOf;
using testing::ParseJson;
using testing::Utf8;

// The organization's master catalogue uses the metric system: lengths in mm (2).
constexpr int kOrganization = 1;
constexpr const char* kMetricAnswer = R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})";

class CatalogSize : public testing::UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        AnswerUnits();
        AnswerUnitSystems();
        SetOrganization(kOrganization);
        AnswerMasterCatalog(kOrganization, kMetricAnswer);
    }

    static QelModelUnit Unit(int id) { return *QelModelUnitGlobal::Instance()->FindById(id); }
    static QelModelUnitValue Length(int unitId, double value) { return QelModelUnitValue(Unit(unitId), value); }

    const std::string sizes_ = ApiPath("sizes");
};

// ----- JSON -----

TEST_F(CatalogSize, ToJsonFollowsTheShape) {
    // Four sizes built outside the table: a circular one, a rectangular one in one unit, a
    // rectangular one whose width is in mm while its height is in inches, and a text-only one. The
    // three-text constructor takes name, description, then code. The length constructors put the
    // lengths after the name: the diameter, or the height and then the width.
    QelPipingSize circular(L"2in", Length(3, 2.5), L"", L"");
    QelPipingSize rectangular(L"R1", Length(3, 4.0), Length(3, 2.0), L"duct", L"R-1");
    QelPipingSize mixedUnits(L"R2", Length(3, 4.0), Length(2, 50.0), L"", L"");
    QelPipingSize saved(L"S", L"", L"");
    // An id of 0 is written as "id":0 in the "id 0" case, while the unset -1 of every other case
    // leaves the key out.
    saved.SetId(0);
    // An empty description or code is written as the name, as in "name only". Quotes around the
    // code are stripped ("\"H\"" becomes "H"). A code made only of quotes is written as an empty
    // code, and with no name the description stays empty too.
    const struct {
        const char* label;
        QelPipingSize size;
        const char* expected;
    } cases[] = {
        {"default", QelPipingSize(), R"({"description":""})"},
        {"name only", QelPipingSize(L"N1", L"", L""), R"({"name":"N1","code":"N1","description":"N1"})"},
        {"quotes removed", QelPipingSize(L"1/2\"", L"half", L"\"H\""),
         R"({"name":"1/2\"","code":"H","description":"half"})"},
        {"only quotes", QelPipingSize(L"", L"", L"\"\""), R"({"code":"","description":""})"},
        {"id 0", saved, R"({"id":0,"name":"S","code":"S","description":"S"})"},
        {"circular", circular,
         R"({"name":"2in","code":"2in","description":"2in","cross_section_shape":"circular","diameter":2.5,)"
         R"("unit_id":3})"},
        {"rectangular", rectangular,
         R"({"name":"R1","code":"R-1","description":"duct","cross_section_shape":"rectangular",)"
         R"("pipe_height":4.0,"pipe_width":2.0,"unit_id":3})"},
        // Every length is written in the height's unit; the width has no number in it.
        {"one unit", mixedUnits,
         R"({"name":"R2","code":"R2","description":"R2","cross_section_shape":"rectangular",)"
         R"("pipe_height":4.0,"pipe_width":0.0,"unit_id":3})"},
        // Without any number, the default system's length unit is named.
        {"circular without diameter", QelPipingSize(L"E", QelModelUnitValue(QelModelUnitType(0)), L"", L""),
         R"({"name":"E","code":"E","description":"E","cross_section_shape":"circular","diameter":0.0,"unit_id":2})"},
    };
    // The label is streamed into each failure so a broken case can be told apart from the others
    // in the table.
    for (const auto& c : cases) EXPECT_EQ(JsonOf(c.size), c.expected) << c.label;
}

// Each case starts from a circular size of 7 in. A double diameter (3.0) replaces it with 3 mm,
// the default unit. An integer 3 leaves the 7 in with code 0. The string "3" gives 3 mm but code
// 3. A non-numeric string clears it. An object or null keeps 7 in and returns code 3. The shape
// text is matched without regard to case; "oval" or "" gives -1, and a number leaves it as it was.
TEST_F(CatalogSize, FromJsonReadsLengthsInTheDefaultUnit) {
    const struct {
        const char* json;
        int code;
        int shape;
        double inMm;      // diameter in mm (unit 2)
        double inInches;  // diameter in inches (unit 3)
    } cases[] = {
        // Start: a circular size with 7 in.
        {R"({"diameter": 3, "cross_section_shape": "circular"})", 0, 0, 0.0, 7.0},
        {R"({"diameter": 3.0, "cross_section_shape": "Circular"})", 0, 0, 3.0, 0.0},
        {R"({"diameter": "3"})", 3, 0, 3.0, 0.0},
        {R"({"diameter": "wide", "cross_section_shape": "RECTANGULAR"})", 0, 1, 0.0, 0.0},
        {R"({"diameter": [{"id": 3, "value": 1.5}, {"id": 2, "value": 38.1}], "cross_section_shape": "oval"})", 0, -1,
         38.1, 1.5},
        {R"({"diameter": {"id": 3, "value": 1.5}, "cross_section_shape": 1})", 3, 0, 0.0, 7.0},
        {R"({"diameter": null, "cross_section_shape": null})", 3, 0, 0.0, 7.0},
        {R"({"cross_section_shape": ""})", 0, -1, 0.0, 7.0},
        // Plain numbers beside a usable length unit are in that unit.
        {R"({"diameter": 3.0, "unit_id": 3, "cross_section_shape": "circular"})", 0, 0, 0.0, 3.0},
        {R"({"diameter": "4.5", "unit": {"id": 3}, "cross_section_shape": "circular"})", 0, 0, 0.0, 4.5},
        {R"({"diameter": 3.0, "unit_id": 11, "cross_section_shape": "circular"})", 0, 0, 3.0, 0.0},
        {R"({"diameter": 3.0, "unit_id": 999, "cross_section_shape": "circular"})", 0, 0, 3.0, 0.0},
        {R"({"diameter": [{"id": 2, "value": 1.0}], "unit_id": 3, "cross_section_shape": "circular"})", 0, 0, 1.0,
         0.0},
    };
    // SCOPED_TRACE attaches the JSON text to every assertion in this iteration, since the table
    // has no label field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh size per case, so no case sees what an earlier one read.
        QelPipingSize size(L"S", Length(3, 7.0), L"", L"");
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(size.FromJson(document).GetCode(), c.code);
        EXPECT_EQ(size.CrossSectionShape().ToInt(), c.shape);
        // Section type comes out HOLLOW for every object case, whatever the JSON holds and
        // whatever code is returned.
        EXPECT_EQ(size.SectionType().ToInt(), QelPipingSectionType::HOLLOW);
        // GetDiameterIn returns the number stored under that exact unit, or 0.0 if there is none,
        // with no conversion. So a diameter of 3.0 read as mm gives 3.0 here and 0.0 in inches.
        EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(&size, Unit(2)), c.inMm);
        EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(&size, Unit(3)), c.inInches);
        // None of the documents carry "name", so FromJson must leave the name as constructed.
        EXPECT_EQ(size.Name(), L"S");
    }
}

TEST_F(CatalogSize, FromJsonReadsTextsWidthHeightAndDeleteCounts) {
    // The string width "12.5" is read in the default unit, mm, while the height array keeps its
    // own unit 9. A nonzero restrict count for pipes makes the size undeletable.
    const QelPipingSize size = FromJsonText<QelPipingSize>(R"({"id": 8, "name": "R8", "code": "r8", "description": "duct",
        "pipe_width": "12.5", "pipe_height": [{"id": 9, "value": 0.02}], "cross_section_shape": "rectangular",
        "restrict_delete_counts": {"pipes": 3}, "warn_delete_counts": {}})");
    EXPECT_EQ(size.Id(), 8);
    EXPECT_EQ(size.Name(), L"R8");
    EXPECT_EQ(size.Code(), L"r8");
    EXPECT_EQ(size.Description(), L"duct");
    EXPECT_TRUE(size.IsRectangular());
    EXPECT_DOUBLE_EQ(QelPipingSize::GetWidthIn(&size, Unit(2)), 12.5);
    EXPECT_DOUBLE_EQ(QelPipingSize::GetHeightIn(&size, Unit(9)), 0.02);
    EXPECT_FALSE(size.GetDeleteCounts().CanDelete());

    // Copy assignment must carry the delete counts and the length values along with the texts.
    QelPipingSize copy;
    copy = size;
    EXPECT_EQ(copy.GetDeleteCounts().RestrictDeleteCounts().at(L"pipes"), 3);
    EXPECT_DOUBLE_EQ(QelPipingSize::GetWidthIn(&copy, Unit(2)), 12.5);

    // Non-object documents: FromJson returns code 3 and keeps the name. Section type is -1 here,
    // unlike object documents, which leave it HOLLOW. FromJsonText on them yields a size without
    // an id.
    for (const char* bad : {"null", "[]", "7"}) {
        QelPipingSize kept(L"K", L"d", L"c");
        QelJsonDocument document;
        ParseJson(document, bad);
        EXPECT_EQ(kept.FromJson(document).GetCode(), 3) << bad;
        EXPECT_EQ(kept.Name(), L"K");
        EXPECT_EQ(kept.SectionType().ToInt(), -1);
        EXPECT_EQ(FromJsonText<QelPipingSize>(bad).Id(), -1);
    }
}

// "unit_id" wins over "unit.id" when both are present. A missing or null unit falls back to the
// default system's unit 2. A weight unit (11) or an unknown id (999) gives an undefined unit with
// id -1, and in that case there is no fallback.
TEST_F(CatalogSize, FromJsonResolvesTheUnit) {
    const struct {
        const char* json;
        int unitId;
        QelLengthUnit lengthUnit;
    } cases[] = {
        {R"({"unit_id": 3})", 3, QelLengthUnit::IN},
        {R"({"unit": {"id": 9}})", 9, QelLengthUnit::M},
        {R"({"unit_id": 9, "unit": {"id": 3}})", 9, QelLengthUnit::M},
        {"{}", 2, QelLengthUnit::MM},                   // the default system's length unit
        {R"({"unit_id": null})", 2, QelLengthUnit::MM},
        {R"({"unit_id": 11})", -1, QelLengthUnit::UNDEFINED},   // a weight unit is no length unit
        {R"({"unit_id": 999})", -1, QelLengthUnit::UNDEFINED},  // not among the units
    };
    for (const auto& c : cases) {
        // GetUnit returns a QelModelUnitLength, so the length unit enum is checked alongside the
        // id.
        const QelModelUnitLength unit = FromJsonText<QelPipingSize>(c.json).GetUnit();
        EXPECT_EQ(unit.GetId(), c.unitId) << c.json;
        EXPECT_EQ(unit.GetLengthUnit(), c.lengthUnit) << c.json;
    }
}

// A written size read back must compare equal. Equality goes by id and then name, so the later
// checks are what show that the code, shape, both lengths and unit survive the round trip.
TEST_F(CatalogSize, WrittenSizeReadsBackEqual) {
    QelPipingSize size(L"R1", Length(3, 4.0), Length(3, 2.0), L"duct", L"R-1");
    size.SetId(14);
    const QelPipingSize back = FromJsonText<QelPipingSize>(JsonOf(size));
    EXPECT_TRUE(back == size);
    EXPECT_EQ(back.Name(), L"R1");
    EXPECT_EQ(back.Code(), L"R-1");
    EXPECT_TRUE(back.IsRectangular());
    EXPECT_DOUBLE_EQ(QelPipingSize::GetHeightIn(&back, Unit(3)), 4.0);
    EXPECT_DOUBLE_EQ(QelPipingSize::GetWidthIn(&back, Unit(3)), 2.0);
    EXPECT_EQ(back.GetUnit().GetId(), 3);
}

// The same setup, then the organization is switched to 0, so no master catalogue gives a default
// length unit.
class CatalogSizeWithoutDefaultSystem : public CatalogSize {
protected:
    void SetUp() override {
        CatalogSize::SetUp();
        // This must come after the base SetUp, which has already selected organization 1.
        SetOrganization(0);
    }
};

// A plain number with no default unit is still stored, but under an invalid unit, and GetUnit
// reports id -1.
TEST_F(CatalogSizeWithoutDefaultSystem, PlainNumbersHaveNoUnit) {
    const QelPipingSize size = FromJsonText<QelPipingSize>(R"({"name": "S", "diameter": 3.0, "cross_section_shape": "circular"})");
    EXPECT_TRUE(size.Diameter().HasValues());
    // The values map's key is the unit, so the first key shows which unit the plain number was
    // stored under.
    EXPECT_FALSE(QelModelUnit::IsValid(&size.Diameter().GetValues().begin()->first));
    EXPECT_DOUBLE_EQ(size.Diameter().GetFirstValue(), 3.0);
    EXPECT_EQ(size.GetUnit().GetId(), -1);
    // Nothing names a unit, so no "unit_id" is written.
    EXPECT_EQ(JsonOf(size),
              R"({"name":"S","code":"S","description":"S","cross_section_shape":"circular","diameter":3.0})");
    // The master catalogue answer for organization 1 is registered by the base setup, yet it is
    // never requested once organization 0 is set.
    EXPECT_EQ(Count("GET", MasterCatalogPath(kOrganization)), 0u);
}

// ----- Accessors -----

TEST_F(CatalogSize, StaticsAreNullSafe) {
    // Each static accessor takes a null pointer. It gives false, id -1, empty texts, empty
    // length-typed values, -1.0 for lengths in a unit, and -1 for both enums.
    const QelPipingSize* none = nullptr;
    EXPECT_FALSE(QelPipingSize::IsValid(none));
    EXPECT_EQ(QelPipingSize::GetId(none), -1);
    EXPECT_TRUE(QelPipingSize::GetName(none).empty());
    EXPECT_TRUE(QelPipingSize::GetCode(none).empty());
    EXPECT_TRUE(QelPipingSize::GetDescription(none).empty());
    for (const QelModelUnitValue& value :
         {QelPipingSize::GetDiameter(none), QelPipingSize::GetHeight(none), QelPipingSize::GetWidth(none)}) {
        EXPECT_FALSE(value.HasValues());
        EXPECT_TRUE(value.GetUnitType().IsLength());
    }
    EXPECT_EQ(QelPipingSize::GetDiameterIn(none, QelModelUnit()), -1.0);
    EXPECT_EQ(QelPipingSize::GetHeightIn(none, QelModelUnit()), -1.0);
    EXPECT_EQ(QelPipingSize::GetWidthIn(none, QelModelUnit()), -1.0);
    EXPECT_EQ(QelPipingSize::GetSectionType(none).ToInt(), -1);
    EXPECT_EQ(QelPipingSize::GetCrossSectionShape(none).ToInt(), -1);

    // Name, diameter, description, then code: "c" is the code and "d" the description.
    const QelPipingSize circular(L"C", Length(2, 50.0), L"d", L"c");
    EXPECT_TRUE(QelPipingSize::IsValid(&circular));
    EXPECT_EQ(QelPipingSize::GetCode(&circular), L"c");
    EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(&circular, Unit(2)), 50.0);
    // 50 mm has no entry for inches, so the answer is 0.0 rather than a converted figure.
    EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(&circular, Unit(3)), 0.0);
    EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameter(&circular).GetFirstValue(), 50.0);
    // A real size without a height gives 0.0, not the -1.0 that a null pointer gives.
    EXPECT_EQ(QelPipingSize::GetHeightIn(&circular, Unit(2)), 0.0);
    EXPECT_EQ(QelPipingSize::GetCrossSectionShape(&circular).ToInt(), 0);
    EXPECT_FALSE(QelPipingSize::GetHeight(&circular).HasValues());

    // A unit that was never read is not valid, so a default length unit is given.
    EXPECT_EQ(circular.GetUnit().GetId(), -1);

    // These keys come from the size's resource descriptor, which is why the ids key is read from
    // QelAppServerResource::Size.
    EXPECT_EQ(QelPipingSize::SingularKey(), L"size");
    EXPECT_EQ(QelPipingSize::PluralKey(), L"sizes");
    EXPECT_EQ(QelPipingSize::IdKey(), L"size_id");
    EXPECT_EQ(QelAppServerResource::Size.IdsKey(), L"size_ids");
}

// A setter switches the shape only for a positive value. A zero height is stored but leaves the
// shape undefined, and a negative width keeps the rectangular shape. Otherwise the last positive
// diameter or height/width decides: circular, then back to rectangular.
TEST_F(CatalogSize, SettersOfTheQuantitiesSetTheShapeForPositiveValues) {
    QelPipingSize size(L"S", L"", L"");
    size.SetHeight(0.0, Unit(2));
    EXPECT_EQ(size.CrossSectionShape().ToInt(), -1);
    EXPECT_TRUE(size.Height().HasValue(Unit(2)));
    size.SetHeight(4.0, Unit(2));
    EXPECT_TRUE(size.IsRectangular());
    size.SetWidth(-1.0, Unit(2));
    EXPECT_TRUE(size.IsRectangular());
    size.SetDiameter(10.0, Unit(3));
    EXPECT_TRUE(size.IsCircular());
    EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(&size, Unit(3)), 10.0);
    size.SetWidth(2.0, Unit(2));
    EXPECT_TRUE(size.IsRectangular());
    EXPECT_DOUBLE_EQ(QelPipingSize::GetWidthIn(&size, Unit(2)), 2.0);
    // A unit without an id is taken from the unit cache by abbreviation and kind.
    size.SetDiameter(1.0, QelModelUnit(L"", QelModelUnitType::LENGTH, L"m"));
    // Unit 9 is the one that FromJsonResolvesTheUnit pairs with metres.
    EXPECT_EQ(size.Diameter().GetFirstUnit().GetId(), 9);

    // The explicit setters override whatever the quantity setters chose, so the shape becomes
    // circular even though a width is set.
    size.SetSectionType(QelPipingSectionType::SOLID);
    size.SetCrossSectionShape(QelPipingCrossSectionShape::CIRCULAR);
    size.SetCode(L"c");
    size.SetDescription(L"d");
    EXPECT_EQ(size.SectionType().ToInt(), 1);
    EXPECT_TRUE(size.IsCircular());
    EXPECT_EQ(size.Code(), L"c");
    EXPECT_EQ(size.Description(), L"d");
}

// With either id unset, sizes compare by name, so differing descriptions and codes do not matter.
// Two set ids that differ make them unequal. Ordering puts id 3 before id 4, and puts c, with no
// id and name "1in", before a.
TEST_F(CatalogSize, IdentityByIdThenName) {
    QelPipingSize a(L"2in", L"", L"");
    QelPipingSize b(L"2in", L"other", L"x");
    EXPECT_TRUE(a == b);
    a.SetId(3);
    EXPECT_TRUE(a == b);
    b.SetId(4);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);
    QelPipingSize c(L"1in", L"", L"");
    EXPECT_TRUE(c < a);
}

// ----- REST -----

TEST_F(CatalogSize, CreateChecksTheSizeBeforeSending) {
    // A circular shape without a diameter, and a width or a height alone (each sets the shape to
    // rectangular), each leave one required length missing.
    QelPipingSize noDiameter(L"C", L"", L"");
    noDiameter.SetCrossSectionShape(QelPipingCrossSectionShape::CIRCULAR);
    QelPipingSize noHeight(L"R", L"", L"");
    noHeight.SetWidth(2.0, Unit(2));
    QelPipingSize noWidth(L"R", L"", L"");
    noWidth.SetHeight(2.0, Unit(2));
    // Values whose kind is not valid.
    const QelPipingSize untyped(L"C", QelModelUnitValue(), L"", L"");
    const struct {
        QelPipingSize size;
        const char* message;
    } cases[] = {
        {QelPipingSize(), "Size is not valid"},
        {QelPipingSize(L"", Length(2, 1.0), L"d", L"c"), "Size is not valid"},
        {noDiameter, "Diameter is not valid"},
        {untyped, "Diameter is not valid"},
        {noHeight, "Height is not valid"},
        {noWidth, "Width is not valid"},
    };
    // Requests are cleared so the POST count at the end sees only the Create calls in this loop.
    service_.ClearRequests();
    for (const auto& c : cases) {
        QelPipingSize size = c.size;
        // Create is not const, so each case works on a copy of the table's size.
        const QelError result = size.Create();
        EXPECT_EQ(result.GetCode(), 9) << c.message;
        EXPECT_EQ(Utf8(result.GetMessage()), c.message);
    }
    EXPECT_EQ(Count("POST", sizes_), 0u);
}

// A "sizes" array updates the size from its first entry. An empty array gives code 5, with the
// answer as the message. A "sizes" object, a singular "size" member and a plain "size_id" number
// are ignored with code 0, while a "size_id" object supplies the id. Error, array or empty answers
// give code 1 and carry the answer text.
TEST_F(CatalogSize, CreateAnswers) {
    const struct {
        const char* answer;
        int code;
        bool answerAsMessage;
        int id;
        const wchar_t* description;
    } cases[] = {
        {R"({"sizes": [{"id": 21, "description": "from server"}]})", 0, false, 21, L"from server"},
        {R"({"sizes": []})", 5, true, -1, L"mine"},
        {R"({"sizes": {"id": 21}})", 0, false, -1, L"mine"},
        {R"({"size": {"id": 21, "description": "from server"}})", 0, false, -1, L"mine"},
        {R"({"size_id": {"id": 22}})", 0, false, 22, L"mine"},
        {R"({"size_id": 22})", 0, false, -1, L"mine"},
        {R"({"errors": {"name": ["taken"]}})", 1, true, -1, L"mine"},
        {"[]", 1, true, -1, L"mine"},
        {"", 1, true, -1, L"mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        service_.Answer("POST", sizes_, 200, c.answer);
        QelPipingSize size(L"2in", Length(3, 2.0), L"mine", L"");
        const QelError result = size.Create();
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(Utf8(result.GetMessage()), c.answerAsMessage ? c.answer : "");
        EXPECT_EQ(size.Id(), c.id);
        EXPECT_EQ(size.Description(), c.description);
        // Whatever the answer, the request body is a "sizes" array holding the one size, with its
        // description and a code defaulted from the name.
        EXPECT_EQ(LastBody("POST", "sizes"),
                  R"({"sizes":[{"name":"2in","code":"2in","description":"mine","cross_section_shape":"circular",)"
                  R"("diameter":2.0,"unit_id":3}]})");
    }
}

// When the list POST is refused with 422, CreateList retries each size through its own Create.
// There the size without a diameter fails the check and is never sent.
TEST_F(CatalogSize, CreateListRetriesThroughTheSizesOwnCreate) {
    service_.Answer("POST", sizes_, 422, R"({"errors": ["invalid"]})");
    const auto valid = std::make_shared<QelPipingSize>(L"2in", Length(3, 2.0), L"", L"");
    auto unchecked = std::make_shared<QelPipingSize>(L"3in", L"", L"");
    unchecked->SetCrossSectionShape(QelPipingCrossSectionShape::CIRCULAR);
    // Cleared after the answer is registered, so only CreateList's POSTs are counted.
    service_.ClearRequests();
    // The list result is code 1, which follows the 422 refusal.
    EXPECT_EQ(QelPipingSize::CreateList({valid, unchecked}).GetCode(), 1);
    // The list, then the valid size alone; the one without a diameter is refused unsent.
    ASSERT_EQ(Count("POST", sizes_), 2u);
    EXPECT_EQ(Compact(LastBody("POST", "sizes")), Compact(R"({"sizes":[{"name":"2in","code":"2in","description":"2in",
        "cross_section_shape":"circular","diameter":2.0,"unit_id":3}]})"));
}

// Fetch reads the singular "size" member. FetchList drops null entries, so three entries give two
// sizes.
TEST_F(CatalogSize, FetchReadsTheSingleMemberAndReferencesReadIds) {
    service_.Answer("GET", ApiPath("sizes/6"), 200,
                    R"({"size": {"id": 6, "name": "6in", "diameter": [{"id": 3, "value": 6.0}],
                                 "cross_section_shape": "circular", "unit_id": 3}})");
    const QelPipingSize size = QelPipingSize::Fetch(6);
    EXPECT_EQ(size.Id(), 6);
    EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(&size, Unit(3)), 6.0);

    service_.Answer("GET", sizes_, 200, R"({"sizes": [{"id": 6, "name": "6in"}, null, {"id": 7, "name": "8in"}]})");
    const std::vector<QelPipingSize> list = QelPipingSize::FetchList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Name(), L"8in");

    // ReadIdFromJson takes "size_id" or "size.id". A "size" object without an id gives -1, and a
    // document with neither gives 0.
    for (const auto& c : {std::make_pair(R"({"size_id": 6})", 6), std::make_pair(R"({"size": {"id": 7}})", 7),
                          std::make_pair(R"({"size": {"name": "x"}})", -1), std::make_pair("{}", 0)}) {
        QelJsonDocument document;
        ParseJson(document, c.first);
        EXPECT_EQ(QelPipingSize::ReadIdFromJson(document), c.second) << c.first;
    }
}

// Without an id, Delete returns code 9 and sends nothing. With id 6 it sends one DELETE to sizes/6
// and then resets the id to -1.
TEST_F(CatalogSize, Delete) {
    service_.Answer("DELETE", ApiPath("sizes/6"), 200, "{}");
    QelPipingSize size(L"6in", L"", L"");
    EXPECT_EQ(size.Delete().GetCode(), 9);
    size.SetId(6);
    EXPECT_EQ(size.Delete().GetCode(), 0);
    EXPECT_EQ(size.Id(), -1);
    EXPECT_EQ(Count("DELETE", ApiPath("sizes/6")), 1u);
}

}  // namespace
}  // namespace quelmarin
