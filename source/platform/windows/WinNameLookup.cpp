#include "platform/windows/WinNameLookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinCaseMapping.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace platform {

namespace {

bool IsAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    }
    return true;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The name sought, in the forms the comparison needs. No character beyond
// ASCII folds onto an ASCII one, so an ASCII name only ever meets ASCII
// names, and those compare byte by byte.
class WantedName {
public:
    explicit WantedName(const std::string& name)
        : name_(name), ascii_(IsAscii(name.c_str())), folded_(ascii_ ? std::wstring() : FoldCase(Utf8ToWide(name))) {}

    bool Matches(const char* candidate) const {
        if (ascii_) {
            const std::size_t size = name_.size();
            for (std::size_t i = 0; i < size; ++i) {
                const char c = candidate[i];
                if (c == '\0' || static_cast<unsigned char>(c) >= 0x80 || UpperAscii(c) != UpperAscii(name_[i])) {
                    return false;
                }
            }
            return candidate[size] == '\0';
        }
        if (IsAscii(candidate)) return false;
        return FoldCase(Utf8ToWide(candidate, std::strlen(candidate))) == folded_;
    }

private:
    std::string name_;
    bool ascii_;
    std::wstring folded_;
};

}  // namespace

std::string FindEntryNameIgnoringCase(const std::string& folder, const std::string& name) {
    const WantedName wanted(name);
    std::string best;
    bool found = false;
    ReadFolderNames(folder, [&](const char* candidate) {
        if (!wanted.Matches(candidate)) return;
        if (!found || best.compare(candidate) > 0) best = candidate;
        found = true;
    });
    return found ? best : name;
}

std::string NameKeyIgnoringCase(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80) return WideToUtf8(FoldCase(Utf8ToWide(name)));
        c = UpperAscii(c);
    }
    return key;
}

bool ReadFolderNames(const std::string& folder, const std::function<void(const char* name)>& visit) {
    const std::string path = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    if (CallLog::Enabled()) CallLog::Record(L"ReadFolder", Utf8ToWide(path));
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) visit(name);
    }
    ::closedir(dir);
    return true;
}

bool ListOpenFolder(int folder, std::vector<FolderEntry>& entries) {
    // The listing reads through a descriptor of its own, which closing it
    // closes; the folder's stays open. Like every descriptor of the layer it
    // is close-on-exec from its making (dup would make it without), so no
    // program that another thread starts meanwhile receives it.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return false;
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        const int error = errno;
        ::close(listed);
        errno = error;
        return false;
    }
    ::rewinddir(listing);
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        entries.push_back(FolderEntry{entry->d_name, entry->d_type, static_cast<unsigned long long>(entry->d_ino)});
    }
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return error == 0;
}

}  // namespace platform
}  // namespace quelmarin
