/*
 * Implements QelColor: red, green and blue on the 0 to 255 scale, with -1 for unset, tied to a
 * table of eleven standard colours indexed by number. A colour built from a number takes its
 * components from the table. One built from components or a list looks its number up with
 * MatchStandard. One built from text tries a standard name first, then Parse. The setters clamp
 * and report BAD_INPUTS but never touch the name or the number, so these can disagree with the
 * components after a change. Equality also accepts a shared number or name, while ordering looks
 * only at the components.
 */
#include "common/foundation/QelColor.h"

#include <cmath>

#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"

namespace quelmarin {

namespace {

// One row of the standard table: its name when it has one, and its components on the 0 to 255
// scale.
struct StandardEntry {
    const char* name;  // null: no name of its own
    double red;
    double green;
    double blue;
};

// Indexed by the standard number 1 to 11.
const StandardEntry kStandard[] = {
    {nullptr, -1.0, -1.0, -1.0},  // 0, NONE: named, but no components
    {QelSharedConstants::COLOR_NAME_BLACK, 0, 0, 0},
    {QelSharedConstants::COLOR_NAME_WHITE, 255, 255, 255},
    {QelSharedConstants::COLOR_NAME_RED, 255, 0, 0},
    {QelSharedConstants::COLOR_NAME_GREEN, 0, 255, 0},
    {QelSharedConstants::COLOR_NAME_BLUE, 0, 0, 255},
    {QelSharedConstants::COLOR_NAME_YELLOW, 255, 255, 0},
    {nullptr, 0, 255, 255},
    {QelSharedConstants::COLOR_NAME_MAGENTA, 255, 0, 255},
    {QelSharedConstants::COLOR_NAME_ORANGE, 255, 180, 0},
    {QelSharedConstants::COLOR_NAME_BROWN, 101, 67, 33},
    {QelSharedConstants::COLOR_NAME_GRAY, 126, 126, 126},
};

constexpr int kFirstStandard = 1;
constexpr int kLastStandard = 11;

// Admits rows 1 to 11 only, so row 0 (NONE) and every number outside the table are refused before
// kStandard is indexed for components.
bool HasComponents(int standard) { return standard >= kFirstStandard && standard <= kLastStandard; }

// The component is stored even when the value is refused: -20 stores 0 and 300 stores 255, both
// with BAD_INPUTS.
QelError ClampComponent(double value, double& component) {
    if (value < 0.0) {
        component = 0.0;
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    if (value > 255.0) {
        component = 255.0;
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    component = value;
    return QelError();
}

// 0.5 gives 127.5, cut to 127, and 1.0 gives 255. 1.5 is taken as 1.5 on the scale and cut to 1. A
// negative fraction stays negative (-0.5 gives -127) and is clamped by the setter.
double FractionToComponent(double value) {
    // Values above 1 are taken as already on the 0 to 255 scale.
    const double scaled = value > 1.0 ? value : value * 255.0;
    return std::trunc(scaled);
}

// Only whether an error is present counts: any failing component gives BAD_INPUTS whatever its
// code, and the other components have been set regardless.
QelError Worst(const QelError& a, const QelError& b, const QelError& c) {
    if (a.IsError() || b.IsError() || c.IsError()) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    return QelError();
}

}  // namespace

// END is a fixed point, so a loop that applies ++ until END always ends. NOT_STANDARD steps to
// NONE.
QelStandardColor& operator++(QelStandardColor& color) {
    if (color != QelStandardColor::END) {
        color = static_cast<QelStandardColor>(static_cast<int>(color) + 1);
    }
    return color;
}

QelColor::QelColor() = default;

// The name comes from the table, and the number is kept as given even outside 0 to 11 (42 keeps 42
// with an empty name). SetStandard then fills the components only for 1 to 11, and its error for
// other numbers is ignored.
QelColor::QelColor(int standard) : name_(StandardName(standard)), standard_(standard) { SetStandard(standard); }

QelColor::QelColor(QelStandardColor standard) : QelColor(static_cast<int>(standard)) {}

// Components are not clamped here: 300, 0, 0 is stored as it stands. MatchStandard needs exact
// equality with a table row, so 255, 0, 0 gets number 3 but 254.9, 0, 0 keeps -1.
QelColor::QelColor(double red, double green, double blue) : red_(red), green_(green), blue_(blue) {
    MatchStandard();
}

// Missing entries stay -1, so a list of fewer than three leaves the colour invalid, and
// MatchStandard then finds nothing.
QelColor::QelColor(const std::vector<double>& components) {
    if (components.size() > 0) red_ = components[0];
    if (components.size() > 1) green_ = components[1];
    if (components.size() > 2) blue_ = components[2];
    MatchStandard();
}

// A known name sets the components and the number and keeps the text in its own letter case ("red"
// stays "red"). Otherwise SetStandard(-1) fails and the text is parsed. A parsed colour with a
// negative component is dropped, leaving the unset colour, and a kept one has no name.
QelColor::QelColor(const QelString& text) {
    const int standard = StandardFromName(text);
    if (!SetStandard(standard).IsError()) {
        standard_ = standard;
        name_ = text;
        return;
    }
    const QelColor parsed = Parse(text);
    if (parsed.IsValid()) {
        *this = parsed;
    }
}

QelString QelColor::StandardName(int standard) {
    if (standard == static_cast<int>(QelStandardColor::NONE)) {
        return QelString(QelSharedConstants::COLOR_NAME_NONE);
    }
    if (!HasComponents(standard)) {
        return QelString();
    }
    return QelString(kStandard[standard].name);  // null (CYAN) gives the empty text
}

int QelColor::StandardFromName(const QelString& name) {
    if (name.empty()) {
        return -1;
    }
    const QelString upper = name.MakeUpper();
    // "NONE" names the absence of a colour, not a standard colour.
    for (int n = kFirstStandard; n <= kLastStandard; ++n) {
        if (kStandard[n].name != nullptr && upper == kStandard[n].name) {
            return n;
        }
    }
    return -1;
}

QelColor QelColor::Parse(const QelString& text) {
    if (text.empty()) {
        return QelColor();
    }
    QelString body = text;
    if (body.size() >= 2 && body.front() == L'[' && body.back() == L']') {
        body = body.substr(1, body.size() - 2);
    }
    std::vector<QelString> pieces = body.Split(' ', true);
    // A text without blanks comes back as one piece and is split at commas instead, so "1,2,3"
    // gives three pieces. "1 2,3" splits into two pieces at the blank, is not retried at commas,
    // and fails the count below.
    if (pieces.size() < 2) {
        pieces = body.Split(',', true);
    }
    if (pieces.size() != 3) {
        return QelColor();
    }
    // "255, 0, 0" splits at the blanks into "255," "0," "0"; the number
    // reading stops at the comma.
    return QelColor(pieces[0].ToDouble(), pieces[1].ToDouble(), pieces[2].ToDouble());
}

bool QelColor::IsStandard() const { return HasComponents(standard_); }

QelString QelColor::GetStandardName() const { return StandardName(standard_); }

QelError QelColor::SetRed(double red) { return ClampComponent(red, red_); }

QelError QelColor::SetGreen(double green) { return ClampComponent(green, green_); }

QelError QelColor::SetBlue(double blue) { return ClampComponent(blue, blue_); }

// All three setters run even after one fails, so valid components end up stored next to clamped
// ones.
QelError QelColor::SetComponents(double red, double green, double blue) {
    const QelError r = SetRed(red);
    const QelError g = SetGreen(green);
    const QelError b = SetBlue(blue);
    return Worst(r, g, b);
}

QelError QelColor::SetRedFraction(double red) { return SetRed(FractionToComponent(red)); }

QelError QelColor::SetGreenFraction(double green) { return SetGreen(FractionToComponent(green)); }

QelError QelColor::SetBlueFraction(double blue) { return SetBlue(FractionToComponent(blue)); }

QelError QelColor::SetFractions(double red, double green, double blue) {
    const QelError r = SetRedFraction(red);
    const QelError g = SetGreenFraction(green);
    const QelError b = SetBlueFraction(blue);
    return Worst(r, g, b);
}

QelError QelColor::SetStandard(int standard) {
    if (!HasComponents(standard)) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    const StandardEntry& entry = kStandard[standard];
    return SetComponents(entry.red, entry.green, entry.blue);
}

// Each candidate is built through QelColor(int), which uses SetStandard and not MatchStandard, so
// there is no recursion. An invalid colour's list is empty and meets no row. When nothing matches,
// standard_ keeps its previous value rather than going back to -1.
QelError QelColor::MatchStandard() {
    const std::vector<double> mine = ToList();
    for (int n = kFirstStandard; n <= kLastStandard; ++n) {
        if (QelColor(n).ToList() == mine) {
            standard_ = n;
            break;
        }
    }
    return QelError();
}

bool QelColor::IsValid() const { return !(red_ < 0.0) && !(green_ < 0.0) && !(blue_ < 0.0); }

std::vector<double> QelColor::ToList() const {
    if (!IsValid()) {
        return {};
    }
    return {red_, green_, blue_};
}

QelString QelColor::ToString(const QelString& separator) const {
    return QelString(QelStringUtil::ToString(red_)) + separator + QelString(QelStringUtil::ToString(green_)) +
           separator + QelString(QelStringUtil::ToString(blue_));
}

// Two unset colours are equal by their -1 components. The setters leave standard_ alone, so
// QelColor(3) after SetRed(0) still equals QelColor(255, 0, 0) by the shared number 3.
bool QelColor::operator==(const QelColor& o) const {
    if (red_ == o.red_ && green_ == o.green_ && blue_ == o.blue_) return true;
    // A shared standard number or name also makes two colours the same; "no
    // number" and "no name" are nothing shared.
    const bool sameStandard =
        standard_ != static_cast<int>(QelStandardColor::NOT_STANDARD) && standard_ == o.standard_;
    const bool sameName = !name_.empty() && name_ == o.name_;
    return sameStandard || sameName;
}

bool QelColor::operator!=(const QelColor& other) const { return !(*this == other); }

// Looks only at the components, so two colours that are equal by number or name can still be
// ordered one before the other.
bool QelColor::operator<(const QelColor& o) const {
    if (red_ != o.red_) return red_ < o.red_;
    if (green_ != o.green_) return green_ < o.green_;
    if (blue_ != o.blue_) return blue_ < o.blue_;
    return false;
}

bool QelColor::operator>(const QelColor& other) const { return other < *this; }

// True whenever == holds, which includes a shared number or name with different components, so
// both a <= b and b <= a can hold for unequal components.
bool QelColor::operator<=(const QelColor& other) const { return *this < other || *this == other; }

bool QelColor::operator>=(const QelColor& other) const { return *this > other || *this == other; }

}  // namespace quelmarin
