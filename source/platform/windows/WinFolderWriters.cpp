// Who else may write to a folder (WinFolderWriters.h).

#include "platform/windows/WinFolderWriters.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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
// The list's bytes are a 4-byte version, then any number of 8-byte entries: a 2-byte tag, 2 bytes
// of permissions and a 4-byte id.
constexpr size_t kHeaderBytes = 4;
constexpr size_t kEntryBytes = 8;
constexpr uint16_t kTagUserObj = 0x01;
constexpr uint16_t kTagUser = 0x02;
constexpr uint16_t kTagGroupObj = 0x04;
constexpr uint16_t kTagGroup = 0x08;
constexpr uint16_t kTagMask = 0x10;
constexpr uint16_t kTagOther = 0x20;
// The permission bits share the mode's layout, write 2 and search 1, so a mode's three-bit class
// can be tested against the same masks.
constexpr uint16_t kPermWrite = 0x02;
constexpr uint16_t kPermSearch = 0x01;
constexpr const char* kAclAttribute = "system.posix_acl_access";

struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};

// Builds the value from the last byte down, so the first byte is the least significant: {0x02,
// 0x00, 0x00, 0x00} with count 4 gives 2.
uint32_t LittleEndian(const unsigned char* bytes, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// Parses the attribute's bytes; false when they are not a list of that form.
bool ParseAcl(const unsigned char* bytes, size_t size, std::vector<AclEntry>& entries) {
    // A size must be the header plus whole entries: 28 bytes is 4 + 3 × 8, three entries; 30 bytes
    // is refused.
    if (size < kHeaderBytes || (size - kHeaderBytes) % kEntryBytes != 0) return false;
    if (LittleEndian(bytes, 4) != kAclVersion) return false;
    for (size_t at = kHeaderBytes; at < size; at += kEntryBytes) {
        const unsigned char* entry = bytes + at;
        const AclEntry parsed{static_cast<uint16_t>(LittleEndian(entry, 2)),
                              static_cast<uint16_t>(LittleEndian(entry + 2, 2)), LittleEndian(entry + 4, 4)};
        // One tag outside the six known ones rejects the whole list, which the caller then reports
        // as unreadable rather than judging only part of it.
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
    // When /proc is not there, the path is asked with lgetxattr, which reads the last name itself
    // and does not follow it when it is a link.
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
    // ERANGE means the list outgrew the 260-byte buffer of 32 entries; the size is asked, then
    // read at that size, and it is asked again up to four times since the list may grow between
    // the two calls.
    for (int attempt = 0; length < 0 && errno == ERANGE && attempt < 4; ++attempt) {
        const ssize_t needed = read(nullptr, 0);
        if (needed <= 0) return AclRead::kFailed;
        bytes.resize(static_cast<size_t>(needed));
        length = read(bytes.data(), bytes.size());
    }
    // ENODATA (no list kept) and ENOTSUP (a file system without lists) mean the mode bits alone
    // decide, unlike any other failure.
    if (length < 0) return errno == ENODATA || errno == ENOTSUP ? AclRead::kNone : AclRead::kFailed;
    // The vector holds bytes only when a longer read replaced the first buffer.
    const unsigned char* got = bytes.empty() ? first : bytes.data();
    return ParseAcl(got, static_cast<size_t>(length), entries) ? AclRead::kRead : AclRead::kFailed;
}

}  // namespace

// Each group is judged once per FolderWriters object, and every later folder with that group
// reuses the stored judgement.
const GroupJudgement& FolderWriters::Group(gid_t gid) {
    const auto found = groups_.find(gid);
    if (found != groups_.end()) return found->second;
    return groups_.emplace(gid, JudgeGroup(gid, account_)).first->second;
}

std::vector<FolderWriter> FolderWriters::Of(const struct stat& folder, int fd, const std::string& path,
                                            FolderUse use) {
    // Entering needs write or search, so either bit counts; otherwise only write does.
    const uint16_t asked = use == FolderUse::kEnter ? kPermWrite | kPermSearch : kPermWrite;
    std::vector<FolderWriter> found;
    // Every writer found is listed, and writes records whether the grant includes write, since an
    // entry may be listed for search alone.
    const auto add = [&](FolderWriter::Kind kind, uint16_t perm, const std::string& name = std::string()) {
        FolderWriter writer;
        writer.kind = kind;
        writer.name = name;
        writer.writes = (perm & kPermWrite) != 0;
        found.push_back(writer);
    };
    // A group's write or entry, unless it is the user's own group.
    const auto byGroup = [&](gid_t gid, FolderWriter::Kind kind, uint16_t perm) {
        const GroupJudgement& group = Group(gid);
        if (group.standing == GroupStanding::kOwn) return;
        add(kind, perm, group.name);
        found.back().unknown = group.standing == GroupStanding::kUnknown;
        found.back().others = group.others;
    };
    // For mode 0775 the others class is 5 (read, search) and the group class 7: entering lists all
    // users as non-writers, and the group class is looked at further.
    const uint16_t others = folder.st_mode & 07;
    if ((others & asked) != 0) add(FolderWriter::Kind::kAll, others);
    const uint16_t groupClass = (folder.st_mode >> 3) & 07;
    // With a list the group class bits are its mask, so when they grant nothing asked no named
    // user or group can either, and the list is not read.
    if ((groupClass & asked) == 0) return found;
    std::vector<AclEntry> entries;
    const AclRead read = ReadAcl(fd, path, entries);
    if (read == AclRead::kFailed) {
        // The group class grants something but who gets it is unknown, so one writer stands for
        // every entry.
        add(FolderWriter::Kind::kUnreadableEntries, groupClass);
        return found;
    }
    // Without a list, the group class is the folder's group's own.
    if (read == AclRead::kNone) {
        byGroup(folder.st_gid, FolderWriter::Kind::kGroup, groupClass);
        return found;
    }
    // A list without a mask entry holds only the owner, group and other entries, so nothing is
    // masked.
    uint16_t mask = 07;
    for (const AclEntry& entry : entries) {
        if (entry.tag == kTagMask) mask = entry.perm;
    }
    // The folder's own group first, then the entries as listed.
    for (const AclEntry& entry : entries) {
        if (entry.tag == kTagGroupObj && (entry.perm & mask & asked) != 0) {
            byGroup(folder.st_gid, FolderWriter::Kind::kGroup, entry.perm & mask);
        }
    }
    for (const AclEntry& entry : entries) {
        const uint16_t granted = entry.perm & mask;
        if ((granted & asked) == 0) continue;
        // An entry for the folder's owner is not used: the owner's own entry is.
        if (entry.tag == kTagUser && entry.id != me_ && entry.id != 0 && entry.id != folder.st_uid) {
            add(FolderWriter::Kind::kEntryUser, granted, UserName(entry.id));
        }
        if (entry.tag == kTagGroup) byGroup(entry.id, FolderWriter::Kind::kEntryGroup, granted);
    }
    return found;
}

namespace {

// The most of a group's other accounts named; past them, how many more.
constexpr size_t kMostNamed = 3;

// "the group X", and who else is known to be in it.
std::string GroupWords(const FolderWriter& writer) {
    // With five other accounts the words are "the group X, which a, b, c and 2 others are also
    // in"; with one it ends "is also in".
    std::string words = "the group " + writer.name;
    if (writer.others.empty()) return words;
    std::vector<std::string> named(writer.others.begin(),
                                   writer.others.begin() + std::min(writer.others.size(), kMostNamed));
    if (writer.others.size() > kMostNamed) {
        const size_t more = writer.others.size() - kMostNamed;
        named.push_back(std::to_string(more) + (more == 1 ? " other" : " others"));
    }
    const bool one = writer.others.size() == 1;
    return words + ", which " + WordList(named) + (one ? " is" : " are") + " also in";
}

}  // namespace

std::string WriterWords(const FolderWriter& writer) {
    switch (writer.kind) {
        case FolderWriter::Kind::kNone:
            return std::string();
        case FolderWriter::Kind::kAll:
            return "all users";
        case FolderWriter::Kind::kGroup:
            return GroupWords(writer);
        case FolderWriter::Kind::kEntryUser:
            return "the user " + writer.name + " through an access-control entry";
        case FolderWriter::Kind::kEntryGroup:
            // The comma is added only when GroupWords ended in "also in", to part that clause from
            // the words that follow.
            return GroupWords(writer) + (writer.others.empty() ? "" : ",") + " through an access-control entry";
        case FolderWriter::Kind::kUnreadableEntries:
            return "whomever its access-control entries name (they cannot be read)";
    }
    return std::string();
}

std::vector<std::string> WriteRemovals(const std::vector<FolderWriter>& writers) {
    bool all = false;
    bool group = false;
    std::vector<std::string> entries;
    for (const FolderWriter& writer : writers) {
        // Only writers that can write need removing; a writer listed for search alone gives no
        // command.
        if (!writer.writes) continue;
        switch (writer.kind) {
            case FolderWriter::Kind::kAll:
                all = true;
                break;
            case FolderWriter::Kind::kGroup:
            case FolderWriter::Kind::kUnreadableEntries:
                group = true;
                break;
            case FolderWriter::Kind::kEntryUser:
                entries.push_back("u:" + writer.name);
                break;
            case FolderWriter::Kind::kEntryGroup:
                entries.push_back("g:" + writer.name);
                break;
            case FolderWriter::Kind::kNone:
                break;
        }
    }
    std::vector<std::string> commands;
    // All users and the group together give "chmod go-w".
    if (all || group) commands.push_back(std::string("chmod ") + (group ? "g" : "") + (all ? "o" : "") + "-w");
    // When the list exists, chmod g-w also clears write from its mask, which takes it from every
    // named entry too, so entries are removed one by one only without that chmod.
    if (!group && !entries.empty()) {
        std::string list;
        for (const std::string& entry : entries) list += (list.empty() ? "" : ",") + entry;
        commands.push_back("setfacl -x " + ShellWord(list));
    }
    return commands;
}

std::string WordList(const std::vector<std::string>& words) {
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        // {"a", "b", "c"} gives "a, b and c"; one word stands alone, and an empty list gives "".
        if (i > 0) list += i + 1 == words.size() ? " and " : ", ";
        list += words[i];
    }
    return list;
}

std::string ShellWord(const std::string& word) {
    // An empty word is never plain, so it comes back as '' and still stays one shell word.
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_-+=./,:@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // A quote can't occur inside single quotes, so it closes them, adds an escaped quote and opens
    // them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace platform
}  // namespace quelmarin
