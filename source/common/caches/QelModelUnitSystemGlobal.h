#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelModelUnitSystem.h"

namespace quelmarin {

// The organization's unit systems, fetched from the web service when the
// object is created, and the organization's default unit system: the one its
// master catalogue designates. Plain length numbers in JSON are taken in the
// default system's length unit.
class QelModelUnitSystemGlobal final : public QelAppServerCacheGlobal<QelModelUnitSystem>,
                                       public QelCacheSingleton<QelModelUnitSystemGlobal> {
public:
    // Resource text "unit_systems"; the list is fetched at once.
    QelModelUnitSystemGlobal();
    ~QelModelUnitSystemGlobal() = default;

    // The first cached system whose name is exactly the given text; a new
    // default system (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelModelUnitSystem> FindByName(const QelString& name);

    // The default system. Until a valid one has been obtained, every call
    // asks the web service for the master catalogue's system: the cached
    // record equal to it becomes the default, else a copy of the answer (not
    // added to the list). Empty while no valid system has been obtained
    // (no organization, no answer).
    std::shared_ptr<QelModelUnitSystem> GetDefaultSystem();

private:
    std::shared_ptr<QelModelUnitSystem> m_defaultSystem;
};

}  // namespace quelmarin
