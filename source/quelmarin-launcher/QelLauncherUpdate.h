#pragma once

#include <vector>

#include "quelmarin-launcher/QelLauncherApplication.h"
#include "quelmarin-launcher/QelLauncherResult.h"

namespace quelmarin {

// The update check: the ribbon command "quelmarin_update" (interactive: each
// application's outcome in a dialog) and the quiet form start-up runs (the
// outcome as message-area lines). The question whether to update is a
// dialog in both forms, and so is the report of an update that leaves the
// application out of the host, with no whole build in its place. Once an
// update has left nothing of the application loaded in the host, however
// it ended, every later check of the session says in that dialog that it
// stays stopped until Creo starts again, and asks and changes nothing. In a
// session that loaded nothing of the application otherwise (its build out
// of reach at start-up, the host refused it), no check ever says that it is
// up to date: where the storage has nothing newer, the check says that
// Quelmarin did not start in this Creo session and Creo must start again
// (NotStartedInSessionText); an update the storage offers may still be
// taken, and loads the new build.

// Registers the command with its labels and icon; the result of the last
// toolkit call (every call is made). When the host runs it, the drives are
// checked first (CommandDrivesCheck in QelLauncherDrives.h), then
// OnUpdateCommand(true) runs.
QelLauncherResult RegisterUpdateCommand();
// The command is always available.
int UpdateCommandAccess(int accessMode);
// The check: in the interactive form (the command) first the repair of
// every suite application (see RecoverApplication; start-up repairs before
// it loads anything and runs the quiet form after that), then the
// launcher's own update, then, when that step succeeded, every suite
// application. A failed launcher step is reported (a dialog in the
// interactive form, an error line in the quiet one). The toolkit error of
// the launcher's step (0 when it succeeded).
int OnUpdateCommand(bool interactive);
QelLauncherResult UpdateLauncher();
std::vector<QelLauncherResult> CheckAllApplications(bool interactive);
QelLauncherResult CheckApplicationUpdate(QelLauncherApplication& application, bool interactive);
// Fetches, downloads and deploys the newest build of the application; start-up
// also uses it to install a missing application (committed at once: there
// is nothing to go back to; the build the archive holds is installed, even
// one below the listed version). Progress goes to the message area.
// Downloads nothing when, under the update lock, the disk already holds the
// latest version, a kept build of an unfinished update could not be put
// back, or the installed build lies behind the user's link and cannot be
// reached now (see IsOutOfReach). The archive is removed however the update ends.
QelLauncherResult DownloadApplicationUpdate(QelLauncherApplication& application);
// Repairs what an interrupted update left, before anything reaches the
// network: under the application's update lock, the installation of a swap
// that never committed goes back into place, with a message-area line
// saying which version, and the other leftovers are removed (see
// QelVersionBuilds::RemoveUpdateLeftovers); the record then takes the
// installed version from the disk. A kept installation that cannot go back
// (a rename fails, or the lock cannot be taken at all) stays, and the user
// is told: a dialog in the interactive form, an error line in the quiet
// one. Does nothing while another session holds the lock.
void RecoverApplication(QelLauncherApplication& application, bool interactive);
// Whether the application's installed build lies behind the user's link
// and cannot be reached now (a data disk that is not connected, a network
// share that is not up: a link on the way to its missing library or text
// folder leads nowhere or to an empty folder; QelVersionBuilds::IsOutOfReach;
// a build that is reached and not whole is damaged instead, and is
// installed afresh as a damaged folder is): it is left as it is, nothing is
// loaded from it, downloaded for it or installed in its place. The update
// check then asks the storage nothing for it: the command tells the user
// in a dialog, the quiet form says nothing (start-up has told it), and an
// update that finds it so under the update lock, or once its build is
// fetched, ends there with a message-area line.
bool IsOutOfReach(const QelLauncherApplication& application);
// Tells the user that the application's installed build cannot be reached
// at its folder, which it names, with the link that leads nowhere and what
// it leads to, and both ways out: connect the disk or share that holds it
// and start Creo again, or remove that link (the command named) so that
// Quelmarin installs afresh. A dialog in the interactive form, an error
// line in the quiet one.
void ReportOutOfReach(const QelLauncherApplication& application, bool interactive);
// The dialog for a failure the launcher did not foresee (an exception that
// reached one of the host's entries).
void ReportUnexpectedFailure();

}  // namespace quelmarin
