// The settings container: loading and routing by product, and the settings
// files in JSON and CSV form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/files/QelFile_csv.h"
#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/settings/QelSettings.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinLocale.h"
#include "server/http_fixture.h"

namespace quelmarin {
namespace {

// Like the helper in the sections file, but the product is required and a description can be
// given.
QelSettingPtr Make(const QelString& name, const QelValue& value, const QelString& product,
                   const QelString& description = L"") {
    return std::make_shared<QelSetting>(name, description, value, product);
}

// A setting of declared type string with every text given, the default
// value included.
QelSettingPtr MakeText(const QelString& product, const QelString& name, const QelString& description,
                       const QelString& value, const QelString& defaultValue) {
    // Every member goes in as a JSON string, so the setting is read through FromJson as a service
    // answer would be, and its texts are not typed by guessing.
    QelJsonDocument json;
    json.SetObject();
    QelJsonAllocator& allocator = json.GetAllocator();
    const std::pair<const wchar_t*, QelString> members[] = {
        {L"product", product}, {L"name", name},         {L"description", description},
        {L"value", value},     {L"default_value", defaultValue}, {L"value_type", L"string"},
    };
    for (const auto& member : members) {
        json.AddMember(QelValueJson::MakeString(QelString(member.first), allocator),
                       QelValueJson::MakeString(member.second, allocator), allocator);
    }
    return std::make_shared<QelSetting>(static_cast<const QelJsonValue&>(json));
}

class SettingsContainer : public testing::ServerFixture {
protected:
    // Resets the locale and requires ',' as the CSV separator, since the expected file bytes below
    // are written with commas.
    void SetUp() override {
        ServerFixture::SetUp();
        platform::ResetLocale();
        ASSERT_EQ(QelFile_csv::GetSeparator(), L',');
        MakeFolder("cfg");
    }

    // Both helpers name files in C:\cfg\, the folder made by SetUp, which ReadBytes and MakeFile
    // reach by the relative path "cfg/...".
    static QelFile_json JsonFile(const wchar_t* name = L"settings.json") {
        return QelFile_json(QelFile(QelString(L"C:\\cfg\\") + name));
    }
    static QelFile_csv CsvFile(const wchar_t* name = L"settings.csv") {
        return QelFile_csv(QelFile(QelString(L"C:\\cfg\\") + name));
    }

    // What survives a settings file: every field but the flag and the list values.
    static void ExpectSameSettings(const QelSettingPtrList& actual, const QelSettingPtrList& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(QelSetting::GetName(expected[i]).GetUtf8());
            EXPECT_EQ(actual[i]->GetName(), expected[i]->GetName());
            EXPECT_EQ(actual[i]->GetDescription(), expected[i]->GetDescription());
            EXPECT_EQ(actual[i]->GetProduct(), expected[i]->GetProduct());
            EXPECT_EQ(actual[i]->GetValueType(), expected[i]->GetValueType());
            // Types and text forms are compared separately, so "5" and INT 5 count as different.
            EXPECT_EQ(actual[i]->GetValue().GetType(), expected[i]->GetValue().GetType());
            EXPECT_EQ(actual[i]->GetValue().ToString(), expected[i]->GetValue().ToString());
            EXPECT_EQ(actual[i]->GetDefaultValue().GetType(), expected[i]->GetDefaultValue().GetType());
            EXPECT_EQ(actual[i]->GetDefaultValue().ToString(), expected[i]->GetDefaultValue().ToString());
        }
    }

