// Deploying a downloaded build: extracted beside the installed application,
// checked, and only then swapped in, so a bad archive never costs the user
// the application that works. The swap counts only once the new build has
// loaded: until then the installed build stays whole beside it, and a
// session that ends before that gets it back at the next start. One update
// of an application runs at a time, under a lock file beside its folder;
// what an interrupted one left behind is removed (or put back) by the next.

#include <set>
#include <vector>

#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileIdentity.h"
#include "platform/windows/WinFileLock.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinNameLookup.h"
#include "platform/windows/WinProcessId.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WinTreeRemoval.h"
#include "quelmarin-launcher/QelLinkRecord.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

namespace quelmarin {

namespace {

const wchar_t* const kBackslash = L"\\";
const wchar_t* const kBinFolder = L"bin";
const wchar_t* const kTextFolder = L"text";
const wchar_t* const kDllExtension = L".dll";
const wchar_t* const kVersionFolderPrefix = L"v";
// Beside the application folder, each named after the process that made
// it: "<folder>.<process id>.new", the build being prepared;
// "<folder>.<process id>.old", the installed build while a new one is
// swapped in and not yet committed; "<folder>.<process id>.del", a build on
// its way out, which is never put back (the committed one, or a damaged one
// from the swap on); "<folder>.<process id>.link", the
// record that vouches for the user's own link set aside as
// "<folder>.<process id>.old" (QelLinkRecord.h). The lock file is
// "<folder>.lock". The download's partial file is
// "<archive>.<process id>.part". Earlier launchers left the names without
// the process id.
const wchar_t* const kNewSuffix = L".new";
const wchar_t* const kOldSuffix = L".old";
const wchar_t* const kDeleteSuffix = L".del";
const wchar_t* const kLinkSuffix = L".link";
const wchar_t* const kPartSuffix = L".part";
const wchar_t* const kLockSuffix = L".lock";

const wchar_t* const kBadApplicationFolder = L"The application directory is not valid.";
const wchar_t* const kBadArchive = L"The deployed file is not valid.";
const wchar_t* const kBadZipArchive = L"The deployed ZIP file is not valid.";
const wchar_t* const kApplicationMissing = L"Could not find the application after the deployment finished.";
const wchar_t* const kCannotExtract = L"The update package could not be extracted";
const wchar_t* const kCannotPrepare = L"The folder for the new version could not be prepared.";
const wchar_t* const kCannotReplace = L"The installed application could not be replaced.";
const wchar_t* const kOutOfReach = L"The installed application cannot be reached.";
const wchar_t* const kSwapNotLasting =
    L"The new version could not be made lasting, and the installed application could not be put back.";
const wchar_t* const kCannotRestore = L"The installed application could not be put back.";
const wchar_t* const kCannotCommit = L"The replaced application could not be set aside.";
const wchar_t* const kLowerVersion = L"The update package holds version ";
const wchar_t* const kLowerVersionInstead = L" instead of ";
const wchar_t* const kLowerVersionEnd = L", so it was not installed.";

// Whether what the path leads to is there (through links, to their end).
bool PathExists(const QelString& path) {
    return platform::GetFileAttributes(path) != platform::INVALID_FILE_ATTRIBUTES;
}

// Whether an entry stands at the path itself, whatever it leads to: a link
// that leads nowhere stands there too.
bool Stands(const QelString& path) {
    platform::FileIdentity identity;
    return platform::GetFileIdentity(path, identity);
}

bool IsFolder(const QelString& path) {
    const unsigned long attributes = platform::GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const QelString& path) {
    const unsigned long attributes = platform::GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_DEVICE)) == 0;
}

// A link, judged by the link itself and never by what it leads to: one
// whose target cannot be reached now (a disk that is not connected, a
// share that is not up) is a link all the same.
bool IsLink(const QelString& path) {
    std::wstring target;
    return platform::GetLinkTarget(path, target);
}

// Whether the path leads to a folder that holds nothing. The search lists
// "." and ".." besides what the folder holds (none in a drive's root); a
// folder it cannot read is not known to be empty.
bool IsEmptyFolder(const QelString& path) {
    if (!IsFolder(path)) return false;
    const std::vector<platform::FindEntry> entries = platform::FindFiles(path, L"*");
    if (entries.empty() && platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND) return false;
    for (const platform::FindEntry& entry : entries) {
        if (entry.name != L"." && entry.name != L"..") return false;
    }
    return true;
}

