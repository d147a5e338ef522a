#pragma once

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/foundation/QelError.h"

namespace quelmarin {

// A ZIP archive that extracts itself into a folder. The path is kept only
// when its extension is "zip".
class QelFile_zip : public QelFile {
public:
    QelFile_zip();
    explicit QelFile_zip(const QelFile& file);
    QelFile_zip(const QelFile_zip& other);
    QelFile_zip& operator=(const QelFile_zip& other);

    static QelFileType GetFileType();
    static QelFile_zip FromOpenDialog();
    QelError BrowseSave() override;

    // Extracts every entry below the target folder (created when missing);
    // with stripTopFolder the archive's top folder is dropped from every name,
    // so a build archive's content lands directly in the target.
    // 0 when every entry was written whole; 3 when the archive is not set or
    // missing; 15 when the target folder cannot be made; 1 (with the reason as
    // message) when the archive is damaged, an entry would land outside the
    // target, or an output file cannot be written. Files written before a
    // failure stay.
    QelError ExtractTo(const QelFile& targetFolder, const bool& stripTopFolder) const;
};

}  // namespace quelmarin
