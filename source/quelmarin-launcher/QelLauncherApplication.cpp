/*
 * Holds the layout's folder and display names, and builds the launcher's application records from
 * them. InProductDirectory turns a display name and folder into the paths of the application's
 * library and text folder. The constructor reads the installed version from that library once,
 * when the record is built. Instance creates the single list on its first call: the launcher's own
 * record, then the main application as its only suite entry.
 */
#include "quelmarin-launcher/QelLauncherApplication.h"

#include "common/foundation/QelSystem.h"

namespace quelmarin {

const QelString LauncherApplicationName(L"Quelmarin Launcher");
const QelString LauncherApplicationFolder(L"quelmarin-launcher");
const QelString MainApplicationName(L"Quelmarin");
const QelString MainApplicationFolder(L"quelmarin-creo");

namespace {
const wchar_t* const kBackslash = L"\\";
const wchar_t* const kBinFolder = L"bin";
const wchar_t* const kTextFolder = L"text";
const wchar_t* const kDllExtension = L"dll";
}  // namespace

// The installed version is read from the library here only; afterwards it changes only through
// SetInstalledVersion.
QelLauncherApplication::QelLauncherApplication(const QelString& name, const QelFile& dll,
                                               const QelFile& textDirectory, bool userDisplay)
    : m_name(name),
      m_dll(dll),
      m_textDirectory(textDirectory),
      m_installedVersion(dll.GetFileVersion()),
      m_userDisplay(userDisplay),
      m_handle(nullptr),
      m_loadStatus(0),
      m_loaded(false) {}

QelLauncherApplication QelLauncherApplication::InProductDirectory(const QelString& name, const QelString& folder) {
    const QelString dllName = folder + L"." + kDllExtension;
    // No separator is added between the product directory and the folder. For "quelmarin-creo" the
    // library is <product>quelmarin-creo\bin\quelmarin-creo.dll and the text folder is
    // <product>quelmarin-creo\text\.
    const QelString applicationFolder = QelSystem::GetProductDirectory() + folder + kBackslash;
    const QelString dllPath = applicationFolder + kBinFolder + kBackslash + dllName;
    const QelString textFolder = applicationFolder + kTextFolder + kBackslash;
    return QelLauncherApplication(name, QelFile(dllPath), QelFile(textFolder), false);
}

QelLauncherApplications* QelLauncherApplications::Instance() {
    // Never freed: the host may call the launcher until the process ends.
    static QelLauncherApplications* instance = new QelLauncherApplications();
    return instance;
}

QelLauncherApplications::QelLauncherApplications()
    : m_launcher(QelLauncherApplication::InProductDirectory(LauncherApplicationName, LauncherApplicationFolder)) {
    // The order of this list is the order that start-up, the update check and termination walk.
    m_applications.push_back(
        QelLauncherApplication::InProductDirectory(MainApplicationName, MainApplicationFolder));
}

}  // namespace quelmarin
