#include "common/files/QelFile_csv.h"

#include <sstream>
#include <string>

#include "common/foundation/QelLocaleInfo.h"
#include "common/foundation/QelSharedConstants.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

namespace {

constexpr wchar_t kQuote = L'"';

// 0 until the first use; then fixed for the rest of the process, so every
// file of one run splits and joins alike even if the locale changes.
wchar_t g_separator = 0;

const QelValue& EmptyCell() {
    static const QelValue empty;
    return empty;
}

// Cuts the line at a NUL, which ends a line.
void CutAtNul(std::wstring& line) {
    const std::wstring::size_type nul = line.find(L'\0');
    if (nul != std::wstring::npos) line.erase(nul);
}

QelValue MakeCell(const std::wstring& text, bool quoted) {
    // A quoted cell was written as text: no guessing of its type.
    if (quoted) return QelValue(QelString(text));
    if (text.empty()) return QelValue();
    return QelValue::FromString(QelString(text));
}

bool NeedsQuotes(const QelValue& cell, const QelString& text, wchar_t separator) {
    for (wchar_t c : text) {
        if (c == separator || c == kQuote || c == L'\n' || c == L'\r') return true;
    }
    // A text that reads back as a number or a boolean word ("007", ".",
    // "Yes") would lose its text on reading unless quoted.
    return cell.GetType() == QelValueType::STRING && !text.empty() &&
           QelValue::FromString(text).GetType() != QelValueType::STRING;
}

bool FitsInBytes(const std::wstring& text) {
    for (wchar_t c : text) {
        if (static_cast<unsigned long>(c) > 255) return false;
    }
    return true;
}

}  // namespace

// ----- CsvRow -----

const QelValue& QelFile_csv::CsvRow::GetCell(int index) const {
    if (index < 0 || index >= GetCellCount()) return EmptyCell();
    return m_cells[static_cast<size_t>(index)];
}

void QelFile_csv::CsvRow::SetCell(int index, const QelValue& value) {
    if (index < 0 || index >= GetCellCount()) return;
    m_cells[static_cast<size_t>(index)] = value;
}

void QelFile_csv::CsvRow::Resize(int count) {
    if (count < 0) return;
    m_cells.resize(static_cast<size_t>(count));
}

QelString QelFile_csv::CsvRow::ToString() const {
    const wchar_t separator = GetSeparator();
    QelString line;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const QelValue& cell = m_cells[i];
        const QelString text = cell.GetType().IsValid() ? cell.ToString() : QelString();
        if (NeedsQuotes(cell, text, separator)) {
            line += kQuote;
            for (wchar_t c : text) {
                if (c == kQuote) line += kQuote;
                line += c;
            }
            line += kQuote;
        } else {
            line += text;
        }
        if (i + 1 < m_cells.size()) line += separator;
    }
    return line;
}

