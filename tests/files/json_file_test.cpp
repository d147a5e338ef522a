// QelFile_json: reading a JSON file into its text and writing the text back,
// indented or as it is, on a drive of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "path_fixture.h"
#include "platform/windows/WinDialogs.h"

namespace quelmarin {
namespace {

// Each test runs on its own drive from DriveFixture. The dialog queue is reset on both ends, so
// picks or cancels pushed in one test do not carry over into the next.
class JsonFileTest : public testing::DriveFixture {
protected:
    // The base fixture is set up first, then the dialogs are reset. TearDown undoes these in the
    // reverse order.
    void SetUp() override {
        DriveFixture::SetUp();
        platform::ResetDialogs();
    }
    void TearDown() override {
        platform::ResetDialogs();
        DriveFixture::TearDown();
    }

    // A JSON file below C:\ given with '/' ("data/user.json").
    static QelFile_json JsonFile(const std::string& relative) {
        std::string path = "C:\\" + relative;
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        // The result goes through the same constructor as any path, so the extension rule checked
        // in BuiltOnlyFromAJsonPath applies here too.
        return QelFile_json(QelFile(QelString(path)));
    }
};

// Only a path whose last extension is "json", in any letter case, gives a set file. "user.txt",
// "user" and "user.json.bak" do not. Delimiter, line terminator and the lack of content are the
// same for every case, set or not.
TEST_F(JsonFileTest, BuiltOnlyFromAJsonPath) {
    struct PathCase {
        const char* path;
        bool set;
    };
    const PathCase cases[] = {
        {"C:\\data\\user.json", true},
        {"C:\\data\\USER.JSON", true},
        {"C:\\data\\user.txt", false},
        {"C:\\data\\user", false},
        {"C:\\data\\user.json.bak", false},
    };
    // SCOPED_TRACE tags each failure with the path of its case, since all cases share one test.
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        const QelFile_json file{QelFile(QelString(c.path))};
        EXPECT_EQ(c.set, file.IsSet());
        EXPECT_EQ(QelString(L" "), file.GetDelimiter());
        EXPECT_EQ(QelString(L"\r\n"), file.GetLineTerminator());
        EXPECT_FALSE(file.HasContent());
    }
    const QelFile_json upper{QelFile(QelString("C:\\data\\USER.JSON"))};
    // The extension keeps the case it was written in: "USER.JSON" gives "JSON", not "json".
    EXPECT_EQ(QelString(L"JSON"), upper.GetExtension());
}

// Both the copy constructor and assignment carry the content along with the path.
TEST_F(JsonFileTest, CopyAndAssignmentCarryTheContent) {
    QelFile_json file = JsonFile("a.json");
    file.SetContentText(L"{\"a\":1}");
    const QelFile_json copy(file);
    EXPECT_EQ(file.GetContent(), copy.GetContent());
    QelFile_json other = JsonFile("b.json");
    // Assigning over a file built for "b.json" replaces its path as well as its content.
    other = file;
    EXPECT_EQ(file.GetFullPath(), other.GetFullPath());
    EXPECT_EQ(QelString(L"{\"a\":1}"), other.GetContent());
}

// SetContent serialises the document without whitespace. "{ \"a\" : [ 1 , 2 ] }" is stored as
// "{\"a\":[1,2]}".
TEST_F(JsonFileTest, SetContentWritesCompactText) {
    QelJsonDocument document;
    ASSERT_TRUE(QelJsonParse(document, L"{ \"a\" : [ 1 , 2 ] }"));
    QelFile_json file = JsonFile("a.json");
    file.SetContent(document);
    EXPECT_EQ(QelString(L"{\"a\":[1,2]}"), file.GetContent());
}

// Read drops CRLF and LF line ends and joins the lines with nothing between them. It removes a
// leading BOM and ends the text at byte 0x1A. Valid UTF-8 is decoded, and each byte that fits no
// sequence becomes the character of its own value. Indentation survives, as in the first case,
// where "{  \"a\": 1," keeps its two spaces. A text left empty by all this, such as "\r\n\n",
// gives code 5.
TEST_F(JsonFileTest, ReadJoinsLinesAndDecodesUtf8) {
    struct ReadCase {
        std::string bytes;
        std::wstring content;
        int code;
    };
    const ReadCase cases[] = {
        {"{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    true\r\n  ]\r\n}", L"{  \"a\": 1,  \"b\": [    true  ]}", 0},
        {"{\n\"a\":1\n}\n", L"{\"a\":1}", 0},
        {"\xEF\xBB\xBF{\"a\":1}", L"{\"a\":1}", 0},
        {"{\"n\":\"Zo\xC3\xAB \xE4\xB8\xAD \xF0\x9F\x98\x80\"}", L"{\"n\":\"Zo\u00EB \u4E2D \U0001F600\"}", 0},
        {"a\rb", L"a\rb", 0},  // a lone CR is no line end
        {"{}\x1A{\"after\":\"the end\"}", L"{}", 0},
        // A byte that is no UTF-8 reads as the character of its value.
        {"bad \xFF byte", L"bad \u00FF byte", 0},
        {"{\"c\":\"caf\xE9\"}", L"{\"c\":\"caf\u00E9\"}", 0},
        {"\xC3\xA9\xC3(\xE2\x82\xAC\xED\xA0\x80", L"\u00E9\u00C3(\u20AC\u00ED\u00A0\u0080", 0},
        {"", L"", 5},
        {"\r\n\n", L"", 5},
        {"\xEF\xBB\xBF", L"", 5},
    };
    // MakeFile rewrites the same file for every case, so no bytes from an earlier case remain.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        MakeFile("data/read.json", c.bytes);
        QelFile_json file = JsonFile("data/read.json");
        // Each case expects the code 0 or 5 together with the exact text.
        EXPECT_EQ(c.code, file.Read().GetCode());
        EXPECT_EQ(QelString(c.content), file.GetContent());
    }
}

