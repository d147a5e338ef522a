/*
 * Unit tests for QelValueType, QelValue and the table helpers built on them, run with GoogleTest.
 * Most tests walk an array of cases under SCOPED_TRACE, so a failing expectation names the input
 * that caused it. The type tests fix the link between type names and the numbers 0 to 8, with -1
 * for none. The value tests cover construction, guessing a type from text, the written form,
 * equality and the two extra orderings. The last tests build rows and tables through the Texts and
 * SharedRow helpers to check header search and row mapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "common/foundation/QelValue.h"

using namespace quelmarin;

namespace {

// Builds a row of STRING values, one per text and in the given order, used both as header rows and
// as lists of wanted column names.
std::vector<QelValue> Texts(std::initializer_list<const char*> texts) {
    std::vector<QelValue> values;
    for (const char* text : texts) {
        // emplace_back with a const char* selects QelValue's narrow-text constructor, so every
        // element has STRING type.
        values.emplace_back(text);
    }
    return values;
}

// Wraps Texts in a shared QelValueRow because FindColumns takes its row through a shared pointer;
// the null-pointer case is built separately.
std::shared_ptr<QelValueRow> SharedRow(std::initializer_list<const char*> texts) {
    return std::make_shared<QelValueRow>(Texts(texts));
}

}  // namespace

TEST(ValueTypeTest, TextForms) {
    struct Case {
        const char* text;
        int number;
    };
    // Name parsing ignores case, as 'BOOLEAN' and 'List' show, but not padding, so ' int' fails;
    // unknown names, the empty text and the name 'NONE' all give -1.
    const Case cases[] = {
        {"bool", 0},    {"BOOLEAN", 0}, {"Integer", 1}, {"int", 1},    {"Double", 2}, {"point2d", 3},
        {"VECTOR", 4},  {"matrix", 5},  {"color", 6},   {"string", 7}, {"List", 8},   {"NONE", -1},
        {"", -1},       {"colour", -1}, {" int", -1},   {"float", -1},
    };
    // Both the static FromString and the text constructor are checked, so the two parsing paths
    // cannot drift apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QelValueType::FromString(QelString(c.text)).GetNumber(), c.number);
        EXPECT_EQ(QelValueType(QelString(c.text)).GetNumber(), c.number);
    }
    // The written forms are lower case and are indexed by type number, so the order of this array
    // must follow the numbering 0 to 8.
    const char* written[] = {"bool", "int", "double", "point2d", "vector", "matrix", "color", "string", "list"};
    for (int n = 0; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const QelValueType type(n);
        EXPECT_EQ(type.ToString(), QelString(written[n]));
        EXPECT_TRUE(type.IsValid());
        // The written form parses back to the same type.
        EXPECT_EQ(QelValueType::FromString(type.ToString()), type);
    }
    // The default type (NONE) and an out-of-range number such as 9 both write as the empty text
    // and report themselves invalid.
    EXPECT_EQ(QelValueType().ToString(), QelString());
    EXPECT_EQ(QelValueType(9).ToString(), QelString());
    EXPECT_FALSE(QelValueType(9).IsValid());
    EXPECT_FALSE(QelValueType().IsValid());
    EXPECT_EQ(QelValueType(), QelValueType::NONE);

    const QelValueType color(QelValueType::COLOR);
    EXPECT_TRUE(color.IsColor());
    EXPECT_FALSE(color.IsString());
    EXPECT_TRUE(QelValueType(QelValueType::POINT2D).IsPoint2D());
    EXPECT_TRUE(QelValueType(QelValueType::MATRIX).IsMatrix());
    // NONE orders below BOOL, the lowest valid type number.
    EXPECT_TRUE(QelValueType::NONE < QelValueType(QelValueType::BOOL));
    EXPECT_NE(color, QelValueType::LIST);
}

// Each constructor fills only the member for its own type; the getters for other members return
// their defaults, so GetInt of a BOOL true is 0 rather than 1.
TEST(ValueTest, ConstructorsSetOneMember) {
    const QelValue none;
    EXPECT_FALSE(none.HasValue());
    EXPECT_EQ(none.GetType(), QelValueType::NONE);
    // An empty value's colour reports standard index -1 and is invalid.
    EXPECT_EQ(none.GetColor().GetStandard(), -1);
    EXPECT_FALSE(none.GetColor().IsValid());

    const QelValue flag(true);
    EXPECT_EQ(flag.GetType(), QelValueType::BOOL);
    EXPECT_TRUE(flag.GetBool());
    EXPECT_EQ(flag.GetInt(), 0);
    EXPECT_EQ(flag.GetString(), QelString());

    EXPECT_EQ(QelValue(-7).GetInt(), -7);
    // GetNumber converts an INT to double, and GetAbsNumber of -7 gives 7.0.
    EXPECT_EQ(QelValue(-7).GetNumber(), -7.0);
    EXPECT_TRUE(QelValue(-7).IsNegative());
    EXPECT_EQ(QelValue(-7).GetAbsNumber(), 7.0);
    // A 64-bit integer keeps its low 32 bits.
    EXPECT_EQ(QelValue(static_cast<long long>(0x100000005LL)).GetInt(), 5);
    // 0xFFFFFFFF has all 32 low bits set, which read as a signed 32-bit int is -1.
    EXPECT_EQ(QelValue(static_cast<long long>(0xFFFFFFFFLL)).GetInt(), -1);
    // The truncated value still has INT type rather than a wider one.
    EXPECT_EQ(QelValue(static_cast<long long>(0x100000005LL)).GetType(), QelValueType::INT);

    const QelValue number(2.5);
    EXPECT_EQ(number.GetType(), QelValueType::DOUBLE);
    EXPECT_EQ(number.GetNumber(), 2.5);
    // A DOUBLE leaves the int member untouched, so GetInt is 0 rather than 2 from truncating 2.5.
    EXPECT_EQ(number.GetInt(), 0);

    EXPECT_EQ(QelValue(QelVector3(1, 2, 3)).GetType(), QelValueType::VECTOR);
    EXPECT_EQ(QelValue(QelVector3(1, 2, 3)).GetVector(), QelVector3(1, 2, 3));
    EXPECT_EQ(QelValue(QelColor(3)).GetColor().GetStandard(), 3);
    // A colour supplies no number, so GetNumber gives 0.0.
    EXPECT_EQ(QelValue(QelColor(3)).GetNumber(), 0.0);

    // The narrow literal with non-ASCII letters must come out equal to the same wide literal, so
    // the narrow constructor has to decode those letters.
    EXPECT_EQ(QelValue("Grüße").GetString(), QelString(L"Grüße"));
    // A null char pointer still yields a STRING value, holding the empty text.
    EXPECT_EQ(QelValue(static_cast<const char*>(nullptr)).GetType(), QelValueType::STRING);
    EXPECT_EQ(QelValue(static_cast<const char*>(nullptr)).GetString(), QelString());
    EXPECT_EQ(QelValue(L"wide").GetString(), QelString("wide"));
    EXPECT_EQ(QelValue(QelString("text")).GetType(), QelValueType::STRING);
    const QelValue list(std::vector<QelString>{QelString("a"), QelString("b")});
    EXPECT_EQ(list.GetType(), QelValueType::LIST);
    EXPECT_EQ(list.GetList().size(), 2u);
    // The list elements are not joined into GetString; it returns the empty text.
    EXPECT_EQ(list.GetString(), QelString());
}

// QelValue::FromString picks the type from the shape of the text, and the third column shows
// ToString of the result, which reveals how the number was read.
TEST(ValueTest, FromStringGuessesType) {
    struct Case {
        const char* text;
        int type;
        const char* written;  // ToString of the result
    };
    // Only unsigned digits with at most one '.' count as numbers; a sign, a blank, an exponent or
    // a second '.' keeps the text a STRING. Digits alone give INT, clamped so '99999999999'
    // becomes 2147483647; the empty text reads as INT 0 and a lone '.' as DOUBLE 0. The boolean
    // words match in any case.
    const Case cases[] = {
        {"", QelValueType::INT, "0"},
        {"007", QelValueType::INT, "7"},
        {"99999999999", QelValueType::INT, "2147483647"},
        {"1.5", QelValueType::DOUBLE, "1.5"},
        {".", QelValueType::DOUBLE, "0"},
        {"5.", QelValueType::DOUBLE, "5"},
        {".25", QelValueType::DOUBLE, "0.25"},
        {"1.2.3", QelValueType::STRING, "1.2.3"},
        {"-5", QelValueType::STRING, "-5"},
        {"+5", QelValueType::STRING, "+5"},
        {" 5", QelValueType::STRING, " 5"},
        {"1e5", QelValueType::STRING, "1e5"},
        {"yes", QelValueType::BOOL, "true"},
        {"Fail", QelValueType::BOOL, "false"},
        {"TRUE", QelValueType::BOOL, "true"},
        {"maybe", QelValueType::STRING, "maybe"},
        {"1", QelValueType::INT, "1"},  // digits come before boolean words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QelValue value = QelValue::FromString(QelString(c.text));
        EXPECT_EQ(value.GetType().GetNumber(), c.type);
        EXPECT_EQ(value.ToString(), QelString(c.written));
    }
}

// ToString writes BOOL as true or false, numbers with six significant digits so 1234567.0 turns
// into exponent form, and a VECTOR as its three parts joined by commas; COLOR, LIST and NONE write
// as empty and a STRING comes back unchanged, trailing blank included.
TEST(ValueTest, ToString) {
    struct Case {
        QelValue value;
        const char* text;
    };
    const Case cases[] = {
        {QelValue(true), "true"},
        {QelValue(false), "false"},
        {QelValue(-2147483647 - 1), "-2147483648"},
        {QelValue(0.5), "0.5"},
        {QelValue(1234567.0), "1.23457e+006"},
        {QelValue(QelVector3(1, 2, 3)), "1,2,3"},
        {QelValue(QelVector3(0.5, -1, 1e6)), "0.5,-1,1e+006"},
        {QelValue(QelColor(3)), ""},
        {QelValue(std::vector<QelString>{QelString("a")}), ""},
        {QelValue(), ""},
        {QelValue("as is "), "as is "},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].value.ToString(), QelString(cases[i].text));
    }
    // ToStrings maps each value through ToString and keeps positions, so the empty value leaves an
    // empty text at index 1.
    const std::vector<QelString> texts = QelValue::ToStrings({QelValue(1), QelValue(), QelValue("x")});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], QelString("1"));
    EXPECT_EQ(texts[1], QelString());
    EXPECT_EQ(texts[2], QelString("x"));
}

// Equality needs matching types, and '<' orders by type number first and only then by the type's
// own comparison. Checking ==, != and < together keeps != the exact negation of ==.
TEST(ValueTest, EqualityAndOrdering) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QelValue listAB(std::vector<QelString>{QelString("a"), QelString("b")});
    const QelValue listAC(std::vector<QelString>{QelString("a"), QelString("c")});
    const QelValue listA(std::vector<QelString>{QelString("a")});
    struct Case {
        QelValue a;
        QelValue b;
        bool equal;
        bool less;  // a < b
    };
    // INT 5 and DOUBLE 5.0 differ in type (1 against 2), so they are unequal and the INT sorts
    // first. Vectors use QelVector3's tolerant equality but its exact order, so one pair is both
    // equal and less. NaN is neither equal to nor below itself, and lists that differ have no
    // order at all.
    const Case cases[] = {
        {QelValue(5), QelValue(5.0), false, true},  // INT below DOUBLE by type
        {QelValue(5.0), QelValue(5), false, false},
        {QelValue(), QelValue(false), false, true},  // NONE below everything
        {QelValue(), QelValue(), true, false},
        {QelValue(false), QelValue(true), false, true},
        {QelValue(true), QelValue(true), true, false},
        {QelValue(-3), QelValue(2), false, true},
        {QelValue(1.0), QelValue(1.0 + 1e-10), false, true},  // doubles exactly
        {QelValue(nan), QelValue(nan), false, false},
        {QelValue(QelVector3(1, 1, 1)), QelValue(QelVector3(1, 1, 1 + 1e-10)), true, true},
        // Colours compare as QelColor does; none is below another.
        {QelValue(QelColor(3)), QelValue(QelColor(4)), false, false},
        {QelValue(QelColor(3)), QelValue(QelColor(3)), true, false},
        {QelValue(QelColor(QelString("red"))), QelValue(QelColor(255, 0, 0)), true, false},
        {QelValue(QelColor(10, 20, 30)), QelValue(QelColor(10, 20, 30)), true, false},
        {QelValue(QelColor(10, 20, 30)), QelValue(QelColor(40, 50, 60)), false, false},
        {QelValue(QelColor()), QelValue(QelColor(3)), false, false},
        {QelValue("B"), QelValue("a"), false, true},                  // by character codes
        {QelValue("a"), QelValue("a"), true, false},
        {listAB, listAB, true, false},
        {listAB, listAC, false, false},  // neither less nor equal
        {listAB, listA, false, false},
        {QelValue(QelString("x")), listA, false, true},  // STRING 7 below LIST 8
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal);
        EXPECT_EQ(cases[i].a != cases[i].b, !cases[i].equal);
        EXPECT_EQ(cases[i].a < cases[i].b, cases[i].less);
    }
}

// LessNumeric compares by value when both sides are INT or DOUBLE, so 5 and 5.0 are unordered in
// both directions, unlike operator<. For other types it falls back to comparing the written texts.
TEST(ValueTest, NumericAndTextOrderings) {
    // Numbers of either kind compare by value.
    EXPECT_FALSE(QelValue::LessNumeric(QelValue(5), QelValue(5.0)));
    EXPECT_FALSE(QelValue::LessNumeric(QelValue(5.0), QelValue(5)));
    EXPECT_TRUE(QelValue::LessNumeric(QelValue(9), QelValue(10.5)));
    EXPECT_TRUE(QelValue::LessNumeric(QelValue(-1.5), QelValue(-1)));
    // Anything else by text: "10" before "9", "true" after "10".
    EXPECT_TRUE(QelValue::LessNumeric(QelValue("10"), QelValue(9)));
    // '10' against 'true': the character '1' has a lower code than 't'.
    EXPECT_TRUE(QelValue::LessNumeric(QelValue(10), QelValue(true)));
    // LessByText compares written texts even for two INTs, so 10 sorts before 9 because '1' is
    // below '9'.
    EXPECT_TRUE(QelValue::LessByText(QelValue(10), QelValue(9)));
    EXPECT_FALSE(QelValue::LessByText(QelValue(9), QelValue(10)));
    // A colour writes as the empty text, which sorts before any non-empty text.
    EXPECT_TRUE(QelValue::LessByText(QelValue(QelColor(3)), QelValue("a")));  // empty text first
}

// FindColumns maps each wanted header to a column index in the row. The third argument limits the
// map to wanted headers, the fourth makes matching case-sensitive and the fifth trims cells. Keys
// are the wanted texts upper-cased when matching ignores case.
TEST(ValueTest, FindColumns) {
    const auto row = SharedRow({"Name", " name ", "Value"});
    const std::vector<QelValue> wanted = Texts({"NAME", "VALUE"});

    // Untrimmed, the padded cell matches nothing.
    QelColumnMap columns = QelValue::FindColumns(row, wanted, true);
    // Ignoring case, 'Name' at index 0 matches 'NAME', but the padded ' name ' does not.
    EXPECT_EQ(columns, (QelColumnMap{{QelString("NAME"), 0}, {QelString("VALUE"), 2}}));
    // Trimmed, the later of the two matching cells wins.
    columns = QelValue::FindColumns(row, wanted, true, false, true);
    // With trimming, cells 0 and 1 both match NAME; the later index overwrites the earlier one, so
    // NAME maps to 1.
    EXPECT_EQ(columns, (QelColumnMap{{QelString("NAME"), 1}, {QelString("VALUE"), 2}}));
    // Case-sensitive: only exact texts.
    EXPECT_TRUE(QelValue::FindColumns(row, wanted, true, true).empty());
    // Case-sensitive, the upper-case wanted list matches no cell, which empties the map, while
    // wanted texts written as in the row match and keep their own spelling as keys.
    EXPECT_EQ(QelValue::FindColumns(row, Texts({"Name", "Value"}), true, true),
              (QelColumnMap{{QelString("Name"), 0}, {QelString("Value"), 2}}));

    // Not only the wanted columns: the others are added, the first of repeats winning.
    const auto wide = SharedRow({"Extra", "value", "Name", "extra", "Other"});
    // With the third argument false, every header becomes a key. 'extra' at 3 repeats 'Extra' at 0
    // and index 0 is kept. A missing wanted header still empties the map. With two 'Name' cells,
    // two matches meet the count of two wanted names, so NAME maps to index 1 and VALUE is absent.
    EXPECT_EQ(QelValue::FindColumns(wide, wanted, false),
              (QelColumnMap{{QelString("EXTRA"), 0},
                            {QelString("VALUE"), 1},
                            {QelString("NAME"), 2},
                            {QelString("OTHER"), 4}}));
    // A missing wanted header empties the map.
    EXPECT_TRUE(QelValue::FindColumns(SharedRow({"Name", "Other"}), wanted, false).empty());
    // A repeated wanted header stands in for a missing one in the count.
    EXPECT_EQ(QelValue::FindColumns(SharedRow({"Name", "Name"}), wanted, true),
              (QelColumnMap{{QelString("NAME"), 1}}));
    // Cells of other types take part through their text.
    const auto typed = std::make_shared<QelValueRow>(QelValueRow{QelValue(42), QelValue(true)});
    // The INT 42 and BOOL true cells are matched through their texts '42' and 'true', and the key
    // TRUE shows the wanted text was upper-cased.
    EXPECT_EQ(QelValue::FindColumns(typed, Texts({"42", "true"}), true),
              (QelColumnMap{{QelString("42"), 0}, {QelString("TRUE"), 1}}));
    // An empty wanted list.
    EXPECT_TRUE(QelValue::FindColumns(row, {}, true).empty());
    // An empty wanted list gives nothing in wanted-only mode. In all-columns mode the untrimmed '
    // NAME ' keys apart from 'NAME', so three entries result.
    EXPECT_EQ(QelValue::FindColumns(row, {}, false).size(), 3u);  // every column of the row
    // A null row pointer gives an empty map.
    EXPECT_TRUE(QelValue::FindColumns(nullptr, wanted, true).empty());
}

// FindHeaderRow returns the index of the table row whose FindColumns result covers the wanted
// headers and stores that map through its out parameter. Rows 0 and 1 fail here, since '# name'
// does not match NAME.
TEST(ValueTest, FindHeaderRowAndMapRows) {
    const std::vector<QelValue> wanted = Texts({"NAME", "VALUE"});
    auto table = std::make_shared<QelValueTable>();
    table->push_back(Texts({"# settings export"}));
    table->push_back(Texts({"# name", "value"}));
    table->push_back(Texts({"Value", "Comment", "name"}));
    table->push_back(Texts({"10", "first", "width"}));
    table->push_back(Texts({"20"}));

    QelColumnMap columns;
    // Row 2 holds both headers in another order, so NAME points at column 2 and VALUE at column 0.
    EXPECT_EQ(QelValue::FindHeaderRow(table, wanted, columns, true), 2);
    EXPECT_EQ(columns, (QelColumnMap{{QelString("NAME"), 2}, {QelString("VALUE"), 0}}));
    // The by-value form reads the same.
    QelColumnMap copied;
    EXPECT_EQ(QelValue::FindHeaderRow(*table, wanted, copied, true), 2);
    EXPECT_EQ(copied, columns);

    // MapRow keys each cell through the column map: row 3 gives NAME as 'width' from column 2 and
    // VALUE as '10' from column 0.
    const QelRowMap full = QelValue::MapRow((*table)[3], columns);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full.at(QelString("NAME")).GetString(), QelString("width"));
    EXPECT_EQ(full.at(QelString("VALUE")).GetString(), QelString("10"));
    // A short row leaves out the columns it does not reach.
    const QelRowMap shortRow = QelValue::MapRow((*table)[4], columns);
    // Row 4 has only column 0, so VALUE is mapped and NAME, at column 2, is left out rather than
    // filled with an empty value.
    ASSERT_EQ(shortRow.size(), 1u);
    EXPECT_EQ(shortRow.count(QelString("VALUE")), 1u);
    EXPECT_TRUE(QelValue::MapRow(QelValueRow(), columns).empty());
    // An index past the row's end, 5 in a row of three cells, adds nothing.
    EXPECT_EQ(QelValue::MapRow(Texts({"a", "b", "c"}), QelColumnMap{{QelString("X"), 5}}).size(), 0u);

    // No qualifying row: -1 and the map untouched.
    QelColumnMap untouched{{QelString("KEEP"), 7}};
    // On failure the result is -1 and the caller's map keeps its old content, so callers cannot
    // rely on it being cleared.
    EXPECT_EQ(QelValue::FindHeaderRow(table, Texts({"MISSING"}), untouched, true), -1);
    EXPECT_EQ(untouched, (QelColumnMap{{QelString("KEEP"), 7}}));
    // An empty table and a null table pointer both give -1.
    EXPECT_EQ(QelValue::FindHeaderRow(std::make_shared<QelValueTable>(), wanted, untouched, true), -1);
    EXPECT_EQ(QelValue::FindHeaderRow(std::shared_ptr<QelValueTable>(), wanted, untouched, true), -1);
}

// EntryNames lists each entry's name in order, and FirstEntryKeys lists the keys of the first
// entry only, so OTHER from the second entry is absent. SIZE comes before END, the order in which
// they were given, not alphabetical order.
TEST(ValueTest, NamedEntryLists) {
    QelNamedEntryList entries;
    EXPECT_TRUE(QelValue::EntryNames(entries).empty());
    EXPECT_TRUE(QelValue::FirstEntryKeys(entries).empty());
    entries.push_back({QelString("first"), {{QelString("SIZE"), QelValue(2)}, {QelString("END"), QelValue("BW")}}});
    entries.push_back({QelString("second"), {{QelString("OTHER"), QelValue(1)}}});
    EXPECT_EQ(QelValue::EntryNames(entries), (std::vector<QelString>{QelString("first"), QelString("second")}));
    EXPECT_EQ(QelValue::FirstEntryKeys(entries), (std::vector<QelString>{QelString("SIZE"), QelString("END")}));
}
