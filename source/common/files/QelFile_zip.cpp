/*
 * Treats a file path as a ZIP archive: the static type and open-dialog helpers filter the dialogs
 * to the zip extension, BrowseSave takes its path from a save dialog, and ExtractTo unpacks the
 * archive into a folder through QelZipExtractor. ExtractTo turns each exception it catches from
 * the extractor into a QelError, so callers only see error codes.
 */
#include "common/files/QelFile_zip.h"

#include <exception>
#include <new>
#include <string>

#include "common/files/QelZipExtractor.h"
#include "common/foundation/QelSharedConstants.h"

namespace quelmarin {

QelFile_zip::QelFile_zip() : QelFile() {}

QelFile_zip::QelFile_zip(const QelFile& file) : QelFile(file, QelString(QelSharedConstants::EXT_ZIP)) {
    SetDelimiters(QelString(QelSharedConstants::SPACE), QelString(QelSharedConstants::CRLF));
}

QelFile_zip::QelFile_zip(const QelFile_zip& other) : QelFile(other) {}

QelFile_zip& QelFile_zip::operator=(const QelFile_zip& other) {
    QelFile::operator=(other);
    return *this;
}

QelFileType QelFile_zip::GetFileType() {
    return QelFileType(QelString(L"Zip File"), QelString(QelSharedConstants::EXT_ZIP));
}

QelFile_zip QelFile_zip::FromOpenDialog() {
    return QelFile_zip(QelFile::ShowOpenDialog(QelFileTypeList(1, GetFileType())));
}

QelError QelFile_zip::BrowseSave() {
    const QelFile_zip picked(QelFile::ShowSaveDialog(QelFileTypeList(1, GetFileType())));
    // After a cancelled or rejected pick the object keeps its current path; it is replaced only by
    // a set one.
    if (!picked.IsSet()) return QelErrorCode::BAD_INPUTS;
    *this = picked;
    return QelErrorCode::NO_ERROR;
}

QelError QelFile_zip::ExtractTo(const QelFile& targetFolder, const bool& stripTopFolder,
                                platform::FlushedFiles* flushed) const {
    if (!IsSet() || !Exists()) return QelErrorCode::BAD_INPUTS;
    // A folder made here holds only what the extraction writes, which lets
    // the extraction write new names without reading the folder for each.
    bool made = false;
    if (!targetFolder.DirectoryExists()) {
        made = targetFolder.CreateDirectoryPath(true).GetCode() == QelErrorCode::NO_ERROR;
    }
    // Checked again rather than trusting the creation's code, so a folder that still does not
    // exist gives CANT_ACCESS.
    if (!targetFolder.DirectoryExists()) return QelErrorCode::CANT_ACCESS;

    const QelString zip_file = GetFullPath();
    const QelString output_path = targetFolder.GetFullPath();
    try {
        // The extractor takes UTF-8 paths, so both wide paths are converted first.
        QelZipExtractor unzipper(zip_file.GetUtf8());
        const std::string unzip_dir = output_path.GetUtf8();
        if (stripTopFolder) {
            unzipper.ExtractAllStripped(unzip_dir, made, flushed);
        } else {
            unzipper.ExtractAll(unzip_dir, made, flushed);
        }
        // Close runs inside the try, so an error raised while closing maps to the same codes as
        // one raised while extracting.
        unzipper.Close();
    } catch (const QelZipFlushError& failure) {
        return QelError(QelErrorCode::CANT_MODIFY, QelString(failure.what()));
    } catch (const QelZipError& failure) {
        return QelError(QelErrorCode::GENERAL_ERROR, QelString(failure.what()));
    } catch (const std::bad_alloc&) {
        return QelError(QelErrorCode::GENERAL_ERROR, QelString(L"Error extracting zip file: not enough memory"));
    } catch (const std::exception& failure) {
        return QelError(QelErrorCode::GENERAL_ERROR, QelString(std::string("Error extracting zip file: ") + failure.what()));
    } catch (...) {
        return QelError(QelErrorCode::GENERAL_ERROR, QelString(L"Error extracting zip file"));
    }
    return QelErrorCode::NO_ERROR;
}

}  // namespace quelmarin
