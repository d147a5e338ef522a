/*
 * Fills pipe length and bend limits from the host's parameter table or from JSON. It can later
 * give lengths that lack a unit the length unit of a unit system. The table is read row by row
 * with a running length unit that PRO_UNIT_SYS changes, so the order of the rows decides the unit
 * of each length. JSON lengths go through the unit value's own member reader. Bend counts go
 * through a local reader that also accepts numeric text.
 */
#include "common/records/QelPipingLengthLimits.h"

#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelValueJson.h"
#include "common/records/QelModelUnitTyped.h"

namespace quelmarin {

namespace {

// A count member: an int, or a text read as a number (0 when it is none).
void ReadCount(const QelJsonValue& object, const wchar_t* name, int& count) {
    // A missing member leaves the count as it was, and so does a member that is neither an int nor
    // a string.
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd()) return;
    if (member->value.IsInt()) {
        count = member->value.GetInt();
    } else if (member->value.IsString()) {
        // A text like "4" gives 4. The string is copied with its stored length, so it need not end
        // in a null character.
        count = QelString(std::wstring(member->value.GetString(), member->value.GetStringLength())).ToInt();
    }
}

}  // namespace

QelPipingLengthLimits::QelPipingLengthLimits(const QelModelUnit& lengthUnit, const double& maxOverallLength,
                                             const double& maxLength, const double& minLength, const int& maxBends,
                                             const int& minBends)
    : m_maxOverallLength(lengthUnit, maxOverallLength),
      m_maxLength(lengthUnit, maxLength),
      m_minLength(lengthUnit, minLength),
      m_maxBends(maxBends),
      m_minBends(minBends) {}

QelPipingLengthLimits::QelPipingLengthLimits(const Table& rows) { FromTable(rows); }

QelPipingLengthLimits::QelPipingLengthLimits(const QelJsonValue& value) { FromJson(value); }

QelError QelPipingLengthLimits::FromTable(const Table& rows) {
    if (rows.empty()) return QelError(3);
    // The unit starts as a default length unit, so length rows that come before any PRO_UNIT_SYS
    // row take this unit.
    QelModelUnitLength lengthUnit;
    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();

    for (const Row& row : rows) {
        if (row.size() < 2) continue;
        const QelString name = row[0].ToString();
        const QelValue& value = row[1];
        if (name == L"PRO_UNIT_SYS") {
            const std::shared_ptr<QelModelUnitSystem> system = systems->FindByName(value.ToString());
            // An unknown or invalid system name keeps the previous unit, so later lengths keep
            // using it.
            if (QelModelUnitSystem::IsValid(system)) lengthUnit = QelModelUnitSystem::GetLengthUnit(system.get());
        } else if (name == L"MIN_LEN") {
            // Each length is replaced by one value in the current unit. With the rows PRO_UNIT_SYS
            // then MIN_LEN 50, the 50 is stored in that system's length unit. MIN_LEN placed
            // before PRO_UNIT_SYS uses the starting unit instead.
            m_minLength = QelModelUnitValue(lengthUnit, value.GetNumber());
        } else if (name == L"MAX_LEN") {
            m_maxLength = QelModelUnitValue(lengthUnit, value.GetNumber());
        } else if (name == L"MAX_OVERALL_LEN") {
            m_maxOverallLength = QelModelUnitValue(lengthUnit, value.GetNumber());
        } else if (name == L"MAX_BENDS") {
            m_maxBends = value.GetInt();
        } else if (name == L"MIN_BENDS") {
            m_minBends = value.GetInt();
        }
    }
    return QelError(0);
}

QelError QelPipingLengthLimits::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // The result is discarded. The call only reaches the global unit system cache before the
    // length reads, which fall back to the default unit system for bare numbers.
    QelModelUnitSystemGlobal::Instance();
    QelModelUnitValue::ReadLengthMember(value, L"max_overall_length", m_maxOverallLength);
    QelModelUnitValue::ReadLengthMember(value, L"max_length", m_maxLength);
    QelModelUnitValue::ReadLengthMember(value, L"min_length", m_minLength);
    ReadCount(value, L"min_bends", m_minBends);
    ReadCount(value, L"max_bends", m_maxBends);
    return QelError(0);
}

QelError QelPipingLengthLimits::AssignUnitSystem(const std::shared_ptr<QelModelUnitSystem>& system) {
    if (!QelModelUnitSystem::IsValid(system)) return QelError(3);
    const QelModelUnitLength lengthUnit = QelModelUnitSystem::GetLengthUnit(system.get());
    for (QelModelUnitValue* length : {&m_maxOverallLength, &m_maxLength, &m_minLength}) {
        // Lengths without entries are left untouched.
        if (!length->HasValues()) continue;
        const QelModelUnit firstUnit = length->GetFirstUnit();
        // A length is rebuilt only when both tests hold: it has no valid first unit and nothing
        // positive in the system unit. The rebuilt length keeps just its first number as a single
        // entry, and any further entries are dropped.
        if (length->GetValue(lengthUnit) <= 0.0 && !QelModelUnit::IsValid(&firstUnit)) {
            *length = QelModelUnitValue(lengthUnit, length->GetFirstValue());
        }
    }
    return QelError(0);
}

// Requiring b above 0 makes Ratio(5, 0) and Ratio(5, -2) give 0, instead of dividing by zero or
// giving a negative ratio.
double QelPipingLengthLimits::Ratio(const double& a, const double& b) { return b > 0.0 ? a / b : 0.0; }

double QelPipingLengthLimits::Product(const double& a, const double& b) { return a * b; }

}  // namespace quelmarin
