/*
 * Lets the shared list post only compatibilities whose first end type is valid.
 */
#include "common/caches/QelPipingEndTypeCompatibilityList.h"

namespace quelmarin {

bool QelPipingEndTypeCompatibilityList::IsPostable(const QelPipingEndTypeCompatibility& record) {
    return QelPipingEndType::IsValid(record.GetFirstEndType());
}

}  // namespace quelmarin
