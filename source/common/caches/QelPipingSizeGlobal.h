#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelPipingSize.h"

namespace quelmarin {

// The organization's pipe sizes, fetched from the web service when the object is created.
class QelPipingSizeGlobal final : public QelAppServerCacheGlobal<QelPipingSize>,
                                  public QelCacheSingleton<QelPipingSizeGlobal> {
public:
    // Resource text: the record's plural key; the list is fetched at once.
    QelPipingSizeGlobal();
    ~QelPipingSizeGlobal() = default;

    // The first cached record whose name is exactly the given text; a new
    // default record (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelPipingSize> FindByName(const QelString& name);
};

}  // namespace quelmarin
