// qel-bench-extract <archive.zip> <target-folder>
//
// Extracts a build archive the way the launcher deploys an update: one call
// of QelFile_zip::ExtractTo into the target folder with the archive's top
// folder dropped. Exit status 0 on success; otherwise the code and the
// message go to stderr and the status is 1 (2 for a wrong command line).

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/DrivesRefusal.h"
#include "common/files/QelFile.h"
#include "common/files/QelFile_zip.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "platform/windows/WinFileSystem.h"

namespace {

// The absolute local path of a path given on the command line.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char current[PATH_MAX];
    if (::getcwd(current, sizeof current) == nullptr) return path;
    return std::string(current) + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quelmarin;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <archive.zip> <target-folder>\n", argv[0]);
        return 2;
    }
    const QelString archive(platform::FromPosixPath(Absolute(argv[1])));
    QelString target(platform::FromPosixPath(Absolute(argv[2])));
    if (target.empty() || target.back() != L'\\') target += L"\\";

    const QelFile_zip zip{QelFile(archive)};
    const QelError result = zip.ExtractTo(QelFile(target), true);
    if (result.IsError()) {
        const std::string reason = tools::ReasonOnDrives(result.GetMessage().GetUtf8(), {archive, target});
        std::fprintf(stderr, "extraction failed (%d): %s\n", result.GetCode(), reason.c_str());
        return 1;
    }
    return 0;
}
