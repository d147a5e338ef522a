/*
 * Sets up the bolt-nut cache under its own resource text, fetched on construction, with lookup by
 * exact code.
 */
#include "common/caches/QelPipingBoltNutCodeGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

const QelString& QelPipingBoltNutCodeGlobal::ResourceText() {
    // A function-local static, built on the first call and shared by every later one.
    static const QelString text = L"bolt_nut_codes";
    return text;
}

QelPipingBoltNutCodeGlobal::QelPipingBoltNutCodeGlobal()
    : QelAppServerCacheGlobal<QelPipingBoltNutCode>(ResourceText(), kLoadNow) {}

std::shared_ptr<QelPipingBoltNutCode> QelPipingBoltNutCodeGlobal::FindByCode(const QelString& code) {
    return FindByKey(code, [](const QelPipingBoltNutCode& family) { return family.Code(); });
}

}  // namespace quelmarin
