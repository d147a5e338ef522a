/*
 * Maps characters to upper case with a binary search over a table of runs sorted by first, then
 * folds whole strings and compares names with that mapping.
 */
#include "platform/windows/WinCaseMapping.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quelmarin {
namespace platform {

namespace {

// A run covers the codes from first to last that lie a multiple of step beyond first; each maps to
// itself plus delta.
struct CaseRun {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t step;
    std::int32_t delta;
};

// scripts/make-case-table.py writes this table; it is sorted by first.
constexpr CaseRun kCaseRuns[] = {
#include "platform/windows/WinCaseTable.inc"
};

}  // namespace

wchar_t FoldCase(wchar_t c) {
    // ASCII takes no table lookup: only a to z change, by -0x20, so 'q' (0x71) becomes 'Q' (0x51).
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
    const std::uint32_t code = static_cast<std::uint32_t>(c);
    // The last run that starts at or before the character.
    const CaseRun* run = std::upper_bound(std::begin(kCaseRuns), std::end(kCaseRuns), code,
                                          [](std::uint32_t value, const CaseRun& r) { return value < r.first; });
    if (run == std::begin(kCaseRuns)) return c;
    --run;
    // With first 0x100 and step 2, code 0x101 leaves a remainder of 1 and stays itself.
    if (code > run->last || (code - run->first) % run->step != 0) return c;
    // Widening to 64 bits lets a negative delta subtract from the unsigned code as a signed sum.
    return static_cast<wchar_t>(static_cast<std::int64_t>(code) + run->delta);
}

std::wstring FoldCase(const std::wstring& text) {
    std::wstring folded = text;
    for (wchar_t& c : folded) c = FoldCase(c);
    return folded;
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equal characters skip both lookups.
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

}  // namespace platform
}  // namespace quelmarin
