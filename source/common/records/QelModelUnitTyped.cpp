/*
 * Parses length-unit abbreviations, maps them to millimetre factors and converts values between
 * length units. One table serves both ParseLengthUnit and LengthUnitText. IsMetric, IsImperial and
 * IsDefined rely on the enum order: NM to KM are metric, and IN to MI are imperial.
 */
#include "common/records/QelModelUnitTyped.h"

#include <cmath>

namespace quelmarin {

namespace {

struct LengthUnitEntry {
    QelLengthUnit unit;
    const wchar_t* text;
};

const LengthUnitEntry kLengthUnits[] = {
    {QelLengthUnit::NM, L"nm"}, {QelLengthUnit::MIC, L"mic"}, {QelLengthUnit::MM, L"mm"},
    {QelLengthUnit::CM, L"cm"}, {QelLengthUnit::M, L"m"},     {QelLengthUnit::KM, L"km"},
    {QelLengthUnit::IN, L"in"}, {QelLengthUnit::MIL, L"mil"}, {QelLengthUnit::FT, L"ft"},
    {QelLengthUnit::MI, L"mi"},
};

// A plain range check over the enum values, so a number cast from outside the units counts as
// undefined.
bool IsDefined(QelLengthUnit unit) {
    const int number = static_cast<int>(unit);
    return number >= static_cast<int>(QelLengthUnit::NM) && number <= static_cast<int>(QelLengthUnit::MI);
}

}  // namespace

QelModelUnitLength::QelModelUnitLength(const QelModelUnit& unit)
    : QelModelUnit(unit, QelModelUnitType::LENGTH), m_lengthUnit(ParseLengthUnit(unit.GetAbbreviation())) {}

QelModelUnitLength::QelModelUnitLength(const QelString& abbreviation)
    : m_lengthUnit(ParseLengthUnit(abbreviation)) {
    // An unknown abbreviation leaves the unit part at its defaults, so the object fails
    // IsValidRecord for lack of a type and an abbreviation.
    if (m_lengthUnit != QelLengthUnit::UNDEFINED) {
        static_cast<QelModelUnit&>(*this) = QelModelUnit(QelString(), QelModelUnitType::LENGTH, abbreviation);
    }
}

QelModelUnitLength::QelModelUnitLength(QelLengthUnit lengthUnit) : m_lengthUnit(lengthUnit) {
    if (m_lengthUnit != QelLengthUnit::UNDEFINED) {
        // The abbreviation comes from the table, so FT gives a LENGTH unit abbreviated "ft".
        static_cast<QelModelUnit&>(*this) =
            QelModelUnit(QelString(), QelModelUnitType::LENGTH, LengthUnitText(lengthUnit));
    }
}

bool QelModelUnitLength::IsMetric() const {
    const int number = static_cast<int>(m_lengthUnit);
    return number >= static_cast<int>(QelLengthUnit::NM) && number <= static_cast<int>(QelLengthUnit::KM);
}

bool QelModelUnitLength::IsImperial() const {
    const int number = static_cast<int>(m_lengthUnit);
    return number >= static_cast<int>(QelLengthUnit::IN) && number <= static_cast<int>(QelLengthUnit::MI);
}

QelLengthUnit QelModelUnitLength::ParseLengthUnit(const QelString& text) {
    const QelString lower = text.MakeLower();
    // "mile" is accepted only as input; LengthUnitText gives "mi", so "MILE" parses to MI and is
    // written back as "mi".
    if (lower == L"mile") return QelLengthUnit::MI;
    for (const LengthUnitEntry& entry : kLengthUnits) {
        if (lower == entry.text) return entry.unit;
    }
    return QelLengthUnit::UNDEFINED;
}

QelString QelModelUnitLength::LengthUnitText(QelLengthUnit lengthUnit) {
    for (const LengthUnitEntry& entry : kLengthUnits) {
        if (entry.unit == lengthUnit) return QelString(entry.text);
    }
    return QelString();
}

double QelModelUnitLength::FactorToMillimetres(QelLengthUnit lengthUnit) {
    // The imperial factors follow from the inch of 25.4 mm: a mil is 0.0254 mm, a foot 12 × 25.4 =
    // 304.8 mm and a mile 5280 × 304.8 = 1609344 mm.
    const double inch = 25.4;
    switch (lengthUnit) {
        case QelLengthUnit::NM: return std::pow(10.0, -6);
        case QelLengthUnit::MIC: return std::pow(10.0, -3);
        case QelLengthUnit::MM: return 1.0;
        case QelLengthUnit::CM: return std::pow(10.0, 1);
        case QelLengthUnit::M: return std::pow(10.0, 3);
        case QelLengthUnit::KM: return std::pow(10.0, 6);
        case QelLengthUnit::IN: return inch;
        case QelLengthUnit::MIL: return inch * std::pow(10.0, -3);
        case QelLengthUnit::FT: return 12.0 * inch;
        case QelLengthUnit::MI: return 5280.0 * 12.0 * inch;
        default: return 0.0;
    }
}

double QelModelUnitLength::FactorFromMillimetres(QelLengthUnit lengthUnit) {
    const double factor = FactorToMillimetres(lengthUnit);
    // The check makes UNDEFINED give 0 rather than an infinite factor.
    return factor != 0.0 ? 1.0 / factor : 0.0;
}

QelError QelModelUnitLength::Convert(const QelModelUnitLength& from, const QelModelUnitLength& to,
                                     const double& value, double& result) {
    if (!IsValid(&from) || !IsValid(&to)) return QelError(3);
    // A valid unit whose abbreviation names no length unit has no size: the
    // conversion would give 0 or infinity and report it as a result.
    if (!IsDefined(from.m_lengthUnit) || !IsDefined(to.m_lengthUnit)) return QelError(3);
    // Converting 2 ft to inches gives 2 × 304.8 × (1 / 25.4) = 24, within floating-point rounding.
    result = value * FactorToMillimetres(from.m_lengthUnit) * FactorFromMillimetres(to.m_lengthUnit);
    return QelError(0);
}

}  // namespace quelmarin
