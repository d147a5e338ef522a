/*
 * Sets up the end-type cache, fetched on construction under the record's plural key, and finds end
 * types by exact code.
 */
#include "common/caches/QelPipingEndTypeGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

QelPipingEndTypeGlobal::QelPipingEndTypeGlobal()
    : QelAppServerCacheGlobal<QelPipingEndType>(QelPipingEndType::PluralKey(), kLoadNow) {}

std::shared_ptr<QelPipingEndType> QelPipingEndTypeGlobal::FindByCode(const QelString& code) {
    return FindByKey(code, [](const QelPipingEndType& record) { return record.Code(); });
}

}  // namespace quelmarin
