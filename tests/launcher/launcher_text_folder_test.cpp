// The folder the launcher hands the host with a suite application: the one
// that holds the application's "text" folder, whatever the folders above it
// are called.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "QelBuildConfig.h"
#include "TestFiles.h"
#include "ToolProcess.h"
#include "support/TempDir.h"

namespace {

using quelmarin::testing::CopyFile;
using quelmarin::testing::MakeFolders;
using quelmarin::testing::ReadTree;
using quelmarin::testing::RunTool;
using quelmarin::testing::TempDir;
using quelmarin::testing::ToolResult;
using Lines = std::vector<std::string>;

TEST(LauncherTextFolder, IsCutAtTheApplicationsOwnTextFolder) {
    // No storage is started: the launcher's check reaches nothing (a refused
    // loopback connection) and the installed application is loaded as it is.
    const std::string url = QEL_UPDATE_STORAGE_URL;
    if (url.rfind("https://127.0.0.1:", 0) != 0) GTEST_SKIP() << "the build's update storage is not on 127.0.0.1";

    // Every folder of the path that could be cut at is named "text".
    const std::string local = "C:\\text\\Users\\text\\AppData\\Local\\";
    const std::string appFolder = local + "Quelmarin\\quelmarin-creo";
    const std::string appDll = appFolder + "\\bin\\quelmarin-creo.dll";
    const std::string launcherFolder = local + "Quelmarin\\quelmarin-launcher";
    const std::string launcherDll = launcherFolder + "\\bin\\quelmarin-launcher.dll";

    TempDir temp("qeltextdir");
    const std::string drives = temp.Sub("drives");
    auto onDrive = [&drives](std::string windowsPath) {
        for (char& c : windowsPath) {
            if (c == '\\') c = '/';
        }
        return drives + "/c" + windowsPath.substr(2);
    };
    MakeFolders(onDrive(launcherFolder) + "/bin");
    CopyFile(QEL_LAUNCHER_LIBRARY, onDrive(launcherDll));
    const std::string textSource = QEL_LAUNCHER_TEXT_DIR;
    for (const auto& entry : ReadTree(textSource)) {
        const std::string target = onDrive(launcherFolder) + "/text" + entry.first;
        if (entry.second == "<dir>") {
            MakeFolders(target);
        } else {
            MakeFolders(target.substr(0, target.rfind('/')));
            CopyFile(textSource + entry.first, target);
        }
    }
    MakeFolders(onDrive(appFolder) + "/bin");
    MakeFolders(onDrive(appFolder) + "/text");
    CopyFile(QEL_SAMPLE_APP_OLD, onDrive(appDll));
    std::ofstream(onDrive(appFolder) + "/text/version.txt") << "installed\n";

    const ToolResult result = RunTool({QEL_HOST_SIMULATOR, "--launcher", launcherDll, "--trace"},
                                      {{"QEL_DRIVE_ROOT", drives},
                                       {"LocalAppData", local},
                                       {"AppData", "C:\\text\\Users\\text\\AppData\\Roaming\\"},
                                       {"USERNAME", "text"},
                                       {"NO_PROXY", "*"},
                                       {"no_proxy", "*"}});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.Lines("call: ProToolkitDllLoad"),
              (Lines{"call: ProToolkitDllLoad | Quelmarin | " + appDll + " | " + appFolder +
                     " | display 0 -> 0 | status 0"}))
        << result.out;
}

}  // namespace
