#pragma once

#include <vector>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The numbers of the standard colours. CYAN has components but no name of
// its own: it is reached only by number or by matching its components.
enum class QelStandardColor : int {
    NOT_STANDARD = -1,
    NONE = 0,
    BLACK = 1,
    WHITE = 2,
    RED = 3,
    GREEN = 4,
    BLUE = 5,
    YELLOW = 6,
    CYAN = 7,
    MAGENTA = 8,
    ORANGE = 9,
    BROWN = 10,
    GRAY = 11,
    END = 12,  // one past the last
};

// Steps to the next standard colour; stops at END.
QelStandardColor& operator++(QelStandardColor& color);

// A colour: red, green and blue on the scale 0 to 255 (-1 for unset), with an
// optional name and the number of the standard colour it matches.
class QelColor {
public:
    // The unset colour: empty name, number -1, components -1.
    QelColor();
    // A standard colour by number; numbers without components keep them unset.
    explicit QelColor(int standard);
    explicit QelColor(QelStandardColor standard);
    // Components as given (no range test), then matched to a standard colour.
    QelColor(double red, double green, double blue);
    // The first three entries, as far as present, become red, green, blue.
    explicit QelColor(const std::vector<double>& components);
    // A standard colour's name (case kept as the name), else a parsed triple
    // (Parse); anything else gives the unset colour.
    explicit QelColor(const QelString& text);

    // ----- The standard-colour table -----
    // The empty text for CYAN and every number outside 0 to 11.
    static QelString StandardName(int standard);
    // Case-free; "NONE", the empty text and unknown names give -1.
    static int StandardFromName(const QelString& name);
    // "r g b", "r,g,b" or "[r g b]"; other forms give the unset colour.
    static QelColor Parse(const QelString& text);

    QelString GetName() const { return name_; }
    void SetName(const QelString& name) { name_ = name; }
    int GetStandard() const { return standard_; }
    bool IsStandard() const;
    QelString GetStandardName() const;

    double GetRed() const { return red_; }
    double GetGreen() const { return green_; }
    double GetBlue() const { return blue_; }
    double GetRedFraction() const { return red_ / 255.0; }
    double GetGreenFraction() const { return green_ / 255.0; }
    double GetBlueFraction() const { return blue_ / 255.0; }

    // A value outside 0 to 255 is stored clamped and reported with code 3.
    QelError SetRed(double red);
    QelError SetGreen(double green);
    QelError SetBlue(double blue);
    QelError SetComponents(double red, double green, double blue);
    // A value up to 1 is a fraction of 255, a larger one already on the
    // 0 to 255 scale; the result is cut to a whole number.
    QelError SetRedFraction(double red);
    QelError SetGreenFraction(double green);
    QelError SetBlueFraction(double blue);
    QelError SetFractions(double red, double green, double blue);

    // Components of standard colour 1 to 11 (name and number untouched);
    // code 3 and no change for any other number.
    QelError SetStandard(int standard);
    // Takes the number of the first standard colour with exactly these
    // components; always code 0.
    QelError MatchStandard();

    // No component below 0.
    bool IsValid() const;
    // Red, green, blue when valid, else empty.
    std::vector<double> ToList() const;
    // The three components joined by the separator; the name is not written.
    QelString ToString(const QelString& separator) const;

    // Equal when the components are equal, or the two share a standard
    // number or a (non-empty) name; colours without either compare by their
    // components alone.
    bool operator==(const QelColor& other) const;
    bool operator!=(const QelColor& other) const;
    // Lexicographic on red, green, blue.
    bool operator<(const QelColor& other) const;
    bool operator>(const QelColor& other) const;
    bool operator<=(const QelColor& other) const;
    bool operator>=(const QelColor& other) const;

private:
    QelString name_;
    int standard_ = -1;
    double red_ = -1.0;
    double green_ = -1.0;
    double blue_ = -1.0;
};

}  // namespace quelmarin
