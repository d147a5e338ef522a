#pragma once

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelModelUnitType.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A unit of measure of the organization's catalogue. Units are read from the
// web service only; it offers no operation that changes them.
//
// Equality and ordering look at different texts: two units without server
// ids are equal when abbreviation and unit type match, while ordering (which
// keys the maps of unit values) falls back to the names.
class QelModelUnit : public QelCatalogReadRecord<QelModelUnit> {
public:
    QelModelUnit() = default;
    QelModelUnit(const QelString& name, const QelModelUnitType& type, const QelString& abbreviation);
    // The defaults, then FromJson (its code dropped).
    explicit QelModelUnit(const QelJsonValue& value);
    // The defaults; a copy of unit when its type is the given one.
    QelModelUnit(const QelModelUnit& unit, const QelModelUnitType& type);
    QelModelUnit(const QelModelUnit&) = default;
    QelModelUnit& operator=(const QelModelUnit&) = default;
    ~QelModelUnit() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::Unit; }

    // Both ids above 0: the ids alone; otherwise abbreviation and unit type.
    bool operator==(const QelModelUnit& other) const;
    bool operator!=(const QelModelUnit& other) const { return !(*this == other); }
    // Both ids above 0: the ids alone (equal ids are not less); otherwise the
    // names by character code.
    bool operator<(const QelModelUnit& other) const;
    // A valid unit type and an abbreviation.
    bool IsValidRecord() const { return m_unitType.IsValid() && !m_abbreviation.empty(); }

    using QelCatalogReadRecord<QelModelUnit>::GetId;
    int GetId() const { return m_id; }
    QelString GetName() const { return m_name; }
    QelString GetAbbreviation() const { return m_abbreviation; }
    QelModelUnitType GetUnitType() const { return m_unitType; }

    // "id" (int), "name", "abbreviation" and "unit_type" (strings; the type
    // parsed from its text), each kept when missing or mistyped. The code is
    // that of "unit_type"; 3 for anything but an object.
    QelError FromJson(const QelJsonValue& value);
    // All four members, whatever their values ("unit_type" as the key text).
    // Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

private:
    QelString m_name;
    QelModelUnitType m_unitType;
    QelString m_abbreviation;
};

}  // namespace quelmarin
