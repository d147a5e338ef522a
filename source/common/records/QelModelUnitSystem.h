#pragma once

#include <memory>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitType.h"
#include "common/records/QelModelUnitTyped.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A unit system: the unit an organization works in for each kind of
// quantity. Its name is the key text. Only the length and weight units travel
// in its JSON; the other units keep their defaults in records read from the
// web service. Each organization's master catalogue designates one system as
// its default (kept by the unit-system cache).
//
// The web service takes new systems one at a time: Create posts the record
// under the singular key, and there is no list create, change or delete.
class QelModelUnitSystem : public QelCatalogRecord<QelModelUnitSystem> {
public:
    QelModelUnitSystem() = default;
    // The defaults, then FromJson (its code dropped).
    explicit QelModelUnitSystem(const QelJsonValue& value);
    explicit QelModelUnitSystem(const QelString& name);
    QelModelUnitSystem(const QelModelUnitSystem&) = default;
    QelModelUnitSystem& operator=(const QelModelUnitSystem&) = default;
    ~QelModelUnitSystem() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::UnitSystem; }

    // Both ids above 0: the ids alone; otherwise the names without regard to
    // letter case.
    bool operator==(const QelModelUnitSystem& other) const;
    bool operator!=(const QelModelUnitSystem& other) const { return !(*this == other); }
    // The names by character code; the ids are not looked at.
    bool operator<(const QelModelUnitSystem& other) const;
    bool IsValidRecord() const { return !m_name.empty(); }
    QelString KeyText() const { return m_name; }

    // ----- Null-safe statics -----
    static QelString GetName(const QelModelUnitSystem* system);
    static QelString GetDescription(const QelModelUnitSystem* system);
    static QelModelUnitLength GetLengthUnit(const QelModelUnitSystem* system);
    static QelModelUnitAngle GetAngleUnit(const QelModelUnitSystem* system);
    static QelModelUnitWeight GetWeightUnit(const QelModelUnitSystem* system);
    static QelModelUnitTime GetTimeUnit(const QelModelUnitSystem* system);
    static QelModelUnitForce GetForceUnit(const QelModelUnitSystem* system);
    static QelModelUnitTemperature GetTemperatureUnit(const QelModelUnitSystem* system);

    const QelString& Name() const { return m_name; }
    const QelString& Description() const { return m_description; }
    void SetName(const QelString& name) { m_name = name; }
    void SetDescription(const QelString& description) { m_description = description; }
    void SetLengthUnit(const QelModelUnitLength& unit) { m_lengthUnit = unit; }
    void SetWeightUnit(const QelModelUnitWeight& unit) { m_weightUnit = unit; }
    void SetAngleUnit(const QelModelUnitAngle& unit) { m_angleUnit = unit; }
    void SetTimeUnit(const QelModelUnitTime& unit) { m_timeUnit = unit; }
    void SetForceUnit(const QelModelUnitForce& unit) { m_forceUnit = unit; }
    void SetTemperatureUnit(const QelModelUnitTemperature& unit) { m_temperatureUnit = unit; }

    // The description, " (", the name and ")".
    QelString DisplayText() const;
    // The unit held for the kind; a default unit for CUSTOM and invalid kinds.
    QelModelUnit GetUnit(const QelModelUnitType& type) const;

    // "id", "name" and "description", then the length unit from
    // "unit_length_id" (or a nested "unit_length") and the weight unit from
    // "unit_weight_id" (or "unit_weight"), each resolved through the unit
    // cache (which this creates on first use). 3 for anything but an object,
    // else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id", "unit_length_id" and "unit_weight_id" when above 0, "name" when
    // not empty. Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;
    // The form the cache file keeps: as ToJson, with "description" after
    // "name" when not empty. Always 0.
    QelError ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

    // ----- REST -----
    // GET organizations/<current organization id>/master_catalog/unit_system;
    // without a current organization an empty message, not sent.
    static QelAppServerHttpMessage MakeMasterCatalogRequest();
    // The system under "unit_system" of that answer; a default system on any
    // failure and without an organization.
    static QelModelUnitSystem FetchMasterCatalog();
    // POST unit_systems with {"unit_system": record}; sent.
    static QelAppServerHttpMessage MakePostRequest(const QelModelUnitSystem& record);
    // The form Create calls: the first record of the list, as above.
    static QelAppServerHttpMessage MakePostRequest(const SharedList& records);

    // The web service has no list create, change or delete of unit systems.
    static QelError CreateList(const SharedList& records) = delete;
    static QelAppServerHttpMessage MakeDeleteRequest(const int& id) = delete;
    QelError Delete() = delete;

private:
    QelError Write(QelJsonValue& value, QelJsonAllocator& allocator, bool withDescription) const;

    QelString m_name;
    QelString m_description;
    // Carried with the record; nothing reads them.
    int m_firstInteger = 0;
    int m_secondInteger = -1;
    QelModelUnitLength m_lengthUnit;
    QelModelUnitAngle m_angleUnit;
    QelModelUnitWeight m_weightUnit;
    QelModelUnitTime m_timeUnit;
    QelModelUnitForce m_forceUnit;
    QelModelUnitTemperature m_temperatureUnit;
};

template <>
struct QelRecordCacheWriter<QelModelUnitSystem> {
    static QelError Write(const QelModelUnitSystem& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        return record.ToCacheJson(value, allocator);
    }
};

}  // namespace quelmarin