// A link that leads nowhere now, or to an empty folder: so a link onto a
// disk that is not connected (or a share that is not up) looks, whether
// its target is then missing or the empty folder the disk is mounted on.
bool LeadsNowhere(const QelString& path) { return IsLink(path) && (!PathExists(path) || IsEmptyFolder(path)); }

// Removes a file, or a folder with everything in it, by the names the disk
// gives: nothing below the path is read as a Windows path again, no link is
// followed. True when nothing is left at the path.
bool RemoveTree(const QelString& path) { return platform::RemoveTree(path); }

// The application folder's path without a trailing separator.
QelString FolderPath(const QelFile& folder) {
    QelString path = folder.GetFullPath();
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

QelString FolderName(const QelString& folderPath) {
    const size_t cut = folderPath.find_last_of(L"\\/");
    return cut == QelString::npos ? folderPath : folderPath.Substr(cut + 1);
}

QelString ParentPath(const QelString& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == QelString::npos ? QelString() : path.Substr(0, cut);
}

// The names this process gave beside application folders in this session,
// by path: what an update of this session makes under them is never taken
// for another session's leftover, whatever becomes of process ids. A name
// with this process's id alone proves nothing: the id may be that of a
// session that ended before a restart.
std::set<QelString>& MadeHere() {
    static std::set<QelString>* made = new std::set<QelString>();
    return *made;
}

bool IsMadeHere(const QelString& path) { return MadeHere().count(path) != 0; }

// "<stem>.<this process's id><suffix>", recorded as this session's before
// anyone can make it. The one place that gives this process's names: a
// step that makes one cannot miss the record.
QelString OwnName(const QelString& stem, const wchar_t* suffix) {
    const QelString path = stem + L"." + std::to_wstring(platform::GetCurrentProcessId()) + suffix;
    MadeHere().insert(path);
    return path;
}

// Whether name is exactly "<stem>.<id><suffix>" as an update names what it
// leaves beside the application folder: the same spelling, and an id that a
// process can have, written without leading zeros. Another name (a user's
// own "quelmarin-creo.20240101.old", another letter case) is not ours.
bool IsUpdateName(const QelString& name, const QelString& stem, const wchar_t* suffix) {
    const QelString tail(suffix);
    if (name.size() < stem.size() + 2 + tail.size()) return false;
    if (name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != L'.') return false;
    if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
    const size_t idStart = stem.size() + 1;
    const size_t idEnd = name.size() - tail.size();
    if (name[idStart] == L'0' || idEnd - idStart > 7) return false;
    unsigned long id = 0;
    for (size_t i = idStart; i < idEnd; ++i) {
        if (name[i] < L'0' || name[i] > L'9') return false;
        id = id * 10 + static_cast<unsigned long>(name[i] - L'0');
    }
    return platform::CanBeProcessId(id);
}

// An update's leftover: a name an update gives, that this process did not
// make. Whatever its process id, no running update uses it: the caller
// holds the update lock.
bool IsLeftover(const QelString& path, const QelString& name, const QelString& stem, const wchar_t* suffix) {
    return IsUpdateName(name, stem, suffix) && !IsMadeHere(path);
}

// The library of the application named name in a folder: "bin\<name>.dll".
QelString LibraryIn(const QelString& folderPath, const QelString& name) {
    return folderPath + kBackslash + kBinFolder + kBackslash + name + kDllExtension;
}

// Whether what the path leads to holds a whole installation of the
// application named name: its library and its text folder. The application
// folder may be the user's own link to a build kept elsewhere, and is
// looked at through it.
bool HoldsInstallation(const QelString& folderPath, const QelString& name) {
    return IsFile(LibraryIn(folderPath, name)) && IsFolder(folderPath + kBackslash + kTextFolder);
}

// The link that leads nowhere (LeadsNowhere) on the way to a part of a
// build, inner being "bin" for its library or "text" for its text folder:
// the build's folder itself, else that inner folder; empty when neither is
// such a link.
QelString LinkLeadingNowhere(const QelString& folderPath, const wchar_t* inner) {
    if (LeadsNowhere(folderPath)) return folderPath;
    const QelString innerPath = folderPath + kBackslash + inner;
    return LeadsNowhere(innerPath) ? innerPath : QelString();
}

// The link through which the build at the path cannot be reached now: its
// library or its text folder is missing, and a link on the way to it leads
// nowhere or to an empty folder, as the user's link to a build on a data
// disk does while that disk is not connected. That link is the user's way
// to the build. Empty when there is none: the build is whole, or missing
// with no such link on its way, or reached and damaged (a link that leads
// to a folder that holds something, without the library, is no way to a
// build that comes back).
QelString UnreachableLink(const QelString& folderPath, const QelString& name) {
    if (!IsFile(LibraryIn(folderPath, name))) {
        const QelString link = LinkLeadingNowhere(folderPath, kBinFolder);
        if (!link.empty()) return link;
    }
    if (!IsFolder(folderPath + kBackslash + kTextFolder)) return LinkLeadingNowhere(folderPath, kTextFolder);
    return QelString();
}

bool IsBehindUnreachableLink(const QelString& folderPath, const QelString& name) {
    return !UnreachableLink(folderPath, name).empty();
}

// Whether each part of the build at the path, its library and its text
// folder, is there, or out of reach behind a link that leads nowhere on
// its way: a build that comes back whole with its disk. One whose library
// is missing otherwise is none, whatever links it holds.
bool EachPartThereOrOutOfReach(const QelString& folderPath, const QelString& name) {
    const bool library =
        IsFile(LibraryIn(folderPath, name)) || !LinkLeadingNowhere(folderPath, kBinFolder).empty();
    const bool text =
        IsFolder(folderPath + kBackslash + kTextFolder) || !LinkLeadingNowhere(folderPath, kTextFolder).empty();
    return library && text;
}

// A build in a real folder: one that holds a whole installation. A link
// is none, whatever it leads to (the application folder itself, a build
// elsewhere): a link at the new build's name is never swapped in. Inside
// the folder, the library and the text folder are looked at as they are
// reached: links in there are the installation's own, set aside and put
// back with it.
bool IsCompleteInstallation(const QelString& folderPath, const QelString& name) {
    return !IsLink(folderPath) && HoldsInstallation(folderPath, name);
}

// The path with its suffix from replaced by to.
QelString WithSuffix(const QelString& path, const wchar_t* from, const wchar_t* to) {
    return path.Substr(0, path.size() - QelString(from).size()) + to;
}

// The record beside a kept build's name "<folder>.<id>.old", which vouches
// for the user's own link set aside there: "<folder>.<id>.link".
QelString RecordOf(const QelString& oldPath) { return WithSuffix(oldPath, kOldSuffix, kLinkSuffix); }

// A build kept under an old name, to go back into the application's place:
// a real folder, or the user's own link (the application folder it was, to
// a build kept elsewhere) that an update set aside there, whose library and
// text folder are each there or out of reach behind a link that leads
// nowhere (EachPartThereOrOutOfReach): a build on a disk that is not
// connected at this start is kept, and its link is the user's way back to
// it, which goes back into place. A folder whose library is missing
// otherwise (a commit took it away) is never kept, whatever links it
// holds, and neither is the user's link to a build that is reached and
// not whole. Only the record that update made before the rename makes a
// link the user's (QelLinkRecord.h): it must name that very link, by its
// identity and its text. Any other link at an old name is no build,
// whatever it leads to, and goes as a link. The one judgement of a kept
// build: in the session that set it aside, and at every later start-up,
// after a crash, a kill or a power cut alike.
bool IsKeptBuild(const QelString& oldPath, const QelString& name) {
    if (IsLink(oldPath) && !LinkRecordVouchesFor(RecordOf(oldPath), oldPath)) return false;
    return EachPartThereOrOutOfReach(oldPath, name);
}

// Takes a kept build's library away, so that it is no longer one, without
// reaching into what a link leads to: when the kept build is a link (the
// user's own, that the application folder was) or its bin folder is one,
// that link goes instead, and the files it leads to stay.
void RemoveLibrary(const QelString& keptPath, const QelString& name) {
    const QelString bin = keptPath + kBackslash + kBinFolder;
    if (IsLink(keptPath)) {
        RemoveTree(keptPath);
    } else {
        RemoveTree(IsLink(bin) ? bin : LibraryIn(keptPath, name));
    }
}

// The folder that holds what stood at path, once path may have gone with
// some of the folders above it: the nearest of them that is still there.
// The removal of path, or of the highest of those that went, is recorded
// in it.
QelString NearestFolderAbove(const QelString& path) {
    QelString folder = ParentPath(path);
    while (!folder.empty() && !IsFolder(folder)) folder = ParentPath(folder);
    return folder;
}

// A build whose files lie in "v<latest>" inside its top folder: every folder
// in there is moved, with its contents, one level up. A folder that cannot be
// moved is left where it is; the check that follows tells whether the build
// is whole.
void MoveVersionFolderUp(const QelString& folderPath, const QelVersion& latestVersion) {
    if (latestVersion.IsEmpty()) return;
    const QelFile versionFolder(folderPath + kBackslash + kVersionFolderPrefix + latestVersion.ToString('.') +
                                kBackslash);
    if (!versionFolder.DirectoryExists()) return;
    for (const QelFile& inner : versionFolder.FindSubdirectories(L"*", false, true)) {
        platform::MoveFile(FolderPath(inner), folderPath + kBackslash + inner.GetFolderName());
    }
}

}  // namespace

