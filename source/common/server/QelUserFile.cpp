/*
 * Keeps the last user's e-mail, and optionally the authentication token, in a JSON file in the
 * cache folder, so they survive between runs. Path picks the folder; Write builds the JSON and
 * replaces the file; Read fills a QelUser from it; Delete removes it. Each call works out the path
 * again from the current settings, so a change to the installation path setting moves where all
 * three look.
 */
#include "common/server/QelUserFile.h"

#include <string>

#include "common/files/QelFile.h"
#include "common/files/QelFileReplace.h"
#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "common/foundation/QelSystem.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelServerHttpMessage.h"
#include "common/settings/QelSettings.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const char kIndentChar = ' ';
const unsigned kIndentCount = 2;

}  // namespace

QelString QelUserFile::Path() {
    const QelString installationPath = QelGlobal::Instance().GetSettings().GetGeneral().GetInstallationPath();
    QelFile folder(installationPath);
    if (installationPath.empty() || !folder.DirectoryExists()) folder = QelFile(QelSystem::GetProductDirectory());
    return folder.GetFullPath() + K::FOLDER_CACHE + K::BACKSLASH + K::USER_FILE;
}

QelError QelUserFile::Write(const QelUser& user, bool includeToken) {
    QelJsonDocument document;
    document.SetObject();
    QelValueJson::AddMemberString(document, QelString(K::KEY_EMAIL), user.GetEmail());
    if (includeToken) {
        QelValueJson::AddMemberString(document, QelString(K::KEY_AUTHENTICATION_TOKEN), user.GetToken());
    }
    std::wstring text;
    // A JSON text that cannot be produced returns before the file is touched, so the old file
    // stays as it was.
    if (!QelJsonWritePretty(document, kIndentChar, kIndentCount, text)) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }

    const QelFile file(Path());
    if (!file.Exists()) file.CreateDirectoryPath(true);  // a failure shows when the file is created
    // The file holds a secret: never readable by anyone else, not even while
    // it is written.
    return QelReplaceFile(file.GetFullPath(), QelWithCrLf(QelStringUtil::WideToUtf8(text)),
                          QelErrorCode::CANT_OPEN, QelNewFileAccess::OwnerOnly);
}

QelError QelUserFile::Read(QelUser& user) {
    const QelFile file(Path());
    // Checked first so that a missing file gives DOES_NOT_EXIST rather than the BAD_INPUTS of an
    // empty document.
    if (!file.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST);

    QelJsonDocument document;
    // An unreadable file or one that holds no JSON leaves the document null.
    QelFile_json(file).ReadDocument(document);
    if (!document.IsObject()) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }

    QelString email;
    if (!QelValueJson::GetValueString(document, QelString(K::KEY_EMAIL), email).IsError()) {
        email.TrimInPlace();
        // The user's password is kept. A trimmed e-mail without '@' leaves the user's current
        // e-mail in place; " a@b " is stored as "a@b".
        if (email.find(L'@') != QelString::npos) user.SetCredentials(email, user.GetPassword());
    }
    QelString token;
    // A token that cannot stand in a header line is no token.
    if (!QelValueJson::GetValueString(document, QelString(K::KEY_AUTHENTICATION_TOKEN), token).IsError() &&
        QelServerHttpMessage::IsHeaderValueSafe(token)) {
        user.SetToken(token);
    }
    // The result follows the user's e-mail after the read, so an e-mail set before the call counts
    // even when the file held none.
    return user.HasEmail() ? QelError() : QelError(QelErrorCode::ITEM_EMPTY);
}

QelError QelUserFile::Delete() {
    const QelFile file(Path());
    if (!file.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST);
    return file.Delete(false);
}

}  // namespace quelmarin
