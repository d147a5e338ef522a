#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/files/QelFile_zip.h"
#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelVersion.h"

namespace quelmarin {

// What a repair found of a swap that never committed: no whole kept build;
// a kept build it put back in place of the application folder; or a whole
// kept build it could not put back, which stays beside the folder (no
// update may be swapped in while it does, or the next repair would put it
// back over that update).
enum class QelKeptBuild { None, PutBack, Stays };

// The user's link through which an installed build cannot be reached now
// (QelVersionBuilds::IsOutOfReach): where it stands, and where it leads,
// named as the user knows the place (platform::GetLinkPlace: "D:\MyBuild"
// on a drive, an absolute path elsewhere; empty when it cannot be read).
struct QelUnreachableLink {
    QelString path;
    QelString target;
};

// The version list of one product on the update storage ("latest_version.txt":
// the latest version, the application's name and one build per supported host
// release), with the class functions that fetch, compare, select, download
// and deploy builds and hand the launcher's own update to the updater.
//
// Storage addresses, below the base address QEL_UPDATE_STORAGE_URL, with the
// product word P, the latest version L and a build B:
//   version list      P/latest_version.txt
//   build archive     P/L/<B's major>/<build folder>/quelmarin-vL.zip
//   launcher update   launcher/update.txt
//   launcher setup    launcher/quelmarin_installer.msi
// The build folder is B's dotted version from major 5 on, else B's letter
// and its minor, build and revision digits (M180).
class QelVersionBuilds {
public:
    QelVersionBuilds() = default;
    QelVersionBuilds(const QelVersion& latestVersion, const QelString& application,
                     const std::vector<QelVersion>& builds);
    // A text that is no JSON object leaves the list empty.
    explicit QelVersionBuilds(const QelString& jsonText);
    explicit QelVersionBuilds(const QelJsonValue& value);
    QelVersionBuilds(const QelVersionBuilds&) = default;
    QelVersionBuilds& operator=(const QelVersionBuilds&) = default;
    ~QelVersionBuilds() = default;

    // 3 (list unchanged) for a value that is no object; else 0, whatever
    // members were missing (they leave their fields empty). Elements of
    // "builds" that are no objects are skipped.
    QelError ReadFromJson(const QelJsonValue& value);

    bool HasBuilds() const { return !m_builds.empty(); }
    QelVersion GetLatestVersion() const { return m_latestVersion; }
    QelString GetApplication() const { return m_application; }
    const std::vector<QelVersion>& GetBuilds() const { return m_builds; }

    // The build for the host: the one equal to it, else the greatest one
    // below it (the later one in the list among equals); empty when none
    // fits or the host version is empty.
    QelVersion SelectBuild(const QelVersion& hostVersion) const;

    // The version text of one "builds" element: the version alone without a
    // date code; "version datecode" for a date code with an M; else the date
    // code alone (a dotted version).
    static QelString BuildText(const QelString& version, const QelString& dateCode);

    // ----- Addresses -----
    static QelString StorageUrl();
    static QelString VersionListUrl(const QelString& productWord);
    static QelString BuildFolder(const QelVersion& build);
    static QelString BuildArchiveUrl(const QelString& productWord, const QelVersion& latestVersion,
                                     const QelVersion& build);
    static QelString LauncherUpdateUrl();
    static QelString LauncherInstallerUrl();

    // ----- Storage operations -----
    // The product's version list; empty after a failed request, an empty
    // answer or an answer that is no JSON object.
    static QelVersionBuilds FetchLatestVersion(const QelString& productWord);

    // Fetches the list (handed back in list) and compares: 7 "An update is
    // needed." when the installed version is below the latest, 0 "No update
    // is needed." otherwise, 15 when the list has no builds. The host version
    // is not used.
    static QelError CheckForUpdate(const QelVersion& installed, const QelString& productWord,
                                   const QelVersion& hostVersion, QelVersionBuilds& list);
    static QelError CheckForUpdate(const QelVersion& installed, const QelString& productWord,
                                   const QelVersion& hostVersion);

