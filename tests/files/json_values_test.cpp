// Reading, building and writing JSON values through QelValueJson and the
// document helpers of QelJson.h.

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelLog.h"
#include "common/server/QelAnswerRedaction.h"
#include "common/settings/QelSetting.h"

namespace quelmarin {
namespace {

// A literal's bytes, NUL characters included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 keeps every byte including embedded NULs, which
    // a NUL-terminated constructor would stop at.
    return std::string(text, N - 1);
}

// The test is failed without being stopped when the text does not parse, and the text is printed
// narrowed character by character to char; the document is returned either way.
QelJsonDocument Parse(const std::wstring& text) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text)) << std::string(text.begin(), text.end());
    return document;
}

// ----- Typed getters ----------------------------------------------------------

// One object holding a member of every kind the getters meet.
const wchar_t* const kMembers =
    LR"({"int":7,"neg":-5,"zero":0,"dbl":7.0,"frac":5.5,"big":4294967296,"huge":-3000000000,)"
    LR"("text":"7","name":"Zoë","t":true,"f":false,"nul":null,"arr":["a",1,"b"],"obj":{}})";

// The result code each getter must give for one member of kMembers: 0 reads the value, 3 refuses
// it.
struct GetterCase {
    const wchar_t* member;
    int intCode;
    int boolCode;
    int stringCode;
};

// Only JSON integers that fit an int read as ints; 7.0, 5.5 and values past 32 bits give 3. "text"
// holding "7" reads only as a string. Null, arrays, objects and an absent name give 3 to all three
// getters. Each case starts every target at a sentinel value, so a refused read can be seen to
// leave it alone.
TEST(JsonGetters, CodesByMemberKind) {
    const GetterCase cases[] = {
        {L"int", 0, 3, 3},  {L"neg", 0, 3, 3},   {L"dbl", 3, 3, 3},  {L"frac", 3, 3, 3},
        {L"big", 3, 3, 3},  {L"huge", 3, 3, 3},  {L"text", 3, 3, 0}, {L"t", 3, 0, 3},
        {L"f", 3, 0, 3},    {L"nul", 3, 3, 3},   {L"arr", 3, 3, 3},  {L"obj", 3, 3, 3},
        {L"missing", 3, 3, 3},
    };
    const QelJsonDocument document = Parse(kMembers);
    for (const GetterCase& c : cases) {
        SCOPED_TRACE(QelString(c.member).GetUtf8());
        int number = 99;
        bool flag = true;
        QelString text(L"before");
        EXPECT_EQ(c.intCode, QelValueJson::GetValueInt(document, c.member, number).GetCode());
        EXPECT_EQ(c.boolCode, QelValueJson::GetValueBool(document, c.member, flag).GetCode());
        EXPECT_EQ(c.stringCode, QelValueJson::GetValueString(document, c.member, text).GetCode());
        // A failed read leaves the target as it was.
        if (c.intCode != 0) {
            EXPECT_EQ(99, number);
        }
        if (c.boolCode != 0) {
            EXPECT_TRUE(flag);
        }
        if (c.stringCode != 0) {
            EXPECT_EQ(QelString(L"before"), text);
        }
    }
}

// Successful reads: a negative int, false stored over an earlier true, and a non-ASCII string
// returned with the same wide character.
TEST(JsonGetters, ValuesRead) {
    const QelJsonDocument document = Parse(kMembers);
    int number = 0;
    bool flag = true;
    QelString text;
    EXPECT_FALSE(QelValueJson::GetValueInt(document, L"neg", number).IsError());
    EXPECT_EQ(-5, number);
    EXPECT_FALSE(QelValueJson::GetValueBool(document, L"f", flag).IsError());
    EXPECT_FALSE(flag);
    EXPECT_FALSE(QelValueJson::GetValueString(document, L"name", text).IsError());
    EXPECT_EQ(QelString(L"Zo\u00EB"), text);
}