// ReadDocument must give what parsing Read's text gives: the same code, the same null-ness and an
// equal document. It must also leave the file's own content alone. The cases add a doubled BOM,
// line ends inside strings, NULs, trailing values and nesting around QEL_MAX_NESTING_DEPTH.
TEST_F(JsonFileTest, ReadDocumentParsesWhatReadGives) {
    // One bracket level past QEL_MAX_NESTING_DEPTH. The last case in the list uses exactly that
    // many levels.
    const std::string deep = std::string(QEL_MAX_NESTING_DEPTH + 1, '[') + std::string(QEL_MAX_NESTING_DEPTH + 1, ']');
    const std::string files[] = {
        "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    true, \"Zo\xC3\xAB \xF0\x9F\x98\x80\"\r\n  ]\r\n}",
        "\xEF\xBB\xBF{\"a\":1}",
        "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":1}",
        "{\"c\":\"caf\xE9\"}",
        "{\"line\":\"one\r\ntwo\ntogether\"}",
        "{\"a\":\"x\\\ny\"}",
        "{\"a\":1}\x1A trailing text",
        std::string("{\"a\":1}\0", 8),
        std::string("{\"a\":\"x\0y\"}", 11),
        "{\"a\":1} {}",
        "[1,2]",
        "not json",
        "\r\n\n",
        "",
        deep,
        "{\"deep\":" + deep + "}",
        std::string(QEL_MAX_NESTING_DEPTH, '[') + std::string(QEL_MAX_NESTING_DEPTH, ']'),
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.substr(0, 40));
        MakeFile("data/doc.json", bytes);
        QelFile_json text = JsonFile("data/doc.json");
        const int readCode = text.Read().GetCode();
        QelJsonDocument expected;
        // The parse result is ignored on purpose. Whatever the parser leaves in expected, on
        // success or failure, is what ReadDocument must match.
        QelJsonParse(expected, text.GetContent());

        QelFile_json file = JsonFile("data/doc.json");
        // Read appends to the content, so this marker proves ReadDocument neither appends to it
        // nor replaces it.
        file.SetContentText(L"untouched");
        QelJsonDocument document;
        // The document starts as an object, not null. For it to still match expected after a
        // failed parse, ReadDocument has to replace the earlier value.
        document.SetObject();
        EXPECT_EQ(readCode, file.ReadDocument(document).GetCode());
        EXPECT_EQ(expected.IsNull(), document.IsNull());
        EXPECT_TRUE(expected == document);
        EXPECT_EQ(QelString(L"untouched"), file.GetContent());
    }
    QelJsonDocument document;
    // A missing file gives 5, the same as a file whose text comes out empty.
    EXPECT_EQ(5, JsonFile("data/missing.json").ReadDocument(document).GetCode());
}

