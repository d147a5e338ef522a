/*
 * Sets up the materials cache so its list is fetched on construction, and finds a material by its
 * exact code.
 */
#include "common/caches/QelMaterialGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

QelMaterialGlobal::QelMaterialGlobal() : QelAppServerCacheGlobal<QelMaterial>(QelMaterial::Resource(), kLoadNow) {}

std::shared_ptr<QelMaterial> QelMaterialGlobal::FindByCode(const QelString& code) {
    return FindByKey(code, [](const QelMaterial& record) { return record.Code(); });
}

}  // namespace quelmarin
