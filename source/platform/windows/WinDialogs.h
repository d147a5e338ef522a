#pragma once

#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// Folder browser flags.
constexpr unsigned long BIF_RETURNONLYFSDIRS = 0x1;
constexpr unsigned long BIF_NEWDIALOGSTYLE = 0x40;

enum class FileDialogKind { Open = 1, Save = 2, Folder = 3 };

// One entry of a dialog's file-type list: the name shown and its patterns
// ("*.csv" or "*.doc;*.docx").
struct FileDialogFilter {
    std::wstring name;
    std::wstring pattern;
};

// Everything a dialog is shown with. Empty texts mean the dialog's own
// default (no title of ours, no start folder, no default extension).
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::wstring title;
    std::wstring initialFolder;
    std::wstring defaultExtension;
    std::vector<FileDialogFilter> filters;
    unsigned fileTypeIndex = 0;
    unsigned long flags = 0;  // the folder browser's BIF_ flags
};

enum class DialogOutcome {
    Picked,     // the user chose a path
    Cancelled,  // the user closed the dialog
    Failed,     // the dialog could not be shown
};

// Shows a modal open or save dialog, or the folder browser, and gives the
// path picked (Windows grammar; a folder without its trailing "\").
// Outcomes come from the script that tests push, in order; with no script
// (a run without tests) the dialog is written to stderr and cancelled, since
// nobody is there to pick.
DialogOutcome ShowFileDialog(const FileDialogRequest& request, std::wstring& pickedPath);

// Test controls.
void PushDialogPick(const std::wstring& path);
void PushDialogCancel();
void PushDialogFailure();
// Every request shown (also those that failed), in order, while the call log
// records (WinCallLog.h).
std::vector<FileDialogRequest> DialogsShown();
void ResetDialogs();

}  // namespace platform
}  // namespace quelmarin
