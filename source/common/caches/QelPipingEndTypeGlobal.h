#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelPipingEndType.h"

namespace quelmarin {

// The organization's end types, fetched from the web service when the object is created.
class QelPipingEndTypeGlobal final : public QelAppServerCacheGlobal<QelPipingEndType>,
                                     public QelCacheSingleton<QelPipingEndTypeGlobal> {
public:
    // Resource text: the record's plural key; the list is fetched at once.
    QelPipingEndTypeGlobal();
    ~QelPipingEndTypeGlobal() = default;

    // The first cached record whose code is exactly the given text; a new
    // default record (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelPipingEndType> FindByCode(const QelString& code);
};

}  // namespace quelmarin
