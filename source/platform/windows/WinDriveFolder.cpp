// The folder that holds the drives' roots (WinDriveFolder.h): $QEL_DRIVE_ROOT,
// or the user's own default folder, chosen and checked so that nothing is
// ever made in another user's folder.

#include "platform/windows/WinDriveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/WinAccounts.h"
#include "platform/windows/WinDriveFolderRefusal.h"
#include "platform/windows/WinFolderWriters.h"
#include "platform/windows/WinPathMapping.h"

namespace quelmarin {
namespace platform {

namespace {

// An absolute path with its empty and "." names dropped and each ".." taking
// the name before it away (never above "/"), without a trailing '/'.
std::string NormalFolder(const std::string& path) {
    std::vector<std::string> names;
    for (size_t begin = 0; begin <= path.size();) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    std::string folder;
    for (const std::string& name : names) folder += "/" + name;
    return folder.empty() ? std::string("/") : folder;
}

// True when a path lies below a folder (both normal, absolute).
bool IsBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The data folder the environment names: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; empty when neither is absolute.
std::string EnvironmentDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return NormalFolder(data);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    return JoinPosix(NormalFolder(home), ".local/share");
}

// The effective user's account as the password database gave it: how the
// lookup ended, and the account's home, empty when it has none but "/" or no
// absolute one (or the account was not found).
struct AccountState {
    AccountAnswer account;
    std::string home;
};

AccountState AskAccountState() {
    AccountState state;
    state.account = FindAccount(::geteuid());
    const std::string& home = state.account.entry.home;
    if (state.account.lookup != Lookup::kFound || home.empty() || home[0] != '/') return state;
    const std::string normal = NormalFolder(home);
    if (normal != "/") state.home = normal;
    return state;
}

std::string DrivesIn(const std::string& dataFolder) {
    return dataFolder.empty() ? std::string() : dataFolder + "/quelmarin-drives";
}

// The way from a folder the system finds as it is written to the folder of
// drives, name by name. From the account's home when the folder lies below
// it: the home is the user's by the password database, wherever it lies,
// and only who may change where the names of its path lead is judged.
// Else from "/", every name looked at on the way (the home of a HOME that is
// not the account's included). Links on it are followed, except on the way
// into a HOME that is not the account's.
struct Way {
    std::string start;  // the account's home, or "/"
    bool fromHome = false;
    std::vector<std::string> names;  // below start; the last is the folder of drives
    std::string home;                // a HOME, not the account's, that must be on disk; empty: none
    bool inOtherHome = false;        // the folder lies in a HOME that is not the account's
    bool followsLinks = false;       // a link of the user's or of root's on it is followed
    AccountAnswer account;           // the effective user's account, as asked when the way was made
};

// The names of a path, its empty and "." names dropped.
std::vector<std::string> NamesOf(const std::string& path) {
    std::vector<std::string> names;
    for (size_t begin = 0; begin < path.size();) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(begin, end - begin);
        if (!name.empty() && name != ".") names.push_back(name);
        begin = end + 1;
    }
    return names;
}

Way WayTo(const std::string& base, const AccountState& state) {
    Way way;
    way.account = state.account;
    const std::string& account = state.home;
    way.fromHome = !account.empty() && IsBelow(base, account);
    way.start = way.fromHome ? account : std::string("/");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        const std::string named = NormalFolder(home);
        way.inOtherHome = named != account && IsBelow(base, named);
        if (!way.fromHome && base == DrivesIn(JoinPosix(named, ".local/share"))) way.home = named;
    }
    way.names = NamesOf(base.substr(way.fromHome ? account.size() : 0));
    way.followsLinks = way.fromHome || !way.inOtherHome;
    return way;
}

// Why a place may not hold the folder of drives (WinDriveFolderRefusal.h):
// not refused when it may; notTheUsers when because it is not the user's
// (then the account's own home is taken in its place).
using Refusal = DriveFolderRefusal;