bool QelFile_csv::CsvRow::Read(std::wistream& in) {
    m_cells.clear();
    std::wstring line;
    if (!std::getline(in, line)) return false;
    CutAtNul(line);

    const wchar_t separator = GetSeparator();
    std::wstring text;
    bool quoted = false;    // the cell began with a quote
    bool inQuotes = false;  // inside that quoted part now
    bool atStart = true;    // nothing of the cell seen yet
    size_t i = 0;
    for (;;) {
        if (i >= line.size()) {
            // A line break inside quotes belongs to the cell.
            std::wstring next;
            if (inQuotes && std::getline(in, next)) {
                CutAtNul(next);
                text += L'\n';
                line.swap(next);
                i = 0;
                continue;
            }
            // The last cell (an unclosed quote takes the rest of the text).
            m_cells.push_back(MakeCell(text, quoted));
            return true;
        }
        const wchar_t c = line[i++];
        if (inQuotes) {
            if (c != kQuote) {
                text += c;
            } else if (i < line.size() && line[i] == kQuote) {
                text += kQuote;
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == separator) {
            m_cells.push_back(MakeCell(text, quoted));
            text.clear();
            quoted = false;
            atStart = true;
        } else if (c == kQuote && atStart) {
            quoted = true;
            inQuotes = true;
            atStart = false;
        } else {
            text += c;
            atStart = false;
        }
    }
}

std::wistream& operator>>(std::wistream& in, QelFile_csv::CsvRow& row) {
    if (!row.Read(in)) in.setstate(std::ios_base::failbit);
    return in;
}

// ----- QelFile_csv -----

QelFile_csv::QelFile_csv(const QelFile& file)
    : QelFile(file, QelString(QelSharedConstants::EXT_CSV)), m_table(std::make_shared<Table>()) {
    SetDelimiters(QelString(1, GetSeparator()), QelSharedConstants::LINE_FEED_W);
}

wchar_t QelFile_csv::GetSeparator() {
    if (g_separator == 0) {
        const QelString listSeparator = QelLocaleInfo().GetListSeparator();
        wchar_t c = listSeparator.empty() ? L',' : listSeparator[0];
        // Only a plain ASCII character can be written as one byte and found
        // again on reading; a quote or a line break cannot separate cells.
        if (c <= 0 || c > 127 || c == kQuote || c == L'\n' || c == L'\r') c = L',';
        g_separator = c;
    }
    return g_separator;
}

bool QelFile_csv::HasRows() const { return m_table && !m_table->empty(); }

int QelFile_csv::GetRowCount() const { return m_table ? static_cast<int>(m_table->size()) : 0; }

int QelFile_csv::GetMaxCellCount() const {
    if (!HasRows()) return -1;
    int most = 0;
    for (const CsvRow& row : *m_table) {
        if (row.GetCellCount() > most) most = row.GetCellCount();
    }
    return most;
}

void QelFile_csv::Resize(int rowCount, int cellCount) {
    if (rowCount < 0 || cellCount < 0) return;
    if (!m_table) m_table = std::make_shared<Table>();
    m_table->resize(static_cast<size_t>(rowCount));
    for (CsvRow& row : *m_table) row.Resize(cellCount);
}

const QelValue& QelFile_csv::GetCell(int row, int cell) const {
    if (row < 0 || row >= GetRowCount()) return EmptyCell();
    return (*m_table)[static_cast<size_t>(row)].GetCell(cell);
}

QelValue QelFile_csv::GetCellValue(int row, int cell) const { return GetCell(row, cell); }

void QelFile_csv::SetCell(int row, int cell, const QelValue& value) {
    if (row < 0 || row >= GetRowCount()) return;
    (*m_table)[static_cast<size_t>(row)].SetCell(cell, value);
}

std::shared_ptr<QelValueTable> QelFile_csv::GetRows() const {
    auto rows = std::make_shared<QelValueTable>();
    if (m_table) {
        rows->reserve(m_table->size());
        for (const CsvRow& row : *m_table) rows->push_back(row.GetCells());
    }
    return rows;
}

void QelFile_csv::SetRows(const std::shared_ptr<QelValueTable>& comments, const std::shared_ptr<QelValueRow>& columns,
                          const std::shared_ptr<QelValueTable>& data) {
    if (!m_table) m_table = std::make_shared<Table>();
    if (comments) {
        for (const QelValueRow& row : *comments) m_table->emplace_back(row);
    }
    if (columns && !columns->empty()) m_table->emplace_back(*columns);
    if (data) {
        for (const QelValueRow& row : *data) m_table->emplace_back(row);
    }
}

void QelFile_csv::SetRows(const QelValueTable& comments, const QelValueRow& columns, const QelValueTable& data) {
    SetRows(std::make_shared<QelValueTable>(comments), std::make_shared<QelValueRow>(columns),
            std::make_shared<QelValueTable>(data));
}

QelError QelFile_csv::Read() {
    if (m_table) {
        m_table->clear();
    } else {
        m_table = std::make_shared<Table>();
    }
    platform::TextFileReader reader;
    if (!reader.Open(GetFullPath())) return QelError();
    std::wstring text;
    reader.ReadAll(text);
    reader.Close();

    std::wistringstream in(text);
    CsvRow row;
    while (row.Read(in)) m_table->push_back(row);
    return QelError();
}

QelError QelFile_csv::Write() const {
    platform::TextFileWriter writer;
    if (!writer.Open(GetFullPath())) return QelError(QelErrorCode::CANT_OPEN);
    bool whole = true;
    if (m_table) {
        for (const CsvRow& row : *m_table) {
            const QelString line = row.ToString() + QelSharedConstants::LINE_FEED_W;
            if (!FitsInBytes(line)) {
                whole = false;
                break;
            }
            if (!writer.Write(line) || !writer.Flush()) {
                whole = false;
                break;
            }
        }
    }
    if (!writer.Close()) whole = false;
    if (!whole) return QelError(QelErrorCode::OPERATION_INCOMPLETE);
    return QelError();
}

QelFileType QelFile_csv::GetFileType() {
    return QelFileType(QelString(QelSharedConstants::FILE_TYPE_CSV), QelString(QelSharedConstants::EXT_CSV));
}

QelFile_csv QelFile_csv::FromOpenDialog() {
    return QelFile_csv(ShowOpenDialog(QelFileTypeList(1, GetFileType())));
}

QelError QelFile_csv::BrowseSave() {
    const QelFile_csv picked(ShowSaveDialog(QelFileTypeList(1, GetFileType())));
    if (!picked.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    *this = picked;
    return QelError();
}

}  // namespace quelmarin
