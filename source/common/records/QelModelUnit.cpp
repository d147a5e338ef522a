/*
 * Builds, compares and serializes catalogue units. The JSON constructor runs FromJson and drops
 * its code. ToJson writes back every member FromJson reads, and the type goes out as its key text,
 * which Parse turns back into the same kind.
 */
#include "common/records/QelModelUnit.h"

#include "common/files/QelValueJson.h"

namespace quelmarin {

QelModelUnit::QelModelUnit(const QelString& name, const QelModelUnitType& type, const QelString& abbreviation)
    : m_name(name), m_unitType(type), m_abbreviation(abbreviation) {}

QelModelUnit::QelModelUnit(const QelJsonValue& value) { FromJson(value); }

// Without a match every member keeps its default, so a typed unit built from a unit of another
// kind ends up as a default unit rather than a unit of the wrong kind.
QelModelUnit::QelModelUnit(const QelModelUnit& unit, const QelModelUnitType& type) {
    if (unit.m_unitType == type) *this = unit;
}

bool QelModelUnit::operator==(const QelModelUnit& other) const {
    // When either id is 0 or below, the names play no part: two units with equal abbreviation and
    // type are equal even when their names differ.
    if (m_id > 0 && other.m_id > 0) return m_id == other.m_id;
    return m_abbreviation == other.m_abbreviation && m_unitType == other.m_unitType;
}

bool QelModelUnit::operator<(const QelModelUnit& other) const {
    if (m_id > 0 && other.m_id > 0) return m_id < other.m_id;
    // Equality and ordering can disagree: two id-less units with the same abbreviation and type
    // but different names are equal, yet one is less than the other.
    return static_cast<const std::wstring&>(m_name) < static_cast<const std::wstring&>(other.m_name);
}

QelError QelModelUnit::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"name", m_name);
    QelValueJson::GetValueString(value, L"abbreviation", m_abbreviation);
    QelString typeText;
    const QelError typeRead = QelValueJson::GetValueString(value, L"unit_type", typeText);
    // The type changes only when its text was read, and that text is not checked, so an unknown
    // text sets UNDEFINED while "mass_unit" sets WEIGHT.
    if (!typeRead.IsError()) m_unitType = QelModelUnitType(typeText);
    return typeRead;
}

QelError QelModelUnit::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    // An object passed in keeps the members it already has, and these four are added to them.
    if (!value.IsObject()) value.SetObject();
    value.AddMember(L"id", m_id, allocator);
    value.AddMember(L"name", QelValueJson::MakeString(m_name, allocator), allocator);
    value.AddMember(L"abbreviation", QelValueJson::MakeString(m_abbreviation, allocator), allocator);
    value.AddMember(L"unit_type", QelValueJson::MakeString(m_unitType.KeyText(), allocator), allocator);
    return QelError(0);
}

}  // namespace quelmarin
