#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelMaterial.h"

namespace quelmarin {

// The organization's materials, fetched from the web service when the object is created.
class QelMaterialGlobal final : public QelAppServerCacheGlobal<QelMaterial>,
                                public QelCacheSingleton<QelMaterialGlobal> {
public:
    // Built from the material resource itself (cache file materials_cache.json);
    // the list is fetched at once.
    QelMaterialGlobal();
    ~QelMaterialGlobal() = default;

    // The first cached record whose code is exactly the given text; a new
    // default record (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelMaterial> FindByCode(const QelString& code);
};

}  // namespace quelmarin
