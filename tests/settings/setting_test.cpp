// One setting: its JSON object, its CSV cells, its orderings and grouping,
// and the accessors over shared pointers that may be empty.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelJson.h"
#include "common/settings/QelSetting.h"

namespace quelmarin {
namespace {

// Parses the text, expecting it to parse, and reads it into a default setting. The setting is
// returned whatever FromJson gives, and the result code is stored only when code is non-null.
QelSetting FromJsonText(const std::wstring& text, int* code = nullptr) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text)) << QelString(text);
    QelSetting setting;
    const QelError result = setting.FromJson(document);
    if (code != nullptr) *code = result.GetCode();
    return setting;
}

// Serialises the setting, expects code 0, and returns the written text.
std::wstring ToJsonText(const QelSetting& setting) {
    QelJsonDocument document;
    EXPECT_EQ(setting.ToJson(document, document.GetAllocator()).GetCode(), 0);
    return QelJsonWrite(document);
}

// ToJson writes id, name, description, value, default_value, value_type and product in that order,
// whatever order they were read in, and leaves out each member that is unset.
TEST(SettingJson, WritesMembersInOrderUnderTheirConditions) {
    const struct {
        const char* label;
        std::wstring input;  // read first, so ids and bare types can be set
        std::wstring written;
    } cases[] = {
        {"nothing set", L"{}", L"{}"},
        {"only a declared type", L"{\"value_type\":\"BOOLEAN\"}", L"{\"value_type\":\"bool\"}"},
        {"id -1 and 0 are not written", L"{\"id\":0,\"name\":\"n\"}", L"{\"name\":\"n\"}"},
        {"every member",
         L"{\"product\":\"General\",\"value_type\":\"string\",\"default_value\":\"d\",\"value\":\"v\","
         L"\"description\":\"say \\\"x\\\"\",\"name\":\"N\",\"id\":7}",
         L"{\"id\":7,\"name\":\"N\",\"description\":\"say \\\"x\\\"\",\"value\":\"v\",\"default_value\":\"d\","
         L"\"value_type\":\"string\",\"product\":\"General\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ToJsonText(FromJsonText(c.input)), c.written);
    }

    // Values travel as strings; list values and the flag are not written.
    QelSetting setting(L"Count", L"", QelValue(5), L"ulmarch", true);
    EXPECT_EQ(ToJsonText(setting),
              L"{\"name\":\"Count\",\"value\":\"5\",\"value_type\":\"int\",\"product\":\"ulmarch\"}");
    const QelSetting back = FromJsonText(ToJsonText(setting));
    EXPECT_EQ(back.GetValueType(), QelValueType::INT);
    EXPECT_EQ(back.GetValue(), QelValue("5"));
    EXPECT_FALSE(back.GetFlag());
}

// For the bool type, the texts "true", "yes" and "Pass", in any case, give true and any other word
// gives false. A type name that is not known gives NONE and keeps the value as read. With no type,
// a JSON number keeps its double value.
TEST(SettingJson, ReadsValuesAsTheDeclaredTypeAsks) {
    const struct {
        const char* label;
        std::wstring json;
        int type;
        QelValue value;
    } cases[] = {
        {"bool true", L"{\"value_type\":\"bool\",\"value\":\"true\"}", QelValueType::BOOL, QelValue(true)},
        {"bool yes", L"{\"value_type\":\"Bool\",\"value\":\"yes\"}", QelValueType::BOOL, QelValue(true)},
        {"bool Pass", L"{\"value_type\":\"bool\",\"value\":\"Pass\"}", QelValueType::BOOL, QelValue(true)},
        {"bool other word", L"{\"value_type\":\"bool\",\"value\":\"maybe\"}", QelValueType::BOOL, QelValue(false)},
        {"bool given as JSON bool", L"{\"value_type\":\"bool\",\"value\":true}", QelValueType::BOOL, QelValue(true)},
        {"string keeps digits", L"{\"value_type\":\"string\",\"value\":\"12\"}", QelValueType::STRING, QelValue("12")},
        {"Integer names int", L"{\"value_type\":\"Integer\",\"value\":7}", QelValueType::INT, QelValue(7)},
        {"unknown type name", L"{\"value_type\":\"float\",\"value\":\"1.5\"}", QelValueType::NONE, QelValue("1.5")},
        {"no type, a number", L"{\"value\":2.5}", QelValueType::NONE, QelValue(2.5)},
        {"null value keeps NONE", L"{\"value_type\":\"string\",\"value\":null}", QelValueType::STRING, QelValue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QelSetting setting = FromJsonText(c.json);
        EXPECT_EQ(setting.GetValueType(), c.type);
        EXPECT_EQ(setting.GetValue(), c.value);
    }

    // The default value follows the same rule as the value: "YES" gives true and "no" gives false.
    const QelSetting both = FromJsonText(L"{\"value_type\":\"bool\",\"value\":\"no\",\"default_value\":\"YES\"}");
    EXPECT_EQ(both.GetDefaultValue(), QelValue(true));
    EXPECT_FALSE(both.GetBool());
}

TEST(SettingJson, ResultCodes) {
    int code = -1;
    // Without "list_values" the result is that of the "value_type" read.
    const QelSetting noType = FromJsonText(L"{\"id\":3,\"name\":\"a\",\"value\":\"x\"}", &code);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(noType.GetId(), 3);
    EXPECT_EQ(noType.GetName(), L"a");
    FromJsonText(L"{\"value_type\":\"int\"}", &code);
    EXPECT_EQ(code, 0);

    // With "list_values" its read decides; the texts get their types.
    const QelSetting listed =
        FromJsonText(L"{\"list_values\":[\"1\",\"two\",3,\"true\",\"2.5\"]}", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(listed.GetListValues(),
              (std::vector<QelValue>{QelValue(1), QelValue("two"), QelValue(true), QelValue(2.5)}));
    // A list_values member that is not an array gives 3, even with a valid type.
    FromJsonText(L"{\"value_type\":\"int\",\"list_values\":\"1\"}", &code);
    EXPECT_EQ(code, 3);

    // Not an object: nothing read.
    for (const wchar_t* text : {L"null", L"[1]", L"\"s\""}) {
        QelJsonDocument document;
        QelJsonParse(document, text);
        QelSetting setting(L"keep", L"", QelValue(1), L"p");
        EXPECT_EQ(setting.FromJson(document).GetCode(), 3);
        EXPECT_EQ(setting.GetName(), L"keep");
    }
}

// ParseList keeps only the object entries of the named array. Text that does not parse, a missing
// key, or a key that does not hold an array gives an empty list.
TEST(SettingJson, ListsAndObjectMembers) {
    const QelSettingList list = QelSetting::ParseList(
        L"{\"settings\":[null, 4, {\"name\":\"a\"}, \"x\", {\"name\":\"b\"}]}", L"settings");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].GetName(), L"a");
    EXPECT_EQ(list[1].GetName(), L"b");
    for (const wchar_t* text : {L"not json", L"{\"settings\":{}}", L"{\"other\":[{}]}", L"[]", L"{\"settings\":null}"}) {
        EXPECT_TRUE(QelSetting::ParseList(text, L"settings").empty()) << QelString(text);
    }

    // ParseObject codes: 5 for text that does not parse or is not an object, 6 for a missing key,
    // 3 for a key that is not an object, and 0 on success. The output setting is changed only on
    // 0.
    const struct {
        const wchar_t* text;
        int code;
    } cases[] = {
        {L"not json", 5}, {L"[1]", 5}, {L"{}", 6}, {L"{\"setting\":null}", 3}, {L"{\"setting\":[]}", 3},
        {L"{\"setting\":{\"name\":\"got\",\"id\":9}}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        QelSetting setting(L"before", L"", QelValue(), L"");
        EXPECT_EQ(QelSetting::ParseObject(c.text, L"setting", setting).GetCode(), c.code);
        EXPECT_EQ(setting.GetName(), c.code == 0 ? L"got" : L"before");
        // The constructor from a text gives a default setting on any failure.
        const QelSetting built(QelString(c.text), QelString(L"setting"));
        EXPECT_EQ(built.GetId(), c.code == 0 ? 9 : -1);
    }
}

TEST(SettingCsv, CellsByColumnAndRowOut) {
    EXPECT_EQ(QelValue::ToStrings(QelSetting::CsvColumns()),
              (std::vector<QelString>{L"PRODUCT", L"SETTING NAME", L"DESCRIPTION", L"VALUE TYPE", L"VALUE",
                                      L"DEFAULT VALUE"}));

    // Keys match exactly, so "value" in lower case is ignored. DESCRIPTION INT 12 becomes the text
    // "12", and VALUE keeps INT 5 even though the declared type is STRING.
    const QelRowMap cells = {
        {L"PRODUCT", QelValue("Quarnish")},       {L"SETTING NAME", QelValue("Report Delimiter")},
        {L"DESCRIPTION", QelValue(12)},           {L"VALUE TYPE", QelValue("STRING")},
        {L"VALUE", QelValue(5)},                  {L"DEFAULT VALUE", QelValue(true)},
        {L"LIST VALUES", QelValue(std::vector<QelString>{L"a", L"1"})},
        {L"value", QelValue("ignored: keys are exact")},
        {L"OTHER", QelValue("ignored")},
    };
    const QelSetting setting(cells);
    EXPECT_EQ(setting.GetProduct(), L"Quarnish");
    EXPECT_EQ(setting.GetName(), L"Report Delimiter");
    EXPECT_EQ(setting.GetDescription(), L"12");
    EXPECT_EQ(setting.GetValueType(), QelValueType::STRING);
    EXPECT_EQ(setting.GetValue(), QelValue(5));  // the cell itself
    EXPECT_EQ(setting.GetDefaultValue(), QelValue(true));
    EXPECT_EQ(setting.GetListValues(), (std::vector<QelValue>{QelValue("a"), QelValue("1")}));
    EXPECT_EQ(setting.GetId(), -1);

    // The description goes out with its quotes doubled, and comes in undoubled.
    const QelSetting described(L"N", L"a \"quoted\" word", QelValue(1.5), L"P");
    EXPECT_EQ(described.ToCsvRow(), (std::vector<QelValue>{QelValue("P"), QelValue("N"),
                                                           QelValue("a \"\"quoted\"\" word"), QelValue("double"),
                                                           QelValue(1.5), QelValue()}));
    // Reading the doubled cell back restores the single quotes.
    EXPECT_EQ(QelSetting(QelRowMap{{L"DESCRIPTION", described.ToCsvRow()[2]}}).GetDescription(), L"a \"quoted\" word");
    // A default setting's type cell is the empty text.
    EXPECT_EQ(QelSetting().ToCsvRow()[3], QelValue(""));
}

TEST(SettingOrder, IdsThenNamesAndGroupsByProduct) {
    auto make = [](const std::wstring& name, int id, const std::wstring& product) {
        return FromJsonText(L"{\"id\":" + std::to_wstring(id) + L",\"name\":\"" + name + L"\",\"product\":\"" +
                            product + L"\"}");
    };
    // With both ids set, the lower id comes first whatever the names.
    EXPECT_TRUE(make(L"z", 2, L"") < make(L"a", 3, L""));    // both ids: by id
    EXPECT_TRUE(make(L"a", 3, L"") < make(L"b", 3, L""));    // equal ids: by name
    EXPECT_TRUE(make(L"a", 0, L"") < make(L"b", 1, L""));    // an id of 0: by name
    // An id of 0 counts as unset, so "b" stays after "a" even though 0 is less than 1.
    EXPECT_FALSE(make(L"b", 0, L"") < make(L"a", 1, L""));
    // LessByName ignores ids and compares by character code, so "B" (66) sorts before "a" (97).
    EXPECT_TRUE(QelSetting::LessByName(make(L"B", 9, L""), make(L"a", 1, L"")));

    const QelSettingList settings = {make(L"b", 1, L"x"), make(L"a", 2, L"x"), make(L"B", 3, L"x"),
                                     make(L"z", 4, L"General")};
    // Groups are keyed by product in an ordered map, so "General" comes before "x". Inside a
    // group, names sort by character code: B, a, b.
    const auto groups = QelSetting::GroupByProduct(settings);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.begin()->first, L"General");
    std::vector<QelString> names;
    for (const QelSetting& setting : groups.at(L"x")) names.push_back(setting.GetName());
    EXPECT_EQ(names, (std::vector<QelString>{L"B", L"a", L"b"}));

    // The product decides first: a product "a" name "z" sorts before a product "b" name "a". The
    // name decides only when the products are equal.
    EXPECT_TRUE(QelSetting::LessByProductAndName(make(L"z", 1, L"a"), make(L"a", 1, L"b")));
    EXPECT_TRUE(QelSetting::LessByProductAndName(make(L"a", 1, L"p"), make(L"b", 1, L"p")));
    EXPECT_FALSE(QelSetting::LessByProductAndName(make(L"a", 1, L"q"), make(L"b", 1, L"p")));
}

// Each static accessor takes an empty pointer without failing. Getters give empty text, the empty
// text value or false, and the setters do nothing.
TEST(SettingShared, NullPointersAndSharedCopies) {
    const QelSettingPtr none;
    EXPECT_EQ(QelSetting::GetName(none), L"");
    EXPECT_EQ(QelSetting::GetDescription(none), L"");
    EXPECT_EQ(QelSetting::GetProduct(none), L"");
    EXPECT_EQ(QelSetting::GetValue(none), QelValue(""));
    EXPECT_FALSE(QelSetting::HasValue(none));
    EXPECT_FALSE(QelSetting::GetBool(none));
    QelSetting::SetValue(none, QelValue(1));
    QelSetting::SetProduct(none, L"x");

    const QelSettingList list = {QelSetting(L"a", L"", QelValue(true), L"p"),
                                 QelSetting(L"b", L"", QelValue("true"), L"p")};
    // ToSharedList gives new objects, so changes through the pointers leave the source list as it
    // was.
    const QelSettingPtrList shared = QelSetting::ToSharedList(list);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_TRUE(QelSetting::GetBool(shared[0]));
    EXPECT_FALSE(QelSetting::GetBool(shared[1]));  // only a BOOL value is a bool
    QelSetting::SetValue(shared[0], QelValue(false));
    QelSetting::SetProduct(shared[0], L"q");
    // Setting a BOOL value keeps the declared type BOOL.
    EXPECT_EQ(shared[0]->GetValueType(), QelValueType::BOOL);
    EXPECT_EQ(list[0].GetValue(), QelValue(true));  // copies, not the list's settings
    EXPECT_EQ(list[0].GetProduct(), L"p");

    // The flag is set by the constructor's last argument and toggled by ClearFlag and SetFlag,
    // independent of the value, which stays unset.
    QelSetting flagged(L"f", L"", QelValue(), L"", true);
    EXPECT_TRUE(flagged.GetFlag());
    flagged.ClearFlag();
    EXPECT_FALSE(flagged.GetFlag());
    flagged.SetFlag();
    EXPECT_TRUE(flagged.GetFlag());
    EXPECT_FALSE(flagged.HasValue());
}

}  // namespace
}  // namespace quelmarin
