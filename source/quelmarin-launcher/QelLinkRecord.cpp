// The record of a link that an update set aside: written once, before the
// rename it vouches for, and read by every later judgement of that name.

#include "quelmarin-launcher/QelLinkRecord.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileIdentity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinTreeRemoval.h"

namespace quelmarin {

namespace {

const char* const kVolumeKey = "volume=";
const char* const kNumberKey = "number=";
const char* const kTargetKey = "target=";
// A record is a few lines; anything longer is none (a link's text is far
// shorter on every system).
const size_t kMostRecordBytes = 65536;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What a record says of a link.
struct LinkFacts {
    platform::FileIdentity identity;
    std::wstring target;
};

bool ReadLinkFacts(const QelString& linkPath, LinkFacts& facts) {
    return platform::GetFileIdentity(linkPath, facts.identity) && platform::GetLinkTarget(linkPath, facts.target);
}

std::string RecordText(const LinkFacts& facts) {
    return kVolumeKey + std::to_string(facts.identity.volume) + "\n" + kNumberKey +
           std::to_string(facts.identity.number) + "\n" + kTargetKey + platform::WideToUtf8(facts.target);
}

// Reads "<key><decimal>\n" at the text's position into number; false when
// the text has anything else there, or a number too large.
bool ReadNumberLine(const std::string& text, size_t& at, const char* key, unsigned long long& number) {
    const std::string prefix(key);
    if (text.compare(at, prefix.size(), prefix) != 0) return false;
    at += prefix.size();
    const size_t start = at;
    number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const unsigned long long digit = static_cast<unsigned long long>(text[at] - '0');
        if (number > (~0ull - digit) / 10) return false;
        number = number * 10 + digit;
        ++at;
    }
    if (at == start || at >= text.size() || text[at] != '\n') return false;
    ++at;
    return true;
}

// The facts a record's text names; false for a text that is no record.
bool ParseRecord(const std::string& text, LinkFacts& facts) {
    size_t at = 0;
    if (!ReadNumberLine(text, at, kVolumeKey, facts.identity.volume)) return false;
    if (!ReadNumberLine(text, at, kNumberKey, facts.identity.number)) return false;
    const std::string targetKey(kTargetKey);
    if (text.compare(at, targetKey.size(), targetKey) != 0 || text.size() == at + targetKey.size()) return false;
    facts.target = platform::Utf8ToWide(text.substr(at + targetKey.size()));
    return true;
}

// The bytes of the plain file at path, at most the most a record holds;
// false for anything else at the path (a link is not followed) or a longer
// file.
bool ReadRecordFile(const QelString& path, std::string& text) {
    const unsigned long attributes = platform::GetFileAttributes(path);
    const unsigned long notPlain = platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_DEVICE |
                                   platform::FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes == platform::INVALID_FILE_ATTRIBUTES || (attributes & notPlain) != 0) return false;
    const std::unique_ptr<std::FILE, CloseFile> file(platform::OpenNarrow(path, "rb"));
    if (!file) return false;
    text.assign(kMostRecordBytes + 1, '\0');
    const size_t read = std::fread(&text[0], 1, text.size(), file.get());
    if (std::ferror(file.get()) || read > kMostRecordBytes) return false;
    text.resize(read);
    return true;
}

}  // namespace

bool WriteLinkRecord(const QelString& recordPath, const QelString& linkPath) {
    LinkFacts facts;
    if (!ReadLinkFacts(linkPath, facts)) return false;
    const std::string text = RecordText(facts);
    if (text.size() > kMostRecordBytes) return false;
    std::FILE* file = platform::OpenNarrow(recordPath, "wbx");
    if (file == nullptr) return false;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && platform::FlushFileBuffers(file);
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    platform::RemoveTree(recordPath);
    return false;
}

bool LinkRecordVouchesFor(const QelString& recordPath, const QelString& linkPath) {
    std::string text;
    LinkFacts named;
    LinkFacts standing;
    platform::FileIdentity record;
    if (!ReadRecordFile(recordPath, text) || !ParseRecord(text, named) || !ReadLinkFacts(linkPath, standing) ||
        !platform::GetFileIdentity(recordPath, record)) {
        return false;
    }
    // The volume's number is the system's for as long as it is mounted: a
    // restart may give it another (disks found in another order, a file
    // system that numbers its volumes as they are mounted). What a restart
    // keeps is the link's number on its volume, which is the record's own
    // as both lie in the product folder, and its text.
    return standing.identity.volume == record.volume && named.identity.number == standing.identity.number &&
           named.target == standing.target;
}

}  // namespace quelmarin
