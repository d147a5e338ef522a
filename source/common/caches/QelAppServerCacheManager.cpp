#include "common/caches/QelAppServerCacheManager.h"

#include <memory>

#include "common/caches/QelMaterialGlobal.h"
#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/caches/QelPipingBoltNutCodeGlobal.h"
#include "common/caches/QelPipingEndTypeCompatibilityList.h"
#include "common/caches/QelPipingEndTypeGlobal.h"
#include "common/caches/QelPipingFittingCategoryGlobal.h"
#include "common/caches/QelPipingFittingCodeGlobal.h"
#include "common/caches/QelPipingPipeInstanceDimensionList.h"
#include "common/caches/QelPipingScheduleGlobal.h"
#include "common/caches/QelPipingSizeGlobal.h"
#include "common/server/QelGlobal.h"

namespace quelmarin {

namespace {

// The account session's slots, empty when the library is loaded.
QelAppServerCacheManager* g_registeredManager = nullptr;

const int kSessionSlotCount = 4;
std::unique_ptr<QelSessionCacheObject> g_sessionCaches[kSessionSlotCount];

void FreeSessionSlot(const int& slot) {
    // Emptied before the object goes, so its destructor never finds itself
    // still registered.
    std::unique_ptr<QelSessionCacheObject> object = std::move(g_sessionCaches[slot - 1]);
    object.reset();
}

// The release number of a host version text "Creo <release>.0"; 0 for an
// empty text or one of another form.
int HostRelease(const QelString& version) {
    static const QelString kPrefix(L"Creo ");
    if (version.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
    const QelString number(version.substr(kPrefix.size(), version.find(L'.', kPrefix.size()) - kPrefix.size()));
    if (number.empty() || !number.IsDigits()) return 0;
    return number.ToInt();
}

}  // namespace

QelAppServerCacheManager::QelAppServerCacheManager() {
    SetInstance(this);
    try {
        // Every cache exists before the records that refer to it are read:
        // units before unit systems and sizes, sizes and schedules before
        // dimensions, end types before compatibilities.
        m_unitCache = QelModelUnitGlobal::Instance();
        m_unitSystemCache = QelModelUnitSystemGlobal::Instance();
        m_sizeCache = QelPipingSizeGlobal::Instance();
        m_scheduleCache = QelPipingScheduleGlobal::Instance();
        m_dimensionList = QelPipingPipeInstanceDimensionList::Instance();
        m_endTypeCache = QelPipingEndTypeGlobal::Instance();
        m_compatibilityList = QelPipingEndTypeCompatibilityList::Instance();
        m_fittingCodeCache = QelPipingFittingCodeGlobal::Instance();
        m_fittingCategoryCache = QelPipingFittingCategoryGlobal::Instance();
        m_materialCache = QelMaterialGlobal::Instance();
        m_boltNutCodeCache = QelPipingBoltNutCodeGlobal::Instance();
        m_dataFileExtension = DesiredDataFileExtension();
    } catch (...) {
        // A manager that was never completed must not stay registered: logout
        // would delete an object that no longer exists.
        if (g_registeredManager == this) g_registeredManager = nullptr;
        throw;
    }
}

QelAppServerCacheManager::~QelAppServerCacheManager() {
    // A manager that goes some other way than through logout must not stay
    // registered: logout would delete it a second time.
    if (g_registeredManager == this) g_registeredManager = nullptr;
    QelModelUnitGlobal::FreeInstance();
    QelModelUnitSystemGlobal::FreeInstance();
    QelPipingSizeGlobal::FreeInstance();
    QelPipingScheduleGlobal::FreeInstance();
    QelPipingPipeInstanceDimensionList::FreeInstance();
    QelPipingEndTypeGlobal::FreeInstance();
    QelPipingEndTypeCompatibilityList::FreeInstance();
    QelPipingFittingCodeGlobal::FreeInstance();
    QelPipingFittingCategoryGlobal::FreeInstance();
    QelMaterialGlobal::FreeInstance();
    QelPipingBoltNutCodeGlobal::FreeInstance();
    FreeSessionCacheSingleton1();
    FreeSessionCacheSingleton2();
    FreeSessionCacheSingleton3();
}

QelString QelAppServerCacheManager::DesiredDataFileExtension() {
    const int release = HostRelease(QelGlobal::Instance().GetApplicationInfo().GetCadVersion());
    if (release == 2 || release == 3) return QelString(L"ptd");
    return QelString(L"csv");
}

QelError QelAppServerCacheManager::RefreshAll(const bool& force) {
    if (force) {
        m_unitCache->Reset();
        m_unitSystemCache->Reset();
        m_sizeCache->Reset();
        m_scheduleCache->Reset();
        m_dimensionList->Reset();
        m_endTypeCache->Reset();
        m_compatibilityList->Reset();
        m_fittingCodeCache->Reset();
        m_fittingCategoryCache->Reset();
        m_materialCache->Reset();
    }
    m_unitCache->Refresh();
    m_unitSystemCache->Refresh();
    m_sizeCache->Refresh();
    m_scheduleCache->Refresh();
    m_dimensionList->Refresh();
    m_endTypeCache->Refresh();
    m_compatibilityList->Refresh();
    m_fittingCodeCache->Refresh();
    m_fittingCategoryCache->Refresh();
    m_materialCache->Refresh();
    return QelError(0);
}

bool QelAppServerCacheManager::HasPipingData() const {
    return !m_endTypeCache->IsEmpty() && !m_sizeCache->IsEmpty() && !m_scheduleCache->IsEmpty();
}

QelAppServerCacheManager* QelAppServerCacheManager::SetInstance(QelAppServerCacheManager* manager) {
    g_registeredManager = manager;
    return manager;
}

QelAppServerCacheManager* QelAppServerCacheManager::GetInstance() { return g_registeredManager; }

QelError SetSessionCacheSingleton(const int& slot, QelSessionCacheObject* object) {
    std::unique_ptr<QelSessionCacheObject> owned(object);
    if (slot < 1 || slot > kSessionSlotCount) return QelError(3);
    FreeSessionSlot(slot);
    g_sessionCaches[slot - 1] = std::move(owned);
    return QelError(0);
}

QelSessionCacheObject* GetSessionCacheSingleton(const int& slot) {
    if (slot < 1 || slot > kSessionSlotCount) return nullptr;
    return g_sessionCaches[slot - 1].get();
}

void FreeCacheManagerSingleton() {
    QelAppServerCacheManager* manager = g_registeredManager;
    g_registeredManager = nullptr;
    delete manager;
}

void FreeSessionCacheSingleton1() { FreeSessionSlot(1); }
void FreeSessionCacheSingleton2() { FreeSessionSlot(2); }
void FreeSessionCacheSingleton3() { FreeSessionSlot(3); }
void FreeSessionCacheSingleton4() { FreeSessionSlot(4); }

}  // namespace quelmarin
