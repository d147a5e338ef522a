// qel-bench-deploy: one application update from the update storage, on the
// launcher's own road: the version list, the update lock, the download of
// the build for the host into "update.zip" beside the application folder,
// and the deployment into that folder.
//
//   qel-bench-deploy APP-FOLDER [HOST-BUILD] [PRODUCT]
//
// APP-FOLDER is a POSIX folder (its parent must exist); HOST-BUILD defaults
// to "2 M180", PRODUCT to "creo". The storage address and the trusted
// authority are the build's. Exit status 0 when the build was deployed,
// 1 with the reason on stderr otherwise.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/DrivesRefusal.h"
#include "common/files/QelFile.h"
#include "common/files/QelFile_zip.h"
#include "common/server/QelServerHttpMessage.h"
#include "platform/windows/WinFileSystem.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

using namespace quelmarin;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "qel-bench-deploy: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) return Fail("usage: qel-bench-deploy APP-FOLDER [HOST-BUILD] [PRODUCT]");
    std::string folder = argv[1];
    if (folder.empty() || folder[0] != '/') {
        char* absolute = realpath(".", nullptr);
        folder = std::string(absolute != nullptr ? absolute : ".") + "/" + folder;
        std::free(absolute);
    }
    const QelString hostText(argc > 2 ? argv[2] : "2 M180");
    const QelString productWord(argc > 3 ? argv[3] : "creo");
    const size_t blank = hostText.find(L' ');
    const QelVersion host = blank == QelString::npos
                                ? QelVersion(hostText)
                                : QelVersion(hostText.Substr(0, blank), hostText.Substr(blank + 1));

    HttpGlobalInit();
    const std::wstring folderPath = platform::FromPosixPath(folder);
    const QelFile applicationFolder(QelString(folderPath) + L"\\");
    QelVersionBuilds list;
    const QelError checked = QelVersionBuilds::CheckForUpdate(QelVersion(), productWord, host, list);
    if (checked.GetCode() != QelErrorCode::ITEM_FOUND) return Fail("no version list: " + checked.GetMessage().GetUtf8());

    QelFile_zip archive(QelFile(applicationFolder.GetParent().GetFullPath() + L"update.zip"));
    const QelUpdateLock lock(applicationFolder);
    if (lock.IsHeldElsewhere()) return Fail("another update holds the lock");
    QelVersionBuilds::RemoveUpdateLeftovers(applicationFolder, archive);
    const QelError downloaded = QelVersionBuilds::DownloadBuild(list, productWord, host, archive);
    if (downloaded.IsError()) {
        return Fail("download: " + tools::ReasonOnDrives(downloaded.GetMessage().GetUtf8(), {folderPath}));
    }
    const QelError deployed = QelVersionBuilds::DeployBuild(applicationFolder, archive, list.GetLatestVersion());
    if (deployed.IsError()) return Fail("deploy: " + tools::ReasonOnDrives(deployed.GetMessage().GetUtf8(), {folderPath}));
    return 0;
}
