#pragma once

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/foundation/QelError.h"
#include "platform/windows/WinFileDurability.h"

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
    // With flushed given, every file is also put on the disk through the
    // handle that wrote it, by flushing threads that run beside the
    // extraction and are joined before it returns (QelZipExtractor), and
    // flushed receives the identity of each; 16 (with the reason as message)
    // when a file cannot be flushed.
    QelError ExtractTo(const QelFile& targetFolder, const bool& stripTopFolder,
                       platform::FlushedFiles* flushed = nullptr) const;
};

}  // namespace quelmarin
