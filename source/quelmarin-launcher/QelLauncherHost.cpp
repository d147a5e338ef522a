// What the launcher asks the host about its release and date code.

#include "common/server/QelGlobal.h"
#include "platform/toolkit/ProToolkit.h"
#include "quelmarin-launcher/QelLauncherHost.h"

namespace quelmarin {

// The arguments are stored first, because IsProductArgument reads them back from the global state.
void InitializeApplicationInfo(int argc, char** argv, const char* version, const char* build) {
    QelGlobal& global = QelGlobal::Instance();
    global.SetArguments(argc, argv);
    const bool productArgument = QelApplicationInfo::IsProductArgument(global.GetArguments());
    const QelString hostVersionText = GetHostVersionText();
    const QelVersion hostVersion = GetHostVersion();
    global.GetApplicationInfo().Set(QelCadSystem::CREO, QelString(version), hostVersionText, hostVersion,
                                    QelString(build), false, false, productArgument, false);
}

int GetHostReleaseNumber() {
    // Starts at -1, so a host that writes nothing yields -1.
    int release = -1;
    // The host leaves the number as it was when it has none to report.
    ProToolkitHostReleaseGet(&release);
    return release;
}

// The host is asked again on every call; for example, release 33 gives major 3.
int GetCreoMajorVersion() { return CreoMajorVersionOf(GetHostReleaseNumber()); }

QelString GetHostVersionText() { return HostVersionTextOf(GetCreoMajorVersion()); }

QelString GetProductWord() { return ProductWordOf(GetHostVersionText()); }

QelString GetHostDateCode() {
    char* dateCode = nullptr;
    // On failure the result is empty text. On success the host's string is copied before
    // ProStringFree releases it.
    if (ProEngineerDisplaydatecodeGet(&dateCode) != PRO_TK_NO_ERROR) return QelString();
    const QelString text(static_cast<const char*>(dateCode));
    ProStringFree(dateCode);
    return text;
}

// Major 2 with date code "M180" parses "2 M180"; major 5 parses the date code alone.
QelVersion GetHostVersion() { return HostVersionOf(GetCreoMajorVersion(), GetHostDateCode()); }

}  // namespace quelmarin
