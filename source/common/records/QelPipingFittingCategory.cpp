/*
 * Builds fitting category records from a row of the host's fitting category table or from a JSON
 * object, and writes them back to a table row or JSON. A table row yields one record per category
 * name, each sharing the row's icon file and valve flag. JSON carries the id, name and symbol
 * path. The valve flag is set only by the table and the three-argument constructor. IsCategoryFile
 * compares the symbol file with the fixed list of the host's own symbol names.
 */
#include "common/records/QelPipingFittingCategory.h"

#include "common/files/QelValueJson.h"

namespace quelmarin {

namespace {

// The symbol files that the host itself provides for fitting categories.
const wchar_t* const kHostSymbolFiles[] = {
    L"fit_assembly", L"fit_branch", L"fit_elbow", L"fit_flange",   L"fit_general",
    L"fit_nobreak",  L"fit_red",    L"fit_valve", L"fit_hose_str", L"fit_hose_elb",
};

}  // namespace

QelPipingFittingCategory::QelPipingFittingCategory(const QelString& categoryName) : m_categoryName(categoryName) {}

QelPipingFittingCategory::QelPipingFittingCategory(const QelString& categoryName, const QelFile& symbolFile,
                                                   const bool& valve)
    : m_categoryName(categoryName), m_symbolFile(symbolFile), m_valve(valve) {}

QelPipingFittingCategory::QelPipingFittingCategory(const QelJsonValue& value) { FromJson(value); }

QelString QelPipingFittingCategory::GetCategoryName(const QelPipingFittingCategory* record) {
    return record != nullptr ? record->m_categoryName : QelString();
}

QelFile QelPipingFittingCategory::GetSymbolFile(const QelPipingFittingCategory* record) {
    return record != nullptr ? record->m_symbolFile : QelFile();
}

bool QelPipingFittingCategory::IsCategoryFile() const {
    // The path is lowered so a stored "FIT_ELBOW" matches "fit_elbow". The comparison is with the
    // whole path, so a file given with a folder or with an extension, such as "fit_elbow.sym",
    // does not match.
    const QelString path = m_symbolFile.GetFullPath().MakeLower();
    for (const wchar_t* name : kHostSymbolFiles) {
        if (path == name) return true;
    }
    return false;
}

std::vector<QelPipingFittingCategory> QelPipingFittingCategory::FromTable(const QelRowMap& row) {
    std::vector<QelPipingFittingCategory> categories;
    // Symbol file, valve flag and names are gathered over the whole row before any record is made.
    // The cells may therefore come in any order, and every category of the row gets the same file
    // and flag.
    QelFile symbolFile;
    bool valve = false;
    std::vector<QelString> names;
    for (const auto& cell : row) {
        // Cells with an empty header or no value are skipped, so an earlier value of the same kind
        // stays in place.
        if (cell.first.empty() || !cell.second.HasValue()) continue;
        const QelString text = cell.second.ToString();
        if (cell.first == L"ICON_BITMAP") {
            symbolFile = QelFile(text);
        } else if (cell.first == L"FITTING_CATEGORY") {
            // A cell such as "elbow,tee" becomes two names. A text without a comma becomes one
            // name as it stands.
            if (text.ContainsChar(',')) {
                names = text.Split(',', true);
            } else {
                names.push_back(text);
            }
        } else if (cell.first == L"VALVE_NUMBER") {
            // An empty text keeps the flag false instead of being passed to ToBool.
            if (!text.empty()) valve = text.ToBool();
        }
    }
    // With no FITTING_CATEGORY names, the symbol file and valve flag are dropped and the list
    // comes back empty.
    for (const QelString& name : names) categories.emplace_back(name, symbolFile, valve);
    return categories;
}

std::vector<QelValue> QelPipingFittingCategory::ToTableRow() const {
    // There is one cell for each column, ICON_BITMAP, FITTING_CATEGORY and VALVE_NUMBER. The third
    // is never filled, so the valve flag does not reach the row.
    std::vector<QelValue> cells(3);
    if (m_symbolFile.IsSet()) {
        QelString fileName = m_symbolFile.GetName();
        // Name and extension are joined with a dot, so "fit_elbow" and "sym" give "fit_elbow.sym".
        // The folder is not written.
        if (!m_symbolFile.GetExtension().empty()) fileName += L"." + m_symbolFile.GetExtension();
        cells[0] = QelValue(fileName);
    }
    if (!m_categoryName.empty()) cells[1] = QelValue(m_categoryName);
    return cells;
}

QelError QelPipingFittingCategory::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"category_name", m_categoryName);
    QelString symbolFile;
    // The path is parsed only when the member was read, so a missing or non-string "symbol_file"
    // keeps the file already held.
    if (!QelValueJson::GetValueString(value, L"symbol_file", symbolFile).IsError()) {
        m_symbolFile = QelFile(symbolFile);
    }
    return QelError(0);
}

QelError QelPipingFittingCategory::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    // An id below 0, an empty name and an unset file are all left out. Reading the output back
    // into an existing record then keeps those fields as they were.
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_categoryName.empty()) {
        value.AddMember(L"category_name", QelValueJson::MakeString(m_categoryName, allocator), allocator);
    }
    if (m_symbolFile.IsSet()) {
        value.AddMember(L"symbol_file", QelValueJson::MakeString(m_symbolFile.GetFullPath(), allocator), allocator);
    }
    return QelError(0);
}

}  // namespace quelmarin
