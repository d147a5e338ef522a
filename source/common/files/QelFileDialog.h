#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/foundation/QelString.h"
#include "platform/windows/WinDialogs.h"

namespace quelmarin {

// Which file dialog to show.
enum class QelFileDialogOperation : int { NONE = 0, OPEN = 1, SAVE = 2 };

// One modal open or save dialog with the file types it offers. Nothing is
// set on the dialog beyond its types and default extension: title, start
// folder and overwrite prompt are the dialog's own.
class QelFileDialog {
public:
    QelFileDialog() = default;
    QelFileDialog(const QelFileTypeList& types, QelFileDialogOperation operation)
        : m_operation(operation), m_types(types) {}

    void AddFileType(const QelFileType& type) { m_types.push_back(type); }
    QelFileDialogOperation GetOperation() const { return m_operation; }
    const QelFileTypeList& GetFileTypes() const { return m_types; }

    // The file the user picked, or an empty path after a cancel, a failure,
    // or with the operation NONE (no dialog is shown then).
    QelFile Show() const;
    QelFile ShowAs(QelFileDialogOperation operation);

    // Every extension of every type once, in character order, as
    // "*.csv,*.txt"; empty without types.
    QelString GetExtensionPattern() const;

    // The dialog that shows an operation: false for NONE.
    static bool DialogKindOf(QelFileDialogOperation operation, platform::FileDialogKind& kind);
    // The reverse; the folder browser is no file dialog (NONE).
    static QelFileDialogOperation OperationOf(platform::FileDialogKind kind);

private:
    QelFileDialogOperation m_operation = QelFileDialogOperation::NONE;
    QelFileTypeList m_types;
};

// The extensions of all types one after the other, repeats kept.
std::vector<QelString> CollectExtensions(const QelFileTypeList& types);

// The folder browser, opened on the initial folder: the folder picked (as a
// directory path), or an empty path after a cancel.
QelFile BrowseForFolder(const QelString& initialFolder);

}  // namespace quelmarin
