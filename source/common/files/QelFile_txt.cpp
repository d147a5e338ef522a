/*
 * Builds a text file with the "txt" extension and space and CR LF delimiters, passes itself to
 * QelFile_ascii for reading and writing, and offers open and save dialogs limited to the text file
 * type.
 */
#include "common/files/QelFile_txt.h"

#include "common/foundation/QelSharedConstants.h"

namespace quelmarin {

QelFile_txt::QelFile_txt(const QelFile& file)
    : QelFile(file, QelString(QelSharedConstants::EXT_TXT)), QelFile_ascii() {
    SetDelimiters(QelSharedConstants::SPACE_W, QelSharedConstants::CRLF_W);
}

QelError QelFile_txt::Read() { return QelFile_ascii::Read(*this); }

QelError QelFile_txt::Write() {
    // Whatever the folder creation says (13 for a file's path), the write
    // itself tells whether the file could be made.
    CreateDirectoryPath(true);
    return QelFile_ascii::Write(*this, QelSharedConstants::LINE_FEED_W);
}

QelFileType QelFile_txt::GetFileType() {
    return QelFileType(QelString(QelSharedConstants::FILE_TYPE_TEXT),
                       QelString(QelSharedConstants::EXT_TXT));
}

QelFile_txt QelFile_txt::FromOpenDialog() {
    return QelFile_txt(ShowOpenDialog(QelFileTypeList(1, GetFileType())));
}

QelError QelFile_txt::BrowseSave() {
    const QelFile_txt picked(ShowSaveDialog(QelFileTypeList(1, GetFileType())));
    // A cancelled pick or a file of another kind gives an empty path, so IsSet is false and the
    // object is left unchanged.
    if (!picked.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    // Only the QelFile base is assigned, so the lines already held stay with the new path.
    QelFile::operator=(picked);
    return QelError();
}

}  // namespace quelmarin