// GetValueInt accepts exactly the int range; one past either end, 2147483648 or -2147483649, gives
// code 3.
TEST(JsonGetters, IntWithinTheThirtyTwoBitRange) {
    const QelJsonDocument document =
        Parse(LR"({"max":2147483647,"min":-2147483648,"over":2147483648,"under":-2147483649})");
    int number = 0;
    EXPECT_FALSE(QelValueJson::GetValueInt(document, L"max", number).IsError());
    EXPECT_EQ(std::numeric_limits<int>::max(), number);
    EXPECT_FALSE(QelValueJson::GetValueInt(document, L"min", number).IsError());
    EXPECT_EQ(std::numeric_limits<int>::min(), number);
    EXPECT_EQ(3, QelValueJson::GetValueInt(document, L"over", number).GetCode());
    EXPECT_EQ(3, QelValueJson::GetValueInt(document, L"under", number).GetCode());
}

// A repeated member name reads as its first occurrence (1, not 2), and a string holding an escaped
// NUL is returned cut at that NUL.
TEST(JsonGetters, FirstOfARepeatedNameAndStringUpToNul) {
    QelJsonDocument document = Parse(LR"({"a":1,"a":2,"s":"ab\u0000cd"})");
    int number = 0;
    QelString text;
    EXPECT_FALSE(QelValueJson::GetValueInt(document, L"a", number).IsError());
    EXPECT_EQ(1, number);
    EXPECT_FALSE(QelValueJson::GetValueString(document, L"s", text).IsError());
    EXPECT_EQ(QelString(L"ab"), text);
}

// For roots that are not objects, every getter and CheckMember give 3, found is cleared, HasMember
// is false, the int and id keep their sentinels and the list is not appended to.
TEST(JsonGetters, ValuesThatAreNoObjectReadAsMissing) {
    for (const wchar_t* text : {L"null", L"[1,2]", L"\"int\"", L"7", L"true"}) {
        const QelJsonDocument document = Parse(text);
        int number = 1;
        bool flag = false;
        QelString string(L"x");
        std::int64_t id = 4;
        std::vector<QelString> list;
        bool found = true;
        EXPECT_EQ(3, QelValueJson::GetValueInt(document, L"int", number).GetCode());
        EXPECT_EQ(3, QelValueJson::GetValueBool(document, L"t", flag).GetCode());
        EXPECT_EQ(3, QelValueJson::GetValueString(document, L"text", string).GetCode());
        EXPECT_EQ(3, QelValueJson::GetValueId(document, L"int", id).GetCode());
        EXPECT_EQ(3, QelValueJson::GetValueStringArray(document, L"arr", list).GetCode());
        EXPECT_EQ(3, QelValueJson::CheckMember(document, L"int", found).GetCode());
        EXPECT_FALSE(found);
        EXPECT_FALSE(QelValueJson::HasMember(document, L"int"));
        EXPECT_EQ(1, number);
        EXPECT_EQ(4, id);
        EXPECT_TRUE(list.empty());
    }
}

// GetValueId gives 0 for any integer member but stores the id only when it is above zero, so 0 and
// -5 leave 77 in place; "12" as text and 12.0 give 3.
TEST(JsonGetters, IdStoredOnlyAboveZero) {
    struct IdCase {
        const wchar_t* member;
        int code;
        std::int64_t id;
    };
    const IdCase cases[] = {
        {L"id", 0, 12}, {L"zero", 0, 77}, {L"neg", 0, 77}, {L"missing", 3, 77}, {L"text", 3, 77},
        {L"dbl", 3, 77},
    };
    const QelJsonDocument document = Parse(LR"({"id":12,"zero":0,"neg":-5,"text":"12","dbl":12.0})");
    for (const IdCase& c : cases) {
        std::int64_t id = 77;
        EXPECT_EQ(c.code, QelValueJson::GetValueId(document, c.member, id).GetCode());
        EXPECT_EQ(c.id, id);
    }
}

