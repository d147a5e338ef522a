// The host's description of itself: the CAD system value, the application
// information the launcher fills at start-up, and the product argument.

#include <gtest/gtest.h>

#include <vector>

#include "common/server/QelApplicationInfo.h"

namespace quelmarin {
namespace {

// FromString ignores case but wants the whole word: a leading blank, the longer host name or an
// empty text gives 0, and the constructor from text gives the same values.
TEST(CadSystemTest, ReadsUpperCasedWordsAndWritesItsOwnTexts) {
    const struct {
        const wchar_t* text;
        int value;
    } reads[] = {
        {L"CREO", 1}, {L"creo", 1}, {L"solidworks", 2}, {L"Nx", 3}, {L"CATIA", 4},
        {L" CREO", 0},             // blanks are not removed
        {L"Creo Parametric", 0},   // the host's full product name is no match
        {L"", 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(testing::Message() << "\"" << QelString(r.text).GetUtf8() << "\"");
        EXPECT_EQ(QelCadSystem::FromString(r.text), r.value);
        EXPECT_EQ(QelCadSystem(QelString(r.text)).GetValue(), r.value);
    }

    // ToString writes the class's own spelling for 1 to 4 and an empty text for 0, 9 or -1.
    const struct {
        int value;
        const wchar_t* text;
    } writes[] = {{0, L""}, {1, L"Creo"}, {2, L"Solidworks"}, {3, L"NX"}, {4, L"Catia"}, {9, L""}, {-1, L""}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.value);
        EXPECT_EQ(QelCadSystem::ToString(w.value), w.text);
        EXPECT_EQ(QelCadSystem(w.value).ToString(), w.text);
    }
}

// A number with no name is kept as given and compares by number, so 9 orders after every named
// value.
TEST(CadSystemTest, KeepsAnyNumberAndOrdersByIt) {
    const QelCadSystem unknown(9);
    EXPECT_EQ(unknown.GetValue(), 9);
    // The loop assumes the named values run without gaps from NONE to CATIA.
    for (int named = QelCadSystem::NONE; named <= QelCadSystem::CATIA; ++named) {
        EXPECT_TRUE(QelCadSystem(named) < unknown) << named;
        EXPECT_NE(QelCadSystem(named), unknown);
    }
    EXPECT_EQ(QelCadSystem(), QelCadSystem(QelCadSystem::NONE));
    EXPECT_EQ(QelCadSystem(QelString(L"nx")), QelCadSystem(QelCadSystem::NX));
}

// A fresh info has no CAD system, empty texts, a default host version and every flag false.
TEST(ApplicationInfoTest, StartsEmpty) {
    const QelApplicationInfo info;
    EXPECT_EQ(info.GetCadSystem(), QelCadSystem(QelCadSystem::NONE));
    EXPECT_TRUE(info.GetVersionText().empty());
    EXPECT_TRUE(info.GetCadVersion().empty());
    EXPECT_TRUE(info.GetBuildText().empty());
    EXPECT_EQ(info.GetHostVersion(), QelVersion());
    EXPECT_FALSE(info.GetFirstFlag());
    EXPECT_FALSE(info.GetThirdFlag());
    EXPECT_FALSE(info.HasProductArgument());
}

// Set takes nine arguments; the four bools follow the build text.
TEST(ApplicationInfoTest, SetStoresTheFieldsAndRoutesTheFlags) {
    const QelVersion host(10, 0, 2, 0);
    QelApplicationInfo info;

    // Only the third bool lands in the product-argument flag and only the
    // fourth in flag 3; flag 1 is never set.
    info.Set(QelCadSystem::CREO, L"10.0.2.0", L"Creo 10.0", host, L"2023060", false, false, true, false);
    EXPECT_EQ(info.GetCadSystem(), QelCadSystem(QelCadSystem::CREO));
    EXPECT_EQ(info.GetVersionText(), L"10.0.2.0");
    EXPECT_EQ(info.GetCadVersion(), L"Creo 10.0");
    EXPECT_EQ(info.GetHostVersion(), host);
    EXPECT_EQ(info.GetBuildText(), L"2023060");
    EXPECT_TRUE(info.HasProductArgument());
    EXPECT_FALSE(info.GetThirdFlag());
    EXPECT_FALSE(info.GetFirstFlag());

    // All four bools flipped: the product-argument flag follows the third bool, flag 3 follows the
    // fourth, and flag 1 stays false.
    info.Set(QelCadSystem::CREO, L"", L"", host, L"", true, true, false, true);
    EXPECT_FALSE(info.HasProductArgument());
    EXPECT_TRUE(info.GetThirdFlag());
    EXPECT_FALSE(info.GetFirstFlag());

    // Copies are whole values.
    QelApplicationInfo copy = info;
    // Changes after the copy reach only the original, so the copy keeps the empty CAD version,
    // CREO and flag 3.
    info.SetCadVersion(L"Creo 11.0");
    info.SetVersionText(L"11");
    info.SetCadSystem(QelCadSystem::NX);
    EXPECT_EQ(copy.GetCadVersion(), L"");
    EXPECT_EQ(copy.GetCadSystem(), QelCadSystem(QelCadSystem::CREO));
    EXPECT_TRUE(copy.GetThirdFlag());
}

// Only the second argument is checked: its first character, whatever it is, is dropped and the
// rest must equal the product word ignoring case. More arguments are ignored; fewer than two give
// false.
TEST(ApplicationInfoTest, ProductArgumentIsAnyCharacterFollowedByTheProductWord) {
    const struct {
        std::vector<QelString> arguments;
        bool expected;
    } cases[] = {
        {{L"xtop.exe", L"+quelmarin"}, true},
        {{L"xtop.exe", L"-QuelMarin"}, true},
        {{L"xtop.exe", L"QUELMARIN"}, false},    // the first character is always dropped
        {{L"xtop.exe", L"--quelmarin"}, false},  // one more character
        {{L"xtop.exe", L"+quelmarin "}, false},
        {{L"xtop.exe", L"+quelmarin", L"x"}, true},
        {{L"xtop.exe", L""}, false},  // the host may hand over an empty argument
        {{L"xtop.exe", L"+"}, false},
        {{L"xtop.exe"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, second \""
                                        << (c.arguments.size() > 1 ? c.arguments[1].GetUtf8() : "") << "\"");
        EXPECT_EQ(QelApplicationInfo::IsProductArgument(c.arguments), c.expected);
    }
}

// Neither a default value nor its copy reports a development installation.
TEST(InstallationFlagsTest, NeverInDevelopment) {
    const QelInstallationFlags flags;
    EXPECT_FALSE(flags.IsDevelopment());
    const QelInstallationFlags copy = flags;
    EXPECT_FALSE(copy.IsDevelopment());
}

}  // namespace
}  // namespace quelmarin