namespace {

// The paths of one application's update: its folder (without a trailing
// separator) and name, and this process's own folders beside it and the
// record of a link it sets aside, each recorded as this session's once
// asked for (see OwnName).
struct UpdatePaths {
    QelString folder;
    QelString name;
    QelString NewFolder() const { return OwnName(folder, kNewSuffix); }
    QelString OldFolder() const { return OwnName(folder, kOldSuffix); }
    QelString DeleteFolder() const { return OwnName(folder, kDeleteSuffix); }
    QelString LinkRecord() const { return OwnName(folder, kLinkSuffix); }
};

// False for a folder no update may touch: not set, unnamed, a drive, or
// without a folder above it.
bool UpdatePathsOf(const QelFile& applicationFolder, UpdatePaths& paths) {
    if (!applicationFolder.IsSet()) return false;
    paths.folder = FolderPath(applicationFolder);
    paths.name = FolderName(paths.folder);
    return !paths.name.empty() && paths.name.find(L':') == QelString::npos && !ParentPath(paths.folder).empty();
}

// Before the swap sets the application folder aside: when that folder is
// the user's own link, the record that vouches for it under this session's
// old name is written, and its entry made lasting in the product folder, so
// that whatever ends the session once the link is set aside (a crash, a
// kill, a power cut) leaves it the user's. No record of this session's is
// left when the folder is no link, unless it vouches for a link still kept
// under this session's old name (one that could not go back into place):
// it stays with that link, over which the swap sets nothing aside. False
// when the record cannot be made lasting (it is then removed).
bool RecordUserLink(const UpdatePaths& paths) {
    if (IsKeptBuild(paths.OldFolder(), paths.name)) return true;
    const QelString record = paths.LinkRecord();
    if (!RemoveTree(record)) return false;
    if (!IsLink(paths.folder)) return true;
    if (WriteLinkRecord(record, paths.folder) && platform::FlushFolder(ParentPath(paths.folder))) return true;
    RemoveTree(record);
    return false;
}

// A link that was to be kept under the old name stands in the
// application's place again (or never left it): its record goes, once the
// product folder's flush has made where the link stands lasting (until
// then a power cut could bring it back to the old name, where only the
// record makes it the user's). A record that stays vouches for nothing
// while its link is elsewhere, and goes at the next start-up.
void ForgetSetAsideLink(const UpdatePaths& paths, const QelString& oldPath) {
    const QelString record = RecordOf(oldPath);
    if (Stands(record) && platform::FlushFolder(ParentPath(paths.folder))) RemoveTree(record);
}

// Moves what stands at from into the application's place: what stands
// there steps aside under the name aside and is removed once from is in.
// False, with the place as it was, when a rename fails.
bool MoveIntoPlace(const UpdatePaths& paths, const QelString& from, const QelString& aside) {
    if (!RemoveTree(aside) || (Stands(paths.folder) && !platform::MoveFile(paths.folder, aside))) return false;
    if (!platform::MoveFile(from, paths.folder)) {
        if (Stands(aside)) platform::MoveFile(aside, paths.folder);
        return false;
    }
    RemoveTree(aside);
    return true;
}

// Puts a kept build into the application's place: what stands there steps
// aside under a name that is never put back and is removed once the kept
// build is in. False, with the place as it was, when a rename fails, or
// when an installed build behind the user's link that cannot be reached now
// stands there: that link is the user's own way to a build, and is left as
// it is.
bool PutBack(const UpdatePaths& paths, const QelString& kept) {
    if (IsBehindUnreachableLink(paths.folder, paths.name)) return false;
    if (!MoveIntoPlace(paths, kept, paths.DeleteFolder())) return false;
    ForgetSetAsideLink(paths, kept);
    return true;
}

// Puts a damaged build that the swap set aside under this session's name
// that is never put back (setAside) into the application's place again,
// for a swap that failed in this session: the new build steps back to its
// own name and goes. False, with the place as it was, when a rename fails.
bool PutDamagedBack(const UpdatePaths& paths, const QelString& setAside) {
    return MoveIntoPlace(paths, setAside, paths.NewFolder());
}

}  // namespace