// Only string elements are appended, after what the list already holds: "a" and "b" out of five
// elements. An empty array gives 0 and appends nothing, and null, a plain string or an absent
// member give 3 without touching the list.
TEST(JsonGetters, StringArrayAppendsStringsOnly) {
    const QelJsonDocument document =
        Parse(LR"({"mixed":["a",1,null,{"x":"y"},"b"],"empty":[],"nul":null,"text":"a"})");
    std::vector<QelString> list{QelString(L"kept")};
    EXPECT_FALSE(QelValueJson::GetValueStringArray(document, L"mixed", list).IsError());
    EXPECT_EQ((std::vector<QelString>{QelString(L"kept"), QelString(L"a"), QelString(L"b")}), list);
    EXPECT_FALSE(QelValueJson::GetValueStringArray(document, L"empty", list).IsError());
    EXPECT_EQ(3u, list.size());
    for (const wchar_t* bad : {L"nul", L"text", L"missing"}) {
        EXPECT_EQ(3, QelValueJson::GetValueStringArray(document, bad, list).GetCode());
    }
    EXPECT_EQ(3u, list.size());
}

// An absent name is no error (code 0, found false), while the empty name is refused with code 3
// and still clears found; HasMember likewise is false for the empty name.
TEST(JsonGetters, CheckMember) {
    const QelJsonDocument document = Parse(LR"({"a":null})");
    bool found = false;
    EXPECT_FALSE(QelValueJson::CheckMember(document, L"a", found).IsError());
    EXPECT_TRUE(found);  // a null member exists
    found = true;
    EXPECT_FALSE(QelValueJson::CheckMember(document, L"b", found).IsError());
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(3, QelValueJson::CheckMember(document, L"", found).GetCode());
    EXPECT_FALSE(found);
    EXPECT_TRUE(QelValueJson::HasMember(document, L"a"));
    EXPECT_FALSE(QelValueJson::HasMember(document, L""));
}

// ----- Debug records ------------------------------------------------------------

class CapturingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // One captured record: the source function name, empty when the record carries none, the
    // message text and its level.
    struct Entry {
        std::string function;
        std::string text;
        spdlog::level::level_enum level;
    };
    std::vector<Entry> entries;

protected:
    // base_sink calls this with its mutex held; the payload is copied because the message's buffer
    // does not outlive the call.
    void sink_it_(const spdlog::details::log_msg& message) override {
        entries.push_back({message.source.funcname != nullptr ? message.source.funcname : "",
                           std::string(message.payload.data(), message.payload.size()),
                           message.level});
    }
    void flush_() override {}
};

// A fresh capturing sink is attached to the shared logger for each test and that same sink is
// removed afterwards, so records from other tests never reach it.
class JsonDebugRecords : public ::testing::Test {
protected:
    void SetUp() override { QelLog::Logger()->sinks().push_back(sink_); }
    void TearDown() override {
        auto& sinks = QelLog::Logger()->sinks();
        // Erase-remove drops this sink pointer and leaves the logger's other sinks in place.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
};

// Each failed read logs one debug record that names the getter and the reason: not found, null, or
// the wrong kind. The successful read at the end logs nothing, so exactly five entries are
// expected, in call order, with fully qualified function names.
TEST_F(JsonDebugRecords, ReasonOfEachFailedRead) {
    const QelJsonDocument document = Parse(LR"({"n":null,"s":"x","i":1})");
    int number = 0;
    bool flag = false;
    QelString text;
    QelValueJson::GetValueInt(document, L"gone", number);
    QelValueJson::GetValueInt(document, L"n", number);
    QelValueJson::GetValueInt(document, L"s", number);
    QelValueJson::GetValueBool(document, L"i", flag);
    QelValueJson::GetValueString(document, L"i", text);
    QelValueJson::GetValueInt(document, L"i", number);  // success: no record

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"quelmarin::QelValueJson::GetValueInt", "Value gone not found"},
        {"quelmarin::QelValueJson::GetValueInt", "Value n is null"},
        {"quelmarin::QelValueJson::GetValueInt", "Value s is not an int"},
        {"quelmarin::QelValueJson::GetValueBool", "Value i is not a bool"},
        {"quelmarin::QelValueJson::GetValueString", "Value i is not a string"},
    };
    ASSERT_EQ(expected.size(), sink_->entries.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, sink_->entries[i].function);
        EXPECT_EQ(expected[i].second, sink_->entries[i].text);
        EXPECT_EQ(spdlog::level::debug, sink_->entries[i].level);
    }
}

