// Who else may write to a folder (WinFolderWriters.h).

#include "platform/windows/WinFolderWriters.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

namespace {

// The access-control list's form as the system keeps it: a version, then
// entries of a tag, the permissions and an id, each number little-endian.
constexpr uint32_t kAclVersion = 2;
constexpr size_t kHeaderBytes = 4;
constexpr size_t kEntryBytes = 8;
constexpr uint16_t kTagUserObj = 0x01;
constexpr uint16_t kTagUser = 0x02;
constexpr uint16_t kTagGroupObj = 0x04;
constexpr uint16_t kTagGroup = 0x08;
constexpr uint16_t kTagMask = 0x10;
constexpr uint16_t kTagOther = 0x20;
constexpr uint16_t kPermWrite = 0x02;
constexpr const char* kAclAttribute = "system.posix_acl_access";

struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};

uint32_t LittleEndian(const unsigned char* bytes, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// Parses the attribute's bytes; false when they are not a list of that form.
bool ParseAcl(const unsigned char* bytes, size_t size, std::vector<AclEntry>& entries) {
    if (size < kHeaderBytes || (size - kHeaderBytes) % kEntryBytes != 0) return false;
    if (LittleEndian(bytes, 4) != kAclVersion) return false;
    for (size_t at = kHeaderBytes; at < size; at += kEntryBytes) {
        const unsigned char* entry = bytes + at;
        const AclEntry parsed{static_cast<uint16_t>(LittleEndian(entry, 2)),
                              static_cast<uint16_t>(LittleEndian(entry + 2, 2)), LittleEndian(entry + 4, 4)};
        switch (parsed.tag) {
            case kTagUserObj:
            case kTagUser:
            case kTagGroupObj:
            case kTagGroup:
            case kTagMask:
            case kTagOther:
                entries.push_back(parsed);
                break;
            default:
                return false;
        }
    }
    return true;
}

// How reading a folder's list ended.
enum class AclRead { kNone, kRead, kFailed };

// Reads the list of the folder held by fd (through /proc, as a handle opened
// only for its place cannot be asked directly), else at path.
AclRead ReadAcl(int fd, const std::string& path, std::vector<AclEntry>& entries) {
    const std::string held = fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string();
    const bool throughHandle = fd >= 0 && ::access("/proc/self/fd", F_OK) == 0;
    const auto read = [&](void* into, size_t size) {
        return throughHandle ? ::getxattr(held.c_str(), kAclAttribute, into, size)
                             : ::lgetxattr(path.c_str(), kAclAttribute, into, size);
    };
    // Most lists fit the first buffer; a longer one is read again at its size.
    unsigned char first[kHeaderBytes + 32 * kEntryBytes];
    ssize_t length = read(first, sizeof first);
    std::vector<unsigned char> bytes;
    for (int attempt = 0; length < 0 && errno == ERANGE && attempt < 4; ++attempt) {
        const ssize_t needed = read(nullptr, 0);
        if (needed <= 0) return AclRead::kFailed;
        bytes.resize(static_cast<size_t>(needed));
        length = read(bytes.data(), bytes.size());
    }
    if (length < 0) return errno == ENODATA || errno == ENOTSUP ? AclRead::kNone : AclRead::kFailed;
    const unsigned char* got = bytes.empty() ? first : bytes.data();
    return ParseAcl(got, static_cast<size_t>(length), entries) ? AclRead::kRead : AclRead::kFailed;
}

// A word as a shell reads it: quoted when it holds anything but letters,
// digits and the few marks a shell leaves alone.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_-+=./,:@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

const GroupJudgement& FolderWriters::Group(gid_t gid) {
    const auto found = groups_.find(gid);
    if (found != groups_.end()) return found->second;
    return groups_.emplace(gid, JudgeGroup(gid, account_)).first->second;
}

FolderWriter FolderWriters::Of(const struct stat& folder, int fd, const std::string& path) {
    FolderWriter writer;
    if ((folder.st_mode & S_IWOTH) != 0) {
        writer.kind = FolderWriter::Kind::kAll;
        return writer;
    }
    if ((folder.st_mode & S_IWGRP) == 0) return writer;
    std::vector<AclEntry> entries;
    const AclRead read = ReadAcl(fd, path, entries);
    if (read == AclRead::kFailed) {
        writer.kind = FolderWriter::Kind::kUnreadableEntries;
        return writer;
    }
    const auto byGroup = [&](gid_t gid, FolderWriter::Kind kind) {
        const GroupJudgement& group = Group(gid);
        if (group.standing == GroupStanding::kOwn) return false;
        writer.kind = kind;
        writer.name = group.name;
        writer.unknown = group.standing == GroupStanding::kUnknown;
        return true;
    };
    // Without a list, the group's write bit is the folder's group's own.
    if (read == AclRead::kNone) return byGroup(folder.st_gid, FolderWriter::Kind::kGroup) ? writer : FolderWriter();
    uint16_t mask = 07;
    for (const AclEntry& entry : entries) {
        if (entry.tag == kTagMask) mask = entry.perm;
    }
    // The folder's own group first, then the entries as listed.
    for (const AclEntry& entry : entries) {
        if (entry.tag == kTagGroupObj && (entry.perm & mask & kPermWrite) != 0 &&
            byGroup(folder.st_gid, FolderWriter::Kind::kGroup)) {
            return writer;
        }
    }
    for (const AclEntry& entry : entries) {
        if ((entry.perm & mask & kPermWrite) == 0) continue;
        // An entry for the folder's owner is not used: the owner's own entry is.
        if (entry.tag == kTagUser && entry.id != me_ && entry.id != 0 && entry.id != folder.st_uid) {
            writer.kind = FolderWriter::Kind::kEntryUser;
            writer.name = UserName(entry.id);
            return writer;
        }
        if (entry.tag == kTagGroup && byGroup(entry.id, FolderWriter::Kind::kEntryGroup)) return writer;
    }
    return FolderWriter();
}

std::string WriterWords(const FolderWriter& writer) {
    switch (writer.kind) {
        case FolderWriter::Kind::kNone:
            return std::string();
        case FolderWriter::Kind::kAll:
            return "all users";
        case FolderWriter::Kind::kGroup:
            return "the group " + writer.name;
        case FolderWriter::Kind::kEntryUser:
            return "the user " + writer.name + " through an access-control entry";
        case FolderWriter::Kind::kEntryGroup:
            return "the group " + writer.name + " through an access-control entry";
        case FolderWriter::Kind::kUnreadableEntries:
            return "whomever its access-control entries name (they cannot be read)";
    }
    return std::string();
}

std::string WriteRemoval(const FolderWriter& writer, const std::string& path) {
    switch (writer.kind) {
        case FolderWriter::Kind::kAll:
            return "chmod o-w " + ShellWord(path);
        case FolderWriter::Kind::kEntryUser:
            return "setfacl -x " + ShellWord("u:" + writer.name) + " " + ShellWord(path);
        case FolderWriter::Kind::kEntryGroup:
            return "setfacl -x " + ShellWord("g:" + writer.name) + " " + ShellWord(path);
        default:
            return "chmod g-w " + ShellWord(path);
    }
}

}  // namespace platform
}  // namespace quelmarin
