// The toolkit entries of the launcher library, and its version record.

#include "platform/toolkit/ProToolkit.h"
#include "platform/windows/WinVersionResource.h"
#include "quelmarin-launcher/QelLauncher.h"
#include "quelmarin-launcher/QelLauncherUpdate.h"

QEL_VERSION_RESOURCE(QEL_LAUNCHER_VERSION_MAJOR, QEL_LAUNCHER_VERSION_MINOR, QEL_LAUNCHER_VERSION_PATCH, 0);

// No exception may cross into the host, which calls through C: whatever
// escapes ends the launcher's step, not the host's session.
extern "C" int user_initialize_plus(int argc, char** argv, const char* version, const char* build,
                                    wchar_t* error_buffer) {
    try {
        return quelmarin::LauncherInitialize(argc, argv, version, build, error_buffer);
    } catch (...) {
        quelmarin::ReportUnexpectedFailure();
        return 0;
    }
}

extern "C" void user_terminate_plus(void) {
    try {
        quelmarin::LauncherTerminate();
    } catch (...) {
    }
}