// ----- Conversions --------------------------------------------------------------

TEST(JsonToValue, EachKind) {
    // ToValue keeps null, bool, int, double and string as their own kinds. 4294967296, too large
    // for an int, becomes its decimal text, and objects and arrays become compact JSON text, so
    // "[1, 2]" loses its space.
    const QelJsonDocument document = Parse(
        LR"({"n":null,"t":true,"i":5,"d":5.5,"s":"txt","big":4294967296,"o":{"a":[1, 2]},"a":[]})");
    struct ValueCase {
        const wchar_t* member;
        QelValue expected;
    };
    const ValueCase cases[] = {
        {L"n", QelValue()},
        {L"t", QelValue(true)},
        {L"i", QelValue(5)},
        {L"d", QelValue(5.5)},
        {L"s", QelValue(QelString(L"txt"))},
        {L"big", QelValue(QelString(L"4294967296"))},
        {L"o", QelValue(QelString(LR"({"a":[1,2]})"))},
        {L"a", QelValue(QelString(L"[]"))},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(QelString(c.member).GetUtf8());
        const QelValue value = QelValueJson::ToValue(document[c.member]);
        // Both the kind and the printed form must match, which tells a number apart from the same
        // digits held as text.
        EXPECT_EQ(c.expected.GetType(), value.GetType());
        EXPECT_EQ(c.expected.ToString(), value.ToString());
    }
}

TEST(JsonToString, CompactWithEscapesAndWideCharacters) {
    QelJsonDocument document;
    QelValueJson::AddMemberString(document, L"q", QelString(L"a\"b\\c\n\u00E9\u4E2D\U0001F600"));
    // The length-taking wstring constructor keeps the NUL that a plain literal would end at.
    QelValueJson::AddMemberString(document, L"nul", QelString(std::wstring(L"x\0y", 3)));
    QelValueJson::AddMemberDouble(document, L"d", 0.5);
    QelValueJson::AddMemberInt64(document, L"i64", -9000000000LL);
    const QelString expected(
        L"{\"q\":\"a\\\"b\\\\c\\n\u00E9\u4E2D\U0001F600\",\"nul\":\"x\\u0000y\",\"d\":0.5,"
        L"\"i64\":-9000000000}");
    EXPECT_EQ(expected, QelValueJson::ToString(document));
    EXPECT_EQ(expected, QelValueJson::ToStringViaUtf8(document));
    // The text parses back to the same document.
    QelJsonDocument again;
    ASSERT_TRUE(QelJsonParse(again, expected));
    EXPECT_TRUE(again == document);
}

// NaN and infinity have no JSON form, so they are written as null, and the members after them are
// still written.
TEST(JsonToString, NonFiniteDoublesBecomeNull) {
    QelJsonDocument document;
    QelValueJson::AddMemberDouble(document, L"nan", std::nan(""));
    QelValueJson::AddMemberDouble(document, L"inf", std::numeric_limits<double>::infinity());
    QelValueJson::AddMemberInt(document, L"after", 1);
    EXPECT_EQ(QelString(LR"({"nan":null,"inf":null,"after":1})"), QelValueJson::ToString(document));
}

// ----- Builders -----------------------------------------------------------------

