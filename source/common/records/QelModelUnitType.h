#pragma once

#include "common/foundation/QelString.h"

namespace quelmarin {

// The kind of quantity a model unit measures. The web service names a kind by
// its key text ("length_unit", "weight_unit", ...) in the member "unit_type".
class QelModelUnitType {
public:
    enum Value : int {
        UNDEFINED = -1,
        LENGTH = 0,
        ANGLE = 1,
        WEIGHT = 2,
        TIME = 3,
        FORCE = 4,
        TEMPERATURE = 5,
        CUSTOM = 6,
        END = 7,  // one past the last kind: where iteration stops
    };

    QelModelUnitType() = default;
    QelModelUnitType(int number) : number_(number) {}
    // The kind Parse finds in the text.
    explicit QelModelUnitType(const QelString& text) : number_(Parse(text)) {}

    int GetNumber() const { return number_; }

    // Steps to the next kind and stops at END; both forms give the new value.
    QelModelUnitType& operator++();
    QelModelUnitType operator++(int);

    // "LENGTH", "ANGLE", ...; empty for undefined and every number outside
    // the kinds.
    QelString ToString() const;
    // The text in lower case followed by "_unit"; "_unit" when undefined.
    QelString KeyText() const;

    // Upper-cases the text, removes every "_UNIT" and names the kind: "LENGTH",
    // "ANGLE", "WEIGHT" or "MASS", "TIME", "FORCE", "TEMPERATURE", "CUSTOM".
    // Anything else, the empty text included, gives UNDEFINED.
    static int Parse(const QelString& text);

    bool IsValid() const { return number_ >= LENGTH && number_ <= CUSTOM; }
    bool IsLength() const { return number_ == LENGTH; }
    bool IsAngle() const { return number_ == ANGLE; }
    bool IsWeight() const { return number_ == WEIGHT; }
    bool IsTime() const { return number_ == TIME; }
    bool IsForce() const { return number_ == FORCE; }
    bool IsTemperature() const { return number_ == TEMPERATURE; }
    bool IsCustom() const { return number_ == CUSTOM; }

    friend bool operator==(const QelModelUnitType& a, const QelModelUnitType& b) { return a.number_ == b.number_; }
    friend bool operator!=(const QelModelUnitType& a, const QelModelUnitType& b) { return a.number_ != b.number_; }
    friend bool operator<(const QelModelUnitType& a, const QelModelUnitType& b) { return a.number_ < b.number_; }

private:
    int number_ = UNDEFINED;
};

}  // namespace quelmarin
