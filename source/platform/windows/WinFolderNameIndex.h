#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// The upper-case form of a character, as Windows compares names.
wchar_t FoldCase(wchar_t c);

// The entry of a POSIX folder ("" for the current directory) whose name
// equals the name whatever its letter case: the smallest such name by byte
// order when several differ only in case; the name itself when none does (or
// the folder cannot be read).
//
// A folder's names are read once and kept in an index (folded name -> real
// names) for the most recently searched folders. The index follows the
// folder's changes, whoever makes them, through the kernel's change
// notifications, so one look-up costs the same whatever the folder's size.
// Where notifications cannot be had, every look-up reads the folder.
std::string FindEntryNameIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace platform
}  // namespace quelmarin
