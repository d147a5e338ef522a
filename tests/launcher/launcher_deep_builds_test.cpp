// A build too deep to be made lasting is refused before anything of it is
// written, and leaves nothing beside the application, attempt after
// attempt; a leftover of any depth goes at the next start.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "support/ZipBuilder.h"

namespace {

using namespace quelmarin::testing;

// "d\" (or "d/") levels times.
std::string Chain(int levels, char separator) {
    std::string chain;
    for (int level = 0; level < levels; ++level) chain += std::string("d") + separator;
    return chain;
}

// The extraction's refusal, in the message area, of a file levels folders
// deep in the build being prepared (named after the host's process).
bool IsDepthRefusal(const std::string& line, int levels) {
    const std::string start = Error("The update package could not be extracted: Error creating file '" + AppFolder + ".");
    const std::string end = ".new\\" + Chain(levels, '\\') + "f.txt': it lies " + std::to_string(levels) +
                            " folders deep, more than the 255 supported";
    if (line.size() <= start.size() + end.size() || line.compare(0, start.size(), start) != 0 ||
        line.compare(line.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    const std::string id = line.substr(start.size(), line.size() - start.size() - end.size());
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An update whose build holds a chain of folders deeper than a flush takes
// fails before the application leaves the host, says why, and leaves
// nothing beside the application, however often it is tried.
TEST_F(LauncherEndToEnd, AnUpdateTooDeepFailsAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        int levels;
    } cases[] = {{"256 levels", 256}, {"300 levels", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        const std::string top = "quelmarin-creo-v" + NewVersion + "/";
        ZipBuilder zip;
        zip.AddFile(top + "bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_NEW));
        zip.AddFile(top + "text/version.txt", "deep");
        zip.AddFile(top + Chain(c.levels, '/') + "f.txt", "deep");
        zip.WriteTo(ArchiveOf(NewVersion));
        StartStorage();
        const Tree before = AppTree();

        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            const ToolResult result = Simulate({"--answer", "yes"});

            EXPECT_EQ(result.status, 0) << result.err;
            const Lines events = Events(result);
            EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                    [&](const std::string& line) { return IsDepthRefusal(line, c.levels); }),
                      1)
                << Show(events);
            EXPECT_TRUE(std::find(events.begin(), events.end(), Error(DownloadFailedReport)) != events.end())
                << Show(events);
            // Never out of the host.
            EXPECT_EQ(std::count(events.begin(), events.end(), Started(OldVersion)), 1) << Show(events);
            EXPECT_EQ(AppTree(), before);
            EXPECT_EQ(ProductNames(), CleanProduct);
        }
    }
}

// What an earlier attempt left, a build hundreds of folders deep, goes at
// the next start, offline too, before the installed build is loaded.
TEST_F(LauncherEndToEnd, TheStartRemovesALeftoverOfAnyDepth) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    const Tree before = AppTree();
    const std::string product = OnDrive(ProductFolder) + "/";
    const std::string ended = std::to_string(EndedProcessId());
    for (const std::string& leftover : {"quelmarin-creo." + ended + ".new", "quelmarin-creo." + ended + ".del"}) {
        const std::string bottom = product + leftover + "/" + Chain(600, '/');
        MakeFolders(bottom);
        std::ofstream(bottom + "f.txt") << "deep";
        ASSERT_TRUE(Exists(bottom + "f.txt"));
    }

    const ToolResult next = Simulate();

    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Events(next), OfflineStart(OldVersion)) << Show(next.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

}  // namespace
