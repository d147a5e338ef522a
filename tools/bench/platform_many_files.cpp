// Creates many new files in one folder through the platform layer, with the
// folder named in another letter case than it has on disk, and maps each
// path once more before opening it. A name not there as written is sought by
// reading its folder, so the time grows with the square of the count; the
// archive extraction writes new names unread in folders it made itself and
// so stays clear of this.
// Usage: qel-bench-platform_many_files [count] [folder]
// The folder (a POSIX path, default a fresh one under /tmp) becomes drive Q.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/windows/WinFileSystem.h"

namespace pf = quelmarin::platform;

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 8000;
    std::string root;
    if (argc > 2) {
        root = argv[2];
    } else {
        char pattern[] = "/tmp/qel-bench-files-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return 1;
        root = pattern;
    }
    pf::SetDriveRoot(L'Q', root);
    if (!pf::CreateDirectory(L"Q:\\Out")) return 1;

    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        // Names written in another case than an existing sibling would be.
        const std::wstring path = L"Q:\\OUT\\Part-" + std::to_wstring(i) + L".PRT";
        if (pf::ToPosixPath(path).empty()) return 1;
        std::FILE* file = pf::OpenNarrow(path, "wb");
        if (file == nullptr) return 1;
        std::fputs("x", file);
        std::fclose(file);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld files in %.3f s\n", count, seconds);
    return 0;
}
