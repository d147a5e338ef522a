// CSV files: rows to text and back, the file's table, reading and writing,
// the separator taken from the locale, and report headers.

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/files/QelFile_csv.h"
#include "common/files/QelJson.h"
#include "common/server/QelGlobal.h"
#include "path_fixture.h"
#include "platform/windows/WinLocale.h"

namespace quelmarin {
namespace {

using Cells = std::vector<QelValue>;

class CsvFileTest : public testing::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        platform::ResetLocale();
        // The separator is fixed on first use; with the stand-in's default
        // locale that is a comma.
        ASSERT_EQ(QelFile_csv::GetSeparator(), L',');
    }
    void TearDown() override {
        platform::ResetLocale();
        DriveFixture::TearDown();
    }
};

// Cells compared by type and text, which is what survives a file.
void ExpectSameCells(const Cells& actual, const Cells& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_EQ(actual[i].GetType(), expected[i].GetType());
        EXPECT_EQ(actual[i].ToString(), expected[i].ToString());
    }
}

Cells ReadLine(const std::wstring& text) {
    std::wistringstream in(text);
    QelFile_csv::CsvRow row;
    EXPECT_TRUE(row.Read(in));
    return row.GetCells();
}

TEST_F(CsvFileTest, RowTextQuotesOnlyCellsThatHoldTheSeparator) {
    const struct {
        const char* label;
        Cells cells;
        std::wstring text;
    } cases[] = {
        {"separator quoted, NONE empty, no separator at the end",
         {QelValue("a,b"), QelValue(5), QelValue()},
         L"\"a,b\",5,"},
        {"quotes written as they are", {QelValue("say \"hi\""), QelValue("a,\"b\"")}, L"say \"hi\",\"a,\"b\"\""},
        {"a lone separator is kept", {QelValue(","), QelValue("x")}, L"\",\",x"},
        {"separators at both ends are kept", {QelValue(",x,")}, L"\",x,\""},
        {"texts that read as other types are not quoted", {QelValue("007"), QelValue("Yes")}, L"007,Yes"},
        {"plain values",
         {QelValue(true), QelValue(12), QelValue(1.5), QelValue("plain text"), QelValue("")},
         L"true,12,1.5,plain text,"},
        {"no cells", {}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QelFile_csv::CsvRow(c.cells).ToString(), c.text);
    }
}

