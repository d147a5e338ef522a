/*
 * Sets up the units cache, fetched on construction under the unit record's plural key, and finds a
 * unit by its exact name.
 */
#include "common/caches/QelModelUnitGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

QelModelUnitGlobal::QelModelUnitGlobal() : QelAppServerCacheGlobal<QelModelUnit>(QelModelUnit::PluralKey(), kLoadNow) {}

std::shared_ptr<QelModelUnit> QelModelUnitGlobal::FindByName(const QelString& name) {
    return FindByKey(name, [](const QelModelUnit& unit) { return unit.GetName(); });
}

}  // namespace quelmarin
