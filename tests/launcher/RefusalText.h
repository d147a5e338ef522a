#pragma once
// What a refusal of the drives must name, whatever its wording: the folder
// of drives, the folder on its way that others may write, and the variable
// that is the way out.

#include <string>

namespace quelmarin {
namespace testing {

// What the text does not name, one item a line; empty when it names all.
// The refused folder must appear as itself, not only as the start of a
// longer path (the folder of drives lies below it).
inline std::string RefusalLacks(const std::string& text, const std::string& drives, const std::string& refused) {
    std::string lacks;
    if (text.find(drives) == std::string::npos) lacks += "the folder of drives " + drives + "\n";
    bool named = false;
    for (size_t at = text.find(refused); at != std::string::npos && !named; at = text.find(refused, at + 1)) {
        named = at + refused.size() == text.size() || text[at + refused.size()] != '/';
    }
    if (!named) lacks += "the refused folder " + refused + "\n";
    if (text.find("QEL_DRIVE_ROOT") == std::string::npos) lacks += "QEL_DRIVE_ROOT\n";
    return lacks;
}

}  // namespace testing
}  // namespace quelmarin