// The document the file's text, as Read gives it, parses to.
QelJsonDocument& ParsedText(QelFile_json file, QelJsonDocument& document) {
    file.SetContentText(QelString());
    file.Read();
    QelJsonParse(document, file.GetContent());
    return document;
}

// The three trailing elements of each array are compared against the Read-then-parse path.
TEST_F(JsonFileTest, ReadDocumentAcrossTheReadBuffer) {
    // Files larger than any read buffer, with every byte of a string (its
    // escapes and characters beyond ASCII) and of a run of blanks passing
    // each position around the first 64 KiB.
    const std::string tricky = "\"\xC3\xB6\xE4\xB8\xAD\xF0\x9F\x98\x80\\n\\\"\\u00e9\\ud83d\\ude00\"";
    for (std::size_t shift = 0; shift < tricky.size() + 8; ++shift) {
        SCOPED_TRACE(shift);
        // Layout: 2 bytes, then 65528 - shift 'x's, then 2 bytes, so tricky starts at offset 65532
        // - shift. With shift 0 it starts at 65532. As shift grows to tricky.size() + 7, every
        // byte of tricky and of the blank run that follows passes offset 65536.
        const std::string bytes = "[\"" + std::string(65536 - 8 - shift, 'x') + "\"," + tricky + " \r\n\t  ,1.5]";
        MakeFile("data/big.json", bytes);
        const QelFile_json file = JsonFile("data/big.json");
        QelJsonDocument expected;
        // The ASSERT stops the loop if Read's path itself fails. Without it, two failures could
        // compare equal and pass.
        ASSERT_TRUE(ParsedText(file, expected).IsArray());
        QelJsonDocument document;
        EXPECT_EQ(0, file.ReadDocument(document).GetCode());
        EXPECT_TRUE(expected == document);
    }
    // A file that ends, or holds a NUL, where a buffer ends.
    for (const std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{131073}}) {
        SCOPED_TRACE(size);
        // The value is exactly size bytes (2 + size - 4 + 2). The second variant swaps its final
        // ']' for a NUL that sits where the buffer ends.
        const std::string value = "[\"" + std::string(size - 4, 'y') + "\"]";
        for (const std::string& bytes : {value, value.substr(0, size - 1) + std::string(1, '\0')}) {
            MakeFile("data/edge.json", bytes);
            QelJsonDocument document;
            EXPECT_EQ(0, JsonFile("data/edge.json").ReadDocument(document).GetCode());
            // Only the intact value parses to an array. The cut one has no closing bracket before
            // its NUL, so the document is not an array, yet the code is still 0.
            EXPECT_EQ(bytes == value, document.IsArray());
        }
    }
}

