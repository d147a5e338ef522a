// Fitting codes (the thirteen fitting classes, read-only records) and fitting
// categories (their host table rows, symbol files and the REST operations)
// against the loopback web service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/QelPipingFittingCategory.h"
#include "common/records/QelPipingFittingCode.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::JsonOf;
using testing::ParseJson;
using testing::Utf8;

// Builds a fitting code with the given id. The string constructor leaves the name empty for text
// that is no class name, so such names go through the JSON constructor, which keeps them: Code(-1,
// L"bend") has the name bend and class 0.
QelPipingFittingCode Code(int id, const wchar_t* name) {
    QelPipingFittingCode code{QelString(name)};
    if (code.Name().empty()) {
        // A name that is no class name: read it the way the service sends it.
        QelJsonDocument document;
        ParseJson(document, "{\"name\": \"" + Utf8(name) + "\"}");
        code = QelPipingFittingCode(document);
    }
    code.SetId(id);
    return code;
}

// ----- Fitting classes -----

TEST(CatalogFittingClass, NamesParseExactlyAndPrintBack) {
    const struct {
        int value;
        const wchar_t* text;
    } names[] = {{1, L"INLINE"},      {2, L"INLINE_REDUCING"},  {3, L"INLINE_JOINT"},     {4, L"FLANGE"},
                 {5, L"GASKET"},      {6, L"CORNER"},           {7, L"CORNER_REDUCING"},  {8, L"CORNER_LET"},
                 {9, L"ELBOW"},       {10, L"BRANCH"},          {11, L"BRANCH_REDUCING"}, {12, L"BRANCH_LET"},
                 {13, L"NOBREAK"}};
    // Each of the thirteen names must parse to its number, print back from that number, and be
    // valid.
    for (const auto& n : names) {
        EXPECT_EQ(QelPipingFittingClass::Parse(n.text), n.value);
        EXPECT_EQ(QelPipingFittingClass(n.value).ToString(), n.text);
        EXPECT_TRUE(QelPipingFittingClass(n.value).IsValid());
    }
    // Parsing is exact: lower or mixed case, surrounding spaces, the empty text and words that are
    // not class names all give 0.
    for (const wchar_t* text : {L"", L"elbow", L"Elbow", L" ELBOW", L"ELBOW ", L"NONE", L"END"}) {
        EXPECT_EQ(QelPipingFittingClass::Parse(text), 0) << Utf8(text);
    }
    // Numbers outside 1 to 13, including 0 and the 14 that follows NOBREAK, print as empty text
    // and are invalid.
    for (int value : {0, 14, -1, 99}) {
        EXPECT_TRUE(QelPipingFittingClass(value).ToString().empty()) << value;
        EXPECT_FALSE(QelPipingFittingClass(value).IsValid()) << value;
    }
}

TEST(CatalogFittingClass, IncrementStepsAndStopsAtTheEnd) {
    QelPipingFittingClass corner(QelPipingFittingClass::CORNER);
    EXPECT_EQ((++corner).ToInt(), QelPipingFittingClass::CORNER_REDUCING);
    // The postfix form gives the stepped value too.
    EXPECT_EQ((corner++).ToInt(), QelPipingFittingClass::CORNER_LET);
    EXPECT_EQ(corner.ToInt(), QelPipingFittingClass::CORNER_LET);

    QelPipingFittingClass end(QelPipingFittingClass::NOBREAK);
    // Stepping past NOBREAK (13) lands on 14 and stays there: further prefix or postfix steps keep
    // 14 rather than growing.
    EXPECT_EQ((++end).ToInt(), 14);
    EXPECT_EQ((++end).ToInt(), 14);
    EXPECT_EQ((end++).ToInt(), 14);

    int count = 0;
    // Because 14 is invalid, this loop from INLINE visits the classes 1 to 13 once each and then
    // stops.
    for (QelPipingFittingClass c(QelPipingFittingClass::INLINE); c.IsValid(); ++c) ++count;
    EXPECT_EQ(count, 13);
}

// ----- Fitting codes -----