TEST(JsonBuilders, RootThatIsNoObjectIsReplaced) {
    // Adding a member to a root that is an array, null, string or number first turns the root into
    // an empty object; the old value is dropped and the call still reports success.
    for (const wchar_t* text : {L"[1,2]", L"null", L"\"s\"", L"3"}) {
        QelJsonDocument document = Parse(text);
        EXPECT_FALSE(QelValueJson::AddMemberInt(document, L"n", 4).IsError());
        EXPECT_EQ(QelString(LR"({"n":4})"), QelValueJson::ToString(document));
    }
}

// Members appear in call order, and adding "i" a second time appends another member instead of
// replacing the first. 1 << 40 is 1099511627776, so it must be stored and read back as int64.
TEST(JsonBuilders, EveryKindAppendedInOrderAndRepeatedNamesKept) {
    QelJsonDocument document;
    QelValueJson::AddMemberBool(document, L"b", true);
    QelValueJson::AddMemberInt(document, L"i", -3);
    QelValueJson::AddMemberInt64(document, L"big", 1LL << 40);
    QelValueJson::AddMemberDouble(document, L"d", 2.25);
    QelValueJson::AddMemberString(document, L"s", L"t");
    QelValueJson::AddMemberStringArray(document, L"list", {QelString(L"x"), QelString(L"y")});
    QelValueJson::AddMemberInt(document, L"i", 9);
    EXPECT_EQ(QelString(LR"({"b":true,"i":-3,"big":1099511627776,"d":2.25,"s":"t","list":["x","y"],"i":9})"),
              QelValueJson::ToString(document));
    std::int64_t big = 0;
    EXPECT_TRUE(document[L"big"].IsInt64());
    big = document[L"big"].GetInt64();
    EXPECT_EQ(1LL << 40, big);
}

// The name and text are copied into the document: overwriting both sources in place while they are
// still alive leaves the output unchanged.
TEST(JsonBuilders, NamesAndTextsAreCopies) {
    QelJsonDocument document;
    {
        QelString name(L"name");
        QelString text(L"value");
        QelValueJson::AddMemberString(document, name, text);
        name.assign(L"XXXX");
        text.assign(L"YYYYY");
    }
    EXPECT_EQ(QelString(LR"({"name":"value"})"), QelValueJson::ToString(document));
}

// MakeString takes the whole length of the text rather than stopping at its first NUL, so "a\0b"
// keeps 3 characters.
TEST(JsonBuilders, MakeStringKeepsTheWholeText) {
    QelJsonDocument document;
    const QelString text(std::wstring(L"a\0b", 3));
    const QelJsonValue value = QelValueJson::MakeString(text, document.GetAllocator());
    ASSERT_TRUE(value.IsString());
    EXPECT_EQ(3u, value.GetStringLength());
}

// On a non-object root, AddMemberObject still makes the root an empty object, then refuses a value
// that is no object with code 3 and leaves that value as it was.
TEST(JsonBuilders, AddMemberObject) {
    QelJsonDocument document = Parse(L"[1]");
    QelJsonValue number(5);
    EXPECT_EQ(3, QelValueJson::AddMemberObject(document, L"o", number).GetCode());
    EXPECT_EQ(QelString(L"{}"), QelValueJson::ToString(document));  // made an object all the same
    EXPECT_EQ(5, number.GetInt());

    // A value from a document that goes away before this one.
    {
        // The added value is moved: the source member becomes null, and the long text stays
        // readable after the other document is destroyed, so its contents must now live in this
        // document.
        QelJsonDocument other = Parse(LR"({"inner":{"k":"a long enough text to be allocated"}})");
        EXPECT_FALSE(QelValueJson::AddMemberObject(document, L"o", other[L"inner"]).IsError());
        EXPECT_TRUE(other[L"inner"].IsNull());
    }
    EXPECT_EQ(QelString(LR"({"o":{"k":"a long enough text to be allocated"}})"),
              QelValueJson::ToString(document));

    // A value that lives inside the document itself.
    EXPECT_FALSE(QelValueJson::AddMemberObject(document, L"p", document[L"o"]).IsError());
    EXPECT_EQ(QelString(LR"({"o":null,"p":{"k":"a long enough text to be allocated"}})"),
              QelValueJson::ToString(document));
}

