/*
 * Holds one quantity as a map from unit to number, so the same length can carry its number in
 * several units at once. The unit kind set at construction decides which unit a unit system
 * supplies when GetValueInSystem looks the number up. JSON comes in through FromJson, which hands
 * each object to ReadEntry, and goes out through ToJson, which writes every map entry with
 * WriteEntry. A value written and read back keeps the entries whose unit ids the global unit cache
 * resolves to a valid unit. ReadLengthMember is how records read a length member, turning a bare
 * number into a one-entry value.
 */
#include "common/records/QelModelUnitValue.h"

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelValueJson.h"

namespace quelmarin {

// Only the two lists are set; the base unit part stays default-constructed.
QelModelUnitCustom::QelModelUnitCustom(const std::vector<QelModelUnit>& firstList,
                                       const std::vector<QelModelUnit>& secondList)
    : m_firstList(firstList), m_secondList(secondList) {}

// Only the base unit is read from the JSON; both lists stay empty.
QelModelUnitCustom::QelModelUnitCustom(const QelJsonValue& value) : QelModelUnit(value) {}

QelModelUnitValue::QelModelUnitValue(const QelModelUnitType& type) : m_unitType(type) {}

QelModelUnitValue::QelModelUnitValue(const QelModelUnit& unit, const double& value)
    : m_unitType(unit.GetUnitType()) {
    // The key is a copy, so the caller's unit is left untouched when it is swapped for the cached
    // one.
    QelModelUnit key = unit;
    // A unit whose id is 0 or below has no server id; swapping in the cached unit gives the key a
    // server id, so a later lookup with a cached unit, such as one a unit system hands out, can
    // match it.
    if (key.GetId() <= 0) key = *QelModelUnitGlobal::Instance()->Find(key);
    m_values[key] = value;
}

QelModelUnitValue::QelModelUnitValue(const QelModelUnitCustom& unit, const double& value)
    : m_unitType(QelModelUnitType::CUSTOM), m_customUnit(unit) {
    // The custom unit is sliced to its base part for the key; its lists live only in m_customUnit,
    // which GetCustomUnitValue uses to find this entry again.
    m_values[static_cast<const QelModelUnit&>(unit)] = value;
}

QelModelUnitValue::QelModelUnitValue(const QelModelUnitType& type, const QelJsonValue& value) : m_unitType(type) {
    FromJson(value);
}

double QelModelUnitValue::GetValue(const QelModelUnit& unit) const {
    const auto found = m_values.find(unit);
    // A missing unit gives 0, the same as a stored 0; HasValue tells the two apart.
    return found != m_values.end() ? found->second : 0.0;
}

double QelModelUnitValue::GetValue(const QelModelUnit* unit) const {
    return unit != nullptr ? GetValue(*unit) : 0.0;
}

double QelModelUnitValue::GetValueInSystem(const QelModelUnitSystem& system) const {
    // The kind is checked first, so the system is never asked for a unit of an invalid kind.
    if (!m_unitType.IsValid()) return 0.0;
    // For example, a LENGTH value holding 12.0 under millimetres gives 12.0 for a system whose
    // length unit is millimetres, and 0 for one using inches unless an inch entry was stored too.
    return GetValue(system.GetUnit(m_unitType));
}

double QelModelUnitValue::GetValueInSystem(const std::shared_ptr<QelModelUnitSystem>& system) const {
    return system ? GetValueInSystem(*system) : 0.0;
}

QelModelUnit QelModelUnitValue::GetFirstUnit() const {
    return m_values.empty() ? QelModelUnit() : m_values.begin()->first;
}

double QelModelUnitValue::GetFirstValue() const { return m_values.empty() ? 0.0 : m_values.begin()->second; }

QelError QelModelUnitValue::FromJson(const QelJsonValue& value) {
    if (value.IsNull()) return QelError(3);
    if (value.IsArray()) {
        QelError result(0);
        // All entries go into the same map, so a later entry for a unit overwrites an earlier one.
        for (const QelJsonValue& entry : value.GetArray()) result = ReadEntry(entry);
        return result;
    }
    if (value.IsObject()) return ReadEntry(value);
    return QelError(0);
}

QelError QelModelUnitValue::ReadEntry(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // A missing "id" leaves -1 for the cache lookup; the entry is stored only if that lookup gives
    // a valid unit.
    int unitId = -1;
    double number = -1.0;
    QelValueJson::GetValueInt(value, L"id", unitId);
    const std::shared_ptr<QelModelUnit> unit = QelModelUnitGlobal::Instance()->FindById(unitId);

    const auto member = value.FindMember(L"value");
    if (member != value.MemberEnd()) {
        // Only numbers written as floating point are numbers of a quantity;
        // an integer number keeps the -1 that marks a missing number.
        if (member->value.IsDouble()) {
            number = member->value.GetDouble();
        } else if (member->value.IsString()) {
            number = QelString(std::wstring(member->value.GetString(), member->value.GetStringLength())).ToDouble();
        }
    }
    // The number is stored even when it is still -1, so an entry with a known unit but no usable
    // number is kept as -1.
    if (QelModelUnit::IsValid(unit)) m_values[*unit] = number;
    return QelError(0);
}

QelError QelModelUnitValue::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    // SetArray discards whatever the value held, so the output holds exactly the current entries.
    value.SetArray();
    for (const Values::value_type& entry : m_values) {
        QelJsonValue object(rapidjson::kObjectType);
        WriteEntry(entry, object, allocator);
        value.PushBack(object, allocator);
    }
    return QelError(0);
}

QelError QelModelUnitValue::WriteEntry(const Values::value_type& entry, QelJsonValue& value,
                                       QelJsonAllocator& allocator) {
    // Only a value that is not yet an object is reset; an object passed in keeps its members and
    // gains two more.
    if (!value.IsObject()) value.SetObject();
    value.AddMember(L"id", entry.first.GetId(), allocator);
    value.AddMember(L"value", entry.second, allocator);
    return QelError(0);
}

bool QelModelUnitValue::ReadLengthMember(const QelJsonValue& object, const QelString& name,
                                         QelModelUnitValue& field) {
    if (!object.IsObject()) return false;
    const auto member = object.FindMember(name.c_str());
    // A missing member returns false and leaves the field as it was.
    if (member == object.MemberEnd()) return false;
    const QelJsonValue& value = member->value;

    double number = 0.0;
    if (value.IsDouble()) {
        number = value.GetDouble();
    } else if (value.IsString()) {
        number = QelString(std::wstring(value.GetString(), value.GetStringLength())).ToDouble();
    } else if (value.IsArray()) {
        // The field is replaced by the array's entries under the LENGTH kind, whatever those
        // entries read.
        field = QelModelUnitValue(QelModelUnitType::LENGTH, value);
        return true;
    } else {
        return false;
    }
    const std::shared_ptr<QelModelUnitSystem> system = QelModelUnitSystemGlobal::Instance()->GetDefaultSystem();
    const QelModelUnit unit = system ? system->GetUnit(QelModelUnitType::LENGTH) : QelModelUnit();
    // The field's old entries are discarded: a bare number gives a value with exactly one entry.
    field = QelModelUnitValue(unit, number);
    return true;
}

}  // namespace quelmarin
