#include "common/files/QelFileReplace.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/windows/WinFileSecurity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {

namespace {

const int kCreateAttempts = 8;

// A name beside the target that no other writer uses at the same time.
QelString TemporaryPath(const QelString& target) {
    static std::atomic<unsigned long> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    QelString path = target;
    path += L".";
    path += std::to_wstring(ticks % 1000000007);
    path += L"-";
    path += std::to_wstring(++counter);
    path += L".tmp";
    return path;
}

// A new file for binary writing, never an existing one; taken tells whether
// the name was in use (worth another name) when it fails.
std::FILE* CreateNew(const QelString& path, QelNewFileAccess access, bool& taken) {
    if (access == QelNewFileAccess::OwnerOnly) {
        std::FILE* file = platform::CreateOwnerOnlyFile(path);
        taken = file == nullptr && platform::GetLastError() == platform::ERROR_FILE_EXISTS;
        return file;
    }
    std::FILE* file = platform::OpenNarrow(path, "wbx");
    taken = file == nullptr && errno == EEXIST;
    return file;
}

}  // namespace

std::string QelWithCrLf(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

QelError QelReplaceFile(const QelString& target, const std::string& bytes, int cannotCreateCode,
                        QelNewFileAccess access) {
    QelString temporary;
    std::FILE* file = nullptr;
    bool taken = true;
    for (int attempt = 0; attempt < kCreateAttempts && file == nullptr && taken; ++attempt) {
        temporary = TemporaryPath(target);
        file = CreateNew(temporary, access, taken);
    }
    if (file == nullptr) {
        return QelError(cannotCreateCode, L"Cannot create the file " + target + L".");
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

}  // namespace quelmarin
