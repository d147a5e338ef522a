#include "common/server/QelUserFile.h"

#include <cstdio>
#include <string>

#include "common/files/QelFile.h"
#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "common/foundation/QelSystem.h"
#include "common/server/QelGlobal.h"
#include "common/settings/QelSettings.h"
#include "platform/windows/WinFileSecurity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const char kIndentChar = ' ';
const unsigned kIndentCount = 2;
const int kCreateAttempts = 8;

// Each line feed goes to the disk as CR LF, as the other JSON files of the
// program are written.
std::string WithCrLf(const std::wstring& text) {
    const std::string utf8 = QelStringUtil::WideToUtf8(text);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 16);
    for (char c : utf8) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

QelString TemporaryPath(const QelString& target, int attempt) {
    static unsigned long counter = 0;
    QelString path = target;
    path += L".";
    path += std::to_wstring(++counter);
    path += L"-";
    path += std::to_wstring(attempt);
    path += L".tmp";
    return path;
}

// Writes the bytes into a new owner-only file beside the target and renames
// it over the target: the target is either the old file or the whole new one,
// and it is never readable by anyone else, not even while it is written.
QelError ReplaceOwnerOnly(const QelString& target, const std::string& bytes) {
    QelString temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < kCreateAttempts && file == nullptr; ++attempt) {
        temporary = TemporaryPath(target, attempt);
        file = platform::CreateOwnerOnlyFile(temporary);
        if (file == nullptr && platform::GetLastError() != platform::ERROR_FILE_EXISTS) break;
    }
    if (file == nullptr) {
        return QelError(QelErrorCode::CANT_OPEN, L"Cannot create the file " + target + L".");
    }
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        platform::DeleteFile(temporary);
        return QelError(QelErrorCode::OPERATION_INCOMPLETE,
                        L"Cannot write the whole file " + target + L"; it was left as it was.");
    }
    if (!platform::MoveFileEx(temporary, target, platform::MOVEFILE_REPLACE_EXISTING)) {
        platform::DeleteFile(temporary);
        return QelError(QelErrorCode::CANT_MODIFY, L"Cannot replace the file " + target + L".");
    }
    return QelError();
}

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
    if (!QelJsonWritePretty(document, kIndentChar, kIndentCount, text)) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }

    const QelFile file(Path());
    if (!file.Exists()) file.CreateDirectoryPath(true);  // a failure shows when the file is created
    return ReplaceOwnerOnly(file.GetFullPath(), WithCrLf(text));
}

QelError QelUserFile::Read(QelUser& user) {
    const QelFile file(Path());
    if (!file.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST);

    QelFile_json json(file);
    json.Read();  // an unreadable file leaves an empty text, which does not parse
    QelJsonDocument document;
    if (!QelJsonParse(document, json.GetContent()) || !document.IsObject()) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }

    QelString email;
    if (!QelValueJson::GetValueString(document, QelString(K::KEY_EMAIL), email).IsError()) {
        email.TrimInPlace();
        if (email.find(L'@') != QelString::npos) user.SetCredentials(email, user.GetPassword());
    }
    QelString token;
    if (!QelValueJson::GetValueString(document, QelString(K::KEY_AUTHENTICATION_TOKEN), token).IsError()) {
        user.SetToken(token);
    }
    return user.HasEmail() ? QelError() : QelError(QelErrorCode::ITEM_EMPTY);
}

QelError QelUserFile::Delete() {
    const QelFile file(Path());
    if (!file.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST);
    return file.Delete(false);
}

}  // namespace quelmarin