TEST_F(JsonFileTest, ReadDocumentEndsTheTextAtItsFirstNul) {
    // A write cut short by a crash can leave a file padded with NULs: the
    // text before them is read, straight from the disk or, when that text
    // needs Read's treatment, through it.
    const std::string pad(4096, '\0');
    const std::string indented = "{\r\n  \"settings\": [\r\n    {\r\n      \"name\": \"UNITS\"\r\n    }\r\n  ]\r\n}";
    const struct {
        std::string bytes;
        const wchar_t* expected;  // null: no JSON
    } cases[] = {
        {std::string("{\"a\":1}\0", 8), L"{\"a\":1}"},
        {std::string("{\"a\":1}\0\0\0garbage", 17), L"{\"a\":1}"},
        {indented + pad, L"{\"settings\":[{\"name\":\"UNITS\"}]}"},
        {"\xEF\xBB\xBF{\"a\":1} \r\n" + pad + "{\"b\":2}", L"{\"a\":1}"},
        // Read's road: a line end inside a string, bytes that are no UTF-8.
        {"{\"line\":\"one\r\ntwo\"}" + pad, L"{\"line\":\"onetwo\"}"},
        {"{\"c\":\"caf\xE9\"}" + pad + "\xFF", L"{\"c\":\"caf\u00E9\"}"},
        // The NUL must follow the whole value.
        {pad + "{\"a\":1}", nullptr},
        {"{\"a\":" + pad + "1}", nullptr},
        {"{\"a\":1} x" + pad, nullptr},
    };
    for (const auto& c : cases) {
        // The case's index in the array labels a failure, since the bytes themselves hold NULs.
        SCOPED_TRACE(&c - cases);
        MakeFile("data/padded.json", c.bytes);
        QelJsonDocument document;
        document.SetObject();
        EXPECT_EQ(0, JsonFile("data/padded.json").ReadDocument(document).GetCode());
        // A document with no JSON prints as "null", so a null expected value is compared against
        // that text.
        EXPECT_EQ(QelString(c.expected != nullptr ? c.expected : L"null"), QelValueJson::ToString(document));
    }

    // The first NUL at each place around the end of the first read buffer.
    for (const std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537}}) {
        SCOPED_TRACE(size);
        // Each value is exactly size bytes, so the first NUL falls at offset 65535, 65536 or
        // 65537.
        const std::string value = "[\"" + std::string(size - 4, 'y') + "\"]";
        MakeFile("data/edge.json", value + pad);
        QelJsonDocument document;
        EXPECT_EQ(0, JsonFile("data/edge.json").ReadDocument(document).GetCode());
        ASSERT_TRUE(document.IsArray());
        // A string length of size - 4 shows that every 'y' was kept across the buffer end.
        EXPECT_EQ(size - 4, document[0].GetStringLength());
    }

    // A list read one element at a time ends there too.
    MakeFile("data/list.json", "{\"items\": [1, {\"id\": 2}], \"b\": true}" + pad + "garbage");
    // The head receives the document with "items" emptied. The accept callback sees a list size of
    // 2, and each element arrives in order. The garbage after the NULs is never reached.
    QelJsonDocument head;
    std::vector<std::wstring> elements;
    EXPECT_EQ(0, JsonFile("data/list.json")
                     .ReadDocumentList(
                         L"items", head, [](std::size_t listSize) { return listSize == 2; },
                         [&](const QelJsonValue& element) { elements.push_back(QelJsonWrite(element)); })
                     .GetCode());
    EXPECT_EQ(QelString(L"{\"items\":[],\"b\":true}"), QelValueJson::ToString(head));
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"{\"id\":2}"}), elements);
}

