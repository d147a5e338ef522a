/*
 * Holds a text file's lines in memory between a read and a write, both going through the
 * platform's text-mode reader and writer by full path. Read appends to what is held, so reading
 * two files into one object joins them.
 */
#include "common/files/QelFile_ascii.h"

#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

namespace {

// A character above 255 has no single byte in the writer's one-byte encoding, so one such
// character makes the whole text unwritable.
bool IsWritable(const QelString& text) {
    for (wchar_t c : text) {
        if (static_cast<unsigned long>(c) > 255) return false;
    }
    return true;
}

}  // namespace

size_t QelFile_ascii::GetLineCount() const { return m_lines.size(); }

void QelFile_ascii::AddLine(const QelString& line) { m_lines.push_back(line); }

std::vector<QelString>& QelFile_ascii::GetLines() { return m_lines; }

void QelFile_ascii::SetLines(const std::vector<QelString>& lines) { m_lines = lines; }

QelError QelFile_ascii::Read(const QelFile& file) {
    platform::TextFileReader reader;
    if (reader.Open(file.GetFullPath())) {
        std::wstring text;
        while (reader.ReadLine(text)) {
            QelString line(std::move(text));
            // Drops a UTF-8 signature read as single characters.
            line.TrimLeftNonAsciiInPlace();
            m_lines.push_back(std::move(line));
            // Emptied after the move so the next read starts from an empty buffer.
            text.clear();
        }
        reader.Close();
    }
    if (m_lines.empty()) return QelError(QelErrorCode::ITEM_EMPTY);
    return QelError();
}

QelError QelFile_ascii::Write(const QelFile& file, const QelString& lineEnd) const {
    platform::TextFileWriter writer;
    if (!writer.Open(file.GetFullPath())) return QelError(QelErrorCode::CANT_OPEN);

    // The line end is checked first: an unwritable one writes no line at all, and the loop stops
    // at the first line that fails.
    bool complete = IsWritable(lineEnd);
    for (size_t i = 0; complete && i < m_lines.size(); ++i) {
        if (!IsWritable(m_lines[i])) {
            complete = false;
            break;
        }
        complete = writer.Write(m_lines[i]) && writer.Write(lineEnd);
    }
    if (!writer.Close()) complete = false;
    if (!complete) return QelError(QelErrorCode::OPERATION_INCOMPLETE);
    return QelError();
}

}  // namespace quelmarin