Refusal Refused(const std::string& reason, bool notTheUsers = false) {
    Refusal refusal;
    refusal.reason = reason;
    refusal.notTheUsers = notTheUsers;
    return refusal;
}

// An open folder (or link), closed when it goes.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder() { Take(-1); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    void Take(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    void Take(OpenFolder& other) {
        Take(other.fd_);
        other.fd_ = -1;
    }
    int Get() const { return fd_; }

private:
    int fd_ = -1;
};

// The most links a way may pass, as many as the system follows in one path.
constexpr int kMostLinks = 40;

// One walk along a way, name by name, judging each folder met. It begins at
// "/": on a way from the account's home the home's own names come first, and
// on them only who may change where a name leads is judged (the home is the
// user's by the password database, wherever it lies); the home must then be
// a folder of the user's. Below the home every folder must be the user's;
// on a way from "/", and past the first link on a way from the home, each
// must be the user's or root's, and making must begin in a folder of the
// user's. No folder a name is looked up in (from "/", each folder walked,
// the folder that holds a link) may be written by anyone but the user and
// root unless it is sticky: every call reaches the drives by their path, so
// whoever may write there could swap a name after this walk. In a sticky
// folder on the home's names, an entry neither the user's nor root's is
// refused too (its owner could put another in its place); further on, such
// an entry is refused as another user's. The folder of drives itself must
// be the user's, a folder, and entered by no one else (but root and the
// user's own group), sticky or not: others could make drives' names in it,
// and whatever lies below it, made under any umask, is then out of their
// reach. A folder that others may write, or the folder of drives that they
// may enter, is noted and the walk goes on, so that one refusal names them
// all; nothing is made once one is noted. Any other refusal ends the walk.
// A link is followed when the way follows links: its target's names (from
// "/" when it is absolute, else from the folder that holds the link) are
// walked in its place, under the rules of the way from "/" once past the
// home; after kMostLinks links the walk gives up. Past the home only the
// user's and root's links are followed; another user's link, and a link on
// a way that follows none, is refused.
// Without make each name is looked at on the text (lstat of the path so far,
// whose names were each found to be a folder, or ".." of one), and the walk
// ends at the first missing name. With make each name is opened from the
// folder before it without following a link (a link is read from the handle
// opened on it), and a missing folder is made there (mode 0700): nothing is
// made anywhere a link not judged or a folder renamed meanwhile would lead,
// and nothing on the home's names.
class Walker {
public:
    Walker(const Way& way, bool make);
    Refusal Walk();

private:
    Refusal StartAtRoot();
    int Look(const std::string& name, const std::string& next, OpenFolder& step, struct stat& st) const;
    Refusal Step(const std::string& name);
    Refusal LookedAtOnHomesWay(int error, const std::string& next, const struct stat& st) const;
    Refusal AtHome();
    Refusal Follow(const std::string& next, const struct stat& link, const OpenFolder& step);
    std::vector<FolderWriter> OthersUsing(FolderUse use);
    std::vector<FolderWriter> OthersRenaming();
    void NoteOpen(std::vector<FolderWriter> writers, bool drives);
    Refusal WithOpenFolders(Refusal refusal);
    bool OwnerMayReplace(const struct stat& folder, const struct stat& entry) const;

    const Way& way_;
    const bool make_;
    const uid_t me_ = ::geteuid();
    std::deque<std::string> names_;  // still to walk; the last is the folder of drives
    size_t toHome_ = 0;              // of names_, those that lead to the account's home
    bool homeAhead_;                 // the account's home is still to be reached
    bool belowHome_ = false;         // in the account's home, no link followed
    int links_ = 0;                  // followed so far
    std::string path_;               // the folder reached, as the system finds it by its text
    std::string resolved_;           // the folder reached, by its names on the disk (no link, no "..")
    struct stat here_ {};            // the folder reached
    OpenFolder folder_;              // the folder reached, held with make
    FolderWriters writers_;          // each group judged once a walk
    std::vector<OpenFolderFound> open_;  // the folders found open to others so far
};