// ReadDocumentList must agree with ReadDocument. Its head must equal the whole document with the
// split list emptied. Accept is called once, with the element count and a head that is already
// complete. Elements are handed out only when accept returns true.
TEST_F(JsonFileTest, ReadDocumentListSplitsWhatReadDocumentGives) {
    // The two nested cases differ by one bracket level inside "items".
    const std::string deep = std::string(QEL_MAX_NESTING_DEPTH - 1, '[') + std::string(QEL_MAX_NESTING_DEPTH - 1, ']');
    const std::string files[] = {
        "{\r\n  \"a\": 1,\r\n  \"items\": [\r\n    {\"id\": 1},\r\n    2,\r\n    [\"x\"],\r\n    null\r\n  ],\r\n  \"b\": true\r\n}",
        "{\"items\": [{\"items\": [5]}], \"a\": {\"items\": [6]}}",
        "{\"a\": {\"items\": [6]}, \"items\": []}",
        "{\"items\": {\"id\": 1}, \"items\": [{\"id\": 2}]}",
        "{\"items\": [1], \"items\": [2]}",
        "{\"Items\": [1], \"items \": [2]}",
        "{\"items\": [\"caf\xE9\", \"line\r\nend\"]}",
        "\xEF\xBB\xBF{\"items\": [\"\xF0\x9F\x98\x80\"]}",
        "{\"items\": [1]}\x1A garbage",
        "{\"items\": [" + deep + "]}",
        "{\"items\": [[" + deep + "]]}",
        "{\"items\": [1, 2}",
        "[{\"items\": [1]}]",
        "\"items\"",
        "not json",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.substr(0, 60));
        MakeFile("data/list.json", bytes);
        const QelFile_json file = JsonFile("data/list.json");
        QelJsonDocument whole;
        // ReadDocument gives 0 for every file here, even "not json" and the unclosed array. A
        // failed parse shows up in the document, not in the code.
        ASSERT_EQ(0, file.ReadDocument(whole).GetCode());
        // What the split should give: the first top member "items", when an
        // array, emptied in the head and its elements handed out in order.
        std::vector<std::wstring> expectedElements;
        if (whole.IsObject()) {
            // Matching is exact: "Items" and "items " (with its trailing space) are not "items".
            // With duplicate names, the first member is the one found.
            const auto member = whole.FindMember(L"items");
            if (member != whole.MemberEnd() && member->value.IsArray()) {
                for (const QelJsonValue& element : member->value.GetArray()) {
                    expectedElements.push_back(QelJsonWrite(element));
                }
                // Emptying the member in place turns whole into the head the split should give.
                member->value.SetArray();
            }
        }

        // Whether or not accept returns true, the head is the same. A refusal only withholds the
        // elements.
        for (const bool accepted : {true, false}) {
            QelJsonDocument head;
            head.SetObject();
            std::vector<std::wstring> headAtAccept;
            std::vector<std::size_t> sizes;
            std::vector<std::wstring> elements;
            const QelError read = file.ReadDocumentList(
                L"items", head,
                [&](std::size_t listSize) {
                    // Recording the head inside accept shows it is complete before any element is
                    // handed out.
                    headAtAccept.push_back(QelJsonWrite(head));
                    sizes.push_back(listSize);
                    return accepted;
                },
                [&](const QelJsonValue& element) { elements.push_back(QelJsonWrite(element)); });
            EXPECT_EQ(0, read.GetCode());
            // As text: equality of objects does not see the order of
            // members of the same name.
            EXPECT_EQ(QelJsonWrite(whole), QelJsonWrite(head));
            // Exactly one call to accept, even when there is no array to split. For "not json" or
            // "[{\"items\": [1]}]", the size passed is 0.
            EXPECT_EQ(std::vector<std::wstring>{QelJsonWrite(whole)}, headAtAccept);
            EXPECT_EQ(std::vector<std::size_t>{expectedElements.size()}, sizes);
            EXPECT_EQ(accepted ? expectedElements : std::vector<std::wstring>(), elements);
        }
    }

    // Nothing to read: 5, and nothing is called.
    for (const char* name : {"data/empty.json", "data/missing.json"}) {
        // empty.json is rewritten on each pass and holds only a line end, which Read reduces to
        // nothing. missing.json is never made.
        MakeFile("data/empty.json", "\r\n");
        QelJsonDocument head;
        bool called = false;
        // With code 5, neither callback may run.
        EXPECT_EQ(5, JsonFile(name)
                         .ReadDocumentList(
                             L"items", head, [&](std::size_t) { return called = true; },
                             [&](const QelJsonValue&) { called = true; })
                         .GetCode());
        EXPECT_FALSE(called);
    }
}

// The indentation spaces that Read keeps lie between tokens, so the parsed object equals the
// compact one.
TEST_F(JsonFileTest, ReadMultiLineFileParsesToTheSameObject) {
    MakeFile("data/user.json", "{\r\n  \"email\": \"a@b.c\",\r\n  \"ids\": [\r\n    1,\r\n    2\r\n  ]\r\n}");
    QelFile_json file = JsonFile("data/user.json");
    ASSERT_FALSE(file.Read().IsError());
    QelJsonDocument read;
    QelJsonDocument expected;
    ASSERT_TRUE(QelJsonParse(read, file.GetContent()));
    ASSERT_TRUE(QelJsonParse(expected, L"{\"email\":\"a@b.c\",\"ids\":[1,2]}"));
    EXPECT_TRUE(read == expected);
}

