// What is mounted inside a build or a leftover is never the launcher's to
// remove: the removal leaves the mount point and all below it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "ScopedMount.h"

namespace {

using namespace quelmarin::testing;

// A folder of files outside the drive, as a user would mount it somewhere.
std::string MakeSharedFolder(const std::string& path) {
    MakeFolders(path + "/sub");
    std::ofstream(path + "/data.txt") << "data";
    std::ofstream(path + "/sub/notes.txt") << "notes";
    return path;
}

void ExpectShared(const std::string& path) {
    EXPECT_EQ(ReadAll(path + "/data.txt"), "data");
    EXPECT_EQ(ReadAll(path + "/sub/notes.txt"), "notes");
}

// A folder bound inside the installed build's text folder: the update goes
// through, and the replaced build is removed all but the mount point, which
// keeps what is mounted there.
TEST_F(LauncherEndToEnd, AFolderMountedInTheInstalledBuildSurvivesAnUpdate) {
    const std::string unavailable = MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    StartWithAnUpdatePublished();
    const std::string shared = MakeSharedFolder(temp_->Sub("shared"));
    MakeFolders(OnDrive(AppFolder) + "/text/shared");
    ScopedMount mount;
    ASSERT_TRUE(mount.Bind(shared, OnDrive(AppFolder) + "/text/shared")) << mount.Reason();

    const ToolResult result = Simulate({"--answer", "yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.Lines(Text("Successfully updated")).size(), 1u) << Show(result.Lines());
    EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    ExpectShared(shared);
    // The replaced build, on its way out, holds nothing but the way to it.
    const Lines removing = NamesEndingIn(ProductNames(), ".del");
    ASSERT_EQ(removing.size(), 1u) << Show(ProductNames());
    const std::string left = OnDrive(ProductFolder) + "/" + removing[0];
    EXPECT_EQ(TopNames(ReadTree(left)), Lines{"text"});
    EXPECT_EQ(TopNames(ReadTree(left + "/text")), Lines{"shared"});
    ExpectShared(left + "/text/shared");
}

// A tmpfs mounted inside a dead update's build folder: the next start
// removes the leftover all but the mount point and goes on.
TEST_F(LauncherEndToEnd, ATmpfsInALeftoverSurvivesTheNextStart) {
    const std::string unavailable = MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    InstallApp(QEL_SAMPLE_APP_OLD);
    const Tree before = AppTree();
    const std::string leftover =
        OnDrive(ProductFolder) + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".new";
    MakeFolders(leftover + "/bin");
    std::ofstream(leftover + "/bin/quelmarin-creo.dll") << "partial";
    MakeFolders(leftover + "/cache");
    ScopedMount mount;
    ASSERT_TRUE(mount.Tmpfs(leftover + "/cache")) << mount.Reason();
    MakeSharedFolder(leftover + "/cache");

    const ToolResult result = Simulate();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Events(result), OfflineStart(OldVersion)) << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(TopNames(ReadTree(leftover)), Lines{"cache"});
    ExpectShared(leftover + "/cache");
}

}  // namespace
