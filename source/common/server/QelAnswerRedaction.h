#pragma once

#include <vector>

#include "common/foundation/QelString.h"

namespace quelmarin {

// An answer text made fit for a QelError message or a log line: credentials
// the service echoes back ("authentication_token", "password", "token"
// members, at any depth) are replaced by "[hidden]", and so is every
// occurrence of the given secrets (the current token, a password). A text
// without any of them comes back unchanged.
QelString RedactAnswer(const QelString& answer, const std::vector<QelString>& secrets);

}  // namespace quelmarin