TEST(CatalogFittingCode, ConstructorsDeriveTheClassFromTheName) {
    // The class comes from the name: ELBOW gives 9.
    const QelPipingFittingCode elbow{QelString(L"ELBOW")};
    EXPECT_EQ(elbow.FittingClass().ToInt(), 9);
    EXPECT_EQ(elbow.Name(), L"ELBOW");

    // The string constructor is case-sensitive: Elbow finds no class and the name is dropped as
    // well.
    const QelPipingFittingCode mixed{QelString(L"Elbow")};
    EXPECT_EQ(mixed.FittingClass().ToInt(), 0);
    EXPECT_TRUE(mixed.Name().empty());

    const QelPipingFittingCode fromClass{QelPipingFittingClass(QelPipingFittingClass::GASKET)};
    EXPECT_EQ(fromClass.Name(), L"GASKET");
    // A class number with no name, such as 14, gives an empty name but is still stored as 14.
    const QelPipingFittingCode fromNoClass{QelPipingFittingClass(14)};
    EXPECT_TRUE(fromNoClass.Name().empty());
    EXPECT_EQ(fromNoClass.FittingClass().ToInt(), 14);

    // Read from JSON, a name that is no class name is kept all the same.
    QelJsonDocument document;
    ParseJson(document, R"({"name": "Elbow"})");
    const QelPipingFittingCode read(document);
    EXPECT_EQ(read.Name(), L"Elbow");
    EXPECT_EQ(read.FittingClass().ToInt(), 0);
}

// Each row starts from the same record and applies one document. Members that are absent or of
// another JSON type keep the starting value: name 9, id "3" and end_count 4.0 are all ignored. The
// returned code is 0 only in the rows carrying an integer end_count; the other rows, the null
// document and the array document return 3.
TEST(CatalogFittingCode, FromJsonReadsEveryMemberAndReportsEndCount) {
    const struct {
        const char* json;
        int code;
        int id;
        const wchar_t* name;
        int fittingClass;
        const wchar_t* description;
        bool changesSize;
        bool breaksPipeline;
        int endCount;
    } cases[] = {
        // Start: id 7, "FLANGE", "was", changes size, breaks the pipeline, 2 ends.
        {R"({"id": 3, "name": "BRANCH", "description": "tee", "changes_size": false,
             "breaks_pipeline": false, "end_count": 3})",
         0, 3, L"BRANCH", 10, L"tee", false, false, 3},
        {R"({"name": "ELBOW"})", 3, 7, L"ELBOW", 9, L"was", true, true, 2},
        {R"({"name": "bend", "end_count": 2})", 0, 7, L"bend", 0, L"was", true, true, 2},
        {R"({"name": 9, "end_count": 4.0})", 3, 7, L"FLANGE", 4, L"was", true, true, 2},
        {R"({"id": "3", "changes_size": "no", "breaks_pipeline": 0, "end_count": null})", 3, 7, L"FLANGE", 4,
         L"was", true, true, 2},
        {"null", 3, 7, L"FLANGE", 4, L"was", true, true, 2},
        {"[]", 3, 7, L"FLANGE", 4, L"was", true, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QelJsonDocument start;
        ParseJson(start, R"({"id": 7, "name": "FLANGE", "description": "was", "changes_size": true,
                             "breaks_pipeline": true, "end_count": 2})");
        QelPipingFittingCode code(start);
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(code.FromJson(document).GetCode(), c.code);
        EXPECT_EQ(code.Id(), c.id);
        EXPECT_EQ(code.Name(), c.name);
        // A name that is read also sets the class: bend yields 0 with the name kept, ELBOW yields
        // 9, and an ignored name leaves FLANGE's 4.
        EXPECT_EQ(code.FittingClass().ToInt(), c.fittingClass);
        EXPECT_EQ(code.Description(), c.description);
        EXPECT_EQ(code.ChangesSize(), c.changesSize);
        EXPECT_EQ(code.BreaksPipeline(), c.breaksPipeline);
        EXPECT_EQ(code.EndCount(), c.endCount);
    }
}

TEST(CatalogFittingCode, ToJsonWritesTheFlagsAlwaysAndNeverTheClass) {
    // A default code writes only the two flags; no class member appears in either form.
    EXPECT_EQ(JsonOf(QelPipingFittingCode()), R"({"breaks_pipeline":false,"changes_size":false})");

    QelJsonDocument document;
    ParseJson(document, R"({"id": 0, "name": "ELBOW", "description": "90 deg", "end_count": 0,
                            "breaks_pipeline": true, "changes_size": true})");
    // An id of 0 and an end_count of 0 are still written, while the class derived from ELBOW is
    // not.
    EXPECT_EQ(JsonOf(QelPipingFittingCode(document)),
              R"({"id":0,"name":"ELBOW","description":"90 deg","end_count":0,"breaks_pipeline":true,)"
              R"("changes_size":true})");
}

