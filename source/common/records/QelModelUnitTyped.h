#pragma once
// The units of a unit system, one class per kind of quantity. Each keeps a
// unit only when it is of its own kind; the length unit also knows its
// length unit and converts between length units.

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitType.h"

namespace quelmarin {

// The length units, with their abbreviations "nm", "mic", "mm", "cm", "m",
// "km" (metric) and "in", "mil", "ft", "mi" (imperial).
enum class QelLengthUnit : int {
    UNDEFINED = -1,
    NM = 0,
    MIC = 1,
    MM = 2,
    CM = 3,
    M = 4,
    KM = 5,
    IN = 6,
    MIL = 7,
    FT = 8,
    MI = 9,
};

class QelModelUnitLength : public QelModelUnit {
public:
    QelModelUnitLength() = default;
    // The unit when it is a LENGTH unit (else a default unit part); the
    // length unit parsed from its abbreviation whatever its type.
    explicit QelModelUnitLength(const QelModelUnit& unit);
    // A LENGTH unit with the abbreviation as given when it names a length
    // unit; otherwise a default unit.
    explicit QelModelUnitLength(const QelString& abbreviation);
    explicit QelModelUnitLength(const wchar_t* abbreviation) : QelModelUnitLength(QelString(abbreviation)) {}
    // A LENGTH unit with the length unit's text as abbreviation (a default
    // unit for UNDEFINED).
    explicit QelModelUnitLength(QelLengthUnit lengthUnit);
    QelModelUnitLength(const QelModelUnitLength&) = default;
    QelModelUnitLength& operator=(const QelModelUnitLength&) = default;
    ~QelModelUnitLength() = default;

    // Only the length units are compared.
    bool operator==(const QelModelUnitLength& other) const { return m_lengthUnit == other.m_lengthUnit; }
    bool operator!=(const QelModelUnitLength& other) const { return m_lengthUnit != other.m_lengthUnit; }

    QelLengthUnit GetLengthUnit() const { return m_lengthUnit; }
    QelString GetLengthUnitText() const { return LengthUnitText(m_lengthUnit); }
    bool IsMetric() const;
    bool IsImperial() const;

    // The text lower-cased, compared exactly with the abbreviations ("mile"
    // also names miles; blanks are not trimmed). UNDEFINED for anything else.
    static QelLengthUnit ParseLengthUnit(const QelString& text);
    // The abbreviation; empty for UNDEFINED and any number outside the units.
    static QelString LengthUnitText(QelLengthUnit lengthUnit);
    // Millimetres per unit; 0 for UNDEFINED and any number outside the units.
    static double FactorToMillimetres(QelLengthUnit lengthUnit);
    // Units per millimetre; 0 where FactorToMillimetres is 0 (no unit has an
    // infinite size).
    static double FactorFromMillimetres(QelLengthUnit lengthUnit);
    // value in from, expressed in to: 3 with result untouched when either
    // unit is not a valid unit or names no length unit; otherwise 0.
    static QelError Convert(const QelModelUnitLength& from, const QelModelUnitLength& to, const double& value,
                            double& result);

private:
    QelLengthUnit m_lengthUnit = QelLengthUnit::UNDEFINED;
};

// A unit that keeps only units of one kind; the added number stays -1.
template <int Kind>
class QelModelUnitOfKind : public QelModelUnit {
public:
    QelModelUnitOfKind() = default;
    explicit QelModelUnitOfKind(const QelModelUnit& unit) : QelModelUnit(unit, QelModelUnitType(Kind)) {}
    QelModelUnitOfKind(const QelModelUnitOfKind&) = default;
    QelModelUnitOfKind& operator=(const QelModelUnitOfKind&) = default;
    ~QelModelUnitOfKind() = default;

private:
    int m_kindValue = -1;
};

class QelModelUnitAngle : public QelModelUnitOfKind<QelModelUnitType::ANGLE> {
public:
    using QelModelUnitOfKind::QelModelUnitOfKind;
};

class QelModelUnitWeight : public QelModelUnitOfKind<QelModelUnitType::WEIGHT> {
public:
    using QelModelUnitOfKind::QelModelUnitOfKind;
};

class QelModelUnitTime : public QelModelUnitOfKind<QelModelUnitType::TIME> {
public:
    using QelModelUnitOfKind::QelModelUnitOfKind;
};

class QelModelUnitForce : public QelModelUnitOfKind<QelModelUnitType::FORCE> {
public:
    using QelModelUnitOfKind::QelModelUnitOfKind;
};

class QelModelUnitTemperature : public QelModelUnitOfKind<QelModelUnitType::TEMPERATURE> {
public:
    using QelModelUnitOfKind::QelModelUnitOfKind;
};

}  // namespace quelmarin
