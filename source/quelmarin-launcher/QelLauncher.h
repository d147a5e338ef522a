#pragma once

#include "quelmarin-launcher/QelLauncherResult.h"

namespace quelmarin {

// The launcher's start-up and termination, called by the toolkit entries.
//
// Start-up: libcurl, the UI resource folder, the check of the drives (when
// they are refused, that is told, the update command registered and the
// ribbon definition loaded, and nothing else done: QelLauncherDrives.h), the
// application information, the user's session, the update command; then,
// for each suite application, installation when none is installed, the
// checks for its library and text folder, and its load into the host; last
// the ribbon definition and the quiet update check. No failure stops the
// host: the result is 0 on every path, and failures are reported in dialogs.
int LauncherInitialize(int argc, char** argv, const char* version, const char* build, wchar_t* errorBuffer);
// Unloads the suite applications that are loaded in the host now (a load
// the host reported done, and no unload since that it reported done; none
// in a session started without the drives), each whatever became of the
// others, and ends libcurl.
void LauncherTerminate();
// Loads the ribbon definition "quelmarin_launcher.rbn".
QelLauncherResult LoadRibbonDefinition();

}  // namespace quelmarin