// Equal ids make codes equal even across classes (ELBOW and FLANGE, both id 3), and ids 3 and 4
// make two ELBOW codes unequal. When an id is -1 the classes decide, so bend and hose (both class
// 0) match while bend and ELBOW do not.
TEST(CatalogFittingCode, IdentityGoesByIdThenClass) {
    const struct {
        QelPipingFittingCode left;
        QelPipingFittingCode right;
        bool equal;
    } cases[] = {
        {Code(-1, L"bend"), Code(-1, L"hose"), true},  // neither names a class
        {Code(3, L"ELBOW"), Code(4, L"ELBOW"), false},
        {Code(3, L"ELBOW"), Code(3, L"FLANGE"), true},
        {Code(3, L"ELBOW"), Code(-1, L"ELBOW"), true},
        {Code(0, L"ELBOW"), Code(5, L"FLANGE"), false},
        {Code(-1, L"bend"), Code(-1, L"ELBOW"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << Utf8(c.left.Name()) << " / " << Utf8(c.right.Name());
        EXPECT_EQ(c.left != c.right, !c.equal);
    }

    // Ordering looks at the class alone.
    EXPECT_TRUE(Code(9, L"FLANGE") < Code(1, L"ELBOW"));
    EXPECT_FALSE(Code(1, L"ELBOW") < Code(9, L"FLANGE"));
    // Two ELBOW codes are not less than each other whatever their ids.
    EXPECT_FALSE(Code(1, L"ELBOW") < Code(2, L"ELBOW"));
}

TEST(CatalogFittingCode, StaticsAreNullSafe) {
    // With a null pointer the statics return neutral values: false, id -1, an empty name, class 0
    // and end count -1.
    EXPECT_FALSE(QelPipingFittingCode::IsValid(nullptr));
    EXPECT_EQ(QelPipingFittingCode::GetId(nullptr), -1);
    EXPECT_TRUE(QelPipingFittingCode::GetName(nullptr).empty());
    EXPECT_EQ(QelPipingFittingCode::GetFittingClass(nullptr).ToInt(), 0);
    EXPECT_EQ(QelPipingFittingCode::GetEndCount(nullptr), -1);

    const QelPipingFittingCode noClass = Code(4, L"bend");
    // A code whose name is no class name is invalid even when it has an id.
    EXPECT_FALSE(QelPipingFittingCode::IsValid(&noClass));
    const QelPipingFittingCode elbow = Code(4, L"ELBOW");
    EXPECT_TRUE(QelPipingFittingCode::IsValid(&elbow));
    EXPECT_EQ(QelPipingFittingCode::GetName(&elbow), L"ELBOW");
    EXPECT_EQ(QelPipingFittingCode::GetFittingClass(&elbow).ToInt(), 9);

    QelJsonDocument document;
    ParseJson(document, R"({"name": "NOBREAK", "end_count": 3})");
    const QelPipingFittingCode nobreak(document);
    // GetEndCount does not just return the stored count: for NOBREAK with end_count 3 it gives 2,
    // while BRANCH keeps its 3.
    EXPECT_EQ(QelPipingFittingCode::GetEndCount(&nobreak), 2);
    ParseJson(document, R"({"name": "BRANCH", "end_count": 3})");
    const QelPipingFittingCode branch(document);
    EXPECT_EQ(QelPipingFittingCode::GetEndCount(&branch), 3);

    EXPECT_EQ(QelPipingFittingCode::SingularKey(), L"fitting_code");
    EXPECT_EQ(QelPipingFittingCode::PluralKey(), L"fitting_codes");
}

// Runs every class, and class 0, through the five tests in the column order of the comment below.
TEST(CatalogFittingCode, ClassTests) {
    // reducing, branch, corner, let, breaking
    const struct {
        int fittingClass;
        bool tests[5];
    } cases[] = {
        {0, {false, false, false, false, true}},
        {QelPipingFittingClass::INLINE, {false, false, false, false, true}},
        {QelPipingFittingClass::INLINE_REDUCING, {true, false, false, false, true}},
        {QelPipingFittingClass::INLINE_JOINT, {false, false, false, false, true}},
        {QelPipingFittingClass::FLANGE, {false, false, false, false, true}},
        {QelPipingFittingClass::GASKET, {false, false, false, false, true}},
        {QelPipingFittingClass::CORNER, {false, false, true, false, true}},
        {QelPipingFittingClass::CORNER_REDUCING, {true, false, true, false, true}},
        {QelPipingFittingClass::CORNER_LET, {false, false, true, true, true}},
        {QelPipingFittingClass::ELBOW, {false, false, true, false, true}},
        {QelPipingFittingClass::BRANCH, {false, true, false, false, true}},
        {QelPipingFittingClass::BRANCH_REDUCING, {true, true, false, false, true}},
        {QelPipingFittingClass::BRANCH_LET, {false, true, false, true, true}},
        {QelPipingFittingClass::NOBREAK, {false, false, false, false, false}},
    };
    // From the table: reducing holds for the three REDUCING classes, branch for BRANCH and its two
    // variants, corner for the CORNER classes and ELBOW, let for CORNER_LET and BRANCH_LET, and
    // breaking for every class but NOBREAK, class 0 included.
    for (const auto& c : cases) {
        const QelPipingFittingCode code{QelPipingFittingClass(c.fittingClass)};
        const bool actual[5] = {code.IsReducing(), code.IsBranch(), code.IsCorner(), code.IsLet(),
                                code.IsBreaking()};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(actual[i], c.tests[i]) << "class " << c.fittingClass << " test " << i;
    }
}

class CatalogFittingCodeRest : public testing::CatalogServiceFixture {};

TEST_F(CatalogFittingCodeRest, FetchAndFetchListReadTheirMembers) {
    // Answer gives the loopback service a canned reply for one method and path; Fetch takes the
    // record from the singular fitting_code member.
    service_.Answer("GET", ApiPath("fitting_codes/9"), 200,
                    R"({"fitting_code": {"id": 9, "name": "ELBOW", "end_count": 2}})");
    const QelPipingFittingCode code = QelPipingFittingCode::Fetch(9);
    EXPECT_EQ(code.Id(), 9);
    EXPECT_EQ(code.FittingClass().ToInt(), QelPipingFittingClass::ELBOW);
    EXPECT_EQ(service_.LastRequest().method, "GET");

    service_.Answer("GET", ApiPath("fitting_codes"), 200,
                    R"({"fitting_codes": [{"id": 1, "name": "INLINE"}, null, {"id": 2, "name": "custom"}]})");
    const std::vector<QelPipingFittingCode> list = QelPipingFittingCode::FetchList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].FittingClass().ToInt(), QelPipingFittingClass::INLINE);
    EXPECT_EQ(list[1].Name(), L"custom");
    EXPECT_EQ(service_.LastRequest().path, ApiPath("fitting_codes"));

    service_.Answer("GET", ApiPath("fitting_codes/4"), 200, R"({"fitting_codes": [{"id": 4}]})");
    // Fetch does not read an answer that has only the plural member, and then returns a code with
    // id -1.
    EXPECT_EQ(QelPipingFittingCode::Fetch(4).Id(), -1);
}

