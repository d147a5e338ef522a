#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelPipingFittingCode.h"

namespace quelmarin {

// The fitting codes, fetched from the web service when the object is created.
class QelPipingFittingCodeGlobal final : public QelAppServerCacheGlobal<QelPipingFittingCode>,
                                         public QelCacheSingleton<QelPipingFittingCodeGlobal> {
public:
    // Resource text: the record's plural key; the list is fetched at once.
    QelPipingFittingCodeGlobal();
    ~QelPipingFittingCodeGlobal() = default;

    // The first cached record whose name is exactly the given text; a new
    // default record (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelPipingFittingCode> FindByName(const QelString& name);
};

}  // namespace quelmarin