// Read appends, so two reads give the text twice. That text no longer parses as a single value.
TEST_F(JsonFileTest, ReadAppendsToTheContent) {
    MakeFile("data/a.json", "{\"a\":1}");
    QelFile_json file = JsonFile("data/a.json");
    EXPECT_FALSE(file.Read().IsError());
    EXPECT_FALSE(file.Read().IsError());
    EXPECT_EQ(QelString(L"{\"a\":1}{\"a\":1}"), file.GetContent());
    QelJsonDocument document;
    EXPECT_FALSE(QelJsonParse(document, file.GetContent()));

    QelFile_json missing = JsonFile("data/missing.json");
    // A failed read adds nothing to the content.
    EXPECT_EQ(5, missing.Read().GetCode());
    missing.SetContentText(L"kept");
    // With content already present, reading the same missing file returns 0 and leaves the text as
    // it was set.
    EXPECT_EQ(0, missing.Read().GetCode());
    EXPECT_EQ(QelString(L"kept"), missing.GetContent());
}

// WritePretty parses the content and rewrites it with CRLF line ends and ": " after names. Each
// level is indented by indentCount copies of indentChar. Empty containers stay as {} and [], and
// whitespace around the value is dropped.
TEST_F(JsonFileTest, WritePrettyLayout) {
    struct LayoutCase {
        const wchar_t* content;
        char indentChar;
        int indentCount;
        std::string bytes;
    };
    const LayoutCase cases[] = {
        {L"{\"a\":1}", ' ', 2, "{\r\n  \"a\": 1\r\n}"},
        {L"{\"e\":{},\"l\":[],\"o\":{\"x\":[true,null]}}", ' ', 2,
         "{\r\n  \"e\": {},\r\n  \"l\": [],\r\n  \"o\": {\r\n    \"x\": [\r\n      true,\r\n"
         "      null\r\n    ]\r\n  }\r\n}"},
        {L"{\"a\":1}", '\t', 1, "{\r\n\t\"a\": 1\r\n}"},
        {L"  [ 1.5 ,\"s\\n\" ]  ", ' ', 4, "[\r\n    1.5,\r\n    \"s\\n\"\r\n]"},
        {L"{}", ' ', 2, "{}"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        QelFile_json file = JsonFile("out/pretty.json");
        MakeFolder("out");
        file.SetContentText(c.content);
        EXPECT_EQ(0, file.WritePretty(c.indentChar, c.indentCount).GetCode());
        // The file ends right after the closing bracket, with no final line end. Escapes such as
        // "\\n" stay escaped.
        EXPECT_EQ(c.bytes, ReadBytes("out/pretty.json"));
    }
}

// Characters beyond ASCII are written as raw UTF-8 bytes, read back unchanged, and rewritten byte
// for byte the same.
TEST_F(JsonFileTest, NonAsciiTextSurvivesWriteAndRead) {
    const QelString name(L"Zo\u00EB \u4E2D\u6587 \U0001F600");
    QelJsonDocument document;
    QelValueJson::AddMemberString(document, L"name", name);
    MakeFolder("data");
    QelFile_json file = JsonFile("data/user.json");
    file.SetContent(document);
    ASSERT_EQ(0, file.WritePretty(' ', 2).GetCode());
    EXPECT_EQ(std::string("{\r\n  \"name\": \"Zo\xC3\xAB \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\"\r\n}"),
              ReadBytes("data/user.json"));

    QelFile_json again = JsonFile("data/user.json");
    ASSERT_EQ(0, again.Read().GetCode());
    QelJsonDocument read;
    ASSERT_TRUE(QelJsonParse(read, again.GetContent()));
    QelString readName;
    EXPECT_FALSE(QelValueJson::GetValueString(read, L"name", readName).IsError());
    EXPECT_EQ(name, readName);

    // And once more, unchanged.
    again.SetContent(read);
    ASSERT_EQ(0, again.WritePretty(' ', 2).GetCode());
    EXPECT_EQ(std::string("{\r\n  \"name\": \"Zo\xC3\xAB \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\"\r\n}"),
              ReadBytes("data/user.json"));
}

// Empty content gives 9. Text that does not parse, a second value after the first, a non-blank
// indent char such as 'x' and a negative count each give 3. In every case the existing file is
// left as it was.
TEST_F(JsonFileTest, WritePrettyRefusalsLeaveTheOldFile) {
    struct RefusalCase {
        const wchar_t* content;
        char indentChar;
        int indentCount;
        int code;
    };
    const RefusalCase cases[] = {
        {L"", ' ', 2, 9},
        {L"{\"a\":", ' ', 2, 3},
        {L"not json", ' ', 2, 3},
        {L"{\"a\":1} {\"b\":2}", ' ', 2, 3},
        {L"{\"a\":1}", 'x', 2, 3},
        {L"{\"a\":1}", ' ', -1, 3},
    };
    MakeFile("data/keep.json", "{\"old\":true}");
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(QelString(c.content).GetUtf8());
        QelFile_json file = JsonFile("data/keep.json");
        file.SetContentText(c.content);
        EXPECT_EQ(c.code, file.WritePretty(c.indentChar, c.indentCount).GetCode());
        // The old bytes stay in place, showing the file is not opened for writing before the
        // checks pass.
        EXPECT_EQ("{\"old\":true}", ReadBytes("data/keep.json"));
        // Nothing is created for a file that was not there.
        QelFile_json fresh = JsonFile("data/fresh.json");
        fresh.SetContentText(c.content);
        EXPECT_EQ(c.code, fresh.WritePretty(c.indentChar, c.indentCount).GetCode());
        EXPECT_FALSE(IsOnDisk("data/fresh.json"));
    }
    // Only keep.json remains: no fresh.json and no leftover file from any refused write.
    EXPECT_EQ(std::vector<std::string>{"keep.json"}, Names("data"));
}