// ----- Fitting categories -----

TEST(CatalogFittingCategory, JsonForms) {
    // A default category writes no member at all.
    EXPECT_EQ(JsonOf(QelPipingFittingCategory()), "{}");

    QelPipingFittingCategory category(L"Valves", QelFile(L"C:\\symbols\\valve.gif"), true);
    category.SetId(0);
    // The valve flag is not written, and the backslashes of the symbol path come out escaped.
    EXPECT_EQ(Utf8(QelString(JsonOf(category))),
              R"({"id":0,"category_name":"Valves","symbol_file":"C:\\symbols\\valve.gif"})");

    QelJsonDocument document;
    ParseJson(document, R"({"id": 6, "category_name": "Flanges", "symbol_file": "fit_flange", "valve": true})");
    const QelPipingFittingCategory read(document);
    EXPECT_EQ(read.Id(), 6);
    EXPECT_EQ(read.CategoryName(), L"Flanges");
    EXPECT_EQ(read.SymbolFile().GetFullPath(), L"fit_flange");
    // A valve member in JSON is ignored, so the flag stays false.
    EXPECT_FALSE(read.IsValve());

    // Missing or mistyped members keep what the record holds.
    QelPipingFittingCategory kept = category;
    ParseJson(document, R"({"id": "6", "category_name": null, "symbol_file": 3})");
    // FromJson returns 0 here even though none of the mistyped members was read.
    EXPECT_EQ(kept.FromJson(document).GetCode(), 0);
    EXPECT_EQ(kept.Id(), 0);
    EXPECT_EQ(kept.CategoryName(), L"Valves");
    EXPECT_EQ(kept.SymbolFile().GetFullPath(), L"C:\\symbols\\valve.gif");
    ParseJson(document, "[]");
    // A document that is no object returns 3 and changes nothing.
    EXPECT_EQ(kept.FromJson(document).GetCode(), 3);
    EXPECT_EQ(kept.CategoryName(), L"Valves");
}