QelError QelVersionBuilds::DeployBuild(const QelFile& applicationFolder, const QelFile& archive,
                                       const QelVersion& latestVersion) {
    QelError result = PrepareBuild(applicationFolder, archive, latestVersion);
    if (result.IsError()) return result;
    // The prepared build holds all the archive held, on the disk; an archive
    // that cannot be removed stops nothing.
    RemoveArchive(archive);
    result = SwapInBuild(applicationFolder);
    if (result.IsError()) return result;
    // Nothing here loads the build: it is in place, and that commits it.
    CommitBuild(applicationFolder);
    return QelError();
}

QelError QelVersionBuilds::PrepareBuild(const QelFile& applicationFolder, const QelFile& archive,
                                        const QelVersion& latestVersion) {
    if (!applicationFolder.IsSet()) return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    if (!archive.IsSet()) return QelError(QelErrorCode::BAD_INPUTS, kBadArchive);
    const QelFile_zip zip(archive);
    if (!zip.IsSet()) return QelError(QelErrorCode::BAD_INPUTS, kBadZipArchive);
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    const QelString newPath = paths.NewFolder();
    const QelString& name = paths.name;
    if (!RemoveTree(newPath)) return QelError(QelErrorCode::CANT_MODIFY, kCannotPrepare);

    // Each file goes to the disk through the handle that wrote it, while the
    // extraction goes on (QelZipExtractor): a write the disk failed is
    // reported on that handle, and the flushes overlap. Their threads are
    // the extraction's own, joined before it returns.
    platform::FlushedFiles flushed;
    const QelError extracted = zip.ExtractTo(QelFile(newPath + kBackslash), true, &flushed);
    if (extracted.IsError()) {
        RemoveTree(newPath);
        if (extracted.GetCode() == QelErrorCode::CANT_MODIFY) return QelError(QelErrorCode::CANT_MODIFY, kCannotPrepare);
        // The user reads our message first, the extraction's reason after it.
        const QelString reason = extracted.GetMessage();
        return QelError(extracted.GetCode(),
                        QelString(kCannotExtract) + (reason.empty() ? QelString(L".") : L": " + reason));
    }
    const QelString dll = LibraryIn(newPath, name);
    if (!IsFile(dll)) MoveVersionFolderUp(newPath, latestVersion);
    if (!IsCompleteInstallation(newPath, name)) {
        RemoveTree(newPath);
        return QelError(QelErrorCode::CANT_OPEN, kApplicationMissing);
    }
    // The refusal guards an installed build: a first installation takes the
    // build the archive holds.
    if (!latestVersion.IsEmpty() && HoldsInstallation(paths.folder, name)) {
        const QelVersion held = QelFile(dll).GetFileVersion();
        if (held < latestVersion) {
            RemoveTree(newPath);
            return QelError(QelErrorCode::INVALID_FILE, kLowerVersion + held.ToString('.') + kLowerVersionInstead +
                                                            latestVersion.ToString('.') + kLowerVersionEnd);
        }
    }
    // The whole build is on the disk before anything installed changes, and
    // while the application still runs: the swap then has only its renames
    // to make lasting. Its files are (the extraction flushed them); each
    // folder is flushed on its own after what it holds, the build's own
    // folder last, and a file the extraction did not write is flushed
    // through a handle of its own. Nothing flushes other programs' data,
    // though the flushes share the journal and the device with their writes.
    // So is the record of an application folder that is the user's own
    // link, which the swap sets aside as it is.
    if (!platform::FlushTree(newPath, &flushed) || !RecordUserLink(paths)) {
        RemoveTree(newPath);
        return QelError(QelErrorCode::CANT_MODIFY, kCannotPrepare);
    }
    return QelError();
}

