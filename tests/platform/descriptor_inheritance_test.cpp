// No descriptor the layer opens reaches another program: while each call
// runs, threads of the test fork children, as a host's threads may start
// programs at any moment, and every child tells what the program it would
// exec receives (ForkWitness.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DriveTest.h"
#include "ForkWitness.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileDurability.h"
#include "platform/windows/WinFileLock.h"
#include "platform/windows/WinFileSecurity.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinTreeRemoval.h"
#include "platform/windows/WinVersionResource.h"

namespace pf = quelmarin::platform;
using quelmarin::testing::ForkWitness;

namespace {

// Children forked while each call runs: a descriptor open for a hundredth
// of the call's time reaches about thirty of them.
constexpr size_t kChildrenPerCall = 3000;

class DescriptorInheritance : public quelmarin::testing::DriveTest {
protected:
    DescriptorInheritance() : DriveTest("qel-inherit") {}
    void SetUp() override {
        pf::ResetDriveRoots();
        MapDriveC();
    }
    void TearDown() override { pf::ResetDriveRoots(); }

    // Folders of files, written through POSIX with every descriptor closed.
    void MakeTree(const std::string& top, int folders, int files) const {
        for (int folder = 0; folder < folders; ++folder) {
            const std::string inner = top + "/d" + std::to_string(folder) + "/e";
            MakeFolder(inner);
            for (int file = 0; file < files; ++file) {
                const int made = ::open(OnDisk(inner + "/f" + std::to_string(file)).c_str(),
                                        O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (made >= 0) ::close(made);
            }
        }
    }
};

TEST_F(DescriptorInheritance, NoCallOfTheLayerHandsADescriptorToAStartedProgram) {
    ForkWitness witness;
    MakeTree("kept", 4, 40);
    MakeTree("listed", 2, 500);
    pf::FlushedFiles flushed;
    for (int folder = 0; folder < 2; ++folder) {
        for (int file = 0; file < 500; ++file) {
            struct stat status {};
            const std::string name = "listed/d" + std::to_string(folder) + "/e/f" + std::to_string(file);
            ASSERT_EQ(::stat(OnDisk(name).c_str(), &status), 0);
            flushed.insert(pf::FileIdentity{status.st_dev, status.st_ino});
        }
    }
    MakeFile("file.txt", "text\n");
    const unsigned short version[4] = {1, 2, 3, 4};
    ASSERT_TRUE(pf::WriteVersionedElfFile(L"C:\\versioned.dll", version));
    const auto nothing = [] {};

    struct Call {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> call;
    };
    const Call calls[] = {
        // Each folder is listed through a descriptor of its own.
        {"RemoveTree", [this] { MakeTree("gone", 4, 40); }, [] { pf::RemoveTree(L"C:\\gone"); }},
        {"FlushTree", nothing, [] { pf::FlushTree(L"C:\\kept"); }},
        // Files flushed already are only listed, not opened.
        {"FlushTree of flushed files", nothing, [&] { pf::FlushTree(L"C:\\listed", &flushed); }},
        {"FlushFolder", nothing, [] { pf::FlushFolder(L"C:\\kept"); }},
        {"FindFiles", nothing, [] { pf::FindFiles(L"C:\\kept\\d0\\e", L"*"); }},
        // A name in another letter case is sought by reading its folder.
        {"a name found whatever its case", nothing, [] { pf::GetFileAttributes(L"C:\\KEPT\\D1\\E\\F7"); }},
        {"GetCommandLine", [] { pf::ResetEnvironmentStandIn(); }, [] { pf::GetCommandLine(); }},
        {"OpenNarrow", nothing,
         [] {
             if (std::FILE* file = pf::OpenNarrow(L"C:\\file.txt", "rb")) std::fclose(file);
         }},
        {"TextFileWriter", nothing,
         [] {
             pf::TextFileWriter writer(L"C:\\log.txt", true);
             writer.WriteLine(L"a line");
         }},
        {"CopyFile", nothing, [] { pf::CopyFile(L"C:\\file.txt", L"C:\\copy.txt", false); }},
        {"OpenExclusiveFile", nothing, [] { pf::CloseExclusiveFile(pf::OpenExclusiveFile(L"C:\\app.lock")); }},
        {"CreateOwnerOnlyFile", [this] { ::unlink(OnDisk("token.txt").c_str()); },
         [] {
             if (std::FILE* file = pf::CreateOwnerOnlyFile(L"C:\\token.txt")) std::fclose(file);
         }},
        {"GetFileVersion", nothing,
         [] {
             unsigned short read[4] = {};
             pf::GetFileVersion(L"C:\\versioned.dll", read);
         }},
        // The mount table is read to tell a root.
        {"a root refused", nothing, [] { pf::RemoveDirectory(L"C:\\"); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        const std::vector<std::string> received =
            witness.ReceivedWhileRunning(call.prepare, call.call, kChildrenPerCall);
        EXPECT_TRUE(received.empty()) << "first: " << (received.empty() ? "" : received.front());
    }
    pf::ResetEnvironmentStandIn();
}

}  // namespace
