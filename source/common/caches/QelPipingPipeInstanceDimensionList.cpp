/*
 * Finds a pipe dimension by its size and schedule pair, and lets the shared list post only valid
 * dimensions.
 */
#include "common/caches/QelPipingPipeInstanceDimensionList.h"

namespace quelmarin {

QelPipingPipeInstanceDimensionList::RecordPtr QelPipingPipeInstanceDimensionList::FindBySizeAndSchedule(
    const std::shared_ptr<QelPipingSize>& size, const std::shared_ptr<QelPipingSchedule>& schedule) const {
    // Both keys are checked before the loop dereferences them.
    if (!QelPipingSize::IsValid(size) || !QelPipingSchedule::IsValid(schedule)) return NewDefault();
    for (const RecordPtr& listed : m_records) {
        // Compares values, so an equal copy of a listed size or schedule matches too.
        if (*listed->GetSize() == *size && *listed->GetSchedule() == *schedule) return listed;
    }
    return NewDefault();
}

bool QelPipingPipeInstanceDimensionList::IsPostable(const QelPipingPipeInstanceDimension& record) {
    return QelPipingPipeInstanceDimension::IsValid(&record);
}

}  // namespace quelmarin
