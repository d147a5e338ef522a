/*
 * Sets up the fitting-category cache, fetched on construction, with lookup by exact category name.
 */
#include "common/caches/QelPipingFittingCategoryGlobal.h"

namespace quelmarin {

namespace {
// Passed as the base's load flag, so the fetch happens inside the constructor.
const bool kLoadNow = true;
}

QelPipingFittingCategoryGlobal::QelPipingFittingCategoryGlobal()
    : QelAppServerCacheGlobal<QelPipingFittingCategory>(QelPipingFittingCategory::PluralKey(), kLoadNow) {}

std::shared_ptr<QelPipingFittingCategory> QelPipingFittingCategoryGlobal::FindByName(const QelString& name) {
    return FindByKey(name, [](const QelPipingFittingCategory& record) { return record.CategoryName(); });
}

}  // namespace quelmarin