    // Settings whose texts a file could easily spoil.
    static QelSettingPtrList AwkwardSettings() {
        // Between them these texts hold quotes, commas, a line break and number-like words that a
        // file could retype or split.
        return {
            Make(L"Compound Designation Delimiter", QelValue("."), L"Calvoran",
                 L"The default value used as a delimiter, say \"x\", when evaluating"),
            Make(L"Report Delimiter", QelValue("COMMA"), L"Quarnish", L"Yes"),
            Make(L"Force Mapkey Values", QelValue(false), L"ulmarch", L"line one\nline \"two\""),
            Make(L"FIND NUMBER COMPONENT PARAMETER", QelValue("007"), L"brennick", L"1.50"),
            Make(L"Count, total", QelValue(5), L"Other", L"\"\"quoted\"\""),
            Make(L"Exported File Name Prefix", QelValue("a,\"b\""), L"Quarnish", L""),
        };
    }
};

// A new container has no loaded list. An empty SetAll gives 3 and still leaves it with none.
TEST_F(SettingsContainer, StartsWithDefaultsAndRefusesAnEmptyLoad) {
    QelSettings settings;
    EXPECT_FALSE(settings.HasSettings());
    EXPECT_TRUE(settings.GetAll().empty());
    EXPECT_EQ(settings.GetGeneral().GetInstallationPath(), L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\");
    EXPECT_EQ(settings.SetAll({}).GetCode(), 3);
    EXPECT_FALSE(settings.HasSettings());
}

// Products are matched regardless of case: "GENERAL", "QUARNISH", "ULMARCH" and "dellwyn" all
// reach their sections. The list also holds a null pointer and a setting of product "Other".
TEST_F(SettingsContainer, RoutesEverySettingByItsProduct) {
    QelSettings settings;
    const QelSettingPtr general = Make(L"DELIMITER", QelValue("-"), L"GENERAL");
    const QelSettingPtr install = Make(L"installation path", QelValue("E:\\q\\"), L"General");
    const QelSettingPtr calvoran = Make(L"DESIGNATION METHOD", QelValue("x"), L"Calvoran");
    const QelSettingPtr other = Make(L"REPORT DELIMITER", QelValue("x"), L"Other");
    const QelSettingPtr ostravel = Make(L"Cable Extraction - Create Sweeps", QelValue(true), L"Ostravel");
    const QelSettingPtr quarnish = Make(L"Report Delimiter", QelValue("COMMA"), L"QUARNISH");
    const QelSettingPtr selveth = Make(L"AUTO-SYNC PIPING FILES", QelValue(true), L"Selveth");
    const QelSettingPtr brennick = Make(L"Connector Mate Feature Name", QelValue("CM"), L"Brennick");
    const QelSettingPtr dellwyn = Make(L"Drawings - Add Model Params", QelValue(true), L"dellwyn");
    const QelSettingPtr pimbrook = Make(L"Cable Extraction - Fix Large Gaps", QelValue(false), L"Pimbrook");
    const QelSettingPtr ulmarch = Make(L"Force Mapkey Values", QelValue(false), L"ULMARCH");
    const QelSettingPtrList loaded = {general,  install, calvoran, other,   ostravel, quarnish,
                                      selveth,  brennick, dellwyn, pimbrook, ulmarch, nullptr};

    EXPECT_EQ(settings.SetAll(loaded).GetCode(), 0);
    // GetAll returns the loaded list as given, the null entry included.
    EXPECT_EQ(settings.GetAll(), loaded);
    EXPECT_EQ(settings.GetGeneral().GetDelimiter(), L"-");
    EXPECT_EQ(settings.GetGeneral().GetInstallationPathSetting(), install);
    // "DESIGNATION METHOD" is not a name Calvoran's Set takes, so the member keeps its default
    // "Cabling Designation".
    EXPECT_EQ(settings.GetCalvoran().GetDesignationMethod()->GetValue(), QelValue("Cabling Designation"));
    // The Quarnish-named setting of product "Other" reaches no section, so the delimiter is the
    // one loaded under "QUARNISH".
    EXPECT_EQ(settings.GetQuarnish().GetReportDelimiter(), quarnish);
    // A setting of product Ostravel lands in the Pimbrook section's sweeps member.
    EXPECT_EQ(settings.GetPimbrook().GetCreateSweeps(), ostravel);
    EXPECT_TRUE(settings.GetSelveth().IsAutoSyncPipingFiles());
    EXPECT_EQ(settings.GetBrennick().GetConnectorMateFeatureName(), brennick);
    EXPECT_EQ(settings.GetDellwyn().GetDrawingsAddModelParams(), dellwyn);
    EXPECT_EQ(settings.GetPimbrook().GetFixLargeGaps(), pimbrook);
    EXPECT_EQ(settings.GetUlmarch().GetForceMapkeyValues(), ulmarch);

    // An empty load changes nothing; a later load replaces the list and
    // routes on top of what the sections hold.
    EXPECT_EQ(settings.SetAll({}).GetCode(), 3);
    EXPECT_EQ(settings.GetAll(), loaded);
    const QelSettingPtr second = Make(L"Include Table Header", QelValue(true), L"quarnish");
    EXPECT_EQ(settings.SetAll({second}).GetCode(), 0);
    EXPECT_EQ(settings.GetAll(), QelSettingPtrList{second});
    EXPECT_EQ(settings.GetQuarnish().GetIncludeTableHeader(), second);
    // The delimiter from the first load stays because the second list does not hold it.
    EXPECT_EQ(settings.GetQuarnish().GetReportDelimiter(), quarnish);
}

// The installation path is expanded in the loaded setting during SetAll, before the file is
// written.
TEST_F(SettingsContainer, JsonSettingsFileRoundTrip) {
    platform::SetEnv(L"QELTEST_ROOT", L"D:\\root");
    QelSettings settings;
    QelSettingPtrList loaded = AwkwardSettings();
    loaded.push_back(Make(L"INSTALLATION PATH", QelValue("%QELTEST_ROOT%\\q\\"), L"General"));
    ASSERT_EQ(settings.SetAll(loaded).GetCode(), 0);
    ASSERT_EQ(settings.WriteJsonFile(JsonFile()).GetCode(), 0);

    const std::string written = ReadBytes("cfg/settings.json");
    // The file starts with a CRLF-separated, two-space-indented "settings" array. Its first object
    // opens with "name", because no id is written for id -1.
    EXPECT_EQ(written.rfind("{\r\n  \"settings\": [\r\n    {\r\n      \"name\": ", 0), 0u) << written;
    // The path was expanded in the loaded setting, so the file holds it so.
    EXPECT_NE(written.find(R"("value": "D:\\root\\q\\")"), std::string::npos) << written;

    QelSettings again(JsonFile());
    // Values travel as strings: an int setting comes back with its text.
    loaded[4] = Make(L"Count, total", QelValue(5), L"Other", L"\"\"quoted\"\"");
    // The int setting comes back holding the text "5", so the expected entry is changed to match.
    loaded[4]->SetValue(QelValue("5"));
    ExpectSameSettings(again.GetAll(), loaded);
    EXPECT_EQ(again.GetGeneral().GetInstallationPath(), L"D:\\root\\q\\");
    EXPECT_EQ(again.GetQuarnish().GetReportDelimiter()->GetValue(), QelValue("COMMA"));
    platform::UnsetEnv(L"QELTEST_ROOT");
}

// An empty array, no settings key, text that does not parse, or an empty file each leave the
// defaults, including the delimiter "_". A file that does not exist does the same.
TEST_F(SettingsContainer, JsonFilesWithoutSettingsLeaveTheDefaults) {
    for (const char* text : {"{\"settings\": []}", "{\"other\": [{\"name\": \"DELIMITER\"}]}", "not json", ""}) {
        SCOPED_TRACE(text);
        MakeFile("cfg/settings.json", text);
        QelSettings settings(JsonFile());
        EXPECT_FALSE(settings.HasSettings());
        EXPECT_EQ(settings.GetGeneral().GetDelimiter(), L"_");
    }
    EXPECT_FALSE(QelSettings(JsonFile(L"missing.json")).HasSettings());
}

TEST_F(SettingsContainer, JsonWriteFailuresAreReported) {
    QelSettings settings;
    // With nothing loaded the write gives 9 and creates no file.
    EXPECT_EQ(settings.WriteJsonFile(JsonFile(L"none.json")).GetCode(), 9);
    EXPECT_FALSE(IsOnDisk("cfg/none.json"));

    settings.SetAll({Make(L"DELIMITER", QelValue("-"), L"General")});
    // An empty file path gives 3, and a folder that does not exist gives 14.
    EXPECT_EQ(settings.WriteJsonFile(QelFile_json(QelFile())).GetCode(), 3);
    EXPECT_EQ(settings.WriteJsonFile(QelFile_json(QelFile(L"C:\\no\\such\\folder\\s.json"))).GetCode(), 14);

    // A folder standing where the file should go cannot be replaced.
    MakeFolder("cfg/taken.json");
    // Only that this fails is checked, not which code it gives.
    EXPECT_TRUE(settings.WriteJsonFile(JsonFile(L"taken.json")).IsError());
}

// Even with no settings, the export writes the "Quelmarin Settings" line and the column line, each
// ending in CRLF.
TEST_F(SettingsContainer, CsvExportLines) {
    QelSettings settings;
    ASSERT_EQ(settings.ExportCsv(CsvFile(L"empty.csv")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("cfg/empty.csv"),
              "Quelmarin Settings\r\nPRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n");

    QelJsonDocument json;
    ASSERT_TRUE(QelJsonParse(json, L"{\"name\": \"Report Delimiter\", \"description\": \"say \\\"hi\\\", then go\","
                                   L" \"value\": \"TAB\", \"default_value\": \"COMMA\", \"value_type\": \"string\","
                                   L" \"product\": \"Quarnish\"}"));
    // The description holds quotes and a comma, so it is quoted with its quotes doubled. An empty
    // description gives an empty cell, a BOOL value is written "true", and an unset default value
    // leaves the line ending in a comma.
    settings.SetAll({std::make_shared<QelSetting>(static_cast<const QelJsonValue&>(json)),
                     Make(L"Force Mapkey Values", QelValue(true), L"ulmarch")});
    ASSERT_EQ(settings.ExportCsv(CsvFile()).GetCode(), 0);
    EXPECT_EQ(ReadBytes("cfg/settings.csv"),
              "Quelmarin Settings\r\n"
              "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n"
              "Quarnish,Report Delimiter,\"say \"\"hi\"\", then go\",string,TAB,COMMA\r\n"
              "ulmarch,Force Mapkey Values,,bool,true,\r\n");

    // A folder that does not exist gives 14, as for the JSON write.
    EXPECT_EQ(settings.ExportCsv(QelFile_csv(QelFile(L"C:\\no\\such\\x.csv"))).GetCode(), 14);
}

TEST_F(SettingsContainer, CsvRoundTripKeepsEveryDescription) {
    // Descriptions with quotes wherever the doubling and the reading could
    // spoil them; values of every kind the form carries as they are.
    const QelSettingPtrList loaded = {
        Make(L"Compound Designation Delimiter", QelValue("-"), L"Calvoran",
             L"The default value used as a delimiter, say \"x\", when evaluating"),
        Make(L"Report Delimiter", QelValue("COMMA"), L"Quarnish", L"\"\"quoted\"\" twice"),
        Make(L"Force Mapkey Values", QelValue(false), L"ulmarch", L"\"a, b\""),
        Make(L"Count, total", QelValue(5), L"Other", L"\"\""),
        Make(L"Exported File Name Prefix", QelValue("a,\"b\""), L"Quarnish", L"ends with \""),
        Make(L"Ratio", QelValue(1.5), L"Other", L"\"starts"),
        Make(L"Three", QelValue("plain"), L"Other", L"three \"\"\" in a row, \""),
        Make(L"Wrapped", QelValue(true), L"Other", L"\"wrapped\""),
        Make(L"Quotes", QelValue("x"), L"Other", L"\"\"\""),
        // Texts that look like other types stay what they are.
        Make(L"DELIMITER", QelValue("."), L"General", L"\""),
        Make(L"Code", QelValue("007"), L"Other", L"yes"),
        Make(L"Ratio text", QelValue("1.50"), L"Other", L"0.10"),
        Make(L"Word", QelValue("true"), L"Other", L"007"),
        Make(L"Below zero", QelValue(-5), L"Other", L"-"),
        Make(L"Share", QelValue(-0.25), L"Other", L"1.5"),
        Make(L"Large", QelValue(1234567.0), L"Other", L"1e+06"),
    };
    QelSettings settings;
    ASSERT_EQ(settings.SetAll(loaded).GetCode(), 0);
    ASSERT_EQ(settings.ExportCsv(CsvFile(L"first.csv")).GetCode(), 0);

    // Constructing the container from a CSV file reads and loads it.
    QelSettings again(CsvFile(L"first.csv"));
    ExpectSameSettings(again.GetAll(), loaded);
    // A description that holds doubled quotes of its own comes back with them, not halved.
    EXPECT_EQ(again.GetQuarnish().GetReportDelimiter()->GetDescription(), L"\"\"quoted\"\" twice");

    // Another cycle writes the very same file: nothing grows.
    ASSERT_EQ(again.ExportCsv(CsvFile(L"second.csv")).GetCode(), 0);
    // A second export of what was read gives the same bytes, so the quoting does not grow with
    // each cycle.
    EXPECT_EQ(ReadBytes("cfg/second.csv"), ReadBytes("cfg/first.csv"));
    EXPECT_FALSE(QelSettings(CsvFile(L"missing.csv")).HasSettings());
}

TEST_F(SettingsContainer, CsvRoundTripKeepsTextsWithQuotesAndSeparators) {
    // Each text goes into every text of one setting: product, name,
    // description, value and default value (the last cell of its line).
    const std::wstring texts[] = {
        L"1/2\"",  // an inch mark
        L"\"",
        L"\"\"",
        L"\"\"\"",
        L"\"quoted\"",
        L"\"starts",
        L"ends\"",
        L"say \"\"hi\"\" twice",
        L"a\"b\"c",
        L"a,1/2\"",
        L"\"a, b\"",
        L"a,\"b\"",
        L"a, \"\"b\"\"",
        L"{\"size\":\"1,2\",\"unit\":\"in\"}",
        L",",
        L"\",\"",
        L"x\ry\r",  // carriage returns without a line feed
        L"",
        L"plain",
    };
    QelSettingPtrList loaded;
    // Each text fills the product, name, description, value and default value of one setting.
    for (const std::wstring& text : texts) loaded.push_back(MakeText(text, text, text, text, text));
    // A value with an inch mark reaches its section.
    loaded.push_back(Make(L"INSTALLATION PATH", QelValue("D:\\1/2\" pipes\\"), L"General"));

    QelSettings settings;
    ASSERT_EQ(settings.SetAll(loaded).GetCode(), 0);
    ASSERT_EQ(settings.ExportCsv(CsvFile(L"first.csv")).GetCode(), 0);
    QelSettings again(CsvFile(L"first.csv"));
    ExpectSameSettings(again.GetAll(), loaded);
    // The inch mark survives into the General section's installation path.
    EXPECT_EQ(again.GetGeneral().GetInstallationPath(), L"D:\\1/2\" pipes\\");

    ASSERT_EQ(again.ExportCsv(CsvFile(L"second.csv")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("cfg/second.csv"), ReadBytes("cfg/first.csv"));
}

// Texts are built breadth first from the empty text: each text shorter than five characters adds
// three longer ones, stopping at the first five-character text. That gives 1+3+9+27+81+243 = 364
// texts.
TEST_F(SettingsContainer, CsvRoundTripKeepsEveryShortTextOfQuotesAndSeparators) {
    // Every text of up to five characters made of a quote, the separator and
    // a letter, in the value, the default value, the name and the product.
    std::vector<std::wstring> texts(1);
    for (size_t from = 0; from < texts.size() && texts[from].size() < 5; ++from) {
        for (wchar_t c : {L'"', L',', L'a'}) texts.push_back(texts[from] + c);
    }
    QelSettingPtrList loaded;
    // The description is left empty. The same text also fills the product, so settings go to
    // whichever section their product names.
    for (const std::wstring& text : texts) loaded.push_back(MakeText(text, text, L"", text, text));
    QelSettings settings;
    ASSERT_EQ(settings.SetAll(loaded).GetCode(), 0);
    ASSERT_EQ(settings.ExportCsv(CsvFile()).GetCode(), 0);
    ExpectSameSettings(QelSettings(CsvFile()).GetAll(), loaded);
}

// From the bytes below: the value 1/2" before a separator is quoted, while a"b"c and the last-cell
// 1/2" are written bare. Texts holding a comma are quoted, and so is a name starting with a quote.
// The last row's empty value is written as "".
TEST_F(SettingsContainer, CsvExportQuotesOnlyTheTextsThatWouldNotReadBack) {
    // A text whose cell reads back as it is is written as it always was; one
    // that would not goes in quotes with its quotes doubled.
    QelSettings settings;
    ASSERT_EQ(settings
                  .SetAll({Make(L"Size", QelValue("1/2\""), L"Other"),
                           MakeText(L"Other", L"Inch", L"", L"a\"b\"c", L"1/2\""),
                           MakeText(L"Other", L"Comma", L"", L"a,1/2\"", L"a,\"b\""),
                           MakeText(L"Other", L"\"Quoted\"", L"", L"", L"x\"\"y")})
                  .GetCode(),
              0);
    ASSERT_EQ(settings.ExportCsv(CsvFile()).GetCode(), 0);
    EXPECT_EQ(ReadBytes("cfg/settings.csv"),
              "Quelmarin Settings\r\n"
              "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n"
              "Other,Size,,string,\"1/2\"\"\",\r\n"
              "Other,Inch,,string,a\"b\"c,1/2\"\r\n"
              "Other,Comma,,string,\"a,1/2\"\"\",\"a,\"b\"\"\r\n"
              "Other,\"\"\"Quoted\"\"\",,string,\"\",x\"\"y\r\n");
}

// Worked: "a,"b"" reads as a,"b", and """" reads as a single quote. A bare x""y keeps both of its
// quotes.
TEST_F(SettingsContainer, CsvImportReadsEarlierValueCellsAsBefore) {
    // Value cells as earlier exports wrote them, their quotes as the values
    // held them: each reads as it always did. A cell in quotes whose quotes
    // inside all come in pairs, as a spreadsheet writes a text with quotes,
    // reads with each pair as one quote.
    const struct {
        const char* cells;
        QelValue value;
        QelValue defaultValue;
    } cases[] = {
        {"x\"\"y,1/2\"", QelValue("x\"\"y"), QelValue("1/2\"")},
        {"a\"b\"c,\"\"", QelValue("a\"b\"c"), QelValue("")},
        {"\"a,\"b\"\",\"x\"", QelValue("a,\"b\""), QelValue("x")},
        {"a\"\",\"x\"\"y", QelValue("a\"\""), QelValue("\"x\"\"y")},
        // As a spreadsheet writes texts with quotes.
        {"\"\"\"\",\"1/2\"\"\"", QelValue("\""), QelValue("1/2\"")},
    };
    std::string text = "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n";
    // Each case becomes one row of product Other, name N, empty description and type string,
    // followed by its two cells.
    for (const auto& c : cases) text += std::string("Other,N,,string,") + c.cells + "\r\n";
    MakeFile("cfg/earlier.csv", text);
    const QelSettingPtrList all = QelSettings(CsvFile(L"earlier.csv")).GetAll();
    ASSERT_EQ(all.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].cells);
        EXPECT_EQ(all[i]->GetValue(), cases[i].value);
        EXPECT_EQ(all[i]->GetDefaultValue(), cases[i].defaultValue);
    }
}

TEST_F(SettingsContainer, CsvImportReadsFilesOfTheStoredForm) {
    // The first description has quotes inside a quoted cell that are not doubled, and they are
    // kept. STRING in upper case is accepted as a type.
    MakeFile("cfg/stored.csv",
             "Quelmarin Settings\r\n"
             "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n"
             "General,INSTALLATION PATH,\"Folder of the \"Quelmarin\" data, with a backslash\",STRING,D:\\Q\\,x\r\n"
             "General,DELIMITER,\"never closed,string,-,\r\n"
             "Quarnish,Report Delimiter,Say \"\"TAB\"\" or \"\"COMMA\"\",string,TAB,COMMA\r\n"
             "ulmarch,Force Mapkey Values,\"A yes/no, exported quoted\",bool,\"true\",\"false\"\r\n"
             "Other,Count,\"\"\"Quoted\"\" name, and more\",int,\"12\",\r\n");
    QelSettings settings(CsvFile(L"stored.csv"));
    const QelSettingPtrList all = settings.GetAll();
    // The row with the unclosed quote has no value cell; the rows after it are whole.
    ASSERT_EQ(all.size(), 4u);

    EXPECT_EQ(all[0]->GetName(), L"INSTALLATION PATH");
    EXPECT_EQ(all[0]->GetDescription(), L"Folder of the \"Quelmarin\" data, with a backslash");
    EXPECT_EQ(all[0]->GetValueType(), QelValueType::STRING);
    // The DELIMITER row is lost with the unclosed quote, so the delimiter keeps its default.
    EXPECT_EQ(settings.GetGeneral().GetInstallationPath(), L"D:\\Q\\");
    QelSettings defaults;
    EXPECT_EQ(settings.GetGeneral().GetDelimiter(), defaults.GetGeneral().GetDelimiter());

    EXPECT_EQ(all[1]->GetDescription(), L"Say \"TAB\" or \"COMMA\"");
    EXPECT_EQ(all[1]->GetValue(), QelValue("TAB"));

    EXPECT_EQ(all[2]->GetValue(), QelValue(true));
    EXPECT_EQ(all[2]->GetDefaultValue(), QelValue(false));
    EXPECT_TRUE(QelSetting::GetBool(settings.GetUlmarch().GetForceMapkeyValues()));

    EXPECT_EQ(all[3]->GetDescription(), L"\"Quoted\" name, and more");
    EXPECT_EQ(all[3]->GetValue(), QelValue(12));
}

// Worked: int "007" gives 7 and "+12" gives 12, while 2147483648 is out of range and stays text.
// Double ".5" gives 0.5, and "1e999" and "e5" stay text. Bool "YES" gives true and "Fail" gives
// false, but boolean "1" stays text. With an empty or unknown type, "007" gives 7 and "yes" gives
// true.
TEST_F(SettingsContainer, CsvImportReadsEachValueAsItsDeclaredType) {
    // Every cell but the value and the default value stays the text of its
    // line; those two take the type the line declares, and a text that does
    // not read as that type stays a text.
    const struct {
        const char* line;
        QelValue value;
        QelValue defaultValue;
    } cases[] = {
        {"General,DELIMITER,,string,.,", QelValue("."), QelValue()},
        {"Other,Code,,string,007,1.50", QelValue("007"), QelValue("1.50")},
        {"Other,Word,,STRING,yes,\"12\"", QelValue("yes"), QelValue("12")},
        {"Other,Count,,int,007,-5", QelValue(7), QelValue(-5)},
        {"Other,Count,,integer,+12,2147483647", QelValue(12), QelValue(2147483647)},
        {"Other,Count,,int,1.5,2147483648", QelValue("1.5"), QelValue("2147483648")},
        {"Other,Count,,int,yes,-2147483648", QelValue("yes"), QelValue(-2147483647 - 1)},
        {"Other,Ratio,,double,1.50,-2e3", QelValue(1.5), QelValue(-2000.0)},
        {"Other,Ratio,,double,5,.5", QelValue(5.0), QelValue(0.5)},
        {"Other,Ratio,,double,.,1e999", QelValue("."), QelValue("1e999")},
        {"Other,Ratio,,double,1e+06,e5", QelValue(1e6), QelValue("e5")},
        {"Other,Flag,,bool,YES,Fail", QelValue(true), QelValue(false)},
        {"Other,Flag,,boolean,\"true\",1", QelValue(true), QelValue("1")},
        {"Other,Tint,,color,red,", QelValue("red"), QelValue()},
        {"Other,Point,,vector,\"1,2,3\",", QelValue("1,2,3"), QelValue()},
        // Without a declared type the text decides, as for any CSV cell.
        {"Other,Guess,,,007,yes", QelValue(7), QelValue(true)},
        {"Other,Guess,,float,1.50,", QelValue(1.5), QelValue()},
    };
    QelSettingPtrList all;
    std::string text = "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n";
    for (const auto& c : cases) text += std::string(c.line) + "\r\n";
    MakeFile("cfg/typed.csv", text);
    QelSettings settings(CsvFile(L"typed.csv"));
    all = settings.GetAll();
    ASSERT_EQ(all.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(all[i]->GetValue(), cases[i].value);
        EXPECT_EQ(all[i]->GetDefaultValue(), cases[i].defaultValue);
    }
    // The first row, of product General, sets the section's delimiter to ".".
    EXPECT_EQ(settings.GetGeneral().GetDelimiter(), L".");

    // Product, name and description stay text, whatever they look like.
    MakeFile("cfg/texts.csv",
             "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n"
             "007,TRUE,0.10,string,x,\r\n"
             "Other,1.50,yes,string,x,\r\n"
             "Other,\"12\",\"\",string,x,\r\n");
    const QelSettingPtrList texts = QelSettings(CsvFile(L"texts.csv")).GetAll();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->GetProduct(), L"007");
    EXPECT_EQ(texts[0]->GetName(), L"TRUE");
    EXPECT_EQ(texts[0]->GetDescription(), L"0.10");
    EXPECT_EQ(texts[1]->GetName(), L"1.50");
    EXPECT_EQ(texts[1]->GetDescription(), L"yes");
    EXPECT_EQ(texts[2]->GetName(), L"12");
    // The quoted cell "" reads as one quote character.
    EXPECT_EQ(texts[2]->GetDescription(), L"\"");
}

// A failed export gives 24, keeps the earlier file byte for byte, and leaves no other file in the
// folder.
TEST_F(SettingsContainer, CsvExportThatCannotBeWrittenLeavesTheOldFile) {
    QelSettings settings;
    ASSERT_EQ(settings.SetAll({Make(L"DELIMITER", QelValue("-"), L"General", L"A dash")}).GetCode(), 0);
    ASSERT_EQ(settings.ExportCsv(CsvFile()).GetCode(), 0);
    const std::string good = ReadBytes("cfg/settings.csv");

    // A line is a row: a line break cannot be carried in any cell, whatever
    // its quotes; nor can a character above 255.
    const QelSettingPtr cannot[] = {
        Make(L"Report Delimiter", QelValue("COMMA"), L"Quarnish", L"Price in \u20AC"),
        Make(L"Report Delimiter", QelValue("COMMA"), L"Quarnish", L"line one\nline two"),
        Make(L"Report Delimiter", QelValue("line one\nline \"two"), L"Quarnish"),
        MakeText(L"Quarnish", L"Report Delimiter", L"", L"x", L"1/2\"\r\n"),
        MakeText(L"Quarnish", L"Report\nDelimiter", L"", L"x", L""),
    };
    // Each case starts from a fresh container holding a valid row plus the row that cannot be
    // written.
    for (const QelSettingPtr& setting : cannot) {
        QelSettings other;
        ASSERT_EQ(other.SetAll({Make(L"DELIMITER", QelValue("-"), L"General"), setting}).GetCode(), 0);
        EXPECT_EQ(other.ExportCsv(CsvFile()).GetCode(), 24);
        EXPECT_EQ(ReadBytes("cfg/settings.csv"), good);
        EXPECT_EQ(Names("cfg"), std::vector<std::string>{"settings.csv"});
    }
}

// Lines above the column line are skipped, even one that looks like a row. The column line is
// found in any case and any order, but leading blanks in its names keep it from matching. If no
// row is taken, the code is 3.
TEST_F(SettingsContainer, CsvImportFindsTheColumnLineAndTakesRowsWithAValue) {
    const struct {
        const char* label;
        std::string text;
        int code;
        std::vector<std::wstring> names;
    } cases[] = {
        {"no rows", "", 3, {}},
        {"only comment and column lines",
         "Quelmarin Settings\r\nPRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n", 3, {}},
        {"no column line", "General,DELIMITER,,string,-,\r\n", 3, {}},
        {"column names with leading blanks",
         "PRODUCT, SETTING NAME, DESCRIPTION, VALUE TYPE, VALUE, DEFAULT VALUE\r\nGeneral,DELIMITER,,string,-,\r\n",
         3, {}},
        {"lower-case column line, other order, extra columns, lines above it",
         "title\r\nGeneral,IGNORED,,string,x,\r\nextra,value,default value,product,setting name,description,"
         "value type\r\nq,-,,General,DELIMITER,,string\r\n",
         0, {L"DELIMITER"}},
        {"rows without a value are skipped",
         "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\nGeneral,A,,string,,x\r\n"
         "General,B\r\n\r\nGeneral,C,,int,12,\r\n",
         0, {L"C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MakeFile("cfg/import.csv", c.text);
        QelFile_csv file = CsvFile(L"import.csv");
        // ImportCsv works on a file already read, whereas the container's constructor reads the
        // file itself.
        ASSERT_EQ(file.Read().GetCode(), 0);
        QelSettings settings;
        EXPECT_EQ(settings.ImportCsv(file).GetCode(), c.code);
        std::vector<std::wstring> names;
        for (const QelSettingPtr& setting : settings.GetAll()) names.push_back(setting->GetName());
        EXPECT_EQ(names, c.names);
    }

    // Unquoted cells get their types from their texts.
    MakeFile("cfg/import.csv",
             "PRODUCT,SETTING NAME,DESCRIPTION,VALUE TYPE,VALUE,DEFAULT VALUE\r\n"
             "ulmarch,Force Mapkey Values,,bool,true,false\r\nOther,Count,,int,12,\r\n");
    QelSettings settings(CsvFile(L"import.csv"));
    ASSERT_EQ(settings.GetAll().size(), 2u);
    EXPECT_EQ(settings.GetAll()[0]->GetValue(), QelValue(true));
    EXPECT_EQ(settings.GetAll()[0]->GetDefaultValue(), QelValue(false));
    EXPECT_EQ(settings.GetAll()[1]->GetValue(), QelValue(12));
    EXPECT_EQ(settings.GetAll()[1]->GetValueType(), QelValueType::INT);
    EXPECT_TRUE(QelSetting::GetBool(settings.GetUlmarch().GetForceMapkeyValues()));
    // The Ulmarch member is the very pointer held in the loaded list.
    EXPECT_EQ(settings.GetUlmarch().GetForceMapkeyValues(), settings.GetAll()[0]);
}

}  // namespace
}  // namespace quelmarin