TEST(CatalogFittingCategory, IdentityAndStatics) {
    QelPipingFittingCategory a(L"Valves");
    QelPipingFittingCategory b(L"valves");
    // Without ids the names decide, compared case-sensitively.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);  // by character code: 'V' before 'v'
    a.SetId(4);
    b.SetId(4);
    // Once both ids are set, equal ids make the categories equal despite their different names.
    EXPECT_TRUE(a == b);
    b.SetId(3);
    EXPECT_FALSE(a == b);
    // With ids set, ordering follows them: 3 comes before 4.
    EXPECT_TRUE(b < a);

    EXPECT_FALSE(QelPipingFittingCategory::IsValid(nullptr));
    EXPECT_EQ(QelPipingFittingCategory::GetId(nullptr), -1);
    EXPECT_TRUE(QelPipingFittingCategory::GetCategoryName(nullptr).empty());
    EXPECT_FALSE(QelPipingFittingCategory::GetSymbolFile(nullptr).IsSet());
    const QelPipingFittingCategory unnamed;
    // A category without a name is invalid.
    EXPECT_FALSE(QelPipingFittingCategory::IsValid(&unnamed));
    EXPECT_TRUE(QelPipingFittingCategory::IsValid(&a));

    QelPipingFittingCategory withFile(L"Elbows");
    withFile.SetSymbolFile(QelFile(L"fit_elbow"));
    EXPECT_EQ(QelPipingFittingCategory::GetSymbolFile(&withFile).GetFullPath(), L"fit_elbow");

    EXPECT_EQ(QelPipingFittingCategory::SingularKey(), L"fitting_category");
    EXPECT_EQ(QelPipingFittingCategory::PluralKey(), L"fitting_categories");
    EXPECT_EQ(QelPipingFittingCategory::IdKey(), L"fitting_category_id");
}

TEST(CatalogFittingCategory, IsCategoryFileTakesTheHostSymbolsAlone) {
    const struct {
        const wchar_t* path;
        bool expected;
    } cases[] = {
        {L"fit_assembly", true}, {L"fit_branch", true},   {L"FIT_ELBOW", true},    {L"Fit_Flange", true},
        {L"fit_general", true},  {L"fit_nobreak", true},  {L"fit_red", true},      {L"fit_valve", true},
        {L"fit_hose_str", true}, {L"fit_hose_elb", true}, {L"fit_elbow.gif", false}, {L"C:\\sym\\fit_elbow", false},
        {L"fit_tee", false},     {L"", false},
    };
    // IsCategoryFile accepts only the bare names listed, in any letter case; an extension, a
    // directory, another name or empty text makes it false.
    for (const auto& c : cases) {
        const QelPipingFittingCategory category(L"c", QelFile(c.path), false);
        EXPECT_EQ(category.IsCategoryFile(), c.expected) << Utf8(c.path);
    }
}

// FromTable splits the FITTING_CATEGORY cell on commas and drops the empty pieces, so "Gate
// valves, Ball valves,," yields two categories. The icon and valve cells apply to each of them,
// the OTHER column is ignored, and every result is unsaved with id -1.
TEST(CatalogFittingCategory, FromTableMakesOneCategoryPerName) {
    QelRowMap row;
    row[L"ICON_BITMAP"] = QelValue(L"C:\\symbols\\valve.gif");
    row[L"FITTING_CATEGORY"] = QelValue(L"Gate valves, Ball valves,,");
    // The text yes counts as a valve here.
    row[L"VALVE_NUMBER"] = QelValue(L"yes");
    row[L"OTHER"] = QelValue(L"ignored");
    const std::vector<QelPipingFittingCategory> categories = QelPipingFittingCategory::FromTable(row);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].CategoryName(), L"Gate valves");
    EXPECT_EQ(categories[1].CategoryName(), L" Ball valves");  // not trimmed
    for (const QelPipingFittingCategory& category : categories) {
        EXPECT_EQ(category.SymbolFile().GetFullPath(), L"C:\\symbols\\valve.gif");
        EXPECT_TRUE(category.IsValve());
        EXPECT_EQ(category.Id(), -1);
    }
}

