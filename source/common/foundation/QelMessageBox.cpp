/*
 * Shows each box through the platform message-box call and turns the button id it returns into a
 * result code or a flag. The asking functions test only the ids they name, so any other id, a
 * failed box among them, takes the No or Cancel branch. Show ignores the id and always reports
 * success.
 */
#include "common/foundation/QelMessageBox.h"

#include "platform/windows/WinMessageBox.h"

namespace quelmarin {
namespace QelMessageBox {

namespace {

// Shared by AskYesNo and ConfirmYesNo, so both show the same box with No preselected.
constexpr unsigned kYesNoStyle = platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2;

}  // namespace

QelError Show(const QelString& text, const QelString& caption) {
    platform::MessageBoxShow(text, caption, platform::MB_OK);
    return QelError(QelErrorCode::NO_ERROR);
}

QelError AskYesNo(const QelString& text, const QelString& caption) {
    const int button = platform::MessageBoxShow(text, caption, kYesNoStyle);
    // Only IDYES counts as consent. Any other id, whether No or a failure value, becomes
    // NO_CHANGE.
    if (button == platform::IDYES) return QelError(QelErrorCode::NO_ERROR);
    return QelError(QelErrorCode::NO_CHANGE);
}

bool ConfirmYesNo(const QelString& text, const QelString& caption) {
    return platform::MessageBoxShow(text, caption, kYesNoStyle) == platform::IDYES;
}

QelError AskYesNoCancel(const QelString& text, const QelString& caption) {
    const int button = platform::MessageBoxShow(
        text, caption, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
    switch (button) {
        case platform::IDYES: return QelError(QelErrorCode::NO_ERROR);
        case platform::IDNO: return QelError(QelErrorCode::NO_CHANGE);
        // Cancel, Escape and any id not named above all end here.
        default: return QelError(QelErrorCode::USER_ABORT);
    }
}

QelError AskCancelTryContinue(const QelString& text, const QelString& caption) {
    const int button = platform::MessageBoxShow(
        text, caption, platform::MB_CANCELTRYCONTINUE | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
    switch (button) {
        case platform::IDTRYAGAIN: return QelError(QelErrorCode::TRY_AGAIN);
        case platform::IDCONTINUE: return QelError(QelErrorCode::PLEASE_CONTINUE);
        default: return QelError(QelErrorCode::USER_ABORT);
    }
}

}  // namespace QelMessageBox
}  // namespace quelmarin