TEST_F(JsonFileTest, WritePrettyReplacesTheWholeFile) {
    // The old file is far longer than the new text, so any stale tail left behind would show up in
    // the bytes read back.
    MakeFile("data/cache.json", std::string(4096, ' ') + "{\"long\":\"old content\"}");
    QelFile_json file = JsonFile("data/cache.json");
    file.SetContentText(L"[1]");
    EXPECT_EQ(0, file.WritePretty(' ', 2).GetCode());
    EXPECT_EQ("[\r\n  1\r\n]", ReadBytes("data/cache.json"));
    EXPECT_EQ(std::vector<std::string>{"cache.json"}, Names("data"));  // no temporary file left
}

// A missing folder gives 14 with a message from WritePretty and 13 from Write. The folder is not
// created.
TEST_F(JsonFileTest, WriteFailuresAreReportedAndChangeNothing) {
    // A missing folder is not created.
    QelFile_json missing = JsonFile("nowhere/user.json");
    missing.SetContentText(L"{\"a\":1}");
    const QelError pretty = missing.WritePretty(' ', 2);
    EXPECT_EQ(14, pretty.GetCode());
    EXPECT_TRUE(pretty.HasMessage());
    EXPECT_EQ(13, missing.Write().GetCode());
    EXPECT_FALSE(IsOnDisk("nowhere"));

    // A read-only file is not replaced, and no temporary file stays behind.
    MakeFile("data/locked.json", "{\"old\":true}");
    // OnDisk maps the drive path to the real file, so chmod can make it read-only for the owner
    // too.
    ASSERT_EQ(0, ::chmod(OnDisk("data/locked.json").c_str(), 0444));
    QelFile_json locked = JsonFile("data/locked.json");
    locked.SetContentText(L"{\"new\":true}");
    // Both write paths give 16 on the read-only file. The old bytes and the folder listing stay
    // unchanged.
    EXPECT_EQ(16, locked.WritePretty(' ', 2).GetCode());
    EXPECT_EQ(16, locked.Write().GetCode());
    EXPECT_EQ("{\"old\":true}", ReadBytes("data/locked.json"));
    EXPECT_EQ(std::vector<std::string>{"locked.json"}, Names("data"));

    // A path that is not set writes nothing.
    QelFile_json unset{QelFile(QelString("C:\\data\\notes.txt"))};
    unset.SetContentText(L"{}");
    // An unset path gives the same codes as a missing folder: 14 and 13.
    EXPECT_EQ(14, unset.WritePretty(' ', 2).GetCode());
    EXPECT_EQ(13, unset.Write().GetCode());
}