// Only ids above zero are kept, in input order, so {3, 0, -1, 7, 1} gives [3,7,1]; an empty input
// gives an empty array.
TEST(JsonBuilders, MakeIdArrayKeepsIdsAboveZero) {
    QelJsonDocument document;
    QelJsonValue ids = QelValueJson::MakeIdArray({3, 0, -1, 7, 1}, document.GetAllocator());
    EXPECT_EQ(QelString(L"[3,7,1]"), QelValueJson::ToString(ids));
    EXPECT_EQ(QelString(L"[]"), QelValueJson::ToString(QelValueJson::MakeIdArray({}, document.GetAllocator())));
}

// ----- Parsing and RapidJSON's preconditions -------------------------------------

TEST(JsonParse, InvalidTextLeavesTheDocumentNull) {
    // Each invalid text, including a string with a raw NUL inside it, must fail, leave a
    // previously filled document null, and produce an error message that starts with "offset ".
    const std::wstring invalid[] = {
        L"", L"{", L"<html>oops</html>", L"{\"a\":1} trailing", L"{'a':1}",
        std::wstring(L"\"a\0b\"", 5),
    };
    for (const std::wstring& text : invalid) {
        QelJsonDocument document = Parse(L"{\"old\":1}");
        std::wstring error;
        EXPECT_FALSE(QelJsonParse(document, text, &error));
        EXPECT_TRUE(document.IsNull());
        EXPECT_EQ(0u, error.find(L"offset ")) << error;
    }
}

TEST(JsonParse, TextEndsAtItsFirstNul) {
    // A text cut by its first NUL parses as what comes before it (what
    // follows, even bytes that are no UTF-8, is not read); the NUL must not
    // stand inside a value or before the root ends.
    const struct {
        std::string utf8;
        const wchar_t* expected;  // null: no JSON
    } cases[] = {
        {Bytes("{\"a\":1}\0"), L"{\"a\":1}"},
        {Bytes("{\"a\":1}\0\0\0garbage"), L"{\"a\":1}"},
        {Bytes("[1, \"\xC3\xA9\"] \r\n\0{\xFF\xFE"), L"[1,\"\u00E9\"]"},
        {Bytes("{}\0{}"), L"{}"},
        {Bytes("\0{\"a\":1}"), nullptr},
        {Bytes("{\"a\":\0 1}"), nullptr},
        {Bytes("\"a\0b\""), nullptr},
        {Bytes("{\"a\":1} x\0"), nullptr},
    };
    for (const auto& c : cases) {
        // The case index, taken from pointer arithmetic on the array, identifies the failing case.
        SCOPED_TRACE(&c - cases);
        std::wstring wide;
        // The wide text is the decoded UTF-8, so both parse paths see the same characters and must
        // agree on success and on the result; a failed parse leaves the document null, which
        // serializes as "null".
        QelJsonDecodeUtf8(c.utf8.data(), c.utf8.size(), wide);
        QelJsonDocument fromWide = Parse(L"{\"old\":1}");
        QelJsonDocument fromUtf8 = Parse(L"{\"old\":1}");
        EXPECT_EQ(c.expected != nullptr, QelJsonParse(fromWide, wide));
        EXPECT_EQ(c.expected != nullptr, QelJsonParseUtf8(fromUtf8, c.utf8));
        const QelString expected = c.expected != nullptr ? QelString(c.expected) : QelString(L"null");
        EXPECT_EQ(expected, QelValueJson::ToString(fromWide));
        EXPECT_EQ(expected, QelValueJson::ToString(fromUtf8));
    }
}

