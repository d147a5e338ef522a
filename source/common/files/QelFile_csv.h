#pragma once

#include <istream>
#include <memory>
#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"

namespace quelmarin {

// A CSV file: a path with the extension "csv" (any case) that carries a
// table of rows of QelValue cells. Built from a path of another kind, the
// path is empty.
//
// Cells are separated by the system's list separator, read once per process
// on the first construction (',' when the system gives none). A line is one
// row. A cell is written in double quotes when it holds the separator; its
// own quotes are written as they are. Reading splits a line at every
// separator outside quotes (each quote flips inside and outside and stays in
// the cell), removes one pair of quotes around a cell and gives the cell the
// type its text reads as (QelValue::FromString); an empty cell is NONE.
// A read row keeps each cell's text as the line held it beside the value,
// for readers that know better than the guess what a cell holds.
//
// Copies share the table: rows added through one are seen by the other.
class QelFile_csv : public QelFile {
public:
    // One row of cells.
    class CsvRow {
    public:
        CsvRow() = default;
        explicit CsvRow(const std::vector<QelValue>& cells) : m_cells(cells) {}

        int GetCellCount() const { return static_cast<int>(m_cells.size()); }
        // The cell at index; an empty (NONE) cell for an index outside the row.
        const QelValue& GetCell(int index) const;
        // Copies value into the cell when the index is inside the row.
        void SetCell(int index, const QelValue& value);
        // Drops the cells beyond count and adds NONE cells up to it.
        void Resize(int count);
        const std::vector<QelValue>& GetCells() const { return m_cells; }
        // The cell's text as its line holds it: for a read cell everything
        // between its separators, quotes and all; for a cell given as a value
        // the text writing gives it. Empty for an index outside the row.
        QelString GetText(int index) const;

        // The row's line of text, without a line end.
        QelString ToString() const;
        // Replaces the cells by those of the next line of the stream (a NUL
        // ends the line early). False, with no cells, when the stream holds no
        // further line.
        bool Read(std::wistream& in);

    private:
        std::vector<QelValue> m_cells;
        // The texts of read cells, one per cell; empty when the row was not
        // read from a line.
        std::vector<QelString> m_texts;
    };

    using Table = std::vector<CsvRow>;

    explicit QelFile_csv(const QelFile& file);
    QelFile_csv(const QelFile_csv& other) = default;
    QelFile_csv& operator=(const QelFile_csv& other) = default;

    // The process-wide separator, fixed on first use.
    static wchar_t GetSeparator();

    bool HasRows() const;
    int GetRowCount() const;
    // The largest cell count of all rows; -1 without rows.
    int GetMaxCellCount() const;
    // Exactly rowCount rows of cellCount cells each; nothing when either is
    // negative.
    void Resize(int rowCount, int cellCount);
    // The cell, or an empty (NONE) cell when either index is outside the table.
    const QelValue& GetCell(int row, int cell) const;
    QelValue GetCellValue(int row, int cell) const;
    // Copies value into the cell when both indexes are inside the table.
    void SetCell(int row, int cell, const QelValue& value);

    // A copy of the table as lists of cells.
    std::shared_ptr<QelValueTable> GetRows() const;
    // The same table with every cell as its text (CsvRow::GetText): a STRING
    // value, or NONE where the cell is empty.
    std::shared_ptr<QelValueTable> GetTextRows() const;
    // Appends the comment rows, the column row (when not empty) and the data
    // rows; rows already held stay in front. Null lists count as empty.
    void SetRows(const std::shared_ptr<QelValueTable>& comments, const std::shared_ptr<QelValueRow>& columns,
                 const std::shared_ptr<QelValueTable>& data);
    void SetRows(const QelValueTable& comments, const QelValueRow& columns, const QelValueTable& data);

    // Replaces the table by the file's rows. A missing or unreadable file
    // gives an empty table; always 0.
    QelError Read();
    // Writes every row and a line end (CR LF on disk) to a new file that then
    // replaces the old one (QelReplaceFile); the folder is not made. 14 when
    // the file cannot be made, 16 when it cannot replace the old one, 24 when
    // a cell would not read back as one cell (a line break, or quotes that
    // leave a separator outside them) or a row holds a character above 255.
    // On every failure the old file stays as it was.
    QelError Write() const;

    // The four heading rows of a report: organization and title, the
    // generated-by line, the current user's e-mail and the time.
    static QelValueTable MakeReportHeader(const QelString& title);

    static QelFileType GetFileType();
    static QelFile_csv FromOpenDialog();

    // A picked CSV file replaces the path and brings a new, empty table; 3
    // (object unchanged) when nothing or another kind was picked.
    QelError BrowseSave() override;

private:
    std::shared_ptr<Table> m_table;
};

// Stream extraction of a row: QelFile_csv::CsvRow::Read.
std::wistream& operator>>(std::wistream& in, QelFile_csv::CsvRow& row);

}  // namespace quelmarin
