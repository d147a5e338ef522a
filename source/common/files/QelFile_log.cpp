/*
 * Keeps a log file: a path with the log extension whose lines are tab-separated and end in CR LF.
 * Create and Clear replace the held lines and write them whole through QelFile_ascii, while Log
 * prefixes each text with the current time and AppendLine opens its own writer for each line, so
 * records go out one at a time without touching the held lines.
 */
#include "common/files/QelFile_log.h"

#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelSharedConstants.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

namespace {

QelString TimeStamp() { return QelDateTime::Now().Format(QelString(QelSharedConstants::DATE_STAMP)); }

}  // namespace

QelFile_log::QelFile_log(const QelFile& file)
    : QelFile(file, QelString(QelSharedConstants::EXT_LOG)), QelFile_ascii() {
    SetDelimiters(QelSharedConstants::TAB_W, QelSharedConstants::CRLF_W);
}

// Copies both bases explicitly, so the copy gets the path and the text part alike.
QelFile_log::QelFile_log(const QelFile_log& other) : QelFile(other), QelFile_ascii(other) {}

QelFile_log& QelFile_log::operator=(const QelFile_log& other) {
    QelFile::operator=(other);
    QelFile_ascii::operator=(other);
    return *this;
}

std::vector<QelString> QelFile_log::GetHeaderLines() {
    const QelString rule(QelSharedConstants::RULE_DASH);
    return {QelString(L"----- Quelmarin Debug Log ----- "), rule, QelString(L"Log Created    - ") + TimeStamp(), rule};
}

QelError QelFile_log::Create() {
    const std::vector<QelString> headers = GetHeaderLines();
    std::vector<QelString> lines(headers);
    // The held lines become only the header, so lines read earlier are discarded before writing.
    SetLines(lines);
    return QelFile_ascii::Write(*this, QelSharedConstants::LINE_FEED_W);
}

QelError QelFile_log::Clear() {
    // Unlike Create, no header is written back: a cleared log holds no lines.
    SetLines(std::vector<QelString>());
    return QelFile_ascii::Write(*this, QelSharedConstants::LINE_FEED_W);
}

QelError QelFile_log::Read() { return QelFile_ascii::Read(*this); }

QelError QelFile_log::AppendLine(const QelString& line) {
    const QelString path_to_file = GetFullPath();
    // Without a path nothing is written, yet the result is still success.
    if (path_to_file.empty()) return QelError();
    // A character the one-byte text cannot hold is left out by the writer;
    // the line end still follows, so later records stay whole.
    platform::TextFileWriter writer(path_to_file, true);
    // When the writer cannot open, the line is dropped and success is still returned.
    if (writer.IsOpen()) {
        writer.WriteLine(line);
        writer.Flush();
        writer.Close();
    }
    return QelError();
}

QelError QelFile_log::Log(const QelString& text) {
    const QelString timestamped_str = TimeStamp() + QelSharedConstants::DASH_SEPARATOR_W + text;
    return AppendLine(timestamped_str);
}

QelFileType QelFile_log::GetFileType() {
    return QelFileType(QelString(QelSharedConstants::FILE_TYPE_LOG), QelString(QelSharedConstants::EXT_LOG));
}

QelFile_log QelFile_log::FromOpenDialog() { return QelFile_log(ShowOpenDialog(QelFileTypeList(1, GetFileType()))); }

QelError QelFile_log::BrowseSave() {
    const QelFile_log picked(ShowSaveDialog(QelFileTypeList(1, GetFileType())));
    if (!picked.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    *this = picked;
    return QelError();
}

}  // namespace quelmarin