TEST(CatalogFittingCategory, FromTableCells) {
    const struct {
        const char* label;
        QelRowMap row;
        std::vector<const wchar_t*> names;
        bool valve;
    } cases[] = {
        {"empty row", {}, {}, false},
        {"only an icon", {{L"ICON_BITMAP", QelValue(L"fit_valve")}}, {}, false},
        {"one name", {{L"FITTING_CATEGORY", QelValue(L"Elbows")}}, {L"Elbows"}, false},
        {"valve 1 is no bool", {{L"FITTING_CATEGORY", QelValue(L"V")}, {L"VALVE_NUMBER", QelValue(1)}}, {L"V"}, false},
        {"valve TRUE", {{L"FITTING_CATEGORY", QelValue(L"V")}, {L"VALVE_NUMBER", QelValue(L"TRUE")}}, {L"V"}, true},
        {"valve bool", {{L"FITTING_CATEGORY", QelValue(L"V")}, {L"VALVE_NUMBER", QelValue(true)}}, {L"V"}, true},
        {"empty cell skipped", {{L"FITTING_CATEGORY", QelValue()}}, {}, false},
        {"empty header skipped", {{L"", QelValue(L"x")}, {L"FITTING_CATEGORY", QelValue(L"A")}}, {L"A"}, false},
        {"headers are exact", {{L"fitting_category", QelValue(L"A")}}, {}, false},
        {"number as name", {{L"FITTING_CATEGORY", QelValue(90)}}, {L"90"}, false},
    };
    // The valve flag comes from a bool true or from texts such as TRUE, but not from the integer
    // 1. A number in the name cell becomes its text, and an empty cell, an empty header or a
    // header in another case yields no category.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<QelPipingFittingCategory> categories = QelPipingFittingCategory::FromTable(c.row);
        ASSERT_EQ(categories.size(), c.names.size());
        for (size_t i = 0; i < categories.size(); ++i) {
            EXPECT_EQ(categories[i].CategoryName(), c.names[i]);
            EXPECT_EQ(categories[i].IsValve(), c.valve);
        }
    }
}

TEST(CatalogFittingCategory, ToTableRow) {
    // ToTableRow gives three cells in header order (icon, category name, valve); a default
    // category leaves all three empty.
    const std::vector<QelValue> empty = QelPipingFittingCategory().ToTableRow();
    ASSERT_EQ(empty.size(), 3u);
    for (const QelValue& cell : empty) EXPECT_FALSE(cell.HasValue());

    const std::vector<QelValue> row =
        QelPipingFittingCategory(L"Valves", QelFile(L"C:\\symbols\\valve.gif"), true).ToTableRow();
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].GetType(), QelValueType::STRING);
    // The icon cell holds only the file name, valve.gif, without its directory.
    EXPECT_EQ(row[0].GetString(), L"valve.gif");
    EXPECT_EQ(row[1].GetString(), L"Valves");
    // The valve cell stays empty even for a valve category.
    EXPECT_FALSE(row[2].HasValue());

    const std::vector<QelValue> bare = QelPipingFittingCategory(L"", QelFile(L"fit_valve"), false).ToTableRow();
    EXPECT_EQ(bare[0].GetString(), L"fit_valve");
    // An empty name leaves its cell without a value rather than holding empty text.
    EXPECT_FALSE(bare[1].HasValue());

    // A row written out reads back as the same category.
    QelRowMap readBack;
    const wchar_t* headers[] = {L"ICON_BITMAP", L"FITTING_CATEGORY", L"VALVE_NUMBER"};
    for (int i = 0; i < 3; ++i) readBack[headers[i]] = row[i];
    const std::vector<QelPipingFittingCategory> again = QelPipingFittingCategory::FromTable(readBack);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].CategoryName(), L"Valves");
    // After the round trip the symbol path is just valve.gif, because the written icon cell held
    // no directory.
    EXPECT_EQ(again[0].SymbolFile().GetFullPath(), L"valve.gif");
}

class CatalogFittingCategoryRest : public testing::CatalogServiceFixture {
protected:
    const std::string path_ = ApiPath("fitting_categories");
};

