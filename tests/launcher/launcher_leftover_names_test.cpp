// What an update left beside the application folder is removed by the names
// on the disk: a name that would mean something else as a Windows path (the
// folder itself, a place above it) never leads the removal out of the
// leftover, and links are removed, not followed.

#include <gtest/gtest.h>
#include <fstream>
#include <string>

#include "TestFiles.h"
#include "platform/windows/WinFileSystem.h"
#include "quelmarin-launcher/QelVersionBuilds.h"
#include "support/TempDir.h"

namespace {

using quelmarin::QelFile;
using quelmarin::QelString;
using quelmarin::QelVersionBuilds;
using quelmarin::testing::EndedProcessId;
using quelmarin::testing::Exists;
using quelmarin::testing::MakeFolders;
using quelmarin::testing::PlantStrayLeftover;
using quelmarin::testing::ReadAll;
using quelmarin::testing::TempDir;

TEST(LauncherLeftoverNames, ALeftoverIsRemovedWithoutLeavingIt) {
    TempDir temp("qel-leftover-names");
    quelmarin::platform::SetDriveRoot(L'c', temp.Path());
    const std::string local = temp.Sub("Users/u/AppData/Local");
    const std::string product = local + "/Quelmarin";
    const std::string leftover = product + "/quelmarin-creo." + std::to_string(EndedProcessId()) + ".new";
    MakeFolders(local + "/victimdir");
    std::ofstream(local + "/victimdir/precious.txt") << "keep";
    MakeFolders(product + "/quelmarin-creo/bin");
    MakeFolders(product + "/quelmarin-creo/text");
    std::ofstream(product + "/quelmarin-creo/bin/quelmarin-creo.dll") << "installed";
    PlantStrayLeftover(leftover, local + "/victimdir");

    QelVersionBuilds::RemoveUpdateLeftovers(
        QelFile(QelString(L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-creo\\")),
        QelFile(QelString(L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\update.zip")));

    EXPECT_FALSE(Exists(leftover));
    EXPECT_EQ(ReadAll(local + "/victimdir/precious.txt"), "keep");
    EXPECT_EQ(ReadAll(product + "/quelmarin-creo/bin/quelmarin-creo.dll"), "installed");
    quelmarin::platform::ResetDriveRoots();
}

}  // namespace
