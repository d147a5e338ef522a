// The dialog operations of QelFile.

#include "common/files/QelFile.h"
#include "common/files/QelFileDialog.h"

namespace quelmarin {

namespace {

// The type list a plain path offers: its own extension, labelled
// "<extension> File", or none at all (the dialog then offers all files).
QelFileTypeList OwnTypes(const QelString& extension) {
    QelFileTypeList types;
    if (!extension.empty()) types.push_back(QelFileType(extension + L" File", extension));
    return types;
}

}  // namespace

QelError QelFile::BrowseOpen() {
    const QelFile picked = ShowOpenDialog(OwnTypes(m_extension));
    if (!picked.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    *this = picked;
    return QelError();
}

QelError QelFile::BrowseSave() {
    const QelFile picked = ShowSaveDialog(OwnTypes(m_extension));
    if (!picked.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    *this = picked;
    return QelError();
}

// The copy's or move's own result is not reported: the caller gets the file
// picked and can ask the disk.
QelFile QelFile::CopyVia() {
    const QelFile picked = ShowSaveDialog(OwnTypes(m_extension));
    if (picked.IsSet()) CopyTo(picked);
    return picked;
}

QelFile QelFile::MoveVia() {
    const QelFile picked = ShowSaveDialog(OwnTypes(m_extension));
    if (picked.IsSet()) MoveTo(picked);
    return picked;
}

QelFile QelFile::ShowOpenDialog(const QelFileTypeList& types) {
    return QelFileDialog(types, QelFileDialogOperation::OPEN).Show();
}

QelFile QelFile::ShowSaveDialog(const QelFileTypeList& types) {
    return QelFileDialog(types, QelFileDialogOperation::SAVE).Show();
}

}  // namespace quelmarin
