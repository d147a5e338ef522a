/*
 * Builds the pipe-size cache under the record's plural key with loading asked for at once, and
 * finds a size through the base class's key lookup on each record's name.
 */
#include "common/caches/QelPipingSizeGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

QelPipingSizeGlobal::QelPipingSizeGlobal()
    : QelAppServerCacheGlobal<QelPipingSize>(QelPipingSize::PluralKey(), kLoadNow) {}

std::shared_ptr<QelPipingSize> QelPipingSizeGlobal::FindByName(const QelString& name) {
    return FindByKey(name, [](const QelPipingSize& record) { return record.Name(); });
}

}  // namespace quelmarin
