/*
 * Places archive names into folders and files below the destination the way a case-insensitive
 * file system would, while the writing itself goes through local POSIX paths. Each folder's
 * listing is kept in a map keyed by case-ignoring name and read at most once, lazily, by Find.
 * Folders this object creates start with an empty, known listing, so they are never read. Begin
 * must run before FolderOf and OpenFile for each extraction, and End releases the cached folders
 * afterwards.
 */
#include "common/files/QelZipTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "common/files/QelZipExtractor.h"
#include "platform/windows/WinNameLookup.h"
#include "platform/windows/WinPathMapping.h"
#include "platform/windows/WinRegularFile.h"
#include "platform/windows/WinText.h"

namespace quelmarin {

namespace {

std::string Key(const std::string& nameOnDisk) { return platform::NameKeyIgnoringCase(nameOnDisk); }

// The destination's local path, without a trailing separator.
std::string LocalPath(const std::string& windowsPath) {
    return platform::TrimTrailingSlashes(platform::ToPosixPath(platform::Utf8ToWide(windowsPath)));
}

}  // namespace

// Drops trailing dots and blanks, as the file system does when it stores a name: "a. ." becomes
// "a", and ". " becomes empty. Non-ASCII parts are trimmed as wide characters.
std::string QelZipTarget::NameOnDisk(const std::string& part) {
    bool ascii = true;
    for (char c : part) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        size_t end = part.size();
        while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' ')) --end;
        return part.substr(0, end);
    }
    std::wstring wide = platform::Utf8ToWide(part);
    while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) wide.pop_back();
    return platform::WideToUtf8(wide);
}

// A folder part that trims to nothing is allowed, because MakeFolders skips it. A file's last part
// that trims to nothing is refused, so "a/. ." fails while "a/. ./" passes.
bool QelZipTarget::CanName(const std::string& relative) {
    if (platform::HasInvalidPathCharacters(platform::Utf8ToWide(relative))) return false;
    for (size_t start = 0; start < relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (NameOnDisk(relative.substr(start, end - start)).size() > NAME_MAX) return false;
        start = end + 1;
    }
    if (relative.empty() || relative.back() == '/') return true;
    const size_t cut = relative.rfind('/');
    return !NameOnDisk(cut == std::string::npos ? relative : relative.substr(cut + 1)).empty();
}

// When the caller has just made the destination, its top folder is marked known with no entries,
// so the destination is never listed.
void QelZipTarget::Begin(const std::string& destination, bool destinationMade) {
    destination_ = destination;
    const std::string mapped =
        destination.empty() ? std::string() : platform::ToPosixPath(platform::Utf8ToWide(destination));
    destinationLocalLength_ = mapped.size();
    top_ = Folder();
    topThere_ = false;
    folders_.clear();
    last_ = nullptr;
    lastName_.clear();
    if (destinationMade && !destination.empty() && QelZipFolder::IsFolder(destination)) {
        top_.local = platform::TrimTrailingSlashes(mapped);
        top_.known = true;
        topThere_ = true;
    }
}

// Swapping with an empty map frees the map's buckets as well as its nodes.
void QelZipTarget::End() {
    top_ = Folder();
    topThere_ = false;
    std::unordered_map<std::string, Folder>().swap(folders_);
    last_ = nullptr;
    lastName_.clear();
}

// Creates the destination lazily, on first use. It is known only when it was created here, so an
// existing destination is listed on the first lookup in it. Returns null when the destination is
// not a folder and cannot be made.
QelZipTarget::Folder* QelZipTarget::Top() {
    if (topThere_) return &top_;
    bool made = false;
    if (!QelZipFolder::IsFolder(destination_)) made = QelZipFolder::Create(destination_, std::string());
    if (!made && !QelZipFolder::IsFolder(destination_)) return nullptr;
    top_.local = LocalPath(destination_);
    top_.known = made;
    topThere_ = true;
    return &top_;
}

// Pointers into folders_ stay valid when more folders are inserted, because unordered_map nodes do
// not move. This lets the last folder be reused for consecutive entries in the same folder.
QelZipTarget::Folder* QelZipTarget::FolderOf(const std::string& relative) {
    if (last_ != nullptr && relative == lastName_) return last_;
    Folder* folder = Top();
    if (folder != nullptr && !relative.empty()) folder = MakeFolders(relative, folder);
    if (folder != nullptr) {
        last_ = folder;
        lastName_ = relative;
    }
    return folder;
}