// Write does not parse the text. Invalid JSON is written as it is, with "\n" turned into "\r\n"
// and é as UTF-8. The old 100 'x's are gone entirely.
TEST_F(JsonFileTest, WriteKeepsTheTextAsItIs) {
    MakeFile("data/raw.json", std::string(100, 'x'));
    QelFile_json file = JsonFile("data/raw.json");
    file.SetContentText(L"{\"a\":\"\u00E9\"}\n{not json}");
    EXPECT_EQ(0, file.Write().GetCode());
    EXPECT_EQ("{\"a\":\"\xC3\xA9\"}\r\n{not json}", ReadBytes("data/raw.json"));

    // Read gives back what was written, line ends aside.
    QelFile_json read = JsonFile("data/raw.json");
    EXPECT_EQ(0, read.Read().GetCode());
    // Read drops the CRLF that Write added, so the two lines come back joined.
    EXPECT_EQ(QelString(L"{\"a\":\"\u00E9\"}{not json}"), read.GetContent());

    // An empty text gives an empty file.
    file.SetContentText(L"");
    EXPECT_EQ(0, file.Write().GetCode());
    // Unlike WritePretty, which gives 9 for empty content, Write gives 0 and leaves an empty file.
    EXPECT_EQ("", ReadBytes("data/raw.json"));
}

// Each BrowseSave call uses the next answer pushed onto the dialog queue. A cancel or a pick
// without the json extension gives 3 and changes neither the path nor the content.
TEST_F(JsonFileTest, FileTypeAndSaveDialog) {
    const QelFileType type = QelFile_json::GetFileType();
    EXPECT_EQ(QelString(L"JSON File"), type.GetLabel());
    EXPECT_EQ(std::vector<QelString>{QelString(L"json")}, type.GetExtensions());

    QelFile_json file = JsonFile("data/a.json");
    file.SetContentText(L"{\"a\":1}");
    const QelString before = file.GetFullPath();

    // Cancelled, or a pick of another kind: nothing changes.
    platform::PushDialogCancel();
    EXPECT_EQ(3, file.BrowseSave().GetCode());
    platform::PushDialogPick(L"C:\\data\\notes.txt");
    EXPECT_EQ(3, file.BrowseSave().GetCode());
    EXPECT_EQ(before, file.GetFullPath());
    EXPECT_EQ(QelString(L"{\"a\":1}"), file.GetContent());
}

// An accepted pick with the json extension replaces the path and clears the content.
TEST_F(JsonFileTest, SaveDialogPickReplacesPathAndContent) {
    QelFile_json file = JsonFile("data/a.json");
    file.SetContentText(L"{\"a\":1}");
    platform::PushDialogPick(L"C:\\data\\other.json");
    EXPECT_EQ(0, file.BrowseSave().GetCode());
    EXPECT_EQ(QelString(L"C:\\data\\other.json"), file.GetFullPath());
    EXPECT_FALSE(file.HasContent());
    // With the content gone, an indented write has nothing to write.
    EXPECT_EQ(9, file.WritePretty(' ', 2).GetCode());
    // The refusal with 9 leaves no file behind at the newly picked path.
    EXPECT_FALSE(IsOnDisk("data/other.json"));
}

}  // namespace
}  // namespace quelmarin