TEST_F(CsvFileTest, LineToRowSplitsOutsideQuotesAndKeepsTheQuotesInside) {
    const struct {
        const char* label;
        std::wstring line;
        Cells cells;
    } cases[] = {
        {"quoted separator", L"\"a,b\",7", {QelValue("a,b"), QelValue(7)}},
        {"doubled quotes stay doubled", L"\"say \"\"hi\"\", x\",y", {QelValue("say \"\"hi\"\", x"), QelValue("y")}},
        {"quotes in the middle flip inside and outside",
         L"\"Folder of the \"Quelmarin\" data, with a backslash\",STRING,D:\\Q\\",
         {QelValue("Folder of the \"Quelmarin\" data, with a backslash"), QelValue("STRING"), QelValue("D:\\Q\\")}},
        {"separator at the end gives a NONE cell", L"a,", {QelValue("a"), QelValue()}},
        {"empty line gives one NONE cell", L"\n", {QelValue()}},
        {"types from the text, quoted or not", L"12,1.5,TRUE,no,text,\"true\",\"12\"",
         {QelValue(12), QelValue(1.5), QelValue(true), QelValue(false), QelValue("text"), QelValue(true),
          QelValue(12)}},
        {"a quote inside a cell stays", L"a\"b\",c", {QelValue("a\"b\""), QelValue("c")}},
        {"an unclosed quote takes the rest of the line", L"x,\"a,b", {QelValue("x"), QelValue("\"a,b")}},
        {"a NUL ends the line", std::wstring(L"a,b\0,c", 6), {QelValue("a"), QelValue("b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectSameCells(ReadLine(c.line), c.cells);
    }

    // A line is one row, whatever its quotes.
    std::wistringstream in(L"\"open,1\nnext,2\n");
    QelFile_csv::CsvRow row;
    ASSERT_TRUE(static_cast<bool>(in >> row));
    ExpectSameCells(row.GetCells(), {QelValue("\"open,1")});
    ASSERT_TRUE(static_cast<bool>(in >> row));
    ExpectSameCells(row.GetCells(), {QelValue("next"), QelValue(2)});
    EXPECT_FALSE(static_cast<bool>(in >> row));
    EXPECT_EQ(row.GetCellCount(), 0);
}

TEST_F(CsvFileTest, ReadCellsKeepTheTextTheirLineHolds) {
    // The values are guessed from the texts; the texts stay as the line had
    // them, quotes and all, for readers that know what a cell holds.
    MakeFile("texts.csv", "\"a,b\",007,,\"\",1.50,yes,.,\"12\"\r\n\r\nx,");
    QelFile_csv file(QelFile(L"C:\\texts.csv"));
    ASSERT_EQ(file.Read().GetCode(), 0);
    ExpectSameCells((*file.GetRows())[0], {QelValue("a,b"), QelValue(7), QelValue(), QelValue(0), QelValue(1.5),
                                           QelValue(true), QelValue(0.0), QelValue(12)});
    const std::shared_ptr<QelValueTable> texts = file.GetTextRows();
    ASSERT_EQ(texts->size(), 3u);
    ExpectSameCells((*texts)[0], {QelValue("\"a,b\""), QelValue("007"), QelValue(), QelValue("\"\""),
                                  QelValue("1.50"), QelValue("yes"), QelValue("."), QelValue("\"12\"")});
    ExpectSameCells((*texts)[1], {QelValue()});
    ExpectSameCells((*texts)[2], {QelValue("x"), QelValue()});

    // A cell given as a value has the text writing gives it, also in a read row.
    QelFile_csv::CsvRow row = QelFile_csv::CsvRow(Cells{QelValue("a,b"), QelValue(1.5), QelValue()});
    EXPECT_EQ(row.GetText(0), L"\"a,b\"");
    EXPECT_EQ(row.GetText(1), L"1.5");
    EXPECT_EQ(row.GetText(2), L"");
    EXPECT_EQ(row.GetText(3), L"");
    std::wistringstream in(L"007,x");
    ASSERT_TRUE(row.Read(in));
    row.SetCell(1, QelValue("c,d"));
    row.Resize(3);
    EXPECT_EQ(row.GetText(0), L"007");
    EXPECT_EQ(row.GetText(1), L"\"c,d\"");
    EXPECT_EQ(row.GetText(2), L"");
    EXPECT_EQ(row.GetText(-1), L"");
}

TEST_F(CsvFileTest, CellsComeBackAsTheirTextReads) {
    const struct {
        QelValue written;
        QelValue read;
    } cells[] = {
        {QelValue("a,b"), QelValue("a,b")},
        {QelValue(","), QelValue(",")},
        {QelValue(",x,"), QelValue(",x,")},
        {QelValue("a,\"b\""), QelValue("a,\"b\"")},
        {QelValue("say \"hi\", then"), QelValue("say \"hi\", then")},
        {QelValue(" padded "), QelValue(" padded ")},
        {QelValue("caf\u00E9 \r"), QelValue("caf\u00E9 \r")},
        {QelValue(42), QelValue(42)},
        {QelValue(2.5), QelValue(2.5)},
        {QelValue(false), QelValue(false)},
        {QelValue(), QelValue()},
        // The text decides the type, and one pair of surrounding quotes goes.
        {QelValue("007"), QelValue(7)},
        {QelValue("No"), QelValue(false)},
        {QelValue(""), QelValue()},
        {QelValue("\"quoted\""), QelValue("quoted")},
        // An odd quote is fine in the last cell: no separator follows it.
        {QelValue("5\" pipe"), QelValue("5\" pipe")},
    };
    Cells written;
    Cells read;
    for (const auto& cell : cells) {
        written.push_back(cell.written);
        read.push_back(cell.read);
    }
    QelFile_csv file(QelFile(L"C:\\cells.csv"));
    file.SetRows(QelValueTable{}, QelValueRow{}, QelValueTable{written, written});
    ASSERT_EQ(file.Write().GetCode(), 0);

    QelFile_csv again(QelFile(L"C:\\cells.csv"));
    ASSERT_EQ(again.Read().GetCode(), 0);
    ASSERT_EQ(again.GetRowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ExpectSameCells((*again.GetRows())[static_cast<size_t>(row)], read);
    }
}

TEST_F(CsvFileTest, WritesRowsWithWindowsLineEnds) {
    QelFile_csv file(QelFile(L"C:\\out.csv"));
    file.SetRows(QelValueTable{{QelValue("Title")}}, QelValueRow{QelValue("A"), QelValue("B")},
                 QelValueTable{{QelValue("x,y"), QelValue(3)}, {}});
    ASSERT_EQ(file.Write().GetCode(), 0);
    EXPECT_EQ(ReadBytes("out.csv"), "Title\r\nA,B\r\n\"x,y\",3\r\n\r\n");

    // Writing replaces the file; an empty table gives an empty file.
    QelFile_csv empty(QelFile(L"C:\\out.csv"));
    ASSERT_EQ(empty.Write().GetCode(), 0);
    EXPECT_EQ(ReadBytes("out.csv"), "");
    EXPECT_EQ(Names(""), std::vector<std::string>{"out.csv"});
}

TEST_F(CsvFileTest, AFailedWriteLeavesTheOldFile) {
    // The folder is not made.
    QelFile_csv nowhere(QelFile(L"C:\\missing\\out.csv"));
    nowhere.SetRows(QelValueTable{}, QelValueRow{}, QelValueTable{{QelValue("a")}});
    EXPECT_EQ(nowhere.Write().GetCode(), 14);
    EXPECT_FALSE(IsOnDisk("missing"));

    // Cells the form cannot give back, and characters a byte cannot carry.
    const struct {
        const char* label;
        Cells cells;
    } cases[] = {
        {"line break", {QelValue("line one\nline two"), QelValue(1)}},
        {"line break in the last cell", {QelValue(1), QelValue("a\r\nb")}},
        {"separator after an odd quote", {QelValue("a\"b,c")}},
        {"separator between two quoted parts", {QelValue("a\"b,c\"d")}},
        {"odd quote before another cell", {QelValue("5\" pipe"), QelValue("x")}},
        {"NUL", {QelValue(std::wstring(L"a\0b", 3)), QelValue(1)}},
        {"end-of-text character", {QelValue(L"a\x1A" L"b")}},
        {"character above 255", {QelValue(L"Price in \u20AC")}},
    };
    MakeFolder("data");
    const std::string good = "Quelmarin Settings\r\nA,B\r\n1,2\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MakeFile("data/good.csv", good);
        QelFile_csv file(QelFile(L"C:\\data\\good.csv"));
        file.SetRows(QelValueTable{{QelValue("first")}}, QelValueRow{}, QelValueTable{c.cells, {QelValue("last")}});
        const QelError error = file.Write();
        EXPECT_EQ(error.GetCode(), 24);
        EXPECT_FALSE(error.GetMessage().empty());
        EXPECT_EQ(ReadBytes("data/good.csv"), good);
        EXPECT_EQ(Names("data"), std::vector<std::string>{"good.csv"});
    }
}

TEST_F(CsvFileTest, ReadsFilesAsTheyAreOnDisk) {
    MakeFile("in.csv", "\xEF\xBB\xBFname,2\r\n\r\n\"a,b\",\"open\r\nclosed\"\r\nlast,");
    QelFile_csv file(QelFile(L"C:\\in.csv"));
    ASSERT_EQ(file.Read().GetCode(), 0);
    ASSERT_EQ(file.GetRowCount(), 5);
    // The UTF-8 signature stays at the start of the first cell, byte by byte.
    ExpectSameCells((*file.GetRows())[0], {QelValue(L"\u00EF\u00BB\u00BFname"), QelValue(2)});
    ExpectSameCells((*file.GetRows())[1], {QelValue()});
    // An unclosed quote ends with its line.
    ExpectSameCells((*file.GetRows())[2], {QelValue("a,b"), QelValue("\"open")});
    ExpectSameCells((*file.GetRows())[3], {QelValue("closed\"")});
    ExpectSameCells((*file.GetRows())[4], {QelValue("last"), QelValue()});

    // Reading again replaces the table; a missing file empties it and still succeeds.
    ASSERT_EQ(file.Read().GetCode(), 0);
    EXPECT_EQ(file.GetRowCount(), 5);
    QelFile_csv copy(file);
    QelFile_csv missing(QelFile(L"C:\\in.csv"));
    missing = file;
    ::unlink(OnDisk("in.csv").c_str());
    EXPECT_EQ(missing.Read().GetCode(), 0);
    EXPECT_FALSE(copy.HasRows());
    EXPECT_EQ(copy.GetMaxCellCount(), -1);
}

TEST_F(CsvFileTest, PathTakesOnlyCsvFiles) {
    const QelFile_csv upper(QelFile(L"C:\\data\\Report.CSV"));
    EXPECT_EQ(upper.GetFullPath(), L"C:\\data\\Report.CSV");
    EXPECT_EQ(upper.GetDelimiter(), L",");
    EXPECT_EQ(upper.GetLineTerminator(), L"\n");

    QelFile_csv json(QelFile(L"C:\\data\\settings.json"));
    EXPECT_FALSE(json.IsSet());
    EXPECT_EQ(json.Read().GetCode(), 0);
    EXPECT_FALSE(json.HasRows());
}

TEST_F(CsvFileTest, TableCellsAndIndexes) {
    QelFile_csv file(QelFile(L"C:\\t.csv"));
    EXPECT_EQ(file.GetMaxCellCount(), -1);
    file.SetRows(QelValueTable{}, QelValueRow{}, QelValueTable{{QelValue(1), QelValue(2), QelValue(3)}, {QelValue(4)}});
    EXPECT_EQ(file.GetRowCount(), 2);  // an empty column row is left out
    EXPECT_EQ(file.GetMaxCellCount(), 3);

    // Out of range: an empty cell, and a write that does nothing.
    for (const auto& index : std::vector<std::pair<int, int>>{{2, 0}, {-1, 0}, {1, 1}, {0, -1}, {0, 9}}) {
        EXPECT_FALSE(file.GetCellValue(index.first, index.second).HasValue());
        EXPECT_FALSE(file.GetCell(index.first, index.second).HasValue());
        file.SetCell(index.first, index.second, QelValue(99));
    }
    EXPECT_EQ(file.GetMaxCellCount(), 3);
    EXPECT_EQ(file.GetRowCount(), 2);
    EXPECT_FALSE(QelFile_csv::CsvRow().GetCell(0).HasValue());

    file.SetCell(1, 0, QelValue("four"));
    EXPECT_EQ(file.GetCell(1, 0).ToString(), L"four");

    // Resizing: negative counts do nothing; otherwise every row gets the size.
    file.Resize(-1, 2);
    file.Resize(3, -1);
    EXPECT_EQ(file.GetRowCount(), 2);
    file.Resize(3, 2);
    EXPECT_EQ(file.GetRowCount(), 3);
    EXPECT_EQ(file.GetMaxCellCount(), 2);
    EXPECT_EQ(file.GetCell(0, 1).GetInt(), 2);
    EXPECT_FALSE(file.GetCell(2, 1).HasValue());

    // GetRows is a copy; copies of the file share the table.
    std::shared_ptr<QelValueTable> rows = file.GetRows();
    (*rows)[0][0] = QelValue("changed");
    EXPECT_EQ(file.GetCell(0, 0).GetInt(), 1);
    QelFile_csv copy(file);
    file.SetRows(QelValueTable{}, QelValueRow{QelValue("added")}, QelValueTable{});
    EXPECT_EQ(copy.GetRowCount(), 4);
    EXPECT_EQ(copy.GetCell(3, 0).ToString(), L"added");
}

TEST_F(CsvFileTest, BrowseSaveTakesAPickedCsvFile) {
    QelFile_csv file(QelFile(L"C:\\old.csv"));
    file.SetRows(QelValueTable{{QelValue("kept by the copy")}}, QelValueRow{}, QelValueTable{});
    const QelFile_csv copy(file);

    platform::PushDialogCancel();
    EXPECT_EQ(file.BrowseSave().GetCode(), 3);
    platform::PushDialogPick(L"C:\\picked.txt");
    EXPECT_EQ(file.BrowseSave().GetCode(), 3);
    EXPECT_EQ(file.GetFullPath(), L"C:\\old.csv");
    EXPECT_TRUE(file.HasRows());

    platform::PushDialogPick(L"C:\\picked.csv");
    EXPECT_EQ(file.BrowseSave().GetCode(), 0);
    EXPECT_EQ(file.GetFullPath(), L"C:\\picked.csv");
    EXPECT_FALSE(file.HasRows());
    EXPECT_TRUE(copy.HasRows());
    const auto shown = platform::DialogsShown();
    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(shown.back().filters.size(), 1u);
}

TEST_F(CsvFileTest, ReportHeaderNamesOrganizationUserAndTime) {
    QelGlobal& global = QelGlobal::Instance();
    const QelUser userBefore = global.GetUser();
    const QelOrganization organizationBefore = global.GetOrganization();

    QelJsonDocument json;
    ASSERT_TRUE(QelJsonParse(json, L"{\"id\": 4, \"name\": \"Acme Piping\"}"));
    global.GetOrganization() = QelOrganization(json);
    global.GetUser().SetCredentials(L"ann@example.com", L"");

    const QelValueTable rows = QelFile_csv::MakeReportHeader(L"Material Report");
    ASSERT_EQ(rows.size(), 4u);
    ExpectSameCells(rows[0], {QelValue("Acme Piping Material Report")});
    ExpectSameCells(rows[1], {QelValue("Report auto-generated by Quelmarin Technologies, LLC.")});
    ExpectSameCells(rows[2], {QelValue("Generated By:"), QelValue("ann@example.com")});
    ASSERT_EQ(rows[3].size(), 2u);
    EXPECT_EQ(rows[3][0].ToString(), L"Generated At:");
    EXPECT_EQ(rows[3][1].GetType(), QelValueType::STRING);
    EXPECT_TRUE(std::regex_match(rows[3][1].ToString().GetUtf8(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));

    global.GetOrganization() = QelOrganization();
    EXPECT_EQ(QelFile_csv::MakeReportHeader(L"Material Report")[0][0].ToString(), L"Material Report");

    global.GetUser() = userBefore;
    global.GetOrganization() = organizationBefore;
}

// The separator is read once per process, so these run in a child process
// of their own, where no CSV file was made yet. The child's exit code tells
// what went wrong (0: all as expected).
int SeparatorChild(const std::wstring& localeSeparator, bool localeFails, wchar_t expected) {
    platform::ResetLocale();
    platform::SetLocaleListSeparator(localeSeparator);
    platform::SetLocaleFailure(localeFails);
    const QelFile_csv first(QelFile(L"C:\\first.csv"));
    if (QelFile_csv::GetSeparator() != expected) return 1;
    if (first.GetDelimiter() != QelString(1, expected)) return 2;

    // A later change of the locale changes nothing.
    platform::ResetLocale();
    platform::SetLocaleListSeparator(L"|");
    const QelFile_csv later(QelFile(L"C:\\later.csv"));
    if (later.GetDelimiter() != QelString(1, expected)) return 3;

    const std::wstring sep(1, expected);
    const QelFile_csv::CsvRow row(Cells{QelValue("a" + QelString(sep) + "b"), QelValue("c,d|e"), QelValue(5)});
    const std::wstring line = L"\"a" + sep + L"b\"" + sep + (expected == L',' ? L"\"c,d|e\"" : L"c,d|e") + sep + L"5";
    if (row.ToString() != line) return 4;
    std::wistringstream in(line);
    QelFile_csv::CsvRow back;
    if (!back.Read(in) || back.GetCellCount() != 3 || back.GetCell(1).ToString() != L"c,d|e") return 5;
    return 0;
}

// No fixture: nothing may fix the separator before the child starts. The
// "threadsafe" style runs the child as a fresh copy of the test program.
TEST(CsvSeparatorTest, SeparatorComesFromTheLocaleOncePerProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(std::exit(SeparatorChild(L";", false, L';')), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(SeparatorChild(L"", false, L',')), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(SeparatorChild(L";", true, L',')), ::testing::ExitedWithCode(0), "");
    // Only a plain ASCII character can separate cells of a one-byte file.
    EXPECT_EXIT(std::exit(SeparatorChild(L"\u00A7", false, L',')), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quelmarin
