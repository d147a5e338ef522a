#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitSystem.h"
#include "common/records/QelModelUnitType.h"

namespace quelmarin {

// A unit that a unit value of the CUSTOM kind carries, with two lists of
// units that are kept and copied with it.
class QelModelUnitCustom : public QelModelUnit {
public:
    QelModelUnitCustom() = default;
    QelModelUnitCustom(const std::vector<QelModelUnit>& firstList, const std::vector<QelModelUnit>& secondList);
    explicit QelModelUnitCustom(const QelJsonValue& value);
    QelModelUnitCustom(const QelModelUnitCustom&) = default;
    QelModelUnitCustom& operator=(const QelModelUnitCustom&) = default;
    ~QelModelUnitCustom() = default;

    const std::vector<QelModelUnit>& GetFirstList() const { return m_firstList; }
    const std::vector<QelModelUnit>& GetSecondList() const { return m_secondList; }

private:
    std::vector<QelModelUnit> m_firstList;
    std::vector<QelModelUnit> m_secondList;
};

// A quantity of one kind with its number in one or more units at once, as the
// web service stores lengths: a list of unit ids and numbers. Units are
// resolved through the unit cache, which the first use creates (a request).
class QelModelUnitValue {
public:
    using Values = std::map<QelModelUnit, double>;

    // No kind, no values.
    QelModelUnitValue() = default;
    explicit QelModelUnitValue(const QelModelUnitType& type);
    // The unit's kind and one entry. A unit without a server id is replaced
    // by the cached unit equal to it (abbreviation and kind), or by a default
    // unit when the cache has none.
    QelModelUnitValue(const QelModelUnit& unit, const double& value);
    // The CUSTOM kind, the custom unit, and one entry for it as it is.
    QelModelUnitValue(const QelModelUnitCustom& unit, const double& value);
    // The kind, then FromJson (its code dropped).
    QelModelUnitValue(const QelModelUnitType& type, const QelJsonValue& value);
    QelModelUnitValue(const QelModelUnitValue&) = default;
    QelModelUnitValue& operator=(const QelModelUnitValue&) = default;
    ~QelModelUnitValue() = default;

    QelModelUnitType GetUnitType() const { return m_unitType; }
    // At least one entry and a valid kind.
    bool IsValid() const { return HasValues() && m_unitType.IsValid(); }
    bool HasValues() const { return !m_values.empty(); }
    bool HasValue(const QelModelUnit& unit) const { return m_values.find(unit) != m_values.end(); }
    // The number in the unit; 0 when there is no entry for it (or no unit).
    double GetValue(const QelModelUnit& unit) const;
    double GetValue(const QelModelUnit* unit) const;
    // The number in the unit the system holds for this kind; 0 without an
    // entry, without a system or for an invalid kind.
    double GetValueInSystem(const QelModelUnitSystem& system) const;
    double GetValueInSystem(const std::shared_ptr<QelModelUnitSystem>& system) const;
    // The first entry in the map's order (by unit id, else by name); a default
    // unit and 0 without entries.
    QelModelUnit GetFirstUnit() const;
    double GetFirstValue() const;
    bool IsCustomUnitValid() const { return QelModelUnit::IsValid(&m_customUnit); }
    double GetCustomUnitValue() const { return GetValue(m_customUnit); }
    const QelModelUnitCustom& GetCustomUnit() const { return m_customUnit; }
    const Values& GetValues() const { return m_values; }

    // Entries read into this value (others stay): an array of entries (the
    // code of the last one, 0 for none), or one entry object; 3 for null; 0
    // for any other kind of value, which reads nothing.
    QelError FromJson(const QelJsonValue& value);
    // One entry {"id": unit id, "value": number}: the unit from the unit
    // cache; a floating-point number or a numeric text is taken, anything else
    // (an integer number included) reads as -1. Stored only for a unit the
    // cache holds. 3 for null or no object, else 0.
    QelError ReadEntry(const QelJsonValue& value);
    // An array of the entries in map order. Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;
    // {"id": unit id, "value": number}. Always 0.
    static QelError WriteEntry(const Values::value_type& entry, QelJsonValue& value, QelJsonAllocator& allocator);

    // How records read a length member of their JSON object: a floating-point
    // number or a numeric text is taken in the length unit of the
    // organization's default unit system; an array becomes a LENGTH value of
    // its entries; anything else, and a missing member, keeps the field.
    // True when the field was replaced.
    static bool ReadLengthMember(const QelJsonValue& object, const QelString& name, QelModelUnitValue& field);

private:
    QelModelUnitType m_unitType;
    Values m_values;
    QelModelUnitCustom m_customUnit;
};

}  // namespace quelmarin
