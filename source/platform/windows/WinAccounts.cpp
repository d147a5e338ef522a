// Accounts and groups (WinAccounts.h), read through the system's name
// service, so accounts kept outside the local files count too.

#include "platform/windows/WinAccounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quelmarin {
namespace platform {

namespace {

// The most a database entry's text may take; a longer one counts as a failed
// lookup.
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

// ---- Asking the name service ----------------------------------------------

Lookup AskAccount(uid_t uid, AccountEntry& account) {
    account = AccountEntry();
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    const int result = WithBuffer(buffer, [&](std::vector<char>& space) {
        return ::getpwuid_r(uid, &entry, space.data(), space.size(), &found);
    });
    if (result != 0) return Lookup::kFailed;
    if (found == nullptr) return Lookup::kMissing;
    account.name = found->pw_name == nullptr ? std::string() : found->pw_name;
    account.home = found->pw_dir == nullptr ? std::string() : found->pw_dir;
    account.group = found->pw_gid;
    return Lookup::kFound;
}

// What the databases say of a group, whoever asks.
struct GroupFacts {
    bool entry = false;                // the group database has an entry for it
    std::string name;                  // the entry's name, else the group's number
    std::vector<std::string> members;  // the names the entry lists
    std::vector<std::pair<uid_t, std::string>> primaryOf;  // the accounts that have it as primary, with their names
};

// The enumerations below are not shared between threads, nor with another
// reader of the same database in this layer, so they take turns.
std::mutex& EnumerationMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands the entries read with read (getpwent_r, getgrent_r), from where the
// database's enumeration stands, to visit until it returns false. The last
// read's result: ENOENT at the database's end (or when the enumeration
// failed unseen), 0 when visit stopped, else an errno value.
template <typename Entry, typename Read, typename Visit>
int Enumerate(const Read& read, const Visit& visit) {
    std::vector<char> buffer(16384);
    for (;;) {
        Entry entry;
        Entry* next = nullptr;
        const int result = WithBuffer(
            buffer, [&](std::vector<char>& space) { return read(&entry, space.data(), space.size(), &next); });
        if (result != 0) return result;
        if (next == nullptr) return ENOENT;
        if (!visit(*next)) return 0;
    }
}

// The accounts whose primary group is gid, read from the password database's
// start to its end. False when the reading fails, and when it does not meet
// root's account: the name service ends an enumeration of a database it
// cannot read as if the database were empty.
bool AskPrimaryOf(gid_t gid, std::vector<std::pair<uid_t, std::string>>& accounts) {
    std::lock_guard<std::mutex> lock(EnumerationMutex());
    bool root = false;
    ::setpwent();
    const int result = Enumerate<struct passwd>(::getpwent_r, [&](const struct passwd& entry) {
        if (entry.pw_uid == 0) root = true;
        if (entry.pw_gid == gid) {
            accounts.emplace_back(entry.pw_uid, entry.pw_name == nullptr ? std::string() : entry.pw_name);
        }
        return true;
    });
    ::endpwent();
    return root && result == ENOENT;
}

// Whether the group database can be read: its enumeration meets root's group.
// A group that no entry names is trusted to have none only then.
bool GroupDatabaseReadable() {
    std::lock_guard<std::mutex> lock(EnumerationMutex());
    bool root = false;
    ::setgrent();
    Enumerate<struct group>(::getgrent_r, [&](const struct group& entry) {
        root = entry.gr_gid == 0;
        return !root;
    });
    ::endgrent();
    return root;
}

// What the databases say of a group; false when a lookup failed.
bool AskGroupFacts(gid_t gid, GroupFacts& facts) {
    std::vector<char> buffer(16384);
    struct group entry;
    struct group* found = nullptr;
    const int result = WithBuffer(buffer, [&](std::vector<char>& space) {
        return ::getgrgid_r(gid, &entry, space.data(), space.size(), &found);
    });
    if (result != 0) return false;
    facts.entry = found != nullptr;
    facts.name = found != nullptr && found->gr_name != nullptr ? found->gr_name : std::to_string(gid);
    for (char** member = found == nullptr ? nullptr : found->gr_mem; member != nullptr && *member != nullptr;
         ++member) {
        facts.members.push_back(*member);
    }
    if (!AskPrimaryOf(gid, facts.primaryOf)) return false;
    return facts.entry || GroupDatabaseReadable();
}

// ---- Keeping the answers found --------------------------------------------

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

// When an answer is asked or used: the databases' stamp and the time.
struct Moment {
    DatabaseStamp stamp;
    time_t seconds = 0;  // on a clock that only goes forward