    // Downloads the archive of the build that fits the host into target: 6
    // when no build fits; the download's code with "Could not download the
    // update package properly." when it fails (an error status of the
    // storage included), followed by the reason when the link stayed below
    // the speed floor. A failed download leaves target as it was.
    static QelError DownloadBuild(const QelVersionBuilds& list, const QelString& productWord,
                                  const QelVersion& hostVersion, QelFile_zip& target);

    // Installs the archive as the application folder without ever losing the
    // installed one: the archive (its top folder dropped) is extracted into a
    // new folder beside the application folder; a build whose files lie one
    // level deeper, in "v" + latestVersion, is moved up; only when the
    // library "bin\<folder>.dll" and the "text" folder are there, and the
    // library holds latestVersion or a newer one (asked only when the
    // application folder holds a whole installation: a first installation
    // takes the build the archive holds), and once every file and folder of
    // it is on the disk, is the archive deleted and does the new folder
    // replace the old one (the renames on the disk before the old one is
    // given up, as SwapInBuild says). On any failure the application folder
    // stays as it was (and so does the archive, when the build could not be
    // prepared).
    // 3 for an unset folder or archive or an archive that is no ZIP file; the
    // extraction's code with "The update package could not be extracted: "
    // and its reason when it fails; 14 "Could not find the
    // application after the deployment finished." when the build lacks the
    // library or the text folder; 20 when its library holds a version below
    // latestVersion over a whole installation; 16 with "The folder for the
    // new version could not be prepared." when the new build cannot be
    // flushed, 16 when the folders cannot be swapped or their renames
    // flushed, 24 when their renames can neither be flushed nor undone (the
    // new build then stays in place uncommitted, as SwapInBuild says), 26
    // when the installed folder could not go back into its place either.
    static QelError DeployBuild(const QelFile& applicationFolder, const QelFile& archive,
                                const QelVersion& latestVersion = QelVersion());

