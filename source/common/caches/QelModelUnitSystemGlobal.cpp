/*
 * Sets up the unit-system cache, fetched on construction, with lookup by exact name and a default
 * system that is kept once obtained.
 */
#include "common/caches/QelModelUnitSystemGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

QelModelUnitSystemGlobal::QelModelUnitSystemGlobal()
    : QelAppServerCacheGlobal<QelModelUnitSystem>(QelModelUnitSystem::PluralKey(), kLoadNow) {}

std::shared_ptr<QelModelUnitSystem> QelModelUnitSystemGlobal::FindByName(const QelString& name) {
    return FindByKey(name, [](const QelModelUnitSystem& system) { return system.Name(); });
}

std::shared_ptr<QelModelUnitSystem> QelModelUnitSystemGlobal::GetDefaultSystem() {
    // Once valid, the default is kept; the web service is asked only while none has been obtained.
    if (QelModelUnitSystem::IsValid(m_defaultSystem)) return m_defaultSystem;

    const QelModelUnitSystem fetched = QelModelUnitSystem::FetchMasterCatalog();
    if (QelModelUnitSystem::IsValid(&fetched)) {
        // Preferring the listed record makes the default the same object the cache holds.
        std::shared_ptr<QelModelUnitSystem> cached = Find(fetched);
        m_defaultSystem =
            QelModelUnitSystem::IsValid(cached) ? cached : std::make_shared<QelModelUnitSystem>(fetched);
    }
    return m_defaultSystem;
}

}  // namespace quelmarin
