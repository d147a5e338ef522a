// Accounts and groups (WinAccounts.h), read through the system's name
// service, so accounts kept outside the local files count too.

#include "platform/windows/WinAccounts.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <mutex>
#include <string>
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

bool IsPrivateGroupOf(gid_t gid, uid_t uid) {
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

}  // namespace platform
}  // namespace quelmarin
