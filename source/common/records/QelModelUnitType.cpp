/*
 * Maps unit kinds to and from their texts through one table, so ToString, KeyText and Parse agree.
 * For example WEIGHT gives "weight_unit", which Parse reads back as WEIGHT.
 */
#include "common/records/QelModelUnitType.h"

namespace quelmarin {

namespace {

struct KindName {
    int number;
    const char* text;
};

const KindName kKindNames[] = {
    {QelModelUnitType::LENGTH, "LENGTH"}, {QelModelUnitType::ANGLE, "ANGLE"},
    {QelModelUnitType::WEIGHT, "WEIGHT"}, {QelModelUnitType::TIME, "TIME"},
    {QelModelUnitType::FORCE, "FORCE"},   {QelModelUnitType::TEMPERATURE, "TEMPERATURE"},
    {QelModelUnitType::CUSTOM, "CUSTOM"},
};

}  // namespace

QelModelUnitType& QelModelUnitType::operator++() {
    // UNDEFINED steps to LENGTH, and END stays END, so iteration from any kind ends there.
    if (number_ != END) ++number_;
    return *this;
}

QelModelUnitType QelModelUnitType::operator++(int) {
    // Both forms give the stepped value, so a loop written either way stops at END.
    return ++*this;
}

QelString QelModelUnitType::ToString() const {
    for (const KindName& kind : kKindNames) {
        if (kind.number == number_) return QelString(kind.text);
    }
    return QelString();
}

QelString QelModelUnitType::KeyText() const {
    QelString key = ToString().MakeLower();
    key += L"_unit";
    return key;
}

int QelModelUnitType::Parse(const QelString& text) {
    // Every "_UNIT" is removed, not only a trailing one, so "length_unit_unit" still gives LENGTH.
    const QelString name = text.MakeUpper().ReplaceAll(L"_UNIT", L"");
    // "MASS" is accepted only when parsing; WEIGHT is still written as "WEIGHT" and "weight_unit".
    if (name == "MASS") return WEIGHT;
    for (const KindName& kind : kKindNames) {
        if (name == kind.text) return kind.number;
    }
    return UNDEFINED;
}

}  // namespace quelmarin