void QelVersionBuilds::DiscardPreparedBuild(const QelFile& applicationFolder) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return;
    RemoveTree(paths.NewFolder());
    // A record that vouches for a link still kept stays with it.
    if (!IsKeptBuild(paths.OldFolder(), paths.name)) RemoveTree(paths.LinkRecord());
}

namespace {

// What a swap that failed once the installed build had stepped aside left
// in the application's place, restored when the installed build went back
// into it. A kept build that could not go back stays whole beside the
// place, is never given up, and the next start-up puts it back; until then
// the place holds the new build, which is what runs (24), or no whole
// build, and nothing can run (26). A damaged build that could not go back
// is no kept build: it stays under the name that is never put back, and
// goes at the next start-up (16).
QelError FailedSwap(const UpdatePaths& paths, const QelString& oldPath, bool restored) {
    if (restored || !IsKeptBuild(oldPath, paths.name)) {
        return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
    }
    if (IsCompleteInstallation(paths.folder, paths.name)) {
        return QelError(QelErrorCode::OPERATION_INCOMPLETE, kSwapNotLasting);
    }
    return QelError(QelErrorCode::APPLICATION_DOES_NOT_EXIST, kCannotRestore);
}

}  // namespace

QelError QelVersionBuilds::SwapInBuild(const QelFile& applicationFolder) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    const QelString& folderPath = paths.folder;
    const QelString newPath = paths.NewFolder();
    const QelString oldPath = paths.OldFolder();
    if (!IsCompleteInstallation(newPath, paths.name)) return QelError(QelErrorCode::CANT_OPEN, kApplicationMissing);

    // An installed build behind the user's link that cannot be reached now
    // is not there to be replaced: nothing is installed over that link, or
    // in its place.
    if (IsBehindUnreachableLink(folderPath, paths.name)) {
        DiscardPreparedBuild(applicationFolder);
        return QelError(QelErrorCode::CANT_ACCESS, kOutOfReach);
    }
    const QelString productPath = ParentPath(folderPath);
    const bool replacing = Stands(folderPath);
    // An installed build that is not whole, and not out of reach either (a
    // damaged one: a link that is reached, or a folder, without its library
    // or its text folder), steps aside straight under this session's name
    // that nothing puts back. The judgement is made here, once, and the
    // name keeps it: whatever ends the session from then on, and whatever
    // becomes of a disk the build's links lead to, no later start-up takes
    // it for a kept build. A whole one is kept under the old name.
    const bool damaged = replacing && !HoldsInstallation(folderPath, paths.name);
    const QelString asidePath = damaged ? paths.DeleteFolder() : oldPath;
    if (replacing) {
        // A whole kept build is never overwritten: it may be the only
        // installation that is known to work.
        if (IsKeptBuild(oldPath, paths.name)) {
            RemoveTree(newPath);
            return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
        }
        // The record the preparation made of a damaged link vouches for
        // nothing: the link never stands at the old name.
        if (damaged) RemoveTree(paths.LinkRecord());
        if (!RemoveTree(asidePath) || !platform::MoveFile(folderPath, asidePath)) {
            RemoveTree(newPath);
            ForgetSetAsideLink(paths, oldPath);
            return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
        }
        if (!platform::MoveFile(newPath, folderPath)) {
            const bool restored = platform::MoveFile(asidePath, folderPath);
            if (restored) ForgetSetAsideLink(paths, oldPath);
            RemoveTree(newPath);
            return FailedSwap(paths, oldPath, restored);
        }
    } else if (!platform::MoveFile(newPath, folderPath)) {
        RemoveTree(newPath);
        return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
    }
    // The new build's files went to the disk when it was prepared; the
    // renames that put it in place, all in the product folder, go there
    // before the commit gives up the replaced build or a first installation
    // is reported. When that cannot be made sure, the swap is undone.
    if (!platform::FlushFolder(productPath)) {
        if (damaged) return FailedSwap(paths, oldPath, PutDamagedBack(paths, asidePath));
        if (replacing) return FailedSwap(paths, oldPath, PutBack(paths, oldPath));
        RemoveTree(folderPath);
        return QelError(QelErrorCode::CANT_MODIFY, kCannotReplace);
    }
    return QelError();
}

