/*
 * Exercises QelString, a text type that converts to const std::wstring&, accepts narrow input as
 * UTF-8 and gives UTF-8 back. Each invalid UTF-8 byte becomes U+FFFD. Case mapping, trimming and
 * whitespace checks apply to ASCII only. The parsing, searching, wildcard, splitting, replacing,
 * percent-encoding, environment-expansion and ordering helpers are pinned down case by case,
 * including empty text and embedded NULs. Only the environment tests share outside state, through
 * two variables that a fixture sets and removes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/foundation/QelString.h"

using quelmarin::QelString;

namespace {

// U+FFFD, the character that takes the place of each byte that is not valid UTF-8.
const wchar_t R = 0xFFFD;

// Narrow counts and ranges are in bytes, applied before decoding. Taking 4 bytes of "ab\xC3\xA9zz"
// keeps the whole two-byte sequence, while taking 1 byte of "\xC3\xA9" leaves a lone byte that
// decodes to R.
TEST(StringText, ConstructsFromWideAndUtf8Text) {
    const struct {
        const char* name;
        QelString built;
        std::wstring expected;
    } cases[] = {
        {"default", QelString(), L""},
        {"null narrow", QelString(static_cast<const char*>(nullptr)), L""},
        {"null wide", QelString(static_cast<const wchar_t*>(nullptr)), L""},
        {"utf8", QelString("Gr\xC3\xBC\xC3\x9F" "e"), L"Gr\u00FC\u00DFe"},
        {"lone byte", QelString("\xE9"), std::wstring(1, R)},
        {"narrow string", QelString(std::string("a\0b", 3)), std::wstring(L"a\0b", 3)},
        {"narrow range", QelString(std::string("xx\xC3\xA9yy"), 2, 2), L"\u00E9"},
        {"narrow byte count", QelString("ab\xC3\xA9zz", 4), L"ab\u00E9"},
        {"narrow count cuts a sequence", QelString("\xC3\xA9", 1), std::wstring(1, R)},
        {"narrow repeated", QelString(3, 'a'), L"aaa"},
        {"narrow repeated high byte", QelString(1, '\xE9'), std::wstring(1, R)},
        {"wide", QelString(L"w\u20AC"), L"w\u20AC"},
        {"wide count", QelString(L"abcdef", 3), L"abc"},
        {"wide range", QelString(std::wstring(L"abcdef"), 2, 3), L"cde"},
        {"wide repeated", QelString(2, L'\u00E9'), L"\u00E9\u00E9"},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<const std::wstring&>(c.built), c.expected) << c.name;
}

// Each narrow piece is decoded as UTF-8 on its own, so a single high char appended alone becomes
// R.
TEST(StringText, AppendsWideAndUtf8Text) {
    QelString text(L"a");
    text += QelString(L"b");
    text += std::wstring(L"c");
    text += L"d";
    text += L'e';
    text += std::string("\xC3\xA9");
    text += "\xE2\x82\xAC";
    text += 'f';
    text += '\xE9';  // one byte alone is no UTF-8
    EXPECT_EQ(text, std::wstring(L"abcde\u00E9\u20ACf") + R);
}

// Into empty text, Append copies everything, NUL included. Into non-empty text it stops at the
// first NUL, so "a" plus "x\0y" gives "ax".
TEST(StringText, AppendCopiesIntoEmptyTextAndOtherwiseStopsAtNul) {
    const QelString withNul(std::wstring(L"x\0y", 3));
    QelString empty;
    empty.Append(withNul);
    EXPECT_EQ(empty.size(), 3u);
    QelString some(L"a");
    some.Append(withNul);
    EXPECT_EQ(some, L"ax");
}

// Narrow operands are decoded from UTF-8 before comparing, so a wide é equals its two-byte form.
TEST(StringText, ComparesExactlyAndIgnoringCase) {
    const QelString text("Abc");
    EXPECT_TRUE(text == "Abc");
    EXPECT_FALSE(text == "abc");
    EXPECT_TRUE(text != "abc");
    EXPECT_TRUE("Abc" == text);
    EXPECT_TRUE(text == L"Abc");
    EXPECT_TRUE(text == std::wstring(L"Abc"));
    EXPECT_TRUE(text == std::string("Abc"));
    EXPECT_TRUE(text.EqualsIgnoreCase(QelString("aBC")));
    EXPECT_TRUE(QelString(L"\u00E9") == "\xC3\xA9");
    // Only a to z change case.
    EXPECT_FALSE(QelString(L"\u00E9").EqualsIgnoreCase(QelString(L"\u00C9")));
}

// IsDigits accepts only 0-9 and is true for empty text. IsDecimal needs exactly one dot, with
// digits on either side optional, so "." alone passes. IsNumber accepts either form. Signs,
// spaces, exponents and non-ASCII digits such as U+0661 all fail.
TEST(StringText, RecognisesNumbers) {
    const struct {
        const wchar_t* text;
        bool digits, decimal, number;
    } cases[] = {
        {L"", true, false, true},       {L"12", true, false, true},    {L"1.5", false, true, true},
        {L".5", false, true, true},     {L"1.", false, true, true},    {L".", false, true, true},
        {L"-1", false, false, false},   {L"+1", false, false, false},  {L" 1", false, false, false},
        {L"1e5", false, false, false},  {L"1.2.3", false, false, false}, {L"\u0661", false, false, false},
    };
    for (const auto& c : cases) {
        const QelString text(c.text);
        EXPECT_EQ(text.IsDigits(), c.digits) << text.GetUtf8();
        EXPECT_EQ(text.IsDecimal(), c.decimal) << text.GetUtf8();
        EXPECT_EQ(text.IsNumber(), c.number) << text.GetUtf8();
    }
}

// ToInt skips leading space, takes an optional sign and stops at the first non-digit. Values
// beyond 32 bits clamp to INT_MAX or INT_MIN rather than wrapping, even with 24 digits.
TEST(StringText, ReadsIntegersWithinTheThirtyTwoBitRange) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12}, {"abc", 0}, {" 7", 7}, {"-3", -3}, {"+4", 4}, {"", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN}, {"999999999999999999999999", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(QelString(c.text).ToInt(), c.value) << c.text;
}

TEST(StringText, ReadsDoublesWithADotWhateverTheLocale) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.5x", 1.5}, {"x", 0.0}, {" -2.5", -2.5}, {"1e3", 1000.0}, {".5", 0.5}, {"", 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(QelString(c.text).ToDouble(), c.value) << c.text;

    // A host that switches to a comma locale must not change what we read.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // setlocale returns null when the host lacks the locale, and the check is then skipped.
    // Otherwise the C locale is put back so later tests parse as before.
    if (german != nullptr) {
        EXPECT_DOUBLE_EQ(QelString("1.5").ToDouble(), 1.5);
        std::setlocale(LC_NUMERIC, "C");
    }
}

// Words match without regard to case but without trimming, so " yes" is no boolean. ToBool is
// false for anything that is not a true word, and "1" and "on" are not words at all.
TEST(StringText, ReadsBooleanWords) {
    const struct {
        const char* text;
        bool isBool, value;
    } cases[] = {
        {"yes", true, true},   {"Yes", true, true},    {"PASS", true, true},  {"true", true, true},
        {"no", true, false},   {"False", true, false}, {"fail", true, false}, {" yes", false, false},
        {"1", false, false},   {"on", false, false},   {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelString(c.text).IsBool(), c.isBool) << c.text;
        EXPECT_EQ(QelString(c.text).ToBool(), c.value) << c.text;
    }
}

// Only a-z and A-Z change, so ß and é pass through MakeUpper unchanged. Title case raises a letter
// that follows any non-letter, which turns "1st" into "1St". Sentence case raises the first letter
// of the text and of each sentence after a period, and lowers the rest.
TEST(StringText, MapsCaseOfAsciiLettersOnly) {
    const QelString strasse(L"stra\u00DFe \u00E9");
    EXPECT_EQ(strasse.MakeUpper(), L"STRA\u00DFE \u00E9");
    EXPECT_EQ(QelString("MiXeD 1").MakeLower(), L"mixed 1");
    EXPECT_EQ(QelString("hello wORLD").MakeTitleCase(), L"Hello World");
    EXPECT_EQ(QelString("1st place").MakeTitleCase(), L"1St Place");
    EXPECT_EQ(QelString("creo").MakeTitleCase(), L"Creo");
    EXPECT_EQ(QelString("hello. WORLD again").MakeSentenceCase(), L"Hello. World again");

    QelString inPlace("abc");
    inPlace.MakeUpperInPlace();
    EXPECT_EQ(inPlace, L"ABC");
    inPlace.MakeLowerInPlace();
    EXPECT_EQ(inPlace, L"abc");
    inPlace = QelString("a b");
    inPlace.MakeTitleCaseInPlace();
    EXPECT_EQ(inPlace, L"A B");
    inPlace = QelString("x. y");
    inPlace.MakeSentenceCaseInPlace();
    EXPECT_EQ(inPlace, L"X. Y");
    EXPECT_EQ(strasse, L"stra\u00DFe \u00E9");  // the copy forms leave the text alone
}

// The first digit of "a,b,,c 12" is at index 7. Both finders return npos when nothing qualifies.
TEST(StringText, SearchesCharactersAndDigits) {
    const QelString text(L"a,b,,c 12");
    EXPECT_TRUE(text.ContainsChar(','));
    EXPECT_FALSE(text.ContainsChar(';'));
    EXPECT_EQ(text.CountChar(','), 3u);
    EXPECT_EQ(QelString().CountChar(','), 0u);
    EXPECT_TRUE(text.ContainsWhitespace());
    EXPECT_FALSE(QelString("a_b").ContainsWhitespace());
    EXPECT_TRUE(QelString("a\tb").ContainsWhitespace());
    EXPECT_EQ(text.FindFirstDigit(), 7u);
    EXPECT_EQ(QelString("abc").FindFirstDigit(), QelString::npos);
    EXPECT_EQ(QelString("123x").FindFirstNonDigit(), 3u);
    EXPECT_EQ(QelString("123").FindFirstNonDigit(), QelString::npos);
}

// After each match the search resumes one character later, so "aa" occurs twice in "aaa", at 0 and
// at 1. An index past the last occurrence gives npos.
TEST(StringText, FindsTheNthOccurrenceAllowingOverlaps) {
    const QelString text(L"aaa");
    EXPECT_EQ(text.FindNth(std::wstring(L"aa"), 0), 0u);
    EXPECT_EQ(text.FindNth(std::wstring(L"aa"), 1), 1u);
    EXPECT_EQ(text.FindNth(std::wstring(L"aa"), 2), QelString::npos);
    EXPECT_EQ(text.FindNth(L"a", 1, 1), 2u);
    EXPECT_EQ(text.FindNth(L"ab", 1, 1, 0), 1u);  // only the first character of "ab" is sought
    EXPECT_EQ(text.FindNth(L'a', 2), 2u);
    EXPECT_EQ(QelString("x,y,z").FindNth(L',', 5), QelString::npos);

    // Byte positions of the UTF-8 form.
    const QelString accents(L"\u00E9a\u00E9");
    // é takes two bytes in UTF-8, so 'a' sits at byte 2 and the second é at byte 3.
    EXPECT_EQ(accents.FindNthUtf8(std::string("\xC3\xA9"), 1), 3u);
    EXPECT_EQ(accents.FindNthUtf8("a", 0), 2u);
    EXPECT_EQ(accents.FindNthUtf8("\xC3\xA9zz", 2, 1, 0), 3u);
    EXPECT_EQ(accents.FindNthUtf8('a', 0, 3), QelString::npos);
}

// '*' matches any run and '?' matches one character. Matching is case-sensitive unless the
// IgnoreCase form is used, and narrow patterns are decoded from UTF-8 first. Empty text fails a
// pattern that needs a literal '2'.
TEST(StringText, MatchesWildcards) {
    const QelString name("report.csv");
    EXPECT_TRUE(name.MatchesWildcard("*.csv"));
    EXPECT_TRUE(name.MatchesWildcard(L"report.???"));
    EXPECT_TRUE(name.MatchesWildcard(QelString("r*t.c*")));
    EXPECT_FALSE(name.MatchesWildcard("*.CSV"));
    EXPECT_TRUE(name.MatchesWildcardIgnoreCase(QelString("*.CSV")));
    EXPECT_TRUE(QelString(L"caf\u00E9").MatchesWildcard("caf\xC3\xA9"));
    EXPECT_TRUE(QelString("x2y").MatchesWildcard("*2*"));
    EXPECT_FALSE(QelString("").MatchesWildcard("*2*"));

    const QelString key("PORT");
    EXPECT_EQ(key.WildcardContains(), L"*PORT*");
    EXPECT_EQ(key.WildcardStartsWith(), L"PORT*");
    EXPECT_EQ(key.WildcardEndsWith(), L"*PORT");
}

// Only ASCII space, tab, CR, LF, VT and FF are trimmed, so a no-break space U+00A0 stays.
TEST(StringText, TrimsWhiteSpaceAndLeadingNonAscii) {
    const struct {
        const wchar_t* text;
        const wchar_t* both;
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {
        {L" \t\r\nx y\v\f ", L"x y", L"x y\v\f ", L" \t\r\nx y"},
        {L"   ", L"", L"", L""},
        {L"", L"", L"", L""},
        {L"\u00A0x\u00A0", L"\u00A0x\u00A0", L"\u00A0x\u00A0", L"\u00A0x\u00A0"},  // no class above 127
    };
    for (const auto& c : cases) {
        const QelString text(c.text);
        EXPECT_EQ(text.Trim(), c.both);
        EXPECT_EQ(text.TrimLeft(), c.left);
        EXPECT_EQ(text.TrimRight(), c.right);
        QelString a(text), b(text), d(text);
        a.TrimInPlace();
        b.TrimLeftInPlace();
        d.TrimRightInPlace();
        EXPECT_EQ(a, c.both);
        EXPECT_EQ(b, c.left);
        EXPECT_EQ(d, c.right);
    }

    // TrimLeftNonAscii drops each leading character above 127 up to the first ASCII one and keeps
    // everything after it. Text made only of such characters becomes empty.
    EXPECT_EQ(QelString(L"\u00EF\u00BB\u00BFkey = 1").TrimLeftNonAscii(), L"key = 1");
    EXPECT_EQ(QelString(L"a\u00E9").TrimLeftNonAscii(), L"a\u00E9");
    EXPECT_EQ(QelString(L"\u00E9\u00E9").TrimLeftNonAscii(), L"");
    EXPECT_EQ(QelString(L"\u20ACx\u00E9").TrimLeftNonAscii(), L"x\u00E9");
    QelString signature(L"\u00EF\u00BB\u00BFa");
    signature.TrimLeftNonAsciiInPlace();
    EXPECT_EQ(signature, L"a");
}

// A run of the given character collapses to one, with characters compared as whole wide values.
TEST(StringText, CollapsesRepeatsOfWholeCharacters) {
    QelString path(L"C:\\\\a\\\\\\b");
    path.CollapseRepeats('\\');
    EXPECT_EQ(path, L"C:\\a\\b");

    // U+015C has the low byte of '\' but is another character.
    QelString other(L"\u015C\u015C\\\\");
    other.CollapseRepeats('\\');
    EXPECT_EQ(other, L"\u015C\u015C\\");
}

// Only one quote at each end is removed, and only when both ends have one. The text is read up to
// its first NUL, and a lone quote stays as it is.
TEST(StringText, UnquotesOnePairOfDoubleQuotes) {
    const struct {
        std::wstring text;
        std::wstring unquoted;
    } cases[] = {
        {L"\"x\"", L"x"},
        {L"\"\"", L""},
        {L"\"x", L"\"x"},
        {L"x\"", L"x\""},
        {L"\"\"x\"\"", L"\"x\""},
        {L"\"", L"\""},
        {L"", L""},
        {std::wstring(L"\"x\"\0tail", 8), L"x"},  // read up to the first NUL
    };
    for (const auto& c : cases) EXPECT_EQ(QelString(c.text).Unquote(), c.unquoted);
}

// Empty pieces before or between delimiters are kept unless dropEmpty is true. A trailing
// delimiter adds no final piece, so ";" gives one empty piece and empty text gives none.
TEST(StringText, SplitsAtADelimiter) {
    using List = std::vector<QelString>;
    const struct {
        const char* text;
        bool dropEmpty;
        List pieces;
    } cases[] = {
        {"a;b", false, {QelString("a"), QelString("b")}},
        {"a;;b;", false, {QelString("a"), QelString(""), QelString("b")}},
        {"a;;b;", true, {QelString("a"), QelString("b")}},
        {";a;;b;", false, {QelString(""), QelString("a"), QelString(""), QelString("b")}},
        {";", false, {QelString("")}},
        {";", true, {}},
        {"", false, {}},
        {"abc", false, {QelString("abc")}},
    };
    for (const auto& c : cases) EXPECT_EQ(QelString(c.text).Split(';', c.dropEmpty), c.pieces) << c.text;
}

// The scan runs left to right and resumes after each inserted replacement. It never rescans the
// replacement or the join it forms with neighbouring text, so removing "ab" from "aabb" leaves
// "ab".
TEST(StringText, ReplacesEveryOccurrence) {
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
        {"abab", "ab", "", ""},
        {"a.b.c", ".", "\\", "a\\b\\c"},
        {"none", "x", "y", "none"},
        {"text", "", "y", "text"},  // an empty search changes nothing
        {"", "a", "b", ""},
        {"ab", "abc", "x", "ab"},     // a search longer than the text
        {"aaa", "aa", "b", "ba"},     // overlapping matches: the first one wins
        {"aaaa", "aa", "b", "bb"},
        {"abcab", "ab", "ab!", "ab!cab!"},
        {"aabb", "ab", "", "ab"},     // the text closing up behind a match is not searched again
        {"aab", "ab", "b", "ab"},     // nor does the text before a match with its replacement
        {"line\nline\n", "\n", "\r\n", "line\r\nline\r\n"},
        {"\r\n\n", "\n", "\r\n", "\r\r\n\r\n"},
        {"same", "same", "other", "other"},
        {"gr\xC3\xBC\xC3\x9F gr\xC3\xBC\xC3\x9F", "\xC3\xBC", "ue", "grue\xC3\x9F grue\xC3\x9F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelString(c.text).ReplaceAll(QelString(c.search), QelString(c.replacement)), QelString(c.result))
            << c.text << " / " << c.search;
    }
    // NUL characters are text like any other.
    const QelString withNul(std::wstring(L"a\0b\0c", 5));
    EXPECT_EQ(withNul.ReplaceAll(QelString(std::wstring(L"\0", 1)), QelString(L"-")), QelString(L"a-b-c"));
    EXPECT_EQ(withNul.ReplaceAll(QelString(L"b"), QelString(std::wstring(L"\0\0", 2))),
              QelString(std::wstring(L"a\0\0\0\0c", 6)));
}

// ASCII letters, digits and -_.~ stay as they are. Every other character is encoded as UTF-8 and
// each byte is written as %XX in upper-case hex. Ł (U+0141) is encoded too, even though its low
// byte equals 'A'.
TEST(StringText, PercentEncodesUtf8Bytes) {
    const struct {
        std::wstring text;
        const wchar_t* encoded;
    } cases[] = {
        {L"A-Z_a.z~0", L"A-Z_a.z~0"},
        {L"a/b?c=d", L"a%2Fb%3Fc%3Dd"},
        {L"a b&c", L"a%20b%26c"},
        {L"\u00E9", L"%C3%A9"},
        {L"\u20AC", L"%E2%82%AC"},
        {L"\u0141", L"%C5%81"},  // low byte 'A' does not make it a letter
        {std::wstring(L"a\0b", 3), L"a%00b"},
    };
    for (const auto& c : cases) EXPECT_EQ(QelString(c.text).UrlEncode(), c.encoded);
}

// Sets two variables before each test and removes them afterwards, so the cases see known values
// and leave nothing behind.
class StringEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QEL_STR_A", "alpha", 1);
        setenv("QEL_STR_B", "beta", 1);
    }
    void TearDown() override {
        unsetenv("QEL_STR_A");
        unsetenv("QEL_STR_B");
    }
};

// %NAME% is looked up without regard to case and left as written when unset. The first $NAME is
// rewritten to %NAME% and expanded, with the name ended by a backslash if there is one, otherwise
// by a slash. A $ with no name or no end stays, later $ signs are ignored, and the original text
// is left unmodified.
TEST_F(StringEnvironment, ExpandsPercentAndOneDollarReference) {
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%QEL_STR_A%\\x", "alpha\\x"},
        {"$QEL_STR_A\\x", "alpha\\x"},
        {"$QEL_STR_A/x", "alpha/x"},
        {"%qel_str_a%", "alpha"},
        {"%QEL_NO_SUCH_VARIABLE%\\x", "%QEL_NO_SUCH_VARIABLE%\\x"},
        {"$QEL_STR_A\\$QEL_STR_B\\c", "alpha\\$QEL_STR_B\\c"},  // only the first '$'
        {"$QEL_STR_A/b\\c", "%QEL_STR_A/b%\\c"},             // a backslash ends the name first
        {"$QEL_STR_A", "$QEL_STR_A"},                        // no end for the name: left as written
        {"%QEL_STR_B%-$QEL_STR_A", "beta-$QEL_STR_A"},
        {"$\\x", "$\\x"},                                    // no name at all
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QelString(c.text).ExpandEnvironment(), QelString(c.expanded)) << c.text;

    const QelString original("$QEL_STR_A\\x");
    EXPECT_EQ(original.ExpandEnvironment(), QelString("%QEL_STR_A%\\x").ExpandEnvironment());
    EXPECT_EQ(original, "$QEL_STR_A\\x");
}

// '+', '-' and '=' map to box-drawing characters and back, while other characters such as 'x' pass
// through, so the round trip restores the original.
TEST(StringText, ConvertsBoxDrawingCharactersBothWays) {
    const QelString plain("+--=x");
    const QelString box = plain.ToBoxDrawing();
    EXPECT_EQ(box, L"\u253C\u2500\u2500\u2550x");
    EXPECT_EQ(box.FromBoxDrawing(), plain);
}

// NumericLess compares by value when both texts are numbers, so "9" comes before "10". Otherwise
// it compares as plain text, which puts "file10" before "file2". NaturalCompare differs where a
// number leads mixed text, placing "2abc" before "10abc".
TEST(StringText, OrdersNumericallyAndNaturally) {
    const struct {
        const char* a;
        const char* b;
        bool numericLess, naturalLess;
    } cases[] = {
        {"9", "10", true, true},
        {"10", "9", false, false},
        {"1.5", "10", true, true},
        {"2abc", "10abc", false, true},
        {"10", "10a", true, true},
        {"10a", "10", false, false},
        {"b", "10a", false, true},
        {"file10", "file2", true, true},
        {"x", "x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelString::NumericLess(QelString(c.a), QelString(c.b)), c.numericLess) << c.a << " " << c.b;
        EXPECT_EQ(QelString::NaturalCompare(QelString(c.a), QelString(c.b)), c.naturalLess) << c.a << " " << c.b;
    }
}

// QelString hashes as an unordered_set key, so the two equal texts collapse to one entry. Substr
// counts its start and length in wide characters.
TEST(StringText, ConvertsOutAndWorksAsAKey) {
    const QelString text(L"h\u00E9llo");
    EXPECT_EQ(text.GetUtf8(), "h\xC3\xA9llo");
    EXPECT_EQ(QelString().GetUtf8(), "");
    EXPECT_EQ(text.GetWString(), std::wstring(L"h\u00E9llo"));
    EXPECT_EQ(text.Substr(1, 2), L"\u00E9l");
    EXPECT_EQ(text.Substr(3), L"lo");
    std::unordered_set<QelString> set{QelString("a"), QelString("a"), QelString("b")};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
