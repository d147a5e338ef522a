// No descriptor of the file layer reaches another program: while each call
// runs, threads of the test fork children, as a host's threads may start
// programs at any moment, and every child tells what the program it would
// exec receives (ForkWitness.h): the archive, the extracted files and
// their folders, the flushing threads' files, a log, a replaced file's
// temporary.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ForkWitness.h"
#include "TempDir.h"
#include "ZipBuilder.h"
#include "common/files/QelFile.h"
#include "common/files/QelFileReplace.h"
#include "common/files/QelFile_log.h"
#include "common/files/QelFile_zip.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace {

using testing::ForkWitness;
using testing::TempDir;
using testing::ZipBuilder;

// Children forked while each call runs.
constexpr size_t kChildrenPerCall = 3000;

class FileDescriptors : public ::testing::Test {
protected:
    void SetUp() override { platform::SetDriveRoot(L'T', tmp_.Path()); }
    void TearDown() override { platform::ResetDriveRoots(); }

    TempDir tmp_{"qel-file-inherit"};
};

TEST_F(FileDescriptors, NoCallHandsADescriptorToAStartedProgram) {
    ZipBuilder builder;
    for (int folder = 0; folder < 5; ++folder) {
        for (int file = 0; file < 10; ++file) {
            builder.AddFile("top/d" + std::to_string(folder) + "/f" + std::to_string(file) + ".txt",
                            std::string(2000, static_cast<char>('a' + file)));
        }
    }
    builder.WriteTo(tmp_.Sub("a.zip"));
    const QelFile_zip archive(QelFile(QelString(L"T:\\a.zip")));
    const QelFile target(QelString(L"T:\\out\\"));
    const auto clear = [this] { TempDir::RemoveTree(tmp_.Sub("out")); };
    ForkWitness witness;

    struct Call {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> call;
    };
    const Call calls[] = {
        {"an extraction", clear, [&] { archive.ExtractTo(target, true); }},
        {"an extraction whose files are flushed", clear,
         [&] {
             platform::FlushedFiles flushed;
             archive.ExtractTo(target, true, &flushed);
         }},
        {"a log line", [] {}, [] { QelFile_log(QelFile(QelString(L"T:\\run.log"))).Log(QelString(L"a line")); }},
        {"a file replaced through a temporary", [] {},
         [] { QelReplaceFile(QelString(L"T:\\settings.json"), "{}", 13); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        const std::vector<std::string> received =
            witness.ReceivedWhileRunning(call.prepare, call.call, kChildrenPerCall);
        EXPECT_TRUE(received.empty()) << "first: " << (received.empty() ? "" : received.front());
    }
}

}  // namespace
}  // namespace quelmarin
