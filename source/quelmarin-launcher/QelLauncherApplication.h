#pragma once

#include <vector>

#include "common/files/QelFile.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelVersion.h"
#include "quelmarin-launcher/QelLauncherResult.h"

namespace quelmarin {

// One toolkit application the launcher manages: where its library and its
// "text" folder lie, which version is installed, and what the host handed
// back when the library was last loaded.
//
// Installation layout below the product data folder: one folder per
// application, holding "bin\<folder>.dll" and "text\".
class QelLauncherApplication {
public:
    // Reads the installed version from the library's version resource; empty
    // when the library is missing or carries none.
    QelLauncherApplication(const QelString& name, const QelFile& dll, const QelFile& textDirectory,
                           bool userDisplay);
    QelLauncherApplication(const QelLauncherApplication&) = default;
    QelLauncherApplication& operator=(const QelLauncherApplication&) = default;
    ~QelLauncherApplication() = default;

    QelString GetName() const { return m_name; }
    QelFile GetDllFile() const { return m_dll; }
    QelFile GetTextDirectory() const { return m_textDirectory; }
    QelVersion GetInstalledVersion() const { return m_installedVersion; }
    // After a successful update, or when the disk says otherwise (a repair,
    // another session's update).
    void SetInstalledVersion(const QelVersion& version) { m_installedVersion = version; }
    bool GetUserDisplay() const { return m_userDisplay; }

    // The folder that holds "bin" and "text" (with its trailing backslash).
    QelFile GetApplicationDirectory() const { return m_dll.GetParent().GetParent(); }

    // What the last load reported: the host's handle (null before a load),
    // the status of the application's own start-up, and the text it wrote.
    void* GetHandle() const { return m_handle; }
    int GetLoadStatus() const { return m_loadStatus; }
    QelString GetErrorText() const { return m_errorText; }
    // Whether the application is loaded in the host now: from a load the
    // host reported done until an unload it reported done.
    bool IsLoaded() const { return m_loaded; }

    // Builds the record of an application folder in the product data folder:
    // <product>\<folder>\bin\<folder>.dll and <product>\<folder>\text\.
    static QelLauncherApplication InProductDirectory(const QelString& name, const QelString& folder);

private:
    friend QelLauncherResult LoadApplication(QelLauncherApplication& application);
    friend QelLauncherResult UnloadApplication(QelLauncherApplication& application);

    QelString m_name;
    QelFile m_dll;
    QelFile m_textDirectory;
    QelVersion m_installedVersion;
    bool m_userDisplay;
    void* m_handle;
    int m_loadStatus;
    QelString m_errorText;
    bool m_loaded;
};

// The launcher's single list: its own record, and the suite applications
// that start-up, the update check and termination walk in order. Created on
// first use and never freed; used on the host's thread only.
class QelLauncherApplications {
public:
    static QelLauncherApplications* Instance();

    // The launcher's own installation; never loaded, unloaded or updated.
    QelLauncherApplication& GetLauncher() { return m_launcher; }
    // The suite applications: the main application only.
    std::vector<QelLauncherApplication>& GetApplications() { return m_applications; }

    QelLauncherApplications(const QelLauncherApplications&) = delete;
    QelLauncherApplications& operator=(const QelLauncherApplications&) = delete;

private:
    QelLauncherApplications();

    QelLauncherApplication m_launcher;
    std::vector<QelLauncherApplication> m_applications;
};

// Folder names and display names of the layout.
extern const QelString LauncherApplicationName;    // "Quelmarin Launcher"
extern const QelString LauncherApplicationFolder;  // "quelmarin-launcher"
extern const QelString MainApplicationName;        // "Quelmarin"
extern const QelString MainApplicationFolder;      // "quelmarin-creo"

// Loads the library into the host and records handle, status and text in the
// record, and that it is loaded when the host reports the load done; the
// host's result (the application's own status is not part of it).
QelLauncherResult LoadApplication(QelLauncherApplication& application);
// Unloads the library by its handle; the record keeps its handle, status
// and text, and no longer counts it loaded once the host reports the
// unload done.
QelLauncherResult UnloadApplication(QelLauncherApplication& application);

}  // namespace quelmarin
