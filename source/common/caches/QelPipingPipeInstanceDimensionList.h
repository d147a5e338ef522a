#pragma once

#include <memory>

#include "common/caches/QelPipingRecordList.h"
#include "common/records/QelPipingPipeInstanceDimension.h"
#include "common/records/QelPipingSchedule.h"
#include "common/records/QelPipingSize.h"

namespace quelmarin {

// The organization's pipe instance dimensions, fetched when the object is
// created.
class QelPipingPipeInstanceDimensionList final
    : public QelPipingRecordList<QelPipingPipeInstanceDimensionList, QelPipingPipeInstanceDimension> {
public:
    QelPipingPipeInstanceDimensionList() = default;
    ~QelPipingPipeInstanceDimensionList() = default;

    // The first listed record whose size equals the given size and whose
    // schedule equals the given schedule (record equality, not identity); a
    // new default record when either is invalid or none matches. No refresh.
    RecordPtr FindBySizeAndSchedule(const std::shared_ptr<QelPipingSize>& size,
                                    const std::shared_ptr<QelPipingSchedule>& schedule) const;

    // CreateNew posts the unsaved records with a valid size and schedule;
    // PruneNew drops the incomplete ones.
    static bool IsPostable(const QelPipingPipeInstanceDimension& record);
};

}  // namespace quelmarin
