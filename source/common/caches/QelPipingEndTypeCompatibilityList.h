#pragma once

#include "common/caches/QelPipingRecordList.h"
#include "common/records/QelPipingEndTypeCompatibility.h"

namespace quelmarin {

// The organization's end-type compatibilities, fetched when the object is
// created.
class QelPipingEndTypeCompatibilityList final
    : public QelPipingRecordList<QelPipingEndTypeCompatibilityList, QelPipingEndTypeCompatibility> {
public:
    QelPipingEndTypeCompatibilityList() = default;
    ~QelPipingEndTypeCompatibilityList() = default;

    // PruneNew drops the unsaved records without a valid first end type;
    // CreateNew posts the unsaved records that have one.
    static bool IsPrunable(const QelPipingEndTypeCompatibility& record);
    static bool IsPostable(const QelPipingEndTypeCompatibility& record);
};

}  // namespace quelmarin
