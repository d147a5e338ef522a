#pragma once

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The launcher's result: a QelError paired with the toolkit error code that
// the host understands. The pairing goes through two fixed tables, so a
// result built from either side carries both. It has failed when its toolkit
// error is not 0; the QelError part is not consulted for that.
class QelLauncherResult : public QelError {
public:
    QelLauncherResult() = default;
    // The toolkit error follows from the code; the message stays.
    QelLauncherResult(const QelError& error);
    // From a code (QelErrorCode::CANT_ACCESS): the same as from a QelError
    // with that code.
    QelLauncherResult(QelErrorCode::Value code);
    // From a toolkit error (-33): the code follows from it, the message is
    // empty.
    explicit QelLauncherResult(int toolkitError);
    QelLauncherResult(const QelLauncherResult&) = default;
    QelLauncherResult& operator=(const QelLauncherResult&) = default;

    bool IsFailed() const { return m_toolkitError != 0; }
    int GetToolkitError() const { return m_toolkitError; }

    // Equal codes (messages ignored), or equal toolkit errors.
    bool operator==(const QelError& other) const { return GetCode() == other.GetCode(); }
    bool operator==(int toolkitError) const { return m_toolkitError == toolkitError; }
    bool operator!=(int toolkitError) const { return m_toolkitError != toolkitError; }

    // Code to toolkit error: -1 for any code outside the table.
    static int ToToolkitError(int code);
    // Toolkit error to code: the inverse of the table, 1 for anything else
    // (-1 included).
    static int FromToolkitError(int toolkitError);

private:
    int m_toolkitError = 0;
};

}  // namespace quelmarin
