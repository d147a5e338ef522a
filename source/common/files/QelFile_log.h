#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/files/QelFile_ascii.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// A log file of time-stamped lines: a path with the extension "log" (any
// case) and a list of lines. A new log starts with a four-line header; each
// record is appended as "<yyyymmdd_hhmm> - <text>", opening and closing the
// file every time so the log is complete on disk after each record.
class QelFile_log : public QelFile, public QelFile_ascii {
public:
    explicit QelFile_log(const QelFile& file);
    QelFile_log(const QelFile_log& other);
    QelFile_log& operator=(const QelFile_log& other);

    // The header with the current local time in its third line.
    static std::vector<QelString> GetHeaderLines();

    // Replaces the lines by the header and writes the file (truncating it);
    // the folder must exist. 14 when the file cannot be opened.
    QelError Create();
    // Empties the lines and the file.
    QelError Clear();
    // Appends the file's lines; 5 when no line is held afterwards.
    QelError Read();
    // Appends one line to the file (created without header when missing).
    // Always 0: a line that cannot be written is lost.
    QelError AppendLine(const QelString& line);
    // Appends the current local time, " - " and the text as one line.
    QelError Log(const QelString& text);

    static QelFileType GetFileType();
    static QelFile_log FromOpenDialog();
    // A per-run log "<yyyymmdd_hhmm>-<name>.log" ("metrics" for an empty
    // name) in the folder of the General setting "APPLICATION LOG FILE
    // PATH", or in the start-up working directory when that setting is
    // missing or empty. Creates neither the folder nor the file.
    static QelFile_log FromName(const QelString& name);
    // A picked log file replaces the whole object (its lines become empty);
    // 3 otherwise.
    QelError BrowseSave() override;
};

}  // namespace quelmarin
