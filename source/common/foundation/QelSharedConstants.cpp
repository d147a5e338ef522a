/*
 * Implements the single function of the constants namespace. HasCsvExtension compares the tail
 * from the last dot, so "a.b.csv" matches, while "a.csv.bak" and "a.CSV" do not.
 */
#include "common/foundation/QelSharedConstants.h"

#include <cwchar>

#include "common/foundation/QelStringUtil.h"

namespace quelmarin {
namespace QelSharedConstants {

bool HasCsvExtension(const wchar_t* name) {
    if (name == nullptr) return false;
    const std::size_t dot = QelStringUtil::FindLastDot(name);
    if (dot == std::wstring::npos) return false;
    return std::wcscmp(name + dot, CSV_EXTENSION) == 0;
}

}  // namespace QelSharedConstants
}  // namespace quelmarin