QelError QelVersionBuilds::RestorePreviousBuild(const QelFile& applicationFolder) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    const QelString oldPath = paths.OldFolder();
    if (!IsKeptBuild(oldPath, paths.name)) return QelError(QelErrorCode::DOES_NOT_EXIST, kCannotRestore);
    // The kept folder stays whole until it is in place.
    if (!PutBack(paths, oldPath)) return QelError(QelErrorCode::CANT_MODIFY, kCannotRestore);
    return QelError();
}

QelError QelVersionBuilds::CommitBuild(const QelFile& applicationFolder) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return QelError(QelErrorCode::BAD_INPUTS, kBadApplicationFolder);
    const QelString oldPath = paths.OldFolder();
    const QelString deletePath = paths.DeleteFolder();
    if (!Stands(oldPath)) {
        // Nothing was kept: a first installation, or a damaged build that
        // the swap set aside straight under the name that is never put
        // back. That one goes now (as a link, or a folder whose links go
        // as links), else at the next start-up.
        RemoveTree(deletePath);
        return QelError();
    }
    // What commits is on the disk before the update is reported, so a power
    // cut after the report never brings the kept folder back. When that
    // cannot be made sure, the commit fails: the user learns that the kept
    // folder may come back, and what the disk holds decides at the next
    // start-up.
    const QelString productPath = ParentPath(paths.folder);
    // One rename commits: from then on nothing puts the kept folder back,
    // however far its removal gets. The record of a link kept there goes
    // once that is lasting: the link is no longer set aside.
    if (RemoveTree(deletePath) && platform::MoveFile(oldPath, deletePath)) {
        if (!platform::FlushFolder(productPath)) return QelError(QelErrorCode::CANT_MODIFY, kCannotCommit);
        // One that cannot be removed now is removed at the next start-up.
        RemoveTree(deletePath);
        RemoveTree(RecordOf(oldPath));
        return QelError();
    }
    // Without the rename, one removal commits too: a folder without its
    // library is no kept build, whatever links it holds, and nothing puts
    // it back. The rest goes after it; what stays is removed at the next
    // start-up.
    const QelString library = LibraryIn(oldPath, paths.name);
    RemoveLibrary(oldPath, paths.name);
    RemoveTree(oldPath);
    if (IsKeptBuild(oldPath, paths.name)) return QelError(QelErrorCode::CANT_MODIFY, kCannotCommit);
    if (!platform::FlushFolder(NearestFolderAbove(library))) return QelError(QelErrorCode::CANT_MODIFY, kCannotCommit);
    RemoveTree(RecordOf(oldPath));
    return QelError();
}

