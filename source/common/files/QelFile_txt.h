#pragma once

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/files/QelFile_ascii.h"
#include "common/foundation/QelError.h"

namespace quelmarin {

// A text file of lines: a path with the extension "txt" (any case) that
// carries its lines. Built from a path of another kind, the path is empty.
class QelFile_txt : public QelFile, public QelFile_ascii {
public:
    explicit QelFile_txt(const QelFile& file);
    QelFile_txt(const QelFile_txt&) = default;

    // Appends the file's lines; 5 when no line is held afterwards.
    QelError Read();
    // Creates the folder when missing, then writes every line with CR LF.
    QelError Write();

    static QelFileType GetFileType();
    static QelFile_txt FromOpenDialog();

    // A picked text file replaces the path (the lines stay); 3 otherwise.
    QelError BrowseSave() override;
};

}  // namespace quelmarin