// Folders are keyed by the joined keys of their parts. Parts that trim to nothing are skipped, so
// "a/ ./b" and "a/b" reach the same folder.
QelZipTarget::Folder* QelZipTarget::MakeFolders(const std::string& relative, Folder* parent) {
    std::string path;  // the keys of the parts so far
    for (size_t start = 0; start < relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = NameOnDisk(relative.substr(start, end - start));
        start = end + 1;
        if (name.empty()) continue;  // the file system drops such a part
        const std::string key = Key(name);
        path += (path.empty() ? "" : "/") + key;
        auto found = folders_.find(path);
        if (found == folders_.end()) {
            Folder folder;
            if (!MakeFolder(*parent, name, key, folder)) return nullptr;
            found = folders_.emplace(path, std::move(folder)).first;
        }
        parent = &found->second;
    }
    return parent;
}

// Return value: true when the folder is usable. A folder made by mkdir is known and empty. A
// folder that already existed keeps known false and is checked with stat.
bool QelZipTarget::MakeFolder(Folder& parent, const std::string& name, const std::string& key, Folder& folder) {
    std::string found;
    if (Find(parent, key, name, found) == nullptr) {
        const std::string local = platform::JoinPosix(parent.local, name);
        if (::mkdir(local.c_str(), 0777) == 0) {
            parent.entries.emplace(key, Entry{name});
            folder.local = local;
            folder.known = true;
            return true;
        }
        // EEXIST means another process made the folder between the lookup and mkdir. The parent is
        // reread to learn the name that folder was stored under.
        if (errno != EEXIST) return false;
        Read(parent);  // someone made it meanwhile
        if (Find(parent, key, name, found) == nullptr) found = name;
    }
    folder.local = platform::JoinPosix(parent.local, found);
    struct stat st;
    return ::stat(folder.local.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// When the key names a file this extraction made earlier, that file is unlinked and created
// afresh. Otherwise an existing file of the same key is truncated and rewritten under its name on
// disk.
std::FILE* QelZipTarget::OpenFile(Folder& folder, const std::string& name, std::string& local) {
    const std::string written = NameOnDisk(name);
    if (written.empty()) return nullptr;
    const std::string key = Key(written);
    std::string found;
    const Entry* entry = Find(folder, key, written, found);
    if (entry != nullptr && entry->madeHere) {
        const int removed = ::unlink(platform::JoinPosix(folder.local, found).c_str());
        if (removed == 0 || errno == ENOENT) entry = nullptr;
    }
    if (entry == nullptr) {
        const std::string fresh = found.empty() ? written : found;
        local = platform::JoinPosix(folder.local, fresh);
        // "wx" creates the file only if it is absent. The file is then recorded as made here, so a
        // later entry with the same key replaces it.
        if (std::FILE* stream = platform::OpenFileStream(local, "wx")) {
            folder.entries[key] = Entry{fresh, false, true};
            return stream;
        }
        if (errno != EEXIST) return nullptr;
        Read(folder);  // someone made it meanwhile
        if (Find(folder, key, written, found) == nullptr) found = fresh;
    }
    local = platform::JoinPosix(folder.local, found);
    std::FILE* stream = platform::OpenFileStream(local, "w");
    if (stream != nullptr) folder.entries.emplace(key, Entry{found});
    return stream;
}

// When several names on disk share one key, the entry is marked several and keeps the bytewise
// smallest name, so the result does not depend on listing order.
void QelZipTarget::Read(Folder& folder) {
    folder.entries.clear();
    platform::ReadFolderNames(folder.local, [&folder](const char* name) {
        const auto added = folder.entries.emplace(Key(name), Entry{name});
        if (added.second) return;
        Entry& entry = added.first->second;
        entry.several = true;
        if (entry.name.compare(name) > 0) entry.name = name;
    });
    folder.known = true;
}

// When several names share the key and the exact written name exists, that name is chosen over the
// stored one.
QelZipTarget::Entry* QelZipTarget::Find(Folder& folder, const std::string& key, const std::string& written,
                                        std::string& name) {
    if (!folder.known) Read(folder);
    const auto found = folder.entries.find(key);
    if (found == folder.entries.end()) return nullptr;
    Entry& entry = found->second;
    name = entry.name;
    struct stat st;
    if (entry.several && name != written && ::lstat(platform::JoinPosix(folder.local, written).c_str(), &st) == 0) {
        name = written;
    }
    return &entry;
}

}  // namespace quelmarin
