/*
 * Sets up the schedule cache, fetched on construction under the record's plural key, and finds
 * schedules by exact value.
 */
#include "common/caches/QelPipingScheduleGlobal.h"

namespace quelmarin {

namespace {
const bool kLoadNow = true;
}

QelPipingScheduleGlobal::QelPipingScheduleGlobal()
    : QelAppServerCacheGlobal<QelPipingSchedule>(QelPipingSchedule::PluralKey(), kLoadNow) {}

std::shared_ptr<QelPipingSchedule> QelPipingScheduleGlobal::FindByValue(const QelString& value) {
    return FindByKey(value, [](const QelPipingSchedule& record) { return record.Value(); });
}

}  // namespace quelmarin
