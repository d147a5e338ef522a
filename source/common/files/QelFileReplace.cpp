#include "common/files/QelFileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileSecurity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinProcessId.h"

namespace quelmarin {

namespace {

const int kCreateAttempts = 8;
const wchar_t kTemporaryEnd[] = L".tmp";
// A process id has at most ten decimal digits.
const size_t kMostIdDigits = 10;

// "<target>.<process id>-<count>.tmp": beside the target, so the rename stays
// on one disk, and named after the writing process, so a later writer can
// tell whether the file is still being made.
QelString TemporaryPath(const QelString& target) {
    static std::atomic<unsigned long> counter{0};
    QelString path = target;
    path += L".";
    path += std::to_wstring(platform::GetCurrentProcessId());
    path += L"-";
    path += std::to_wstring(++counter);
    path += kTemporaryEnd;
    return path;
}

// The folder part of a path, with its final separator; empty for a bare name.
std::wstring FolderOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos) return path.substr(0, cut + 1);
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return std::wstring();
}

bool ReadDigits(const std::wstring& text, size_t& at, unsigned long long& number) {
    const size_t start = at;
    number = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && at - start < kMostIdDigits) {
        number = number * 10 + static_cast<unsigned long long>(text[at] - L'0');
        ++at;
    }
    return at > start && (at == text.size() || text[at] < L'0' || text[at] > L'9');
}

// The process id in a temporary's name when the rest of the name after the
// target's is ".<digits>-<digits>.tmp"; false for any other name.
bool TemporaryOwner(const std::wstring& rest, unsigned long long& processId) {
    size_t at = 0;
    if (rest.empty() || rest[at++] != L'.') return false;
    if (!ReadDigits(rest, at, processId)) return false;
    if (at >= rest.size() || rest[at++] != L'-') return false;
    unsigned long long count = 0;
    if (!ReadDigits(rest, at, count)) return false;
    return QelString(rest.substr(at)).MakeLower() == kTemporaryEnd;
}

// Removes the temporaries of this target that a writer left when it was
// stopped mid-write: those whose process no longer runs. Another process's
// temporary that may still be in the making stays, and so does every file of
// another name.
void RemoveStaleTemporaries(const QelString& target) {
    const std::wstring folder = FolderOf(target);
    const size_t nameLength = target.size() - folder.size();
    for (const platform::FindEntry& entry : platform::FindFiles(target + L".*-*" + kTemporaryEnd)) {
        if (entry.isDirectory || entry.name.size() <= nameLength) continue;
        unsigned long long processId = 0;
        if (!TemporaryOwner(entry.name.substr(nameLength), processId)) continue;
        if (processId <= 0xFFFFFFFFull && platform::IsProcessRunning(static_cast<unsigned long>(processId))) continue;
        platform::DeleteFile(folder + entry.name);
    }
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

QelError CannotReplace(const QelString& target) {
    return QelError(QelErrorCode::CANT_MODIFY, L"Cannot replace the file " + target + L".");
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
    if (target.size() == FolderOf(target).size()) {
        return QelError(cannotCreateCode, L"Cannot create the file " + target + L": it has no name.");
    }
    RemoveStaleTemporaries(target);

    // A file being replaced passes its access rights on: the new one is made
    // for its owner alone and given the old one's rights once it is whole, so
    // it is never open to more users than the old one.
    const unsigned long attributes = platform::GetFileAttributes(target);
    const bool replacing = attributes != platform::INVALID_FILE_ATTRIBUTES &&
                           (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (replacing && (attributes & platform::FILE_ATTRIBUTE_READONLY) != 0) return CannotReplace(target);
    const bool keepAccess = replacing && access == QelNewFileAccess::Inherited;

    QelString temporary;
    std::FILE* file = nullptr;
    bool taken = true;
    for (int attempt = 0; attempt < kCreateAttempts && file == nullptr && taken; ++attempt) {
        temporary = TemporaryPath(target);
        file = CreateNew(temporary, keepAccess ? QelNewFileAccess::OwnerOnly : access, taken);
    }
    if (file == nullptr) {
        return QelError(cannotCreateCode, L"Cannot create the file " + target + L".");
    }
    // The data reach the disk before the name does: after a power loss the
    // target is the old file or the whole new one, never an empty one.
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && platform::FlushFileBuffers(file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        platform::DeleteFile(temporary);
        return QelError(QelErrorCode::OPERATION_INCOMPLETE,
                        L"Cannot write the whole file " + target + L"; it was left as it was.");
    }
    if (keepAccess && !platform::CopyFileSecurity(target, temporary)) {
        platform::DeleteFile(temporary);
        return QelError(QelErrorCode::CANT_MODIFY,
                        L"Cannot give the new file the access rights of " + target + L"; it was left as it was.");
    }
    if (!platform::MoveFileEx(temporary, target, platform::MOVEFILE_REPLACE_EXISTING)) {
        platform::DeleteFile(temporary);
        return CannotReplace(target);
    }
    // The rename itself lasts once the folder is on the disk; the file is in
    // place either way, so a folder that cannot be flushed is no failure.
    platform::FlushFolder(FolderOf(target));
    return QelError();
}

}  // namespace quelmarin