void QelVersionBuilds::RemoveArchive(const QelFile& archive) {
    if (archive.IsSet()) RemoveTree(archive.GetFullPath());
}

namespace {

// What interrupted updates left beside an application folder, by the names
// an update gives (none this process made): the old folders (a link at
// such a name is no kept build unless its record vouches for it, and goes
// as the others do), the records of set-aside links, and the rest.
struct Leftovers {
    std::vector<QelString> olds;
    std::vector<QelString> records;
    std::vector<QelString> others;
};

// Whether name is the archive's name as the disk compares names: the
// download's path meets an entry of that name in any letter case.
bool IsArchiveName(const QelString& name, const QelString& archiveName) {
    return !archiveName.empty() && platform::NameKeyIgnoringCase(platform::WideToUtf8(name)) ==
                                       platform::NameKeyIgnoringCase(platform::WideToUtf8(archiveName));
}

// The archive's name is that of its path, whatever stands there: a folder
// at the archive's path is a leftover like a file.
Leftovers FindLeftovers(const UpdatePaths& paths, const QelFile& archive) {
    const QelString& folderName = paths.name;
    const QelString archiveName = archive.IsSet() ? FolderName(FolderPath(archive)) : QelString();
    const QelString productPath = ParentPath(paths.folder);
    Leftovers found;
    for (const platform::FindEntry& entry : platform::FindFiles(productPath, L"*")) {
        const QelString& name = entry.name;
        const QelString path = productPath + kBackslash + name;
        if (IsLeftover(path, name, folderName, kOldSuffix)) {
            found.olds.push_back(path);
        } else if (IsLeftover(path, name, folderName, kLinkSuffix)) {
            found.records.push_back(path);
        } else if (IsLeftover(path, name, folderName, kNewSuffix) ||
                   IsLeftover(path, name, folderName, kDeleteSuffix) ||
                   IsArchiveName(name, archiveName) ||
                   (!archiveName.empty() && IsLeftover(path, name, archiveName, kPartSuffix))) {
            // An archive is only ever needed by the update that downloads it.
            found.others.push_back(path);
        }
    }
    return found;
}

// A kept build (an old folder, or the user's link set aside, as IsKeptBuild
// judges them) is the installation of an update that never committed:
// stopped before the new build was in place, or before it had loaded (a
// build that brings the host down while loading). The one to go back into
// place, with its version in version (empty when it cannot be read); empty
// when none is kept. The user's link comes first, whatever its build's
// version, and even when that build cannot be reached now: it is what the
// user set up as the application folder. Among the rest, the newest.
QelString BestKeptBuild(const std::vector<QelString>& olds, const QelString& folderName, QelVersion& version) {
    QelString best;
    bool bestIsLink = false;
    for (const QelString& old : olds) {
        if (!IsKeptBuild(old, folderName)) continue;
        const bool link = IsLink(old);
        const QelVersion held = QelFile(LibraryIn(old, folderName)).GetFileVersion();
        if (best.empty() || (link && !bestIsLink) || (link == bestIsLink && version < held)) {
            best = old;
            bestIsLink = link;
            version = held;
        }
    }
    return best;
}

}  // namespace