    // DeployBuild in its steps, for an update that unloads the application
    // from the host only for the swap and keeps the installed build until
    // the new one has loaded:
    // PrepareBuild extracts and checks the new build beside the application
    // folder ("<folder>.<process id>.new"), touching nothing installed (the
    // codes of DeployBuild up to the flush; a build that fails any of it is
    // removed). Each file is flushed through the handle that wrote it while
    // the extraction goes on, by flushing threads that the preparation
    // starts and joins before it returns; then each folder is flushed.
    // Everything that may wait for the disk is done here, while the
    // application runs. An application folder that is the user's own link
    // (to a build kept elsewhere) is set aside by the swap as that link: its
    // record ("<folder>.<process id>.link", QelLinkRecord.h: the link's
    // identity and text) is written, flushed, and its entry flushed in the
    // product folder, so that from the swap's rename on, in this session or
    // at any later start-up, that very link counts as the kept build a
    // whole folder would be (the record is written for any link: one the
    // swap finds damaged is set aside under the name never put back, where
    // the record vouches for nothing); 16 "The folder for the new version
    // could not be prepared." when the record cannot be made lasting (the
    // new build is then removed). No record of this process's is left for
    // a folder that is no link.
    static QelError PrepareBuild(const QelFile& applicationFolder, const QelFile& archive,
                                 const QelVersion& latestVersion = QelVersion());
    // DiscardPreparedBuild removes the prepared build and the record of a
    // link, for an update that stops before the swap.
    static void DiscardPreparedBuild(const QelFile& applicationFolder);
    // SwapInBuild puts the prepared build in place of the application folder
    // and keeps the replaced one, whole, as "<folder>.<process id>.old" (the
    // user's link as that link, vouched for by its record), then
    // flushes the folder that holds them (the product folder), so that a
    // power cut from then on finds the renames on the disk; the build's own
    // files were flushed by PrepareBuild, so a first installation is whole
    // before it takes the application's name. The replaced build is judged
    // as it is set aside: one that is not whole (damaged: a link that is
    // reached, or a folder, without its library or its text folder) is
    // set aside straight as "<folder>.<process id>.del", which nothing puts
    // back, so that whatever ends the session from then on (a crash, a
    // kill, a power cut) and whatever becomes of a disk its links lead to,
    // no later start-up takes it for a kept build; the record made of its
    // link, which vouches for nothing, is removed. On failure
    // (16), a failed flush included, the application folder is as it was
    // (a damaged build goes back into place too; should that fail, it
    // stays under its ".del" name and goes at the next start-up, which
    // finds the new build in the application's place, or none). The codes
    // below are those of a whole replaced build.
    // When the flush fails and putting the replaced build back fails too
    // (the file system has turned read-only), 24: the new build stays whole
    // in place, and is what the host loads from then on; the replaced one
    // stays whole as "<folder>.<process id>.old", is never given up, and
    // the next start-up's recovery puts it back. When the replaced build
    // cannot go back and no whole build is left in the application folder
    // (the new build could not take its name, or the put-back stopped
    // halfway), 26 with "The installed application could not be put
    // back.": nothing can be loaded until the next start-up's recovery
    // puts the replaced one back. 14 without a prepared build. 15 "The
    // installed application cannot be reached." when the installed build
    // lies behind the user's link and cannot be reached now (see
    // IsOutOfReach): the prepared build is removed, and nothing is set
    // aside or installed in the link's place.
    static QelError SwapInBuild(const QelFile& applicationFolder);
    // CommitBuild, once the new build has loaded, gives up the kept folder:
    // renamed to "<folder>.<process id>.del", which nothing puts back, then
    // removed. A damaged build the swap set aside under that name is
    // removed (a link as a link, a folder with its links as links). When
    // the rename fails, its library is removed first (a folder without its
    // library is never put back, whatever links it holds; when the kept
    // folder or its bin folder is a link, that link goes instead, and
    // nothing it leads to), then the rest. Either
    // way the folder that recorded the change (the product folder after the
    // rename, else the nearest folder left above the library) is flushed,
    // so a power cut after the call never brings it back. 16 when the kept
    // folder is still a kept build after all that (a kept link still
    // there, with its record): the swap then stays uncommitted, and the
    // next start-up's recovery puts the kept folder back. 16 too when that
    // flush fails:
    // nothing more is removed, and what the disk holds decides at the next
    // start-up (a kept build still there is put back). The record of
    // a kept link goes once the commit is lasting. Success when nothing was
    // kept.
    static QelError CommitBuild(const QelFile& applicationFolder);
    // RestorePreviousBuild puts the kept folder back in place of the new
    // build (which is removed), for a build the host would not load; 17
    // when no kept build is there (as RemoveUpdateLeftovers tells one: a
    // link at its name is none, except the very link the application
    // folder was when the build was prepared, as its record names it,
    // which goes back as it is; its record goes once the product folder's
    // flush has made that lasting),
    // 16 when the folders cannot be
    // swapped (the kept folder then stays whole beside the application
    // folder, for the next start-up's recovery, and the new build in place,
    // unless moving it back fails too).
    static QelError RestorePreviousBuild(const QelFile& applicationFolder);
    // Removes the downloaded archive, whatever became of the update.
    static void RemoveArchive(const QelFile& archive);