TEST_F(CatalogFittingCategoryRest, CreateReadsTheSingleMember) {
    // Create posts the record as a one-element list under the plural key and takes its id from the
    // singular member of the answer.
    service_.Answer("POST", path_, 200, R"({"fitting_category": {"id": 31, "category_name": "Valves"}})");
    QelPipingFittingCategory category(L"Valves", QelFile(L"fit_valve"), true);
    EXPECT_EQ(category.Create().GetCode(), 0);
    EXPECT_EQ(category.Id(), 31);
    EXPECT_TRUE(category.IsValve());
    // The posted body has no valve member, yet the local flag stays true.
    EXPECT_EQ(service_.LastRequest().body,
              R"({"fitting_categories":[{"category_name":"Valves","symbol_file":"fit_valve"}]})");

    service_.Answer("POST", path_, 200, R"({"fitting_categories": []})");
    QelPipingFittingCategory other(L"Other");
    // An empty plural list in the answer gives code 5 and leaves the id at -1.
    EXPECT_EQ(other.Create().GetCode(), 5);
    EXPECT_EQ(other.Id(), -1);
}

TEST_F(CatalogFittingCategoryRest, CreateListReportsAnErrorAnswerAtOnce) {
    const std::string error = R"({"errors": ["category_name taken"]})";
    // A 422 answer stops CreateList after a single request; the code is 1 and the message is the
    // answer body.
    service_.Answer("POST", path_, 422, error);
    const auto first = std::make_shared<QelPipingFittingCategory>(L"A");
    const auto second = std::make_shared<QelPipingFittingCategory>(L"B");
    const QelError result = QelPipingFittingCategory::CreateList({first, second});
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(Utf8(result.GetMessage()), error);
    EXPECT_EQ(service_.RequestCount(), 1u);

    // An empty or non-JSON body with status 200 also gives code 1.
    for (const char* answer : {"", "nope"}) {
        service_.Answer("POST", path_, 200, answer);
        EXPECT_EQ(QelPipingFittingCategory::CreateList({first}).GetCode(), 1) << answer;
    }
}

TEST_F(CatalogFittingCategoryRest, CreateListCopiesAnswersOntoEqualInputs) {
    // Answers are matched to inputs by equality, not by position: with every id at -1 the names
    // decide, so B's answer, listed first, goes to the second input, and C, which is not answered,
    // keeps -1.
    service_.Answer("POST", path_, 200,
                    R"({"fitting_categories": [{"id": 2, "category_name": "B", "symbol_file": "fit_red"},
                                               {"id": 1, "category_name": "A"}]})");
    const auto first = std::make_shared<QelPipingFittingCategory>(L"A");
    const auto second = std::make_shared<QelPipingFittingCategory>(L"B");
    const auto third = std::make_shared<QelPipingFittingCategory>(L"C");
    EXPECT_EQ(QelPipingFittingCategory::CreateList({first, second, third}).GetCode(), 0);
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(second->Id(), 2);
    EXPECT_EQ(second->SymbolFile().GetFullPath(), L"fit_red");
    EXPECT_EQ(third->Id(), -1);
    // Compact removes layout differences, so only the content of the single posted request is
    // compared.
    EXPECT_EQ(Compact(service_.LastRequest().body),
              Compact(R"({"fitting_categories":[{"category_name":"A"},{"category_name":"B"},
                                                {"category_name":"C"}]})"));
}

TEST_F(CatalogFittingCategoryRest, FetchListAndDelete) {
    service_.Answer("GET", path_, 200, R"({"fitting_categories": [{"id": 1, "category_name": "A"}]})");
    const std::vector<QelPipingFittingCategory> list = QelPipingFittingCategory::FetchList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].CategoryName(), L"A");

    // Delete sends DELETE to the record's own path and resets the id to -1 on success.
    service_.Answer("DELETE", ApiPath("fitting_categories/1"), 200, "{}");
    QelPipingFittingCategory category = list[0];
    EXPECT_EQ(category.Delete().GetCode(), 0);
    EXPECT_EQ(category.Id(), -1);
    // A second Delete, with the id now -1, returns 9 and sends nothing: only the GET and the first
    // DELETE reached the service.
    EXPECT_EQ(category.Delete().GetCode(), 9);
    EXPECT_EQ(service_.RequestCount(), 2u);
}

}  // namespace
}  // namespace quelmarin
