#pragma once
// For the tools that use paths through the platform layer's drive mapping.
// When the drives are refused as a whole (no QEL_DRIVE_ROOT, and the user's
// default folder of drives refused: WinDriveFolder.h), every call on a path
// on a drive or a share fails, and the first failure says nothing of why,
// nor does the platform layer, which prints nothing itself: the tool gives
// the refusal as its reason instead.

#include <initializer_list>
#include <string>

#include "platform/windows/WinDriveFolder.h"

namespace quelmarin {
namespace tools {

// Whether a Windows path lies, or may lie, on a drive or a share: one with a
// drive letter or a network path, and a relative one (its current folder
// may be on a drive); not a path from the POSIX root ("\a\b"), as the
// mapping writes a POSIX path that lies on no drive.
inline bool MayLieOnADrive(const std::wstring& path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.empty()) return false;
    return !(separator(path[0]) && !(path.size() > 1 && separator(path[1])));
}

// The reason to give when a call on the paths failed: the drives' refusal
// when one of them may lie on a drive and the drives are refused, else the
// failure's own text.
inline std::string ReasonOnDrives(const std::string& failure, std::initializer_list<std::wstring> paths) {
    for (const std::wstring& path : paths) {
        if (!MayLieOnADrive(path)) continue;
        const std::string refusal = platform::DrivesRefusal();
        return refusal.empty() ? failure : refusal;
    }
    return failure;
}

}  // namespace tools
}  // namespace quelmarin
