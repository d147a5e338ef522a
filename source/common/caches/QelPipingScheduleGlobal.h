#pragma once

#include <memory>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/caches/QelCacheSingleton.h"
#include "common/foundation/QelString.h"
#include "common/records/QelPipingSchedule.h"

namespace quelmarin {

// The organization's schedules, fetched from the web service when the object is created.
class QelPipingScheduleGlobal final : public QelAppServerCacheGlobal<QelPipingSchedule>,
                                      public QelCacheSingleton<QelPipingScheduleGlobal> {
public:
    // Resource text: the record's plural key; the list is fetched at once.
    QelPipingScheduleGlobal();
    ~QelPipingScheduleGlobal() = default;

    // The first cached record whose value is exactly the given text; a new
    // default record (id -1, not added) for an empty text or a miss.
    std::shared_ptr<QelPipingSchedule> FindByValue(const QelString& value);
};

}  // namespace quelmarin
