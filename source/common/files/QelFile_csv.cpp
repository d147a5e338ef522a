#include "common/files/QelFile_csv.h"

#include <sstream>
#include <string>
#include <utility>

#include "common/files/QelFileReplace.h"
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

// A line feed ends a row, a NUL the line and a Ctrl-Z the whole text: none
// of them comes back from a file inside a cell.
bool EndsText(wchar_t c) { return c == L'\n' || c == L'\0' || c == L'\x1A'; }

// A cell of a line as read: empty is NONE; otherwise one pair of
// surrounding quotes goes and the text decides the type.
QelValue MakeCell(const std::wstring& text) {
    if (text.empty()) return QelValue();
    return QelValue::FromString(QelString(text).Unquote());
}

// The cell as it goes into a line: in quotes when it holds the separator,
// its own quotes as they are.
QelString WrittenCell(const QelValue& cell, wchar_t separator) {
    const QelString text = cell.GetType().IsValid() ? cell.ToString() : QelString();
    if (text.find(separator) == QelString::npos) return text;
    QelString quoted(1, kQuote);
    quoted += text;
    quoted += kQuote;
    return quoted;
}

// Whether reading gives the written cell back as one cell: no character
// that ends the line, no separator outside quotes (every quote flips the
// inside flag), and, before another cell, the quotes closed again, else the
// separator after it would not split.
bool ReadsBackAsOneCell(const QelString& written, wchar_t separator, bool last) {
    bool inside = false;
    for (wchar_t c : written) {
        if (EndsText(c)) return false;
        if (c == kQuote) {
            inside = !inside;
        } else if (c == separator && !inside) {
            return false;
        }
    }
    return last || !inside;
}

// The row's line; badCell, when given, gets the index of the first cell that
// would not read back as one cell (-1 when every cell does).
QelString RowLine(const std::vector<QelValue>& cells, wchar_t separator, int* badCell) {
    if (badCell != nullptr) *badCell = -1;
    QelString line;
    for (size_t i = 0; i < cells.size(); ++i) {
        const QelString written = WrittenCell(cells[i], separator);
        const bool last = i + 1 == cells.size();
        if (badCell != nullptr && *badCell < 0 && !ReadsBackAsOneCell(written, separator, last)) {
            *badCell = static_cast<int>(i);
        }
        line += written;
        if (!last) line += separator;
    }
    return line;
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
    if (!m_texts.empty()) m_texts[static_cast<size_t>(index)] = WrittenCell(value, GetSeparator());
}

void QelFile_csv::CsvRow::Resize(int count) {
    if (count < 0) return;
    m_cells.resize(static_cast<size_t>(count));
    // Added cells are NONE, which is written as an empty text.
    if (!m_texts.empty()) m_texts.resize(static_cast<size_t>(count));
}

QelString QelFile_csv::CsvRow::GetText(int index) const {
    if (index < 0 || index >= GetCellCount()) return QelString();
    if (!m_texts.empty()) return m_texts[static_cast<size_t>(index)];
    return WrittenCell(m_cells[static_cast<size_t>(index)], GetSeparator());
}

QelString QelFile_csv::CsvRow::ToString() const { return RowLine(m_cells, GetSeparator(), nullptr); }

bool QelFile_csv::CsvRow::Read(std::wistream& in) {
    m_cells.clear();
    m_texts.clear();
    std::wstring line;
    if (!std::getline(in, line)) return false;

    const wchar_t separator = GetSeparator();
    const auto addCell = [this, &line](size_t start, size_t end) {
        const std::wstring text = line.substr(start, end - start);
        m_cells.push_back(MakeCell(text));
        m_texts.emplace_back(text);
    };
    bool inside = false;
    size_t cellStart = 0;
    size_t i = 0;
    for (; i < line.size() && line[i] != L'\0'; ++i) {
        if (line[i] == kQuote) {
            inside = !inside;
        } else if (line[i] == separator && !inside) {
            addCell(cellStart, i);
            cellStart = i + 1;
        }
    }
    addCell(cellStart, i);
    return true;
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

std::shared_ptr<QelValueTable> QelFile_csv::GetTextRows() const {
    auto rows = std::make_shared<QelValueTable>();
    if (!m_table) return rows;
    rows->reserve(m_table->size());
    for (const CsvRow& row : *m_table) {
        QelValueRow texts;
        texts.reserve(static_cast<size_t>(row.GetCellCount()));
        for (int i = 0; i < row.GetCellCount(); ++i) {
            const QelString text = row.GetText(i);
            texts.push_back(text.empty() ? QelValue() : QelValue(text));
        }
        rows->push_back(std::move(texts));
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
    const wchar_t separator = GetSeparator();
    const QelString path = GetFullPath();
    static const Table noRows;
    std::string bytes;
    int rowNumber = 0;
    for (const CsvRow& row : m_table ? *m_table : noRows) {
        ++rowNumber;
        int badCell = -1;
        const QelString line = RowLine(row.GetCells(), separator, &badCell);
        if (badCell >= 0) {
            return QelError(QelErrorCode::OPERATION_INCOMPLETE,
                            L"Cannot write " + path + L": cell " + std::to_wstring(badCell + 1) + L" of row " +
                                std::to_wstring(rowNumber) +
                                L" would not read back as it is (a line break, or quotes around a separator); the "
                                L"file was left as it was.");
        }
        for (wchar_t c : line) {
            if (static_cast<unsigned long>(c) > 0xFF) {
                return QelError(QelErrorCode::OPERATION_INCOMPLETE,
                                L"Cannot write " + path + L": row " + std::to_wstring(rowNumber) +
                                    L" holds a character that the CSV file cannot carry; the file was left as it "
                                    L"was.");
            }
            bytes += static_cast<char>(static_cast<unsigned char>(c));
        }
        bytes += '\n';
    }
    return QelReplaceFile(path, QelWithCrLf(bytes), QelErrorCode::CANT_OPEN);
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