QelKeptBuild QelVersionBuilds::RemoveUpdateLeftovers(const QelFile& applicationFolder, const QelFile& archive,
                                                     QelVersion* keptVersion) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return QelKeptBuild::None;
    const Leftovers leftovers = FindLeftovers(paths, archive);

    // The kept build goes back into place, and whatever stands there steps
    // aside under a name that is never put back.
    QelVersion version;
    const QelString kept = BestKeptBuild(leftovers.olds, paths.name, version);
    const bool restored = !kept.empty() && PutBack(paths, kept);

    // Every kept build stays until one of them is back in place; a link goes
    // as a link, and what it leads to stays as it is.
    for (const QelString& old : leftovers.olds) {
        if (restored || !IsKeptBuild(old, paths.name)) RemoveTree(old);
    }
    // A record stays with the link it vouches for while that link is kept,
    // and so does the record of the link put back, until the put-back is
    // lasting (PutBack); any other goes, never followed.
    for (const QelString& record : leftovers.records) {
        const QelString old = WithSuffix(record, kLinkSuffix, kOldSuffix);
        if (old != kept && !IsKeptBuild(old, paths.name)) RemoveTree(record);
    }
    for (const QelString& other : leftovers.others) RemoveTree(other);
    if (kept.empty()) return QelKeptBuild::None;
    if (keptVersion) *keptVersion = version;
    return restored ? QelKeptBuild::PutBack : QelKeptBuild::Stays;
}

bool QelVersionBuilds::IsOutOfReach(const QelFile& applicationFolder, QelUnreachableLink* link) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return false;
    const QelString found = UnreachableLink(paths.folder, paths.name);
    if (found.empty()) return false;
    if (link) {
        link->path = found;
        std::wstring place;
        link->target = platform::GetLinkPlace(found, place) ? QelString(place) : QelString();
    }
    return true;
}

bool QelVersionBuilds::FindKeptBuild(const QelFile& applicationFolder, QelVersion* keptVersion) {
    UpdatePaths paths;
    if (!UpdatePathsOf(applicationFolder, paths)) return false;
    QelVersion version;
    if (BestKeptBuild(FindLeftovers(paths, QelFile()).olds, paths.name, version).empty()) return false;
    if (keptVersion) *keptVersion = version;
    return true;
}

QelUpdateLock::QelUpdateLock(const QelFile& applicationFolder) {
    const QelString folderPath = FolderPath(applicationFolder);
    const QelString productPath = ParentPath(folderPath);
    if (!applicationFolder.IsSet() || FolderName(folderPath).empty() || productPath.empty()) return;
    const QelString lockPath = folderPath + kLockSuffix;
    bool heldElsewhere = false;
    m_handle = platform::OpenExclusiveFile(lockPath, &heldElsewhere);
    if (m_handle == platform::INVALID_EXCLUSIVE_FILE && !heldElsewhere) {
        // The product folder of a first installation may not exist yet.
        platform::CreateDirectoryTree(productPath);
        m_handle = platform::OpenExclusiveFile(lockPath, &heldElsewhere);
    }
    m_heldElsewhere = heldElsewhere;
}

QelUpdateLock::~QelUpdateLock() { platform::CloseExclusiveFile(m_handle); }

bool QelUpdateLock::IsHeld() const { return m_handle != platform::INVALID_EXCLUSIVE_FILE; }

}  // namespace quelmarin
