#pragma once
// The cache manager: brings every server data cache up together, refreshes
// them, tells whether the piping basics are present and carries the
// data-file extension of the host's release. It registers itself with the
// account session, whose logout deletes it and with it every cache, so the
// next user's organization starts from fresh lists.

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

class QelModelUnitGlobal;
class QelModelUnitSystemGlobal;
class QelMaterialGlobal;
class QelPipingSizeGlobal;
class QelPipingScheduleGlobal;
class QelPipingPipeInstanceDimensionList;
class QelPipingEndTypeGlobal;
class QelPipingEndTypeCompatibilityList;
class QelPipingFittingCodeGlobal;
class QelPipingFittingCategoryGlobal;
class QelPipingBoltNutCodeGlobal;

class QelAppServerCacheManager {
public:
    // Registers this manager with the account session (which then owns it),
    // creates the eleven caches (each fetching its list when it does not
    // exist yet) and chooses the extension. Create it with new and do not
    // delete it: FreeCacheManagerSingleton does.
    QelAppServerCacheManager();
    // Leaves the account session's slot when it is registered there, then
    // frees the eleven caches and logout cache slots 1 to 3.
    ~QelAppServerCacheManager();
    QelAppServerCacheManager(const QelAppServerCacheManager&) = delete;
    QelAppServerCacheManager& operator=(const QelAppServerCacheManager&) = delete;

    // "ptd" or "csv".
    const QelString& DataFileExtension() const { return m_dataFileExtension; }
    // "ptd" for host releases 2 and 3 (the host version texts Creo 2.0 and
    // Creo 3.0), "csv" for every other release and an unknown one.
    static QelString DesiredDataFileExtension();

    // With force, resets units, unit systems, sizes, schedules, the
    // dimension list, end types, the compatibility list, fitting codes,
    // fitting categories and materials; then refreshes those ten (a cache
    // fetches only when a fetch is due). The bolt-nut codes and the default
    // unit system are left alone. Always 0.
    QelError RefreshAll(const bool& force);
    // End types, sizes and schedules each hold a record (no request).
    bool HasPipingData() const;

    // Stores the manager in the account session's slot, replacing what was
    // there without deleting it; gives the pointer back.
    static QelAppServerCacheManager* SetInstance(QelAppServerCacheManager* manager);
    // The registered manager, or null.
    static QelAppServerCacheManager* GetInstance();

    QelModelUnitGlobal* GetUnitCache() const { return m_unitCache; }
    QelModelUnitSystemGlobal* GetUnitSystemCache() const { return m_unitSystemCache; }
    QelMaterialGlobal* GetMaterialCache() const { return m_materialCache; }
    QelPipingSizeGlobal* GetSizeCache() const { return m_sizeCache; }
    QelPipingScheduleGlobal* GetScheduleCache() const { return m_scheduleCache; }
    QelPipingPipeInstanceDimensionList* GetPipeInstanceDimensionList() const { return m_dimensionList; }
    QelPipingEndTypeGlobal* GetEndTypeCache() const { return m_endTypeCache; }
    QelPipingEndTypeCompatibilityList* GetEndTypeCompatibilityList() const { return m_compatibilityList; }
    QelPipingFittingCodeGlobal* GetFittingCodeCache() const { return m_fittingCodeCache; }
    QelPipingFittingCategoryGlobal* GetFittingCategoryCache() const { return m_fittingCategoryCache; }
    QelPipingBoltNutCodeGlobal* GetBoltNutCodeCache() const { return m_boltNutCodeCache; }

private:
    QelString m_dataFileExtension;
    QelModelUnitGlobal* m_unitCache = nullptr;
    QelModelUnitSystemGlobal* m_unitSystemCache = nullptr;
    QelMaterialGlobal* m_materialCache = nullptr;
    QelPipingSizeGlobal* m_sizeCache = nullptr;
    QelPipingScheduleGlobal* m_scheduleCache = nullptr;
    QelPipingPipeInstanceDimensionList* m_dimensionList = nullptr;
    QelPipingEndTypeGlobal* m_endTypeCache = nullptr;
    QelPipingEndTypeCompatibilityList* m_compatibilityList = nullptr;
    QelPipingFittingCodeGlobal* m_fittingCodeCache = nullptr;
    QelPipingFittingCategoryGlobal* m_fittingCategoryCache = nullptr;
    QelPipingBoltNutCodeGlobal* m_boltNutCodeCache = nullptr;
};

// An object that an application keeps in one of the account session's four
// logout cache slots; logout deletes it.
class QelSessionCacheObject {
public:
    virtual ~QelSessionCacheObject() = default;

protected:
    QelSessionCacheObject() = default;
};

// Puts an object (made with new; the slot owns it) into logout cache slot 1
// to 4. An object already in the slot is deleted first. 3 for another slot
// number (the object is then deleted, since nothing would own it).
QelError SetSessionCacheSingleton(const int& slot, QelSessionCacheObject* object);
// The object in slot 1 to 4; null when empty or for another number.
QelSessionCacheObject* GetSessionCacheSingleton(const int& slot);

// The release functions that logout runs, in this order. Each deletes what
// its slot holds, then empties it; an empty slot stays empty, so each may be
// called any number of times.
// The registered cache manager (and through its destructor every cache).
void FreeCacheManagerSingleton();
void FreeSessionCacheSingleton1();
void FreeSessionCacheSingleton2();
void FreeSessionCacheSingleton3();
void FreeSessionCacheSingleton4();

}  // namespace quelmarin
