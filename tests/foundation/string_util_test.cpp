/*
 * Checks QelStringUtil against fixed expectations: UTF-8 and wide-text round trips, the wildcard
 * matcher, joining, boolean words, mixed-operand concatenation with QelString, number formatting,
 * C string arrays and the last-dot search. The wildcard matcher gets a second, exhaustive check.
 * Every pattern over "a*?" and every text over "ab*" up to five characters is compared with
 * ReferenceMatch, a recursive statement of the same rules. A separate test feeds it texts long
 * enough that one stack frame per character would be far too deep.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/foundation/QelString.h"
#include "common/foundation/QelStringUtil.h"

using quelmarin::QelCStringArray;
using quelmarin::QelString;
using quelmarin::QelStringUtil;
using quelmarin::QelWideCStringArray;

namespace {

TEST(StringUtil, ConvertsUtf8BothWays) {
    EXPECT_EQ(QelStringUtil::ToUtf8(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(QelStringUtil::WideToUtf8(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(QelStringUtil::FromUtf8("\xC3\xA9"), L"\u00E9");
    EXPECT_EQ(QelStringUtil::Utf8ToWide("\xC3\xA9"), L"\u00E9");
    EXPECT_EQ(QelStringUtil::ToUtf8(L""), "");
    EXPECT_EQ(QelStringUtil::FromUtf8(""), L"");
    // The length argument keeps the embedded NUL; built from the literal alone the string would
    // stop at "a". Converted, it takes 1 byte for 'a', 1 for the NUL and 2 for U+00E9, hence 4
    // bytes and a lossless round trip.
    const std::wstring withNul(L"a\0\u00E9", 3);
    const std::string utf8 = QelStringUtil::ToUtf8(withNul);
    EXPECT_EQ(utf8.size(), 4u);
    EXPECT_EQ(QelStringUtil::FromUtf8(utf8), withNul);
    // A lone lead byte with no continuation byte is not valid UTF-8; it decodes to one U+FFFD
    // replacement character rather than being dropped.
    EXPECT_EQ(QelStringUtil::FromUtf8("\xE9"), std::wstring(1, 0xFFFD));
}

TEST(StringUtil, MatchesWildcardPatterns) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        bool matches;
    } cases[] = {
        {L"PROXY_PORT = *", L"PROXY_PORT = 8080", true},
        {L"PROXY_PORT = *", L"PROXY_PORT = ", true},
        {L"PROXY_PORT = *", L"PROXY_PORT=8080", false},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
        {L"a?c", L"abbc", false},
        {L"a?", L"a", false},
        {L"*", L"", true},
        {L"*", L"anything", true},
        {L"**", L"", false},
        {L"*a", L"", false},
        {L"a**", L"a", false},
        {L"abc*", L"abc", true},
        {L"", L"", true},
        {L"", L"a", false},
        {L"*.csv", L"a.csv.bak", false},
        {L"*b*b", L"abab", true},
        {L"a*", L"a*", true},
        {L"*", L"*", true},
        {L"?", L"*", true},
        {L"x", L"X", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelStringUtil::WildcardMatch(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

// The matcher's definition, written out recursively; the loop must give the
// same answer for every pattern and text.
bool ReferenceMatch(const wchar_t* p, const wchar_t* t) {
    if (*p == 0 && *t == 0) return true;
    // A star that is not the last pattern character cannot match once the text is used up. That is
    // why "**" and "*a" fail on empty text while a single trailing "*" matches it.
    if (*p == L'*' && p[1] != 0 && *t == 0) return false;
    // A literal '*' in the text is never matched by a pattern '*' taken literally, only by '?' or
    // by a star consuming it. "a*" against "a*" succeeds through the star branch below.
    if ((*p == L'?' && *t != 0) || (*p == *t && *t != L'*' && *t != 0)) return ReferenceMatch(p + 1, t + 1);
    // A star first tries to match nothing, then, if text remains, swallows one more character and
    // stays at the same pattern position.
    if (*p == L'*') return ReferenceMatch(p + 1, t) || (*t != 0 && ReferenceMatch(p, t + 1));
    return false;
}

std::vector<std::wstring> AllWords(const std::wstring& alphabet, size_t maxLength) {
    // Words grow breadth first, each shorter word getting one child per alphabet character. With
    // three characters and maxLength 5 that is 1+3+9+27+81+243 = 364 words.
    std::vector<std::wstring> words{L""};
    // An index loop, because push_back grows the vector during the walk and would invalidate a
    // range-for iterator. The loop ends once no word shorter than maxLength is left to extend.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].size() == maxLength) continue;
        for (wchar_t c : alphabet) words.push_back(words[i] + c);
    }
    return words;
}

TEST(StringUtil, WildcardLoopAgreesWithTheRecursiveDefinition) {
    const std::vector<std::wstring> patterns = AllWords(L"a*?", 5);
    const std::vector<std::wstring> texts = AllWords(L"ab*", 5);
    int disagreements = 0;
    // 364 patterns times 364 texts gives 132,496 comparisons.
    for (const std::wstring& p : patterns) {
        for (const std::wstring& t : texts) {
            if (QelStringUtil::WildcardMatch(p.c_str(), t.c_str()) != ReferenceMatch(p.c_str(), t.c_str())) {
                // Only the first four disagreements are reported one by one; the final EXPECT
                // still gives the full count.
                if (++disagreements < 5) ADD_FAILURE() << "pattern '" << p << "' text '" << t << "'";
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(StringUtil, WildcardMatchesLongTextsWithoutDeepRecursion) {
    // Two million characters: matching "*a" with one recursion per character, as ReferenceMatch
    // does, would need that many stack frames.
    const std::wstring longText(2000000, L'a');
    EXPECT_TRUE(QelStringUtil::WildcardMatch(L"*a", longText.c_str()));
    EXPECT_FALSE(QelStringUtil::WildcardMatch(L"*b", longText.c_str()));
    EXPECT_TRUE(QelStringUtil::WildcardMatch(longText.c_str(), longText.c_str()));
    // The thousand '?' each consume one character and the trailing star takes the remaining
    // 1,999,000.
    const std::wstring longPattern = std::wstring(1000, L'?') + L"*";
    EXPECT_TRUE(QelStringUtil::WildcardMatch(longPattern.c_str(), longText.c_str()));
}

TEST(StringUtil, JoinsWithASeparator) {
    const std::vector<QelString> abc{QelString("a"), QelString("b"), QelString("c")};
    EXPECT_EQ(QelStringUtil::Join(abc, QelString(", ")), L"a, b, c");
    EXPECT_EQ(QelStringUtil::Join(abc, QelString()), L"abc");
    EXPECT_EQ(QelStringUtil::Join({QelString("a")}, QelString(", ")), L"a");
    EXPECT_EQ(QelStringUtil::Join({}, QelString(", ")), L"");
    // Two empty items still get the separator between them, so the result is "-" and not empty.
    EXPECT_EQ(QelStringUtil::Join({QelString(), QelString()}, QelString("-")), L"-");
}

TEST(StringUtil, WritesBooleanWordsThatReadBack) {
    const struct {
        std::function<QelString(bool)> write;
        const wchar_t* yes;
        const wchar_t* no;
    } words[] = {
        {QelStringUtil::TrueFalseText, L"true", L"false"},
        {QelStringUtil::YesNoText, L"yes", L"no"},
        {QelStringUtil::PassFailText, L"pass", L"fail"},
    };
    for (const auto& w : words) {
        EXPECT_EQ(w.write(true), w.yes);
        EXPECT_EQ(w.write(false), w.no);
        // ToBool must accept each written word, so every pair reads back through the same class.
        EXPECT_TRUE(w.write(true).ToBool());
        EXPECT_FALSE(w.write(false).ToBool());
    }
}

TEST(StringUtil, JoinsUtf8WideAndTextOperands) {
    const QelString welt("Welt");
    // Narrow operands are read as UTF-8, so each two-byte sequence becomes a single wide character
    // in the result.
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e " + welt, L"Gr\u00FC\u00DFe Welt");
    EXPECT_EQ(welt + " \xC3\xA9", L"Welt \u00E9");
    EXPECT_EQ(welt + welt, L"WeltWelt");
    EXPECT_EQ(welt + L"!", L"Welt!");
    EXPECT_EQ(L"!" + welt, L"!Welt");
    EXPECT_EQ(welt + std::to_wstring(7), L"Welt7");
    EXPECT_EQ(std::string("\xC3\xA9") + welt, L"\u00E9Welt");
    EXPECT_EQ(QelStringUtil::ConcatUtf8Wide("\xC3\xA9", L"x"), L"\u00E9x");
    EXPECT_EQ(QelStringUtil::ConcatWideUtf8(L"x", "\xC3\xA9"), L"x\u00E9");
    // A text operand takes part up to its first NUL.
    const QelString withNul(std::wstring(L"ab\0c", 4));
    EXPECT_EQ(withNul + "x", L"abx");
    EXPECT_EQ("x" + withNul, L"xab");
    // The operands stay as they were.
    EXPECT_EQ(welt, L"Welt");
}

TEST(StringUtil, WritesNumbersAsTheWindowsStreamDoes) {
    EXPECT_EQ(QelStringUtil::ToString<int>(INT_MIN), "-2147483648");
    EXPECT_EQ(QelStringUtil::ToString<int>(0), "0");
    EXPECT_EQ(QelStringUtil::ToString<int>(-12), "-12");
    EXPECT_EQ(QelStringUtil::ToString<unsigned int>(4294967295u), "4294967295");
    EXPECT_EQ(QelStringUtil::ToString<int64_t>(INT64_MIN), "-9223372036854775808");
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {2.5, "2.5"},         {0.1, "0.1"},
        {0.0001, "0.0001"},   {0.00001, "1e-005"},
        {100000.0, "100000"}, {1234567.0, "1.23457e+006"},
        {1.0, "1"},           {1e20, "1e+020"},
        {123456.7, "123457"}, {-1.5e-300, "-1.5e-300"},
        {0.0, "0"},           {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    // The expected texts follow printf's %g with six significant digits and a three-digit
    // exponent. 1234567.0 rounds to 1.23457e+006, and 123456.7 stays fixed as 123457. 0.00001
    // switches to exponent form because its exponent, -5, is below -4.
    for (const auto& d : doubles) EXPECT_EQ(QelStringUtil::ToString<double>(d.value), d.text) << d.text;
}

TEST(StringUtil, BuildsAndFreesCStringArrays) {
    const std::vector<QelString> items{QelString(L"\u00E9"), QelString("ab"), QelString()};
    QelCStringArray narrow = QelStringUtil::ToCStringArray(items);
    ASSERT_EQ(narrow.count, 3u);
    // The first item takes two UTF-8 bytes plus its terminator, three bytes in all.
    EXPECT_EQ(std::memcmp(narrow.items[0], "\xC3\xA9\0", 3), 0);
    EXPECT_STREQ(narrow.items[1], "ab");
    EXPECT_STREQ(narrow.items[2], "");
    QelStringUtil::FreeCStringArray(narrow);
    // Freeing resets the array to null items and a zero count, which is what lets the repeated
    // free below do nothing.
    EXPECT_EQ(narrow.items, nullptr);
    EXPECT_EQ(narrow.count, 0u);
    QelStringUtil::FreeCStringArray(narrow);  // a second free is harmless

    QelWideCStringArray wide = QelStringUtil::ToWideCStringArray(items);
    ASSERT_EQ(wide.count, 3u);
    // bufferSize is 3: the length of "ab", the longest item, plus its terminator. Reading index 2
    // of the empty item shows each item's buffer is that wide and zero past the item's end.
    EXPECT_EQ(wide.bufferSize, 3u);
    EXPECT_EQ(std::wstring(wide.items[0]), L"\u00E9");
    EXPECT_EQ(wide.items[0][1], L'\0');
    EXPECT_EQ(std::wstring(wide.items[1]), L"ab");
    EXPECT_EQ(wide.items[2][0], L'\0');
    EXPECT_EQ(wide.items[2][2], L'\0');
    QelStringUtil::FreeWideCStringArray(wide);
    EXPECT_EQ(wide.items, nullptr);

    QelCStringArray none = QelStringUtil::ToCStringArray({});
    EXPECT_EQ(none.count, 0u);
    // An empty array can be passed to FreeCStringArray as well.
    QelStringUtil::FreeCStringArray(none);
}

TEST(StringUtil, FindsTheLastDot) {
    EXPECT_EQ(QelStringUtil::FindLastDot(L"a.b.csv"), 3u);
    EXPECT_EQ(QelStringUtil::FindLastDot(L"csv"), std::wstring::npos);
    EXPECT_EQ(QelStringUtil::FindLastDot(L".x"), 0u);
    // A null pointer is accepted and gives npos.
    EXPECT_EQ(QelStringUtil::FindLastDot(nullptr), std::wstring::npos);
}

}  // namespace
