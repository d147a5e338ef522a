#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// A list of text lines that reads itself from a file and writes itself to a
// file. Files are text-mode streams with one byte per character: UTF-8 is not
// decoded, and CR LF on disk is a line end in the text.
class QelFile_ascii {
public:
    QelFile_ascii() = default;
    QelFile_ascii(const QelFile_ascii&) = default;
    QelFile_ascii& operator=(const QelFile_ascii&) = default;

    size_t GetLineCount() const;
    void AddLine(const QelString& line);
    std::vector<QelString>& GetLines();
    void SetLines(const std::vector<QelString>& lines);

    // Appends the file's lines (lines held before stay in front). 5 when no
    // line is held afterwards, also for a missing file; else 0.
    QelError Read(const QelFile& file);
    // Writes every line followed by lineEnd ("\n" gives CR LF on disk).
    // 14 when the file cannot be opened; 24 when not every line could be
    // written (a character above 255 cannot be: the lines before it are
    // written whole, the rest is not written).
    QelError Write(const QelFile& file, const QelString& lineEnd) const;

private:
    std::vector<QelString> m_lines;
};

}  // namespace quelmarin
