#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelModelUnit.h"

namespace quelmarin {

// The organization's units, fetched from the web service when the object is
// created. Records resolve their unit ids through it.
class QelModelUnitGlobal final : public QelAppServerCacheGlobal<QelModelUnit>,
                           public QelCacheSingleton<QelModelUnitGlobal> {
public:
    // Resource text "units"; the list is fetched at once.
    QelModelUnitGlobal();
    ~QelModelUnitGlobal() = default;

    // The first cached unit whose name is exactly the given text; a new
    // default unit (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelModelUnit> FindByName(const QelString& name);
};

}  // namespace quelmarin
