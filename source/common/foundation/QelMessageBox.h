#pragma once

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// Modal message boxes over the active window; the button pressed comes back
// as a result code, so a user's answer is handled like any other result.
// Every function takes the message text, then the caption.
namespace QelMessageBox {

// OK only; always 0.
QelError Show(const QelString& text, const QelString& caption);
// Yes/No, warning icon, No as default: Yes 0, No 13. A box that cannot be
// shown is a No (13), so nothing goes ahead unconfirmed.
QelError AskYesNo(const QelString& text, const QelString& caption);
// The same box; true only when the user pressed Yes (a box that cannot be
// shown is a No, so nothing goes ahead unconfirmed).
bool ConfirmYesNo(const QelString& text, const QelString& caption);
// Yes/No/Cancel, warning icon, No as default: Yes 0, No 13, Cancel (and
// Escape) 4; a box that cannot be shown is a Cancel (4).
QelError AskYesNoCancel(const QelString& text, const QelString& caption);
// Cancel/Try Again/Continue, warning icon, Try Again as default: Cancel 4,
// Try Again 21, Continue 22; a box that cannot be shown is a Cancel (4).
QelError AskCancelTryContinue(const QelString& text, const QelString& caption);

}  // namespace QelMessageBox

}  // namespace quelmarin
