/*
 * Tests QelColor, which holds a name, a standard number and red, green and blue components, with
 * -1 marking an unset value. The cases build colours from text, from a number or from components
 * and show when the standard number is matched from the components. Setters clamp into 0..255 and
 * report code 3 when they had to clamp. Equality and ordering choose between number, name and
 * components. ExpectColor checks all five readable fields at once, so each case states one
 * complete expected colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/foundation/QelColor.h"

using namespace quelmarin;

namespace {

void ExpectColor(const QelColor& c, const char* name, int standard, double r, double g, double b) {
    EXPECT_EQ(c.GetName(), QelString(name));
    EXPECT_EQ(c.GetStandard(), standard);
    EXPECT_DOUBLE_EQ(c.GetRed(), r);
    EXPECT_DOUBLE_EQ(c.GetGreen(), g);
    EXPECT_DOUBLE_EQ(c.GetBlue(), b);
}

// One row per text input, holding the expected name, standard number, components and validity; -1
// fills every field the text leaves unset.
struct TextCase {
    const char* text;
    const char* name;
    int standard;
    double r, g, b;
    bool valid;
};

}  // namespace

// A known name keeps the spelling it was given and sets the number and the components. A triple is
// read with blanks, commas or brackets between the values and is matched against the table without
// taking a name. Text that reads badly leaves every field at -1. A component above 255 is kept and
// still counts as valid.
TEST(ColorTest, ConstructedFromText) {
    const TextCase cases[] = {
        {"red", "red", 3, 255, 0, 0, true},            // a name keeps its case
        {"Gray", "Gray", 11, 126, 126, 126, true},
        {"NONE", "", -1, -1, -1, -1, false},            // names no colour
        {"cyan", "", -1, -1, -1, -1, false},            // 7 has no name
        {"purple", "", -1, -1, -1, -1, false},
        {"", "", -1, -1, -1, -1, false},
        {"255,0,0", "", 3, 255, 0, 0, true},            // matched, but unnamed
        {"[10 20 30]", "", -1, 10, 20, 30, true},
        {"0, 255, 255", "", 7, 0, 255, 255, true},      // commas after blanks are ignored
        {"1 2", "", -1, -1, -1, -1, false},
        {"1,2,3,4", "", -1, -1, -1, -1, false},
        {"-1 5 5", "", -1, -1, -1, -1, false},          // an invalid parse is not taken
        {"300 0 0", "", -1, 300, 0, 0, true},           // no upper range test here
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QelColor color{QelString(c.text)};
        ExpectColor(color, c.name, c.standard, c.r, c.g, c.b);
        EXPECT_EQ(color.IsValid(), c.valid);
    }
}

// Parse keeps a negative component it read, so IsValid is false. Empty brackets read nothing and
// leave all three components at -1.
TEST(ColorTest, ParseKeepsInvalidTriples) {
    // Parse itself hands back what it read; only the text constructor drops it.
    const QelColor parsed = QelColor::Parse(QelString("-1 5 5"));
    ExpectColor(parsed, "", -1, -1, 5, 5);
    EXPECT_FALSE(parsed.IsValid());
    ExpectColor(QelColor::Parse(QelString("[]")), "", -1, -1, -1, -1);
}

// A number selects its table entry. 0 is "NONE" with no components and is neither valid nor
// standard. 7 has components but no name. 12 and -1 lie outside the table: the number is kept as
// given, and the name and components stay unset.
TEST(ColorTest, ConstructedFromNumber) {
    ExpectColor(QelColor(0), "NONE", 0, -1, -1, -1);
    EXPECT_FALSE(QelColor(0).IsValid());
    EXPECT_FALSE(QelColor(0).IsStandard());
    ExpectColor(QelColor(7), "", 7, 0, 255, 255);
    EXPECT_TRUE(QelColor(7).IsStandard());
    ExpectColor(QelColor(QelStandardColor::ORANGE), "ORANGE", 9, 255, 180, 0);
    ExpectColor(QelColor(10), "BROWN", 10, 101, 67, 33);
    ExpectColor(QelColor(12), "", 12, -1, -1, -1);
    ExpectColor(QelColor(-1), "", -1, -1, -1, -1);
}

// Components must match a table entry exactly, so one unit off gives -1. A list uses only its
// first three values.
TEST(ColorTest, ConstructedFromComponentsMatchesStandard) {
    ExpectColor(QelColor(255.0, 255.0, 255.0), "", 2, 255, 255, 255);
    ExpectColor(QelColor(255.0, 255.0, 254.0), "", -1, 255, 255, 254);
    ExpectColor(QelColor(std::vector<double>{255, 0, 255, 99}), "", 8, 255, 0, 255);
    // A short list leaves the missing components unset, so nothing matches.
    ExpectColor(QelColor(std::vector<double>{0, 0}), "", -1, 0, 0, -1);
    ExpectColor(QelColor(std::vector<double>{}), "", -1, -1, -1, -1);
}

// A value in 0..255 is stored unchanged with code 0, fractional ones such as 127.5 included.
// Anything outside is clamped to the nearer end, with code 3.
TEST(ColorTest, ComponentSettersClampAndReport) {
    struct Case {
        double value;
        double stored;
        int code;
    };
    const Case cases[] = {{-5, 0, 3}, {256, 255, 3}, {0, 0, 0}, {255, 255, 0}, {127.5, 127.5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case starts from a fresh default colour, so a clamp in one case cannot carry over
        // into the next.
        QelColor color;
        EXPECT_EQ(color.SetRed(c.value).GetCode(), c.code);
        EXPECT_EQ(color.SetGreen(c.value).GetCode(), c.code);
        EXPECT_EQ(color.SetBlue(c.value).GetCode(), c.code);
        EXPECT_DOUBLE_EQ(color.GetRed(), c.stored);
        EXPECT_DOUBLE_EQ(color.GetGreen(), c.stored);
        EXPECT_DOUBLE_EQ(color.GetBlue(), c.stored);
    }

    // SetComponents clamps each value on its own and returns 3 when any of the three was clamped.
    // The values that were in range are still stored as given.
    QelColor color;
    EXPECT_EQ(color.SetComponents(-5, 10, 10).GetCode(), 3);
    ExpectColor(color, "", -1, 0, 10, 10);
    EXPECT_EQ(color.SetComponents(10, 20, 300).GetCode(), 3);
    ExpectColor(color, "", -1, 10, 20, 255);
    EXPECT_EQ(color.SetComponents(1, 2, 3).GetCode(), 0);
    // Setting components does not rematch the standard number.
    EXPECT_EQ(color.SetComponents(255, 0, 0).GetCode(), 0);
    EXPECT_EQ(color.GetStandard(), -1);
}

// A value up to 1 is a fraction of 255 and is truncated: 0.5 gives 127.5, stored as 127. A value
// above 1 is taken as the component itself and truncated, so 2.7 gives 2. 300 and -0.5 are clamped
// to 255 and 0, with code 3.
TEST(ColorTest, FractionSetters) {
    struct Case {
        double fraction;
        double stored;
        int code;
    };
    const Case cases[] = {
        {0.5, 127, 0}, {1, 255, 0}, {1.5, 1, 0}, {2.7, 2, 0}, {0, 0, 0}, {300, 255, 3}, {-0.5, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        QelColor color;
        EXPECT_EQ(color.SetRedFraction(c.fraction).GetCode(), c.code);
        EXPECT_EQ(color.SetGreenFraction(c.fraction).GetCode(), c.code);
        EXPECT_EQ(color.SetBlueFraction(c.fraction).GetCode(), c.code);
        EXPECT_DOUBLE_EQ(color.GetRed(), c.stored);
        EXPECT_DOUBLE_EQ(color.GetGreen(), c.stored);
        EXPECT_DOUBLE_EQ(color.GetBlue(), c.stored);
    }
    QelColor color;
    // This gives 255, 127 and a clamped 255, with code 3. The fraction getters divide by 255
    // again, so green reads back as 127/255, not 0.5.
    EXPECT_EQ(color.SetFractions(1, 0.5, 400).GetCode(), 3);
    ExpectColor(color, "", -1, 255, 127, 255);
    EXPECT_DOUBLE_EQ(color.GetRedFraction(), 1.0);
    EXPECT_DOUBLE_EQ(color.GetGreenFraction(), 127.0 / 255.0);
}

// SetStandard copies the table components but keeps the name and leaves the number at -1. 0,
// negative numbers and numbers past the table are refused with code 3 and change nothing.
// MatchStandard then finds the components in the table and sets the number, and the number's table
// name can be read beside the colour's own name.
TEST(ColorTest, SetStandardChangesOnlyComponents) {
    QelColor color(1.0, 2.0, 3.0);
    color.SetName(QelString("mine"));
    EXPECT_EQ(color.SetStandard(5).GetCode(), 0);
    ExpectColor(color, "mine", -1, 0, 0, 255);
    for (int bad : {0, -1, 12, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(color.SetStandard(bad).GetCode(), 3);
        ExpectColor(color, "mine", -1, 0, 0, 255);
    }
    EXPECT_EQ(color.MatchStandard().GetCode(), 0);
    ExpectColor(color, "mine", 5, 0, 0, 255);
    EXPECT_EQ(color.GetStandardName(), QelString("BLUE"));
}

// The table runs from 0 to 11 and 7 is unnamed. StandardFromName is given lower-case names here.
// "none" and the empty name both map to -1, and a leading blank is not trimmed.
TEST(ColorTest, StandardTable) {
    const char* names[] = {"NONE", "BLACK", "WHITE", "RED", "GREEN", "BLUE", "YELLOW", "", "MAGENTA", "ORANGE",
                           "BROWN", "GRAY"};
    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(QelColor::StandardName(n), QelString(names[n]));
        const int expected = (n == 0 || n == 7) ? -1 : n;  // "NONE" reads as no colour
        EXPECT_EQ(QelColor::StandardFromName(QelString(names[n]).MakeLower()), expected);
    }
    EXPECT_EQ(QelColor::StandardName(-1), QelString());
    EXPECT_EQ(QelColor::StandardName(12), QelString());
    EXPECT_EQ(QelColor::StandardFromName(QelString("Cyan")), -1);
    EXPECT_EQ(QelColor::StandardFromName(QelString(" red")), -1);

    // Pre-increment stops at END instead of running past it, and from NOT_STANDARD it steps to
    // NONE.
    QelStandardColor step = QelStandardColor::GRAY;
    EXPECT_EQ(++step, QelStandardColor::END);
    EXPECT_EQ(++step, QelStandardColor::END);
    step = QelStandardColor::NOT_STANDARD;
    EXPECT_EQ(++step, QelStandardColor::NONE);
}

// A shared standard number or a shared name makes two colours equal even when their components
// differ. The components decide when neither side has a number or a name. Each pair is checked in
// both directions and through != as well.
TEST(ColorTest, EqualityByComponentsNameOrNumber) {
    QelColor namedA(10.0, 20.0, 30.0);
    namedA.SetName(QelString("Accent"));
    QelColor namedB(40.0, 50.0, 60.0);
    namedB.SetName(QelString("Accent"));
    struct Case {
        QelColor a;
        QelColor b;
        bool equal;
    };
    const Case cases[] = {
        {QelColor(10.0, 20.0, 30.0), QelColor(40.0, 50.0, 60.0), false},  // no number, no name: components
        {QelColor(10.0, 20.0, 30.0), QelColor(10.0, 20.0, 30.0), true},
        {QelColor(), QelColor(1.0, 2.0, 3.0), false},
        {QelColor(), QelColor(), true},
        {QelColor(QelString("red")), QelColor(3), true},                  // same number
        {QelColor(3), QelColor(4), false},
        {QelColor(QelString("red")), QelColor(255.0, 0.0, 0.0), true},
        {QelColor(1.0, 2.0, 3.0), QelColor(3), false},
        {QelColor(7), QelColor(3), false},                                // both without a name
        {QelColor(0), QelColor(0), true},                                 // "NONE", no components
        {namedA, namedB, true},                                           // same name
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal);
        EXPECT_EQ(cases[i].a != cases[i].b, !cases[i].equal);
        EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal);
    }
}

TEST(ColorTest, Ordering) {
    const QelColor low(1.0, 2.0, 3.0);
    const QelColor high(1.0, 2.0, 4.0);
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_TRUE(high > low);
    EXPECT_TRUE(low <= high);
    const QelColor big(10.0, 20.0, 30.0);
    const QelColor small(5.0, 5.0, 5.0);
    EXPECT_FALSE(big < small);
    EXPECT_FALSE(big <= small);
    EXPECT_FALSE(small >= big);
    EXPECT_TRUE(small <= big);
    // The "or equal" part also holds for a shared standard number.
    const QelColor red(QelString("red"));
    // Setting red to 200 keeps number 3, so the comparisons below meet a shared number with
    // differing components.
    QelColor redNumbered(3);
    redNumbered.SetRed(200.0);
    EXPECT_TRUE(red <= redNumbered);
    EXPECT_TRUE(red >= redNumbered);
}

// ToString joins the three components with the separator and writes no name. ToList is empty, not
// partial, when any component is negative. 1e6 is printed in exponent form.
TEST(ColorTest, TextAndListForms) {
    EXPECT_EQ(QelColor(255.0, 180.0, 0.0).ToString(QelString(",")), QelString("255,180,0"));
    EXPECT_EQ(QelColor().ToString(QelString(",")), QelString("-1,-1,-1"));
    EXPECT_EQ(QelColor(QelString("red")).ToString(QelString(" ")), QelString("255 0 0"));  // no name
    EXPECT_EQ(QelColor(1.5, 0.25, 1e6).ToString(QelString("; ")), QelString("1.5; 0.25; 1e+006"));

    EXPECT_EQ(QelColor(1.0, 2.0, 3.0).ToList(), (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(QelColor().ToList().empty());
    EXPECT_TRUE(QelColor(1.0, -0.5, 3.0).ToList().empty());
    // A colour written as text reads back as the same components.
    const QelColor original(12.0, 34.0, 56.0);
    // The text written with "," is read back through the text constructor, which closes the round
    // trip.
    const QelColor back{original.ToString(QelString(","))};
    EXPECT_EQ(back.ToList(), original.ToList());
}
