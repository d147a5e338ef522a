// The prepared build reaches the disk through the handles that wrote it:
// every file the extraction writes is flushed on the descriptor that created
// it, never opened again for its flush, and an update goes through in a
// process that has few descriptors left.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptorLimit.h"
#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinProcessId.h"
#include "platform/windows/WinText.h"
#include "quelmarin-launcher/QelVersionBuilds.h"
#include "support/ZipBuilder.h"

namespace {

using namespace quelmarin::testing;
using quelmarin::QelFile;
using quelmarin::QelString;
using quelmarin::QelVersionBuilds;
namespace platform = quelmarin::platform;

// A line "open: <descriptor> <read|write> <path>" or "fsync: <descriptor>
// <path>" of the preloaded recorder.
struct DescriptorLine {
    std::string call;
    int descriptor = -1;
    bool writes = false;
    std::string path;
};

bool ParseDescriptorLine(const std::string& line, DescriptorLine& parsed) {
    std::istringstream in(line);
    std::string access;
    if (!(in >> parsed.call >> parsed.descriptor)) return false;
    if (parsed.call == "open:") {
        if (!(in >> access)) return false;
        parsed.writes = access == "write";
    } else if (parsed.call != "fsync:") {
        return false;
    }
    in.get();
    std::getline(in, parsed.path);
    return true;
}

// Whether the path lies below the prepared build's folder.
bool InPreparedBuild(const std::string& path) { return path.find(".new/") != std::string::npos; }

// Every file of the new build is flushed through the descriptor the
// extraction created it with: the last open that gave that descriptor is
// the file's one creating open, and no file of the build is opened again to
// be flushed.
TEST_F(LauncherEndToEnd, EachBuildFileIsFlushedThroughTheHandleThatWroteIt) {
    StartWithAnUpdatePublished();

    const ToolResult result = Simulate({"--answer", "yes"}, {{"LD_PRELOAD", QEL_RENAME_FAULTS},
                                                             {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                                                             {"QEL_RECORD_OPENS", "1"}});

    EXPECT_EQ(result.status, 0) << result.err;
    const Lines lines = result.Lines();
    ASSERT_TRUE(std::find(lines.begin(), lines.end(), Info(UpgradeComplete)) != lines.end()) << Show(lines);
    std::map<int, DescriptorLine> lastOpen;          // by descriptor
    std::map<std::string, int> opensForWriting;      // by build file
    std::map<std::string, int> flushedThroughWriter;  // by build file
    Lines wrong;
    for (const std::string& line : lines) {
        DescriptorLine parsed;
        if (!ParseDescriptorLine(line, parsed)) continue;
        if (parsed.call == "open:") {
            lastOpen[parsed.descriptor] = parsed;
            if (InPreparedBuild(parsed.path) && parsed.writes) ++opensForWriting[parsed.path];
            continue;
        }
        // A folder is flushed through a descriptor opened for reading: the
        // only kind it has.
        if (!InPreparedBuild(parsed.path) || opensForWriting.count(parsed.path) == 0) continue;
        const auto opened = lastOpen.find(parsed.descriptor);
        if (opened == lastOpen.end() || opened->second.path != parsed.path) {
            wrong.push_back(line + " (not opened as that file)");
        } else if (opened->second.writes) {
            ++flushedThroughWriter[parsed.path];
        } else {
            wrong.push_back(line + " (opened again, for reading)");
        }
    }
    EXPECT_TRUE(wrong.empty()) << Show(wrong) << "\n" << Show(lines);
    // The build's library and its version text among them.
    ASSERT_GE(opensForWriting.size(), 2u) << Show(lines);
    for (const auto& file : opensForWriting) {
        SCOPED_TRACE(file.first);
        EXPECT_EQ(file.second, 1) << "opened for writing more than once";
        EXPECT_EQ(flushedThroughWriter[file.first], 1) << Show(lines);
    }
}

// An update goes through in a process whose other parts hold most of its
// descriptors: the build's flushes keep few open at once, and wait for
// theirs when the process runs out, instead of failing the update.
TEST(DeploymentNearTheDescriptorLimit, AnUpdateGoesThrough) {
    struct Case {
        const char* name;
        unsigned limit;
        unsigned free;
    } cases[] = {
        // The host holds 770 of 1024.
        {"254 descriptors left", 1024, 254},
        {"a few descriptors left", 1024, 6},
    };
    TempDir temp("qeldescriptors");
    platform::SetDriveRoot(L'c', temp.Path());
    const std::string app = "C:\\apps\\quelmarin-creo";
    constexpr int kFiles = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::RemoveTree(temp.Sub("apps"));
        MakeFolders(temp.Sub("apps/quelmarin-creo/bin"));
        MakeFolders(temp.Sub("apps/quelmarin-creo/text"));
        std::ofstream(temp.Sub("apps/quelmarin-creo/bin/quelmarin-creo.dll")) << "old library";
        ZipBuilder zip;
        zip.AddFile("quelmarin-creo-v1.4.0.12/bin/quelmarin-creo.dll", "new library");
        zip.AddFile("quelmarin-creo-v1.4.0.12/text/version.txt", "1.4.0.12");
        // Many files in one folder: more than were flushed at once.
        for (int i = 0; i < kFiles; ++i) {
            zip.AddFile("quelmarin-creo-v1.4.0.12/icons/i" + std::to_string(i) + ".txt", std::to_string(i));
        }
        zip.WriteTo(temp.Sub("apps/update.zip"));
        const unsigned before = OpenDescriptors();

        quelmarin::QelError deployed;
        {
            const DescriptorLimit limit(c.limit, c.free);
            if (!limit.Reason().empty()) {
                platform::ResetDriveRoots();
                GTEST_SKIP() << limit.Reason();
            }
            deployed = QelVersionBuilds::DeployBuild(QelFile(QelString(platform::Utf8ToWide(app + "\\"))),
                                                     QelFile(QelString(platform::Utf8ToWide("C:\\apps\\update.zip"))));
        }

        EXPECT_FALSE(deployed.IsError()) << deployed.GetMessage();
        EXPECT_EQ(ReadAll(temp.Sub("apps/quelmarin-creo/bin/quelmarin-creo.dll")), "new library");
        for (int i = 0; i < kFiles; i += 57) {
            EXPECT_EQ(ReadAll(temp.Sub("apps/quelmarin-creo/icons/i" + std::to_string(i) + ".txt")),
                      std::to_string(i));
        }
        EXPECT_EQ(OpenDescriptors(), before) << "every descriptor was given back";
    }
    platform::ResetDriveRoots();
}

}  // namespace
