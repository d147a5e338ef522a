/*
 * Checks Utf8ToWide and WideToUtf8 against fixed byte and character pairs, then round-trips every
 * code point. Each broken UTF-8 sequence must become one replacement character, and any wide value
 * that is not a code point must be encoded as the replacement character's three bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/WinText.h"

using quelmarin::platform::Utf8ToWide;
using quelmarin::platform::WideToUtf8;

namespace {

// U+FFFD, the replacement character that stands for each broken sequence.
constexpr wchar_t R = 0xFFFD;

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

TEST(TextConversion, DecodesUtf8AndReplacesEachBrokenSequenceOnce) {
    // A truncated but otherwise valid start gives one R ("\xE2\x82" → one). A lead byte that can
    // never begin a valid sequence gives one R per byte. For "\xE0\x80\xAF", E0 cannot be followed
    // by 80, so each of the three bytes is replaced on its own. Bytes that follow a broken
    // sequence are decoded normally, as the "before ascii" cases show.
    const DecodeCase cases[] = {
        {"empty", "", L""},
        {"ascii", "abc", L"abc"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20AC"},
        {"four bytes in one wide character", "\xF0\x9F\x98\x80", std::wstring(1, 0x1F600)},
        {"embedded NUL kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"lone lead byte", "\xE9", std::wstring(1, R)},
        {"lone lead byte before ascii", "\xE9x", std::wstring(1, R) + L"x"},
        {"stray continuation", "a\x80" "b", std::wstring(L"a") + R + L"b"},
        {"truncated at end", "\xE2\x82", std::wstring(1, R)},
        {"truncated before ascii", "\xE2\x82x", std::wstring(1, R) + L"x"},
        {"overlong slash", "\xC0\xAF", std::wstring(2, R)},
        {"overlong three-byte", "\xE0\x80\xAF", std::wstring(3, R)},
        {"encoded surrogate", "\xED\xA0\x80", std::wstring(3, R)},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::wstring(4, R)},
        {"invalid lead F5", "\xF5", std::wstring(1, R)},
        {"highest code point", "\xF4\x8F\xBF\xBF", std::wstring(1, 0x10FFFF)},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
        // The pointer-and-length overload must agree with the string one; the embedded NUL case
        // proves it uses the length, not a terminator.
        EXPECT_EQ(Utf8ToWide(c.utf8.data(), c.utf8.size()), c.wide) << c.name;
    }
}

TEST(TextConversion, EncodesAndReplacesWhatIsNoCodePoint) {
    const struct {
        const char* name;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"empty", L"", ""},
        {"accent", L"\u00E9", "\xC3\xA9"},
        {"euro", L"\u20AC", "\xE2\x82\xAC"},
        {"astral", std::wstring(1, 0x1F600), "\xF0\x9F\x98\x80"},
        {"NUL kept", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        {"lone high surrogate", std::wstring(1, 0xD800), "\xEF\xBF\xBD"},
        {"lone low surrogate", std::wstring(1, 0xDFFF), "\xEF\xBF\xBD"},
        {"beyond U+10FFFF", std::wstring(1, 0x110000), "\xEF\xBF\xBD"},
        {"negative", std::wstring(1, static_cast<wchar_t>(-1)), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
}

TEST(TextConversion, EveryCodePointSurvivesTheRoundTrip) {
    std::wstring all;
    for (wchar_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not code points and would come back as U+FFFD, so they are left out.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        all.push_back(cp);
    }
    const std::string utf8 = WideToUtf8(all);
    EXPECT_EQ(Utf8ToWide(utf8), all);
}

TEST(TextConversion, NullPointerGivesEmptyText) {
    // A null pointer yields empty text even with a nonzero length.
    EXPECT_EQ(Utf8ToWide(nullptr, 5), L"");
}

}  // namespace