Walker::Walker(const Way& way, bool make)
    : way_(way), make_(make), homeAhead_(way.fromHome), writers_(way.account, me_) {
    if (way.fromHome) {
        const std::vector<std::string> home = NamesOf(way.start);
        names_.assign(home.begin(), home.end());
        toHome_ = home.size();
    }
    names_.insert(names_.end(), way.names.begin(), way.names.end());
}

// Goes on from "/": at the start, and for a link to an absolute target.
Refusal Walker::StartAtRoot() {
    path_ = "/";
    resolved_ = "/";
    if (!make_) return ::stat(path_.c_str(), &here_) == 0 ? Refusal() : Refused("it cannot be made");
    folder_.Take(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder_.Get() >= 0 && ::fstat(folder_.Get(), &here_) == 0 ? Refusal() : Refused("it cannot be made");
}

// Looks at the next name without following a link; with make the entry is
// held open in step. An errno value, 0 when found.
int Walker::Look(const std::string& name, const std::string& next, OpenFolder& step, struct stat& st) const {
    if (!make_) return ::lstat(next.c_str(), &st) == 0 ? 0 : errno;
    step.Take(::openat(folder_.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (step.Get() < 0) return errno;
    return ::fstat(step.Get(), &st) == 0 ? 0 : errno;
}

// Who but the user and root may write to the folder reached, or enter it
// (WinFolderWriters.h): all users, its group unless that is the user's own,
// or whom its access-control entries let.
std::vector<FolderWriter> Walker::OthersUsing(FolderUse use) {
    return writers_.Of(here_, make_ ? folder_.Get() : -1, path_, use);
}

// Who but the user and root may change where a name in the folder reached
// leads, its owner aside (the user or root, or above the account's home
// whoever holds the folders the home lies in): anyone who may write to it,
// unless it is sticky (then only an entry's owner, the folder's and root may
// rename or remove the entry).
std::vector<FolderWriter> Walker::OthersRenaming() {
    return (here_.st_mode & S_ISVTX) != 0 ? std::vector<FolderWriter>() : OthersUsing(FolderUse::kWrite);
}

// Notes the folder reached as open to the writers given, if any.
void Walker::NoteOpen(std::vector<FolderWriter> writers, bool drives) {
    if (writers.empty()) return;
    OpenFolderFound found;
    found.folder = path_;
    found.isUsers = here_.st_uid == me_;
    found.isDrives = drives;
    found.writers = std::move(writers);
    open_.push_back(std::move(found));
}

// The walk's refusal with the folders found open. Once one is, the place is
// refused for it, whatever ended the walk after it: it is no missing folder
// to make, nor a place that is not the user's (the walk would have ended at
// that folder before it went on).
Refusal Walker::WithOpenFolders(Refusal refusal) {
    if (open_.empty()) return refusal;
    refusal.missing = false;
    refusal.notTheUsers = false;
    for (const OpenFolderFound& found : open_) {
        for (const FolderWriter& writer : found.writers) refusal.unsure = refusal.unsure || writer.unknown;
    }
    refusal.open = std::move(open_);
    open_.clear();
    return refusal;
}

// Whether the entry met in a sticky folder is another user's, who may remove
// it and put another in its place.
bool Walker::OwnerMayReplace(const struct stat& folder, const struct stat& entry) const {
    return (folder.st_mode & S_ISVTX) != 0 && entry.st_uid != me_ && entry.st_uid != 0;
}

// Why a name on the home's way, once looked at (error its errno value, 0
// when found), ends the walk: the home missing or unreadable, an entry of
// another user's in a sticky folder, or something that is no folder.
Refusal Walker::LookedAtOnHomesWay(int error, const std::string& next, const struct stat& st) const {
    if (error != 0) {
        return Refused("the home folder " + way_.start + (error == ENOENT ? " does not exist" : " cannot be read"));
    }
    if (OwnerMayReplace(here_, st)) return Refused(next + " belongs to another user, who may replace it");
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return Refusal();
    return Refused(toHome_ == 0 ? "the home folder " + way_.start + " is not a folder" : next + " is not a folder");
}

// The account's home reached: it must be the user's. The way on is named
// from the home's text.
Refusal Walker::AtHome() {
    homeAhead_ = false;
    path_ = way_.start;
    if (here_.st_uid != me_) return Refused("the home folder " + path_ + " belongs to another user", true);
    belowHome_ = true;
    return Refusal();
}

// Follows the link met at next, when it may be: its target's names are
// walked next, from "/" or from the folder that holds it.
Refusal Walker::Follow(const std::string& next, const struct stat& link, const OpenFolder& step) {
    if (!way_.followsLinks) return Refused(next + " is a link, which is not followed", link.st_uid != me_);
    if (!homeAhead_ && link.st_uid != me_ && link.st_uid != 0) {
        return Refused(next + " is a link of another user's, which is not followed", true);
    }
    if (++links_ > kMostLinks) {
        return Refused("more than " + std::to_string(kMostLinks) + " links lie on the way to it (a loop of links?)");
    }
    std::vector<char> target(PATH_MAX);
    const ssize_t length = make_ ? ::readlinkat(step.Get(), "", target.data(), target.size())
                                 : ::readlink(next.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
        return Refused(next + " is a link that cannot be read");
    }
    const std::string to(target.data(), static_cast<size_t>(length));
    const std::vector<std::string> names = NamesOf(to);
    names_.insert(names_.begin(), names.begin(), names.end());
    if (homeAhead_) toHome_ += names.size();
    belowHome_ = false;
    if (to[0] == '/') return StartAtRoot();
    // Its target is walked from the folder that holds it, named from now on
    // by its names on the disk.
    path_ = resolved_;
    return Refusal();
}

// Walks the next name: a folder is entered (made first when it is missing
// and may be), a link followed.
Refusal Walker::Step(const std::string& name) {
    const bool homesWay = toHome_ > 0;
    if (homesWay) --toHome_;
    const std::string next = JoinPosix(path_, name);
    OpenFolder step;
    struct stat st;
    int error = Look(name, next, step, st);
    if (homesWay) {
        const Refusal refusal = LookedAtOnHomesWay(error, next, st);
        if (!refusal.reason.empty()) return refusal;
    }
    if (error == ENOENT) {
        if (links_ == 0 && !way_.home.empty() && (next == way_.home || IsBelow(way_.home, next))) {
            return Refused("the home folder " + way_.home + " does not exist", true);
        }
        if (here_.st_uid != me_) return Refused("it would be made in another user's folder", true);
        if (!make_ || !open_.empty()) {
            Refusal none;
            none.missing = true;
            return none;
        }
        if (::mkdirat(folder_.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            return Refused("it cannot be made");
        }
        error = Look(name, next, step, st);
    }
    // A folder the user may not even search is not the user's.
    if (error != 0) return Refused("it cannot be made", error == EACCES);
    if (S_ISLNK(st.st_mode)) return Follow(next, st, step);
    if (!S_ISDIR(st.st_mode)) return Refused(names_.empty() ? "it is not a folder" : next + " is not a folder");
    if (!homeAhead_ && !names_.empty() && st.st_uid != me_ && (belowHome_ || st.st_uid != 0)) {
        return Refused(belowHome_ ? next + " belongs to another user" : "it lies in another user's folder", true);
    }
    if (make_) folder_.Take(step);
    // A ".." met on a link's way leads to the folder that holds the one
    // reached, as no name of resolved_ is a link.
    resolved_ = name == ".." ? PosixParentOf(resolved_) : JoinPosix(resolved_, name);
    // In the account's home, before any link, the folder keeps the home's
    // text; elsewhere it is named by its names on the disk, so that a
    // command given for it (a chmod, a move) acts on the folder itself.
    path_ = belowHome_ ? next : resolved_;
    here_ = st;
    return Refusal();
}

Refusal Walker::Walk() {
    Refusal refusal = StartAtRoot();
    while (refusal.reason.empty() && !refusal.missing && !names_.empty()) {
        if (homeAhead_ && toHome_ == 0) {
            refusal = AtHome();
            if (!refusal.reason.empty()) break;
        }
        NoteOpen(OthersRenaming(), false);
        const std::string name = names_.front();
        names_.pop_front();
        refusal = Step(name);
    }
    if (refusal.reason.empty() && !refusal.missing) {
        if (here_.st_uid != me_) return WithOpenFolders(Refused("it belongs to another user", true));
        NoteOpen(OthersUsing(FolderUse::kEnter), true);
        refusal.drivesThere = true;
        refusal.drives = path_;
    }
    return WithOpenFolders(refusal);
}

// Whether the folder of drives may be used, its missing folders made with
// make. The way is looked at first; it is opened step by step only when
// something on it is to be made.
Refusal FollowWay(const Way& way, bool make) {
    const Refusal looked = Walker(way, false).Walk();
    return make && looked.missing ? Walker(way, true).Walk() : looked;
}

// The default folder of drives: the one in the data folder the environment
// names, unless that is not the user's (root run with another user's HOME,
// as "sudo -E" leaves it, or with a data folder in another user's folder or
// reached through another user's link) or it lies in a HOME that is not the
// account's and is refused for any reason (a link on the way, as when that
// home or a folder above it is a link, say); then the one in the data folder
// of the account's own home, when that one may be used. When neither may,
// the first, which DefaultBaseProblem refuses. A data folder of the user's
// refused for another reason (a folder on the way that others may write, say)
// is kept, so that the refusal is said and the drives are never silently
// looked for elsewhere. sure is false when a refusal it met came of a failed
// lookup of the name service.
std::string ChooseDefaultBase(const std::string& named, const AccountState& state, bool& sure) {
    sure = state.account.lookup != Lookup::kFailed;
    if (!named.empty()) {
        const Way way = WayTo(named, state);
        const Refusal refusal = FollowWay(way, false);
        sure = sure && !refusal.unsure;
        if (!refusal.Refused() || !(refusal.notTheUsers || way.inOtherHome)) return named;
    }
    const std::string account = state.home.empty() ? std::string() : DrivesIn(JoinPosix(state.home, ".local/share"));
    if (named.empty()) return account;
    if (account.empty() || account == named) return named;
    const Refusal refusal = FollowWay(WayTo(account, state), false);
    sure = sure && !refusal.unsure;
    return refusal.Refused() ? named : account;
}

// The default folders of drives chosen, once for each user and environment,
// so a process's drives stay where they were first found, with the way to
// each (the account's home is read from the password database only then).
// A choice made without the user's account is made again at each call until
// the account is found, so that one made while the name service failed does
// not stay: one made while a lookup failed is made again, and one made
// without finding the account is kept only while the account is still not
// found.
struct Choice {
    std::string base;
    Lookup account = Lookup::kFound;  // how the account's lookup ended
    bool sure = true;
};

struct Choices {
    std::mutex mutex;
    std::map<std::pair<uid_t, std::string>, Choice> chosen;  // by the folder the environment names
    std::map<std::pair<uid_t, std::string>, Way> ways;       // by the folder chosen
};

Choices& TheChoices() {
    static Choices choices;
    return choices;
}

std::string DefaultBaseFolder() {
    Choices& choices = TheChoices();
    const std::string named = DrivesIn(EnvironmentDataFolder());
    const uid_t me = ::geteuid();
    std::lock_guard<std::mutex> lock(choices.mutex);
    const auto key = std::make_pair(me, named);
    auto found = choices.chosen.find(key);
    if (found != choices.chosen.end() && found->second.sure && found->second.account == Lookup::kFound) {
        return found->second.base;
    }
    const AccountState state = AskAccountState();
    if (found != choices.chosen.end() && found->second.sure && found->second.account == Lookup::kMissing &&
        state.account.lookup == Lookup::kMissing) {
        return found->second.base;
    }
    Choice choice;
    choice.base = ChooseDefaultBase(named, state, choice.sure);
    choice.account = state.account.lookup;
    choices.chosen[key] = choice;
    choices.ways[std::make_pair(me, choice.base)] = WayTo(choice.base, state);
    return choice.base;
}

// The way to a default folder of drives chosen before.
Way WayToChosen(const std::string& base) {
    Choices& choices = TheChoices();
    {
        std::lock_guard<std::mutex> lock(choices.mutex);
        const auto found = choices.ways.find(std::make_pair(::geteuid(), base));
        if (found != choices.ways.end()) return found->second;
    }
    return WayTo(base, AskAccountState());
}

// A folder written relative to the current directory as an absolute one:
// "." steps are dropped, and a ".." before the first name climbs from the
// current directory (a physical path, so climbing its text is exact). Empty
// when the current directory cannot be read.
std::string AbsoluteFromHere(const std::string& folder) {
    std::string absolute = CurrentPosixFolder();
    if (absolute.empty()) return std::string();
    bool named = false;
    for (size_t begin = 0; begin <= folder.size();) {
        size_t end = folder.find('/', begin);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == ".." && !named) {
            absolute = PosixParentOf(absolute);
            continue;
        }
        absolute = JoinPosix(absolute, name);
        named = true;
    }
    return absolute;
}

// The folder $QEL_DRIVE_ROOT gives. A relative value is taken from the
// process's current directory when this value is first read, and keeps that
// place however the current directory changes (SetCurrentDirectory onto a
// drive, say); when the current directory cannot be read it is used as
// written, and taken again at the next read.
std::string GivenBaseFolder(const std::string& value) {
    if (value[0] == '/') return TrimTrailingSlashes(value);
    static std::mutex mutex;
    static std::map<std::string, std::string> places;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = places.find(value);
    if (found != places.end()) return found->second;
    const std::string absolute = AbsoluteFromHere(value);
    if (absolute.empty()) return TrimTrailingSlashes(value);
    return places.emplace(value, absolute).first->second;
}

// Whether the default folder of drives may be used now, its missing folders
// made.
Refusal CheckDefaultBase(const std::string& base) {
    const Way way = WayToChosen(base);
    Refusal refusal = base.empty() || base[0] != '/' ? Refused("no home folder is known") : FollowWay(way, true);
    if (refusal.Refused() && way.account.lookup == Lookup::kFailed) refusal.unsure = true;
    return refusal;
}

}  // namespace

std::string DrivesBaseFolder(bool& isDefault) {
    const char* base = std::getenv("QEL_DRIVE_ROOT");
    isDefault = base == nullptr || *base == '\0';
    return isDefault ? DefaultBaseFolder() : GivenBaseFolder(base);
}

bool DriveRootValueForChildren(std::string& value) {
    const char* given = std::getenv("QEL_DRIVE_ROOT");
    if (given == nullptr || *given == '\0' || given[0] == '/') return false;
    value = GivenBaseFolder(given);
    return !value.empty() && value[0] == '/';
}

void MakePrivateFolders(const std::string& folder) {
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        const std::string part = pos == std::string::npos ? folder : folder.substr(0, pos);
        ::mkdir(part.c_str(), 0700);
        if (pos == std::string::npos) break;
    }
}

const char* DefaultBaseProblem(const std::string& base) {
    const Refusal refusal = CheckDefaultBase(base);
    if (!refusal.Refused()) return nullptr;
    thread_local std::string text;
    text = DriveRefusalText(base, refusal);
    return text.c_str();
}

std::string DrivesRefusal() {
    bool isDefault = false;
    const std::string base = DrivesBaseFolder(isDefault);
    const char* problem = isDefault ? DefaultBaseProblem(base) : nullptr;
    if (problem == nullptr) return std::string();
    return problem;
}

}  // namespace platform
}  // namespace quelmarin
