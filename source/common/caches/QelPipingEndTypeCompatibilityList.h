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

    // CreateNew posts the unsaved records with a valid first end type;
    // PruneNew drops the others.
    static bool IsPostable(const QelPipingEndTypeCompatibility& record);
};

}  // namespace quelmarin
