#pragma once

#include <string>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// How the temporary file that takes the target's place is created.
enum class QelNewFileAccess {
    Inherited,  // as any new file of the user
    OwnerOnly,  // readable and writable by its owner alone (files that hold a secret)
};

// The bytes with each line feed as CR LF, as a Windows text-mode write puts
// them on the disk.
std::string QelWithCrLf(const std::string& bytes);

// Writes the bytes to a new temporary file beside the target
// ("<target>.<process id>-<count>.tmp"), puts them on the disk and renames it
// over the target, so the target is either the old file or the whole new one,
// also after a crash or a power loss. A file that is replaced keeps its access
// rights (with Inherited); with OwnerOnly the file is never readable by anyone
// else, not even while it is written. Temporaries of the same target that a
// writer left behind when it was stopped are removed first (not those of a
// process that still runs). cannotCreateCode when the temporary file cannot be
// created (a missing folder is not made), 24 when it cannot be written whole,
// 16 when it cannot replace the target (a read-only one included); the target
// stays as it was on every failure.
QelError QelReplaceFile(const QelString& target, const std::string& bytes, int cannotCreateCode,
                        QelNewFileAccess access = QelNewFileAccess::Inherited);

}  // namespace quelmarin