// Exactly QEL_MAX_NESTING_DEPTH nested arrays parse, and one more fails. Objects count as levels
// too: with a depth D, the root object, D - 2 arrays and the inner {} make D levels and parse,
// while D - 1 arrays make D + 1 and fail. Wide and UTF-8 parsing must agree, and a refusal leaves
// the document null with a "nested deeper" message.
TEST(JsonParse, NestingIsLimitedForWideAndUtf8Text) {
    const auto nested = [](unsigned depth, wchar_t open, const std::wstring& inner, wchar_t close) {
        return std::wstring(depth, open) + inner + std::wstring(depth, close);
    };
    const struct {
        std::wstring text;
        bool parses;
    } cases[] = {
        {nested(QEL_MAX_NESTING_DEPTH, L'[', L"", L']'), true},
        {nested(QEL_MAX_NESTING_DEPTH + 1, L'[', L"", L']'), false},
        {L"{\"a\":" + nested(QEL_MAX_NESTING_DEPTH - 2, L'[', L"{}", L']') + L"}", true},
        {L"{\"a\":" + nested(QEL_MAX_NESTING_DEPTH - 1, L'[', L"{}", L']') + L"}", false},
        {nested(50000, L'[', L"", L']'), false},
        {std::wstring(200000, L'['), false},
        // Depth counts open levels, not how many there are in all.
        {L"[" + [] { std::wstring many; for (int i = 0; i < 2000; ++i) many += L"[[1]],"; return many; }() + L"0]",
         true},
    };
    for (const auto& c : cases) {
        QelJsonDocument document = Parse(L"{\"old\":1}");
        std::wstring error;
        EXPECT_EQ(c.parses, QelJsonParse(document, c.text, &error)) << c.text.size();
        EXPECT_EQ(!c.parses, document.IsNull());
        // Narrowing each character to char is lossless here, because every case text is ASCII.
        const std::string utf8(c.text.begin(), c.text.end());
        EXPECT_EQ(c.parses, QelJsonParseUtf8(document, utf8)) << c.text.size();
        if (!c.parses) {
            EXPECT_NE(std::wstring::npos, error.find(L"nested deeper")) << error;
        }
    }
}

// Answers nested 50000 deep reach every entry point that reads outside text, and each must refuse
// them and return normally: the error check reports an error, the migration check says no,
// GetNewRecordErrors gives 3, redaction returns the text unchanged and the settings list comes out
// empty.
TEST(JsonParse, DeepOutsideTextsAreRefusedNotCrashes) {
    const std::wstring deep = std::wstring(50000, L'[') + std::wstring(50000, L']');
    EXPECT_TRUE(QelValueJson::ResponseHasError(deep, true));
    EXPECT_FALSE(QelValueJson::ResponseNeedsMigration(deep, true));
    std::vector<QelValueJson::RecordError> errors;
    EXPECT_EQ(3, QelValueJson::GetNewRecordErrors(L"{\"errors\":{\"detailed\":{\"new\":" + deep + L"}}}", errors)
                     .GetCode());
    // The redaction of an error answer walks the parsed document.
    EXPECT_EQ(QelString(deep), RedactAnswer(deep, {L"secret"}));
    // A setting's value is turned back into text by the writer.
    const std::wstring settings = L"{\"settings\":[{\"name\":\"x\",\"value\":" + std::wstring(200000, L'[') +
                                  std::wstring(200000, L']') + L"}]}";
    EXPECT_TRUE(QelSetting::ParseList(settings, L"settings").empty());
}

