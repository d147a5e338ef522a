/*
 * Sets up the fitting-code cache, fetched on construction, with lookup by exact name.
 */
#include "common/caches/QelPipingFittingCodeGlobal.h"

namespace quelmarin {

namespace {
// The base's load flag; true makes it fetch in the constructor.
const bool kLoadNow = true;
}

QelPipingFittingCodeGlobal::QelPipingFittingCodeGlobal()
    : QelAppServerCacheGlobal<QelPipingFittingCode>(QelPipingFittingCode::PluralKey(), kLoadNow) {}

std::shared_ptr<QelPipingFittingCode> QelPipingFittingCodeGlobal::FindByName(const QelString& name) {
    return FindByKey(name, [](const QelPipingFittingCode& record) { return record.Name(); });
}

}  // namespace quelmarin
