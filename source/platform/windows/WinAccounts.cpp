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
#include <cstdint>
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
    bool answered = false;             // every lookup answered; else the rest says nothing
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

// ---- Keeping the answers --------------------------------------------------

// The files that say what the name service answers: the local databases and
// the list of the services that answer for them.
constexpr const char* kDatabaseFiles[] = {"/etc/passwd", "/etc/group", "/etc/nsswitch.conf"};
constexpr int kDatabaseFileCount = sizeof kDatabaseFiles / sizeof kDatabaseFiles[0];

// What those files are at a moment: each one's identity, size and times of
// change. Any edit of one (in place or by a rename over it) changes it.
struct DatabaseStamp {
    struct File {
        dev_t device = 0;
        ino_t number = 0;
        off_t size = -1;
        struct timespec modified {};
        struct timespec changed {};
    } files[kDatabaseFileCount];

    static DatabaseStamp Now() {
        DatabaseStamp stamp;
        for (int i = 0; i < kDatabaseFileCount; ++i) {
            struct stat st;
            if (::stat(kDatabaseFiles[i], &st) != 0) continue;
            stamp.files[i] = File{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        }
        return stamp;
    }
    bool operator==(const DatabaseStamp& other) const {
        for (int i = 0; i < kDatabaseFileCount; ++i) {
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

// Milliseconds on a clock that only goes forward.
int64_t Milliseconds() {
    struct timespec time {};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// When a call asks: the databases' stamp and the time. A call takes it once
// and judges every answer it uses by it.
struct Moment {
    DatabaseStamp stamp;
    int64_t milliseconds = 0;

    static Moment Now() { return Moment{DatabaseStamp::Now(), Milliseconds()}; }
};

// Answers kept together and dropped together, so that what the calls ask is
// asked again in one call, not one answer at a time. A round begins with the
// first answer kept while none is live; an answer kept by a call that began
// while it was live joins it. It ends at the time set, or as soon as the
// databases' files are not as they were when it began.
struct Round {
    uint64_t number = 0;  // 0: none has begun
    DatabaseStamp stamp;
    int64_t ends = 0;  // in Milliseconds()

    bool LiveAt(const Moment& moment) const {
        return number != 0 && moment.milliseconds < ends && moment.stamp == stamp;
    }
};

template <typename Answer>
struct Kept {
    bool found = false;  // in the round of the answers found, else in that of the failures
    uint64_t round = 0;
    std::shared_ptr<const Answer> answer;
};

// The answers kept, for every thread. Never freed: a thread may still ask
// while the process ends.
struct KeptAnswers {
    std::mutex mutex;
    uint64_t rounds = 0;  // the rounds begun so far
    Round found;          // of the answers found: kKeptSeconds from the call that began it
    Round failed;         // of the failures kept: kFailureKeptSeconds from the last one's end
    std::map<uid_t, Kept<AccountAnswer>> accounts;
    std::map<gid_t, Kept<GroupFacts>> groups;
};

KeptAnswers& Answers() {
    static KeptAnswers* answers = new KeptAnswers();
    return *answers;
}

// The answer kept under key in kept, if its round is live at the call's
// moment now; else the one ask gives (it returns whether it found one). An
// answer found is kept in the round of the answers found; a failure, only
// when asking took kWaitedMilliseconds or more, in the round of the
// failures, which it makes last until kFailureKeptSeconds after its end.
// Nothing is kept when the databases' files changed since now.
template <typename Key, typename Answer, typename Ask>
std::shared_ptr<const Answer> KeptOrAsked(std::map<Key, Kept<Answer>>& kept, const Key& key, const Moment& now,
                                          const Ask& ask) {
    KeptAnswers& answers = Answers();
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        const auto found = kept.find(key);
        if (found != kept.end()) {
            const Round& round = found->second.found ? answers.found : answers.failed;
            if (round.number == found->second.round && round.LiveAt(now)) return found->second.answer;
        }
    }
    auto answer = std::make_shared<Answer>();
    const int64_t began = Milliseconds();
    const bool isFound = ask(*answer);
    const Moment after = Moment::Now();
    if (!isFound && after.milliseconds - began < kWaitedMilliseconds) return answer;
    std::lock_guard<std::mutex> lock(answers.mutex);
    if (!(after.stamp == now.stamp)) return answer;
    Round& round = isFound ? answers.found : answers.failed;
    const int64_t ends = isFound ? now.milliseconds + kKeptSeconds * 1000
                                 : after.milliseconds + kFailureKeptSeconds * 1000;
    if (round.LiveAt(now)) {
        if (!isFound) round.ends = std::max(round.ends, ends);
    } else {
        round = Round{++answers.rounds, now.stamp, ends};
    }
    kept[key] = Kept<Answer>{isFound, round.number, answer};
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
    return *KeptOrAsked(Answers().accounts, uid, now, [uid](AccountAnswer& answer) {
        answer.lookup = AskAccount(uid, answer.entry);
        return answer.lookup == Lookup::kFound;
    });
}

}  // namespace

AccountAnswer FindAccount(uid_t uid) { return FindAccountAt(uid, Moment::Now()); }

// Every call on a drive judges the way to the drives again, and with it the
// group of each folder on the way that its group may write (a home made
// under umask 002): reading both databases through each time would cost
// several times the rest of the walk, and a directory service that answers
// slowly would hold up every call. Whether the user is in the group is told
// afresh from the process's groups; what the databases say is kept
// (WinAccounts.h tells how long).
GroupJudgement JudgeGroup(gid_t gid, const AccountAnswer& asked) {
    const Moment now = Moment::Now();
    const uid_t me = ::geteuid();
    // An account found before is taken again from what is kept, so that a
    // change to it counts as soon as to the group.
    const AccountAnswer account = asked.lookup == Lookup::kFound ? FindAccountAt(me, now) : asked;
    GroupJudgement judgement;
    const auto facts = KeptOrAsked(Answers().groups, gid, now, [gid](GroupFacts& asking) {
        asking.answered = AskGroupFacts(gid, asking);
        return asking.answered;
    });
    judgement.name = facts->answered ? facts->name : std::to_string(gid);
    if (!facts->answered || account.lookup == Lookup::kFailed) return judgement;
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
    // Private by how it was made: numbered as the user or named as its
    // account; a group no entry names, only as the group the user runs
    // under, and for a user with no account whatever its number.
    const bool made = facts->entry ? gid == me || (named && facts->name == account.entry.name)
                                   : runsUnder && (gid == me || !found);
    const bool own = in && made && !othersListed && !othersPrimary;
    judgement.standing = own ? GroupStanding::kOwn : GroupStanding::kShared;
    return judgement;
}

std::string UserName(uid_t uid) {
    const AccountAnswer account = FindAccount(uid);
    return account.lookup == Lookup::kFound && !account.entry.name.empty() ? account.entry.name : std::to_string(uid);
}

}  // namespace platform
}  // namespace quelmarin
