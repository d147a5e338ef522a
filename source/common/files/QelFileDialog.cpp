/*
 * Turns a list of file types into the platform's file-dialog request, and the picked path back
 * into a QelFile. Show builds one filter per type and starts on the first filter, with the first
 * type's first extension as the default. It gives an empty path for the NONE operation or for any
 * outcome other than a pick. GetExtensionPattern and CollectExtensions flatten the types'
 * extensions, and BrowseForFolder asks for a file-system folder and hands back a path ending in a
 * backslash.
 */
#include "common/files/QelFileDialog.h"

#include <set>

namespace quelmarin {

namespace {

// The names of at most this many patterns are listed in a filter's name; the
// rest are only in its pattern.
const size_t kPatternsInName = 4;

// The dialog's filters: one per type, named "Label (*.a;*.b;*.c;*.d; ... )"
// with the whole pattern "*.a;*.b;...", or "All Files (*.*)" without types.
std::vector<platform::FileDialogFilter> BuildFilters(const QelFileTypeList& types) {
    std::vector<platform::FileDialogFilter> filters;
    if (types.empty()) {
        filters.push_back({L"All Files (*.*)", L"*.*"});
        return filters;
    }
    filters.reserve(types.size());
    for (const QelFileType& type : types) {
        const std::vector<QelString> extensions = type.GetExtensions();
        // A type without a label is named by DescribeExtensions instead.
        std::wstring name = type.GetLabel().empty() ? QelFileType::DescribeExtensions(extensions)
                                                    : type.GetLabel();
        name += L" (";
        std::wstring pattern;
        for (size_t j = 0; j < extensions.size(); ++j) {
            std::wstring piece = L"*." + extensions[j];
            if (j + 1 < extensions.size()) piece += L";";
            pattern += piece;
            // Exactly four extensions are listed in full with no " ... ", and a fifth or later
            // adds it once; extensions "a" and "b" under label "Parts" give the name "Parts
            // (*.a;*.b)" and the pattern "*.a;*.b".
            if (j < kPatternsInName) {
                name += piece;
            } else if (j == kPatternsInName) {
                name += L" ... ";
            }
        }
        name += L")";
        filters.push_back({name, pattern});
    }
    return filters;
}

}  // namespace

QelFile QelFileDialog::Show() const {
    platform::FileDialogRequest request;
    if (!DialogKindOf(m_operation, request.kind)) return QelFile();
    request.filters = BuildFilters(m_types);
    // Index 0 selects the first filter, which belongs to the first type.
    request.fileTypeIndex = 0;
    if (!m_types.empty() && !m_types.front().GetExtensions().empty()) {
        request.defaultExtension = m_types.front().GetExtensions().front();
    }
    std::wstring picked;
    if (platform::ShowFileDialog(request, picked) != platform::DialogOutcome::Picked) return QelFile();
    return QelFile(QelString(picked));
}

// The new operation is kept for later Show calls too.
QelFile QelFileDialog::ShowAs(QelFileDialogOperation operation) {
    m_operation = operation;
    return Show();
}

QelString QelFileDialog::GetExtensionPattern() const {
    const std::vector<QelString> all = CollectExtensions(m_types);
    // The set drops duplicates and sorts with case counting: types {prt, asm} and {prt} give
    // "*.asm,*.prt", joined by commas, unlike the dialog's semicolons.
    const std::set<std::wstring> unique(all.begin(), all.end());
    QelString pattern;
    for (const std::wstring& extension : unique) {
        if (!pattern.empty()) pattern += L",";
        pattern += L"*." + extension;
    }
    return pattern;
}

bool QelFileDialog::DialogKindOf(QelFileDialogOperation operation, platform::FileDialogKind& kind) {
    switch (operation) {
        case QelFileDialogOperation::OPEN: kind = platform::FileDialogKind::Open; return true;
        case QelFileDialogOperation::SAVE: kind = platform::FileDialogKind::Save; return true;
        case QelFileDialogOperation::NONE: break;
    }
    return false;
}

QelFileDialogOperation QelFileDialog::OperationOf(platform::FileDialogKind kind) {
    switch (kind) {
        case platform::FileDialogKind::Open: return QelFileDialogOperation::OPEN;
        case platform::FileDialogKind::Save: return QelFileDialogOperation::SAVE;
        // A folder dialog has no open-or-save counterpart.
        case platform::FileDialogKind::Folder: break;
    }
    return QelFileDialogOperation::NONE;
}

std::vector<QelString> CollectExtensions(const QelFileTypeList& types) {
    // Duplicates are kept, in the order of the types.
    std::vector<QelString> extensions;
    for (const QelFileType& type : types) {
        const std::vector<QelString> own = type.GetExtensions();
        extensions.insert(extensions.end(), own.begin(), own.end());
    }
    return extensions;
}

QelFile BrowseForFolder(const QelString& initialFolder) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.title = L"Browse for folder...";
    request.initialFolder = initialFolder;
    request.flags = platform::BIF_RETURNONLYFSDIRS | platform::BIF_NEWDIALOGSTYLE;
    std::wstring picked;
    // A cancelled dialog and an empty pick both give an empty path.
    if (platform::ShowFileDialog(request, picked) != platform::DialogOutcome::Picked || picked.empty()) {
        return QelFile();
    }
    // The wide path as the shell gives it: a narrow copy would lose every
    // character outside the system code page.
    if (picked.back() != L'\\') picked += L'\\';
    // With the trailing backslash, Parse reads the whole text as a directory with no name even
    // when the folder cannot be read back from the disk.
    return QelFile(QelString(picked));
}

}  // namespace quelmarin