    // Repairs what an interrupted update of the application left beside its
    // folder, matching only the exact names an update gives
    // ("<folder>.<id>.new", ".old", ".del" and ".link",
    // "<archive>.<id>.part") and the archive itself, whatever kind of entry
    // each is (file, folder or link). Each one this process did not make is
    // stale, whatever its process id: the caller holds the update lock. A
    // kept build is an old folder, or the user's link that an update
    // set aside at an old name, when the record beside it
    // ("<folder>.<id>.link") names that very link; either way, the kept
    // build's library and its text folder are each there, or out of reach
    // behind a link on its way that leads nowhere or to an empty folder
    // (see IsOutOfReach: a build on a disk that is not connected now). A
    // folder whose library is missing otherwise, whatever links it holds,
    // and the user's link to a build that is reached and not whole, are
    // none, and any other link at these names is removed as a link, never
    // followed, whatever it leads to. A ".del" leftover (a committed
    // build, or a damaged one a swap set aside) is never put back. A kept
    // build means a swap that never
    // committed: one goes back in place of the application folder
    // (PutBack), the user's link before any folder, else the newest
    // folder, and what stood there is removed; when that fails, or when an
    // installed build that cannot be reached now (IsOutOfReach) stands in
    // the application's place (its link stays as it is), the kept build
    // stays (Stays), with its record. Either way its version is handed back
    // in keptVersion (empty when it cannot be read). Every other leftover is
    // removed (a record whose link is gone or is another one among them),
    // and no kept build while none could be put back. Call it while
    // holding the application's QelUpdateLock.
    static QelKeptBuild RemoveUpdateLeftovers(const QelFile& applicationFolder, const QelFile& archive,
                                              QelVersion* keptVersion = nullptr);
    // For a session that cannot take the update lock at all: whether a kept
    // build (as RemoveUpdateLeftovers tells one) of a swap that never
    // committed (one this process did not make) lies beside the application
    // folder, with the newest one's version in keptVersion. Changes nothing.
    static bool FindKeptBuild(const QelFile& applicationFolder, QelVersion* keptVersion = nullptr);
    // Whether the installed build lies behind a link of the user's and
    // cannot be reached now (a data disk that is not connected, a network
    // share that is not up): its library or its text folder is missing, and
    // a link on the way to it (the application folder itself, or its bin
    // folder for the library, its text folder for the text folder) leads
    // nowhere, or to an empty folder (what a disk's mount point is while
    // the disk is not connected). Such a link is the user's way to a build
    // that comes back with its disk; no update installs anything over it
    // or in its place. A build that is reached and not whole is damaged,
    // not out of reach. That link, and where it leads, in link.
    static bool IsOutOfReach(const QelFile& applicationFolder, QelUnreachableLink* link = nullptr);

    // Hands the launcher's own update to the external updater: 6 "Can't find
    // the update resource" when the storage's update text lacks the product
    // word, 17 "Can't find the updater" without "updater.exe" in the maker's
    // roaming folder, 1 when it cannot be started, 0 once it runs (it is not
    // waited for).
    static QelError CheckLauncherUpdates(bool minimalUserActions);
    // The updater's command line, one text per argument.
    static std::vector<QelString> UpdaterArguments(const QelFile& updater, bool minimalUserActions);

private:
    QelVersion m_latestVersion;
    QelString m_application;
    std::vector<QelVersion> m_builds;
};

// One update of an application at a time, on this machine: the lock file
// "<application folder>.lock" beside the folder, held open exclusively while
// a session repairs what an interrupted update left, and by an update from
// that repair, before the download, to the commit. Another session (or
// process) that finds it held leaves the update alone. Taken on construction (once, without waiting),
// released on destruction or when the process ends.
class QelUpdateLock {
public:
    explicit QelUpdateLock(const QelFile& applicationFolder);
    ~QelUpdateLock();
    QelUpdateLock(const QelUpdateLock&) = delete;
    QelUpdateLock& operator=(const QelUpdateLock&) = delete;

    bool IsHeld() const;
    // Another holder has it (as opposed to a lock file that cannot be made).
    bool IsHeldElsewhere() const { return m_heldElsewhere; }

private:
    int m_handle = -1;
    bool m_heldElsewhere = false;
};

}  // namespace quelmarin
