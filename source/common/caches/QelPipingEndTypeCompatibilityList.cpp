#include "common/caches/QelPipingEndTypeCompatibilityList.h"

namespace quelmarin {

bool QelPipingEndTypeCompatibilityList::IsPrunable(const QelPipingEndTypeCompatibility& record) {
    return !QelPipingEndType::IsValid(record.GetFirstEndType());
}

bool QelPipingEndTypeCompatibilityList::IsPostable(const QelPipingEndTypeCompatibility& record) {
    return QelPipingEndType::IsValid(record.GetFirstEndType());
}

}  // namespace quelmarin
