// qel-bench-prepare: the preparation of a build beside an application
// folder, on the launcher's own road: the archive extracted into
// "<folder>.<process id>.new", every file and folder of it put on the disk,
// and the build checked. The prepared folder is left for the caller to
// remove; nothing installed changes.
//
//   qel-bench-prepare ARCHIVE APP-FOLDER
//
// Both are POSIX paths; the archive must hold the build in one top folder
// (with "bin/<folder name>.dll" and "text/"). Exit status 0 when the build
// was prepared, 1 with the reason on stderr otherwise.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/DrivesRefusal.h"
#include "common/files/QelFile.h"
#include "platform/windows/WinFileSystem.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

using namespace quelmarin;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "qel-bench-prepare: %s\n", message.c_str());
    return 1;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = realpath(".", nullptr);
    const std::string absolute = std::string(here != nullptr ? here : ".") + "/" + path;
    std::free(here);
    return absolute;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: qel-bench-prepare ARCHIVE APP-FOLDER");
    const std::wstring archivePath = platform::FromPosixPath(Absolute(argv[1]));
    const std::wstring folderPath = platform::FromPosixPath(Absolute(argv[2]));
    const QelFile archive{QelString(archivePath)};
    const QelFile applicationFolder(QelString(folderPath) + L"\\");
    const QelError prepared = QelVersionBuilds::PrepareBuild(applicationFolder, archive, QelVersion());
    if (prepared.IsError()) return Fail(tools::ReasonOnDrives(prepared.GetMessage().GetUtf8(), {archivePath, folderPath}));
    return 0;
}
