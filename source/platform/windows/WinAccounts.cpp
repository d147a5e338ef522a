// Accounts and groups (WinAccounts.h), read through the system's name
// service, so accounts kept outside the local files count too.

#include "platform/windows/WinAccounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quelmarin {
namespace platform {

namespace {

// The most a database entry's text may take; a longer one counts as unknown.
constexpr size_t kMostEntryBytes = 1 << 20;

// Calls lookup(buffer) with a buffer large enough for the entry; its result
// (0, or an errno value) once it asks for no larger buffer.
template <typename Lookup>
int WithBuffer(std::vector<char>& buffer, const Lookup& lookup) {
    for (;;) {
        const int result = lookup(buffer);
        if (result != ERANGE || buffer.size() >= kMostEntryBytes) return result;
        buffer.resize(buffer.size() * 2);
    }
}

// Whether an account other than uid has gid as its primary group. The
// database is read from its start to its end; the reading is not shared
// between threads, so they take turns.
bool AnotherAccountHasPrimaryGroup(gid_t gid, uid_t uid) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<char> buffer(16384);
    bool found = false;
    ::setpwent();
    for (;;) {
        struct passwd entry;
        struct passwd* next = nullptr;
        const int result = WithBuffer(buffer, [&](std::vector<char>& space) {
            return ::getpwent_r(&entry, space.data(), space.size(), &next);
        });
        if (result != 0 || next == nullptr) break;
        if (next->pw_gid == gid && next->pw_uid != uid) {
            found = true;
            break;
        }
    }
    ::endpwent();
    return found;
}

}  // namespace

bool FindAccount(uid_t uid, AccountEntry& account) {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    const int result = WithBuffer(
        buffer, [&](std::vector<char>& space) { return ::getpwuid_r(uid, &entry, space.data(), space.size(), &found); });
    if (result != 0 || found == nullptr) return false;
    account.name = found->pw_name == nullptr ? std::string() : found->pw_name;
    account.home = found->pw_dir == nullptr ? std::string() : found->pw_dir;
    return true;
}

namespace {

// Whether a group is the account's private group, asked of the databases.
bool AskIsPrivateGroupOf(gid_t gid, uid_t uid) {
    AccountEntry account;
    if (!FindAccount(uid, account) || account.name.empty()) return false;
    std::vector<char> buffer(16384);
    struct group entry;
    struct group* found = nullptr;
    const int result = WithBuffer(
        buffer, [&](std::vector<char>& space) { return ::getgrgid_r(gid, &entry, space.data(), space.size(), &found); });
    if (result != 0 || found == nullptr || found->gr_name == nullptr || account.name != found->gr_name) return false;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (account.name != *member) return false;
    }
    return !AnotherAccountHasPrimaryGroup(gid, uid);
}

// What the local databases' files are at a moment: each one's identity,
// size and times of change. Any edit of either file (in place or by a
// rename over it) changes it.
struct DatabaseStamp {
    struct File {
        dev_t device = 0;
        ino_t number = 0;
        off_t size = -1;
        struct timespec modified {};
        struct timespec changed {};
    } files[2];

    static DatabaseStamp Now() {
        DatabaseStamp stamp;
        const char* const paths[] = {"/etc/passwd", "/etc/group"};
        for (int i = 0; i < 2; ++i) {
            struct stat st;
            if (::stat(paths[i], &st) != 0) continue;
            stamp.files[i] = File{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        }
        return stamp;
    }
    bool operator==(const DatabaseStamp& other) const {
        for (int i = 0; i < 2; ++i) {
            const File& a = files[i];
            const File& b = other.files[i];
            if (a.device != b.device || a.number != b.number || a.size != b.size ||
                a.modified.tv_sec != b.modified.tv_sec || a.modified.tv_nsec != b.modified.tv_nsec ||
                a.changed.tv_sec != b.changed.tv_sec || a.changed.tv_nsec != b.changed.tv_nsec) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

// Every call on a drive judges the way to the drives again, and with it the
// group of each folder on the way that its group may write (a home made
// under umask 002): reading both databases through each time would cost
// several times the rest of the walk. The answers are kept only while the
// local databases' files stay as they were when they were given; any change
// to either file asks again.
bool IsPrivateGroupOf(gid_t gid, uid_t uid) {
    static std::mutex mutex;
    static DatabaseStamp stamp;
    static std::map<std::pair<gid_t, uid_t>, bool>* answers = new std::map<std::pair<gid_t, uid_t>, bool>();
    const DatabaseStamp now = DatabaseStamp::Now();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!(now == stamp)) {
            answers->clear();
            stamp = now;
        }
        const auto found = answers->find(std::make_pair(gid, uid));
        if (found != answers->end()) return found->second;
    }
    const bool answer = AskIsPrivateGroupOf(gid, uid);
    // An answer asked while a file changed is not kept: the stamp taken
    // before the question no longer holds.
    std::lock_guard<std::mutex> lock(mutex);
    if (DatabaseStamp::Now() == now && stamp == now) answers->emplace(std::make_pair(gid, uid), answer);
    return answer;
}

}  // namespace platform
}  // namespace quelmarin