TEST(JsonParse, Utf8TextIsDecoded) {
    QelJsonDocument document;
    // Valid two-byte and four-byte sequences decode to the matching wide characters.
    ASSERT_TRUE(QelJsonParseUtf8(document, "{\"n\":\"Zo\xC3\xAB \xF0\x9F\x98\x80\",\"bad\":\"a\xFF\"}"));
    EXPECT_EQ(std::wstring(L"Zo\u00EB \U0001F600"), std::wstring(document[L"n"].GetString()));
    // A byte that is no UTF-8 reads as the character of its value.
    EXPECT_EQ(std::wstring(L"a\u00FF"), std::wstring(document[L"bad"].GetString()));
}

// Valid sequences up to U+10FFFF decode to their code points, and anything else maps byte by byte
// to the character of the same value. Parsing the bytes inside a JSON string must give the same
// characters and the same length.
TEST(JsonParse, Utf8DecodingKeepsEveryByte) {
    const struct {
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"caf\xE9", L"caf\u00E9"},
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xF0\x9F\x98\x80!", L"\U0001F600!"},
        {"\xEF\xBF\xBF", L"\uFFFF"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        // Overlong forms, surrogates, code points past U+10FFFF, cut and
        // stray continuation bytes: every byte stands for itself.
        {"\xC0\xAF", L"\u00C0\u00AF"},
        {"\xE0\x80\xAF", L"\u00E0\u0080\u00AF"},
        {"\xED\xA0\x80", L"\u00ED\u00A0\u0080"},
        {"\xF4\x90\x80\x80", L"\u00F4\u0090\u0080\u0080"},
        {"\xF5\xFF", L"\u00F5\u00FF"},
        {"\xE2\x82", L"\u00E2\u0082"},
        {"\xE2\x82x\xAC", L"\u00E2\u0082x\u00AC"},
        {"\x80\xC3\xA9", L"\u0080\u00E9"},
    };
    for (const auto& c : cases) {
        // The "<" already in the output shows that decoding appends rather than replacing.
        std::wstring decoded = L"<";
        QelJsonDecodeUtf8(c.bytes.data(), c.bytes.size(), decoded);
        EXPECT_EQ(L"<" + c.wide, decoded);
        QelJsonDocument document;
        ASSERT_TRUE(QelJsonParseUtf8(document, "[\"" + c.bytes + "\"]"));
        EXPECT_EQ(c.wide, std::wstring(document[0].GetString(), document[0].GetStringLength()));
    }
}

// Wrong-type use raises a QelJsonError that can be caught: reading a number as a string, pushing
// onto a string, or indexing a string by member name.
TEST(JsonParse, WrongTypeUseThrowsInsteadOfAborting) {
    QelJsonDocument document = Parse(LR"({"n":1,"s":"x"})");
    EXPECT_TRUE(document[L"missing"].IsNull());  // a missing member reads as null
    EXPECT_THROW(document[L"n"].GetString(), QelJsonError);
    EXPECT_THROW(document[L"s"].PushBack(1, document.GetAllocator()), QelJsonError);
    EXPECT_THROW(document[L"s"][L"x"], QelJsonError);
}

// Each level is indented by the given count of the indent character, and a space follows each
// colon. Empty objects and arrays stay as {} and [] on one line. A tab is accepted as the indent
// character, while 'x' is refused with false.
TEST(JsonWritePretty, IndentAndRefusedIndentCharacters) {
    const QelJsonDocument document = Parse(LR"({"a":1,"e":{},"l":[],"o":{"x":[true]}})");
    std::wstring text;
    ASSERT_TRUE(QelJsonWritePretty(document, ' ', 2, text));
    EXPECT_EQ(std::wstring(L"{\n  \"a\": 1,\n  \"e\": {},\n  \"l\": [],\n  \"o\": {\n    \"x\": [\n"
                           L"      true\n    ]\n  }\n}"),
              text);
    ASSERT_TRUE(QelJsonWritePretty(document, '\t', 1, text));
    EXPECT_EQ(0u, text.find(L"{\n\t\"a\": 1"));
    EXPECT_FALSE(QelJsonWritePretty(document, 'x', 2, text));
}

}  // namespace
}  // namespace quelmarin
