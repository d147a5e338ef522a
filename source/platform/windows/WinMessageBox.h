#pragma once

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// Box types (the low four bits pick the buttons).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
// Default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;

// Button ids a box returns; 0 when the box could not be shown.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Shows a modal box and returns the id of the button pressed.
// Answers come, in this order, from: the "cannot be shown" mode (0), the
// scripted answers (first pushed, first used), the default answer when one is
// set. With none of these (a run without tests) the box is written to stderr
// and answered with its default button (the one the style's default-button
// flag picks, as Enter would), so a run without a person goes on.
int MessageBoxShow(const std::wstring& text, const std::wstring& title, unsigned style);

// One box as it was asked for.
struct MessageBoxRecord {
    std::wstring text;
    std::wstring title;
    unsigned style = 0;
    int answer = 0;
};

// Test controls.
void PushMessageBoxAnswer(int buttonId);
void SetMessageBoxDefaultAnswer(int buttonId);
void SetMessageBoxUnavailable(bool unavailable);
std::vector<MessageBoxRecord> MessageBoxesShown();
// Forgets the script, the default answer, the mode and the boxes shown.
void ResetMessageBoxes();

}  // namespace platform
}  // namespace quelmarin
