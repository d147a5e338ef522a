#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelPipingFittingCategory.h"

namespace quelmarin {

// The organization's fitting categories, fetched from the web service when the object is created.
class QelPipingFittingCategoryGlobal final : public QelAppServerCacheGlobal<QelPipingFittingCategory>,
                                             public QelCacheSingleton<QelPipingFittingCategoryGlobal> {
public:
    // Resource text: the record's plural key; the list is fetched at once.
    QelPipingFittingCategoryGlobal();
    ~QelPipingFittingCategoryGlobal() = default;

    // The first cached record whose category name is exactly the given text; a new
    // default record (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelPipingFittingCategory> FindByName(const QelString& name);
};

}  // namespace quelmarin
