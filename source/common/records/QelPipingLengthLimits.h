#pragma once

#include <memory>
#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitSystem.h"
#include "common/records/QelModelUnitValue.h"

namespace quelmarin {

// The length and bend limits of a pipe, read from the host's piping parameter
// table (rows of parameter name and value) or from a JSON object. Lengths are
// unit values: in the length unit of the unit system the table names, or of
// the organization's default unit system for bare JSON numbers. Never written.
class QelPipingLengthLimits {
public:
    using Row = std::vector<QelValue>;
    using Table = std::vector<Row>;

    QelPipingLengthLimits() = default;
    // Each length as one entry in the unit.
    QelPipingLengthLimits(const QelModelUnit& lengthUnit, const double& maxOverallLength, const double& maxLength,
                          const double& minLength, const int& maxBends, const int& minBends);
    // The defaults, then FromTable (its code dropped).
    explicit QelPipingLengthLimits(const Table& rows);
    // The defaults, then FromJson (its code dropped).
    explicit QelPipingLengthLimits(const QelJsonValue& value);
    QelPipingLengthLimits(const QelPipingLengthLimits&) = default;
    QelPipingLengthLimits& operator=(const QelPipingLengthLimits&) = default;
    ~QelPipingLengthLimits() = default;

    QelModelUnitValue GetMaxOverallLength() const { return m_maxOverallLength; }
    QelModelUnitValue GetMaxLength() const { return m_maxLength; }
    QelModelUnitValue GetMinLength() const { return m_minLength; }
    int GetMaxBends() const { return m_maxBends; }
    int GetMinBends() const { return m_minBends; }
    void SetMaxOverallLength(const QelModelUnitValue& length) { m_maxOverallLength = length; }
    void SetMaxLength(const QelModelUnitValue& length) { m_maxLength = length; }
    void SetMinLength(const QelModelUnitValue& length) { m_minLength = length; }
    void SetMaxBends(const int& count) { m_maxBends = count; }
    void SetMinBends(const int& count) { m_minBends = count; }

    // Rows of parameter name (cell 0) and value (cell 1), applied in order:
    // PRO_UNIT_SYS names the unit system whose length unit the lengths after
    // it take; MIN_LEN, MAX_LEN, MAX_OVERALL_LEN, MAX_BENDS, MIN_BENDS. Other
    // names and rows of fewer than two cells are skipped. 3 for no rows.
    QelError FromTable(const Table& rows);
    // "max_overall_length", "max_length", "min_length" as length members;
    // "min_bends" and "max_bends" as ints or numeric texts. 3 for null or no
    // object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // Gives lengths that hold no valid unit (and no positive number in the
    // system's length unit) the system's length unit, keeping their first
    // number. 3 for no system or a system without a name.
    QelError AssignUnitSystem(const std::shared_ptr<QelModelUnitSystem>& system);

    // a / b when b is above 0, else 0.
    static double Ratio(const double& a, const double& b);
    static double Product(const double& a, const double& b);

private:
    QelModelUnitValue m_maxOverallLength{QelModelUnitType(QelModelUnitType::LENGTH)};
    QelModelUnitValue m_maxLength{QelModelUnitType(QelModelUnitType::LENGTH)};
    QelModelUnitValue m_minLength{QelModelUnitType(QelModelUnitType::LENGTH)};
    int m_maxBends = 0;
    int m_minBends = 0;
};

}  // namespace quelmarin
