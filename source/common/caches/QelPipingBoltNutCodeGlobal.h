#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelPipingBoltNutCode.h"

namespace quelmarin {

// The organization's bolt-nut families with their instances, fetched from the
// web service when the object is created. Its cache file is named after
// "bolt_nut_codes", while the records live under "bolt_nut_families" on the
// web service.
class QelPipingBoltNutCodeGlobal final : public QelAppServerCacheGlobal<QelPipingBoltNutCode>,
                                         public QelCacheSingleton<QelPipingBoltNutCodeGlobal> {
public:
    // Resource text "bolt_nut_codes"; the list is fetched at once.
    QelPipingBoltNutCodeGlobal();
    ~QelPipingBoltNutCodeGlobal() = default;

    static const QelString& ResourceText();

    // The first cached family whose code (not its name) is exactly the given
    // text; a new default family (id -1, not added) for an empty text or a
    // miss.
    std::shared_ptr<QelPipingBoltNutCode> FindByCode(const QelString& code);
};

}  // namespace quelmarin
