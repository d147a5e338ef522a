#pragma once

#include <vector>

#include "quelmarin-launcher/QelLauncherApplication.h"
#include "quelmarin-launcher/QelLauncherResult.h"

namespace quelmarin {

// The update check: the ribbon command "quelmarin_update" (interactive: each
// application's outcome in a dialog) and the quiet form start-up runs (the
// outcome as message-area lines). The question whether to update is a
// dialog in both forms.

// Registers the command with its labels and icon; the result of the last
// toolkit call (every call is made).
QelLauncherResult RegisterUpdateCommand();
// The command is always available.
int UpdateCommandAccess(int accessMode);
// The check: first the repair of every suite application (see
// RecoverApplication), then the launcher's own update, then, when that step
// succeeded, every suite application. A failed launcher step is reported
// (a dialog in the interactive form, an error line in the quiet one). The
// toolkit error of the launcher's step (0 when it succeeded).
int OnUpdateCommand(bool interactive);
QelLauncherResult UpdateLauncher();
std::vector<QelLauncherResult> CheckAllApplications(bool interactive);
QelLauncherResult CheckApplicationUpdate(QelLauncherApplication& application, bool interactive);
// Fetches, downloads and deploys the newest build of the application; start-up
// also uses it to install a missing application (committed at once: there
// is nothing to go back to). Progress goes to the message area. Downloads
// nothing when, under the update lock, the disk already holds the latest
// version. The archive is removed however the update ends.
QelLauncherResult DownloadApplicationUpdate(QelLauncherApplication& application);
// Repairs what an interrupted update left, before anything reaches the
// network: under the application's update lock, the installation of a swap
// that never committed goes back into place, with a message-area line
// saying which version, and the other leftovers are removed (see
// QelVersionBuilds::RemoveUpdateLeftovers); the record then takes the
// installed version from the disk. Does nothing while another session holds
// the lock.
void RecoverApplication(QelLauncherApplication& application);
// The dialog for a failure the launcher did not foresee (an exception that
// reached one of the host's entries).
void ReportUnexpectedFailure();

}  // namespace quelmarin
