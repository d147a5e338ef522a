#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// The entry of a POSIX folder ("" for the current directory) whose name
// equals the name whatever its letter case (WinCaseMapping.h): the smallest
// such name by byte order when several differ only in case; the name itself
// when none does (or the folder cannot be read).
//
// Every call reads the folder: nothing is kept between calls, so a change
// made by anyone (another process, another machine on a network share) is
// seen by the next look-up.
std::string FindEntryNameIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace platform
}  // namespace quelmarin
