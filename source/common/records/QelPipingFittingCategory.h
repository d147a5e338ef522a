#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"
#include "common/records/QelCatalogRecord.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A category of fittings as the host's fitting category table lists it
// (columns ICON_BITMAP, FITTING_CATEGORY, VALVE_NUMBER): its name, the symbol
// file of its icon and whether it is a valve. The category name is the key
// text. The valve flag travels only in the table, never in JSON.
class QelPipingFittingCategory : public QelCatalogRecord<QelPipingFittingCategory> {
public:
    static constexpr QelCreateListMode kCreateListMode = QelCreateListMode::ReportAtOnce;

    QelPipingFittingCategory() = default;
    explicit QelPipingFittingCategory(const QelString& categoryName);
    QelPipingFittingCategory(const QelString& categoryName, const QelFile& symbolFile, const bool& valve);
    // Defaults, then FromJson (its code dropped).
    explicit QelPipingFittingCategory(const QelJsonValue& value);
    QelPipingFittingCategory(const QelPipingFittingCategory&) = default;
    QelPipingFittingCategory& operator=(const QelPipingFittingCategory&) = default;
    ~QelPipingFittingCategory() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::FittingCategory; }
    QelString KeyText() const { return m_categoryName; }

    // Null-safe: an empty name and an empty path for null.
    static QelString GetCategoryName(const QelPipingFittingCategory* record);
    static QelFile GetSymbolFile(const QelPipingFittingCategory* record);

    const QelString& CategoryName() const { return m_categoryName; }
    const QelFile& SymbolFile() const { return m_symbolFile; }
    bool IsValve() const { return m_valve; }
    void SetCategoryName(const QelString& categoryName) { m_categoryName = categoryName; }
    void SetSymbolFile(const QelFile& symbolFile) { m_symbolFile = symbolFile; }
    void SetValve(const bool& valve) { m_valve = valve; }

    // The symbol file names one of the host's own fitting symbols
    // ("fit_elbow", ...; any case), given alone: no folder, no extension.
    bool IsCategoryFile() const;

    // The categories of one row of the fitting category table (header to
    // cell): one per name of the FITTING_CATEGORY cell (names separated by
    // commas, not trimmed), each with the row's symbol file and valve flag.
    // Empty cells are skipped; no names give an empty list.
    static std::vector<QelPipingFittingCategory> FromTable(const QelRowMap& row);
    // The cells ICON_BITMAP (the symbol file's name and extension, without
    // its folder), FITTING_CATEGORY and VALVE_NUMBER (always empty); a
    // missing text is an empty cell.
    std::vector<QelValue> ToTableRow() const;

    // "id" (int), "category_name" and "symbol_file" (strings; the path is
    // parsed), each kept when missing or mistyped. 3 for no object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above, "category_name" when not empty, "symbol_file"
    // (the full path) when the symbol file is set. 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

private:
    QelString m_categoryName;
    QelFile m_symbolFile;
    bool m_valve = false;
};

}  // namespace quelmarin
