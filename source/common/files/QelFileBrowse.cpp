// The dialog operations of QelFile.

#include "common/files/QelFile.h"
#include "platform/windows/WinDialogs.h"

namespace quelmarin {

namespace {

// The type list a plain path offers: its own extension, or none (all files).
QelFileTypeList OwnTypes(const QelString& extension) {
    QelFileTypeList types;
    if (!extension.empty()) types.push_back(QelFileType(extension + L" File", extension));
    return types;
}

// The dialog's filters: one per type, "Label (*.a;*.b;*.c;*.d; ... )" with
// the full pattern "*.a;*.b;...", or "All Files (*.*)" without types. The
// first extension of the first type is the default extension.
platform::FileDialogRequest BuildRequest(platform::FileDialogKind kind,
                                         const QelFileTypeList& types) {
    platform::FileDialogRequest request;
    request.kind = kind;
    if (types.empty()) {
        request.filters.push_back({L"All Files (*.*)", L"*.*"});
        return request;
    }
    for (const QelFileType& type : types) {
        const std::vector<QelString> extensions = type.GetExtensions();
        std::wstring name = type.GetLabel() + L" (";
        std::wstring pattern;
        for (size_t j = 0; j < extensions.size(); ++j) {
            std::wstring piece = L"*." + extensions[j];
            if (j + 1 < extensions.size()) piece += L";";
            pattern += piece;
            if (j < 4) {
                name += piece;
            } else if (j == 4) {
                name += L" ... ";
            }
        }
        name += L")";
        request.filters.push_back({name, pattern});
    }
    const std::vector<QelString> first = types.front().GetExtensions();
    if (!first.empty()) request.defaultExtension = first.front();
    return request;
}

QelFile ShowDialog(platform::FileDialogKind kind, const QelFileTypeList& types) {
    std::wstring picked;
    if (platform::ShowFileDialog(BuildRequest(kind, types), picked) !=
        platform::DialogOutcome::Picked) {
        return QelFile();
    }
    return QelFile(QelString(picked));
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
    return ShowDialog(platform::FileDialogKind::Open, types);
}

QelFile QelFile::ShowSaveDialog(const QelFileTypeList& types) {
    return ShowDialog(platform::FileDialogKind::Save, types);
}

}  // namespace quelmarin