    static Moment Now() {
        Moment now;
        now.stamp = DatabaseStamp::Now();
        struct timespec time {};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
        now.seconds = time.tv_sec;
        return now;
    }
    // Whether an answer asked at this moment still holds at a later one.
    bool HoldsAt(const Moment& later) const {
        return later.stamp == stamp && later.seconds >= seconds && later.seconds - seconds < kKeptSeconds;
    }
};

template <typename Answer>
struct Kept {
    Moment asked;
    std::shared_ptr<const Answer> answer;
};

// The answers found, for every thread. Never freed: a thread may still ask
// while the process ends.
struct KeptAnswers {
    std::mutex mutex;
    std::map<uid_t, Kept<AccountEntry>> accounts;
    std::map<gid_t, Kept<GroupFacts>> groups;
};

KeptAnswers& Answers() {
    static KeptAnswers* answers = new KeptAnswers();
    return *answers;
}

// The answer kept under key in kept, or asked with ask; null when ask
// returns false, and then nothing is kept. An answer is kept only when the
// databases' files stayed as they were while it was asked.
template <typename Key, typename Answer, typename Ask>
std::shared_ptr<const Answer> KeptOrAsked(std::map<Key, Kept<Answer>>& kept, const Key& key, const Moment& now,
                                          const Ask& ask) {
    KeptAnswers& answers = Answers();
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        const auto found = kept.find(key);
        if (found != kept.end() && found->second.asked.HoldsAt(now)) return found->second.answer;
    }
    auto answer = std::make_shared<Answer>();
    if (!ask(*answer)) return nullptr;
    std::lock_guard<std::mutex> lock(answers.mutex);
    if (DatabaseStamp::Now() == now.stamp) kept[key] = Kept<Answer>{now, answer};
    return answer;
}

bool InSupplementaryGroups(gid_t gid) {
    std::vector<gid_t> groups(64);
    for (;;) {
        const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
        if (count >= 0) return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
        if (errno != EINVAL) return false;
        groups.resize(groups.size() * 2);
    }
}

// Adds a name to the others known in a group, once.
void AddOther(std::vector<std::string>& others, const std::string& name) {
    if (std::find(others.begin(), others.end(), name) == others.end()) others.push_back(name);
}

AccountAnswer FindAccountAt(uid_t uid, const Moment& now) {
    AccountAnswer answer;
    answer.lookup = Lookup::kFound;
    const auto found = KeptOrAsked(Answers().accounts, uid, now, [&](AccountEntry& asked) {
        answer.lookup = AskAccount(uid, asked);
        return answer.lookup == Lookup::kFound;
    });
    if (found != nullptr) answer.entry = *found;
    return answer;
}

}  // namespace

AccountAnswer FindAccount(uid_t uid) { return FindAccountAt(uid, Moment::Now()); }

// Every call on a drive judges the way to the drives again, and with it the
// group of each folder on the way that its group may write (a home made
// under umask 002): reading both databases through each time would cost
// several times the rest of the walk. Whether the user is in the group is
// told afresh from the process's groups; what the databases say is kept
// (WinAccounts.h tells how long).
GroupJudgement JudgeGroup(gid_t gid, const AccountAnswer& asked) {
    const Moment now = Moment::Now();
    const uid_t me = ::geteuid();
    // An account found before is taken again from what is kept, so that a
    // change to it counts as soon as to the group.
    const AccountAnswer account = asked.lookup == Lookup::kFound ? FindAccountAt(me, now) : asked;
    GroupJudgement judgement;
    const auto facts =
        KeptOrAsked(Answers().groups, gid, now, [gid](GroupFacts& facts) { return AskGroupFacts(gid, facts); });
    judgement.name = facts == nullptr ? std::to_string(gid) : facts->name;
    if (facts == nullptr) return judgement;
    if (account.lookup == Lookup::kFailed) return judgement;
    const bool found = account.lookup == Lookup::kFound;
    const bool named = found && !account.entry.name.empty();
    bool listed = false;
    bool othersListed = false;
    for (const std::string& member : facts->members) {
        const bool mine = named && member == account.entry.name;
        (mine ? listed : othersListed) = true;
        if (!mine) AddOther(judgement.others, member);
    }
    bool othersPrimary = false;
    for (const auto& primary : facts->primaryOf) {
        if (primary.first == me) continue;
        othersPrimary = true;
        AddOther(judgement.others, primary.second.empty() ? std::to_string(primary.first) : primary.second);
    }
    const bool runsUnder = gid == ::getegid() || (found && account.entry.group == gid);
    const bool in = runsUnder || listed || InSupplementaryGroups(gid);
    const bool own = in && !othersListed && !othersPrimary && (facts->entry || runsUnder);
    judgement.standing = own ? GroupStanding::kOwn : GroupStanding::kShared;
    return judgement;
}

std::string UserName(uid_t uid) {
    AccountEntry account;
    return AskAccount(uid, account) == Lookup::kFound && !account.name.empty() ? account.name : std::to_string(uid);
}

}  // namespace platform
}  // namespace quelmarin
