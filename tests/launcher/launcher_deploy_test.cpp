// Deploying a build archive over an installed application: a good build
// replaces the folder whole; any failure leaves the installed folder as it
// was and nothing beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/windows/WinFileSystem.h"
#include "quelmarin-launcher/QelVersionBuilds.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

using quelmarin::QelFile;
using quelmarin::QelString;
using quelmarin::QelVersion;
using quelmarin::QelVersionBuilds;
using quelmarin::testing::EndedProcessId;
using quelmarin::testing::ReadTree;
using quelmarin::testing::TempDir;
using quelmarin::testing::ZipBuilder;
using Tree = quelmarin::testing::FileTree;

// Tests deployment and repair of an installed application with QelVersionBuilds, inside a
// temporary folder that stands in for drive C. Each test lays out apps/ by hand, writes an archive
// built with ZipBuilder to apps/update.zip, then calls DeployBuild, RemoveUpdateLeftovers or the
// staged PrepareBuild, SwapInBuild and CommitBuild, and compares the resulting folders read back
// with ReadTree. SetUp maps drive c to the temporary folder before any test body runs, and
// TearDown undoes the mapping, so every C:\apps path given to the code under test resolves inside
// it. Leftovers are named quelmarin-creo.<process id>.new, .old or .del, using ids from
// EndedProcessId for ended sessions and getpid for the current one.
const std::string Top = "quelmarin-creo-v1.4.0.12/";

// Opened in binary mode with truncation, so the file holds exactly the given bytes. A failed open
// writes nothing and reports nothing.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Each test gets its own temporary folder, created when the fixture is constructed and so before
// SetUp maps it.
class LauncherDeploy : public ::testing::Test {
protected:
    void SetUp() override {
        quelmarin::platform::SetDriveRoot(L'c', temp_.Path());
        // Every test writes its archive into apps, so the folder must exist first. The mkdir
        // result is ignored.
        mkdir(Posix("apps").c_str(), 0755);
    }
    void TearDown() override { quelmarin::platform::ResetDriveRoots(); }

    std::string Posix(const std::string& relative) const { return temp_.Sub(relative); }

    // The installed application: an old build with a hidden and a
    // read-only file.
    void InstallOld() {
        for (const char* folder : {"apps/quelmarin-creo", "apps/quelmarin-creo/bin", "apps/quelmarin-creo/text"}) {
            mkdir(Posix(folder).c_str(), 0755);
        }
        WriteFile(Posix("apps/quelmarin-creo/bin/quelmarin-creo.dll"), "old library");
        WriteFile(Posix("apps/quelmarin-creo/text/old.txt"), "old text");
        WriteFile(Posix("apps/quelmarin-creo/text/.hidden"), "hidden");
        WriteFile(Posix("apps/quelmarin-creo/text/locked.txt"), "locked");
        // Makes one file of the installed build read-only, so the folder being replaced or
        // restored holds an entry that cannot be written.
        chmod(Posix("apps/quelmarin-creo/text/locked.txt").c_str(), 0444);
    }

    // Builds a valid archive with folder entries, the library and the version text under one top
    // folder. Tests pass another top to nest the build in a version folder, or other library bytes
    // to change the library's version.
    static ZipBuilder GoodBuild(const std::string& top = Top, const std::string& library = "new library") {
        ZipBuilder zip;
        zip.AddFolder(top);
        zip.AddFolder(top + "bin/");
        zip.AddFile(top + "bin/quelmarin-creo.dll", library);
        zip.AddFolder(top + "text/");
        zip.AddFile(top + "text/version.txt", "1.4.0.12");
        return zip;
    }

    void RemoveLeftovers() {
        QelVersionBuilds::RemoveUpdateLeftovers(QelFile(QelString(L"C:\\apps\\quelmarin-creo\\")),
                                                QelFile(QelString(L"C:\\apps\\update.zip")));
    }

    // A default QelVersion() passes no latest version. Failure tests pass the sample new version
    // instead, so that an older library is refused.
    quelmarin::QelError Deploy(const QelVersion& latest = QelVersion()) {
        return QelVersionBuilds::DeployBuild(QelFile(QelString(L"C:\\apps\\quelmarin-creo\\")),
                                             QelFile(QelString(L"C:\\apps\\update.zip")), latest);
    }

    TempDir temp_{"qeldeploy"};
};

// The expected application folder after a GoodBuild deploy: the archive's top folder is dropped,
// folders read as "<dir>" and files as their content.
const Tree NewBuild = {{"/bin", "<dir>"},
                       {"/bin/quelmarin-creo.dll", "new library"},
                       {"/text", "<dir>"},
                       {"/text/version.txt", "1.4.0.12"}};

TEST_F(LauncherDeploy, FirstInstallationCreatesTheFolder) {
    GoodBuild().WriteTo(Posix("apps/update.zip"));
    const quelmarin::QelError result = Deploy();
    EXPECT_EQ(result.GetCode(), 0) << result.GetMessage();
    EXPECT_EQ(ReadTree(Posix("apps/quelmarin-creo")), NewBuild);
    // The archive is gone, and nothing was left beside the folder.
    EXPECT_EQ(ReadTree(Posix("apps")).count("/update.zip"), 0u);
    EXPECT_EQ(ReadTree(Posix("apps")).count("/quelmarin-creo.new"), 0u);
    EXPECT_EQ(ReadTree(Posix("apps")).count("/quelmarin-creo.old"), 0u);
}

TEST_F(LauncherDeploy, ReplacesTheInstalledFolderWhole) {
    InstallOld();
    // What an interrupted update left behind is cleared first, and does not
    // get in the way.
    const std::string ended = std::to_string(EndedProcessId());
    // Leftovers of a session whose process has ended: a prepared build with content, a kept old
    // folder, a deletion folder and a partial download, all named after that process id.
    mkdir(Posix("apps/quelmarin-creo." + ended + ".new").c_str(), 0755);
    WriteFile(Posix("apps/quelmarin-creo." + ended + ".new/stale.txt"), "stale");
    mkdir(Posix("apps/quelmarin-creo." + ended + ".old").c_str(), 0755);
    mkdir(Posix("apps/quelmarin-creo." + ended + ".del").c_str(), 0755);
    WriteFile(Posix("apps/update.zip." + ended + ".part"), "partial");
    // A complete earlier download at the archive's own path, which the cleanup is expected to
    // remove as well.
    WriteFile(Posix("apps/update.zip"), "an earlier download");

    RemoveLeftovers();
    EXPECT_EQ(ReadTree(Posix("apps")).count("/update.zip"), 0u);
    // The archive is written only after the cleanup, because the cleanup deletes whatever stands
    // at that path.
    GoodBuild().WriteTo(Posix("apps/update.zip"));
    const quelmarin::QelError result = Deploy();
    EXPECT_EQ(result.GetCode(), 0) << result.GetMessage();
    EXPECT_EQ(ReadTree(Posix("apps/quelmarin-creo")), NewBuild);
    // Nothing is left beside the application folder.
    for (const auto& entry : ReadTree(Posix("apps"))) {
        // Keeps the first path component, so "/quelmarin-creo/bin" gives "/quelmarin-creo", while
        // "/update.zip" has no second slash and stays whole; every entry outside the application
        // folder fails.
        EXPECT_EQ(entry.first.substr(0, entry.first.find('/', 1)), "/quelmarin-creo") << entry.first;
    }
}

// An update that ended before its commit (stopped between the two moves,
// or before the new build loaded) left the installed application whole in
// an old folder: it goes back into place, whatever stands there, and
// whatever process id it is named after; nothing whole is removed while
// none could be put back; names an update does not make are never touched.
TEST_F(LauncherDeploy, AWholeOldFolderGoesBackIntoPlace) {
    const std::string ended = std::to_string(EndedProcessId());
    const std::string otherEnded = std::to_string(EndedProcessId());
    // The whole old folder is the renamed installation. The partial one, under another ended id,
    // gets only an empty text folder and no library.
    const std::string whole = "quelmarin-creo." + ended + ".old";
    const std::string partial = "quelmarin-creo." + otherEnded + ".old";
    const std::string third = std::to_string(EndedProcessId());
    // A user's own copies, and names an update never writes.
    const std::vector<std::string> foreign = {"quelmarin-creo.20240101.old", "Quelmarin-Creo." + third + ".OLD",
                                              "quelmarin-creo.old", "quelmarin-creo.0" + ended + ".old"};
    // Named after a process that runs (pid 1 always does).
    const std::string running = "quelmarin-creo.1.old";
    struct Case {
        const char* name;
        // What stands at the application's path: nothing, a file, a folder
        // without its library, a whole build that was never committed.
        const char* inPlace;
        // wholeOld says whether the installation is renamed into the whole old folder or deleted
        // outright; restored says whether it is expected back in place.
        bool wholeOld;
        bool restored;
    } cases[] = {
        {"missing folder", "", true, true},
        {"a file in its place", "file", true, true},
        {"a partial folder", "partial", true, true},
        {"an uncommitted build", "whole", true, true},
        {"only a partial old folder", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from an empty apps folder, so no case sees what an earlier case
        // left.
        TempDir::RemoveTree(Posix("apps"));
        mkdir(Posix("apps").c_str(), 0755);
        InstallOld();
        const Tree installed = ReadTree(Posix("apps/quelmarin-creo"));
        if (c.wholeOld) {
            // Renaming the installed folder away reproduces an update that stopped after moving
            // the installation aside.
            ASSERT_EQ(rename(Posix("apps/quelmarin-creo").c_str(), Posix("apps/" + whole).c_str()), 0);
        } else {
            ASSERT_TRUE(TempDir::RemoveTree(Posix("apps/quelmarin-creo")));
        }
        // The partial old folder is made in every case and is expected gone in every case.
        mkdir(Posix("apps/" + partial).c_str(), 0755);
        mkdir(Posix("apps/" + partial + "/text").c_str(), 0755);
        if (std::string(c.inPlace) == "file") WriteFile(Posix("apps/quelmarin-creo"), "not an installation");
        if (std::string(c.inPlace) == "partial") {
            mkdir(Posix("apps/quelmarin-creo").c_str(), 0755);
            mkdir(Posix("apps/quelmarin-creo/text").c_str(), 0755);
        }
        if (std::string(c.inPlace) == "whole") {
            for (const char* folder : {"apps/quelmarin-creo", "apps/quelmarin-creo/bin", "apps/quelmarin-creo/text"}) {
                mkdir(Posix(folder).c_str(), 0755);
            }
            WriteFile(Posix("apps/quelmarin-creo/bin/quelmarin-creo.dll"), "uncommitted library");
        }
        for (const std::string& name : foreign) {
            mkdir(Posix("apps/" + name).c_str(), 0755);
            WriteFile(Posix("apps/" + name + "/keep.txt"), "keep");
        }
        // An empty folder named after pid 1. It is still expected gone afterwards, even though
        // that process runs.
        mkdir(Posix("apps/" + running).c_str(), 0755);

        // The repair step under test. Nothing else runs between the set-up and the checks below.
        RemoveLeftovers();

        const Tree apps = ReadTree(Posix("apps"));
        if (c.restored) {
            EXPECT_EQ(ReadTree(Posix("apps/quelmarin-creo")), installed);
            EXPECT_EQ(apps.count("/" + whole), 0u);
        } else {
            EXPECT_EQ(apps.count("/quelmarin-creo"), 0u);
        }
        EXPECT_EQ(apps.count("/" + partial), 0u);
        EXPECT_EQ(apps.count("/" + running), 0u);
        // What stood in the way went too: beside the foreign names, only
        // the application is left.
        std::vector<std::string> left;
        for (const auto& entry : apps) {
            // Drops the leading slash; a name with no further slash is a direct entry of apps.
            const std::string name = entry.first.substr(1);
            if (name.find('/') == std::string::npos &&
                std::find(foreign.begin(), foreign.end(), name) == foreign.end()) {
                left.push_back(name);
            }
        }
        // A restored case leaves only the application. Otherwise nothing is left but the foreign
        // names, so even a file or partial folder at the application's path goes.
        EXPECT_EQ(left, c.restored ? std::vector<std::string>{"quelmarin-creo"} : std::vector<std::string>{});
        for (const std::string& name : foreign) EXPECT_EQ(apps.count("/" + name + "/keep.txt"), 1u) << name;
    }
}

// Two whole old folders: the newer build goes back; the other stays only
// until the application is whole again, then goes too.
TEST_F(LauncherDeploy, TheNewestWholeOldFolderIsChosen) {
    const std::string first = std::to_string(EndedProcessId());
    const std::string second = std::to_string(EndedProcessId());
    // Both folders hold a complete layout. The first gets the old sample library and the second
    // the new one, so the newer build is the one expected back.
    for (const std::string& id : {first, second}) {
        const std::string folder = "apps/quelmarin-creo." + id + ".old";
        for (const std::string& sub : {folder, folder + "/bin", folder + "/text"}) mkdir(Posix(sub).c_str(), 0755);
    }
    quelmarin::testing::CopyFile(QEL_SAMPLE_APP_OLD, Posix("apps/quelmarin-creo." + first + ".old/bin/quelmarin-creo.dll"));
    quelmarin::testing::CopyFile(QEL_SAMPLE_APP_NEW, Posix("apps/quelmarin-creo." + second + ".old/bin/quelmarin-creo.dll"));

    RemoveLeftovers();

    EXPECT_TRUE(quelmarin::testing::ReadAll(Posix("apps/quelmarin-creo/bin/quelmarin-creo.dll")) ==
                quelmarin::testing::ReadAll(QEL_SAMPLE_APP_NEW));
    const Tree apps = ReadTree(Posix("apps"));
    EXPECT_EQ(apps.count("/quelmarin-creo." + first + ".old"), 0u);
    // Neither old folder stays: one was moved into place, and the other was removed once the
    // application was whole.
    EXPECT_EQ(apps.count("/quelmarin-creo." + second + ".old"), 0u);
}

TEST_F(LauncherDeploy, MovesABuildInAVersionFolderUp) {
    InstallOld();
    const std::string library = quelmarin::testing::ReadAll(QEL_SAMPLE_APP_NEW);
    // The version macro is joined into the path by literal concatenation, nesting the build under
    // Top/v<version>/. The deploy is given that same version as the latest, and the files are
    // expected to end up at the folder's top.
    GoodBuild(Top + "v" QEL_SAMPLE_APP_NEW_VERSION "/", library).WriteTo(Posix("apps/update.zip"));
    const quelmarin::QelError result = Deploy(QelVersion::ParseText(QelString(QEL_SAMPLE_APP_NEW_VERSION)));
    EXPECT_EQ(result.GetCode(), 0) << result.GetMessage();
    const Tree tree = ReadTree(Posix("apps/quelmarin-creo"));
    EXPECT_TRUE(tree.at("/bin/quelmarin-creo.dll") == library);
    EXPECT_EQ(tree.at("/text/version.txt"), "1.4.0.12");
}

// The swap of this process stays as it is until it commits: the next
// repair in the same session does not take it for another session's
// leftover. The commit gives up the kept folder whole, and nothing puts it
// back afterwards.
TEST_F(LauncherDeploy, AnUncommittedSwapOfThisProcessIsLeftUntilItCommits) {
    InstallOld();
    const Tree installed = ReadTree(Posix("apps/quelmarin-creo"));
    const QelFile folder(QelString(L"C:\\apps\\quelmarin-creo\\"));
    GoodBuild().WriteTo(Posix("apps/update.zip"));
    // The staged calls run in this order. After the swap, the installation is kept as
    // quelmarin-creo.<this process id>.old, and the next line checks that.
    ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder, QelFile(QelString(L"C:\\apps\\update.zip"))).GetCode(), 0);
    ASSERT_EQ(QelVersionBuilds::SwapInBuild(folder).GetCode(), 0);
    const std::string kept = "quelmarin-creo." + std::to_string(getpid()) + ".old";
    ASSERT_EQ(ReadTree(Posix("apps/" + kept)), installed);

    // A repair in the same process must leave both the swapped-in build and the kept folder as
    // they are, because the kept folder carries this process's id.
    RemoveLeftovers();
    EXPECT_EQ(ReadTree(Posix("apps/quelmarin-creo")), NewBuild);
    EXPECT_EQ(ReadTree(Posix("apps/" + kept)), installed);

    // After the commit, the next repair removes the kept folder and does not restore it, so only
    // the new build remains.
    EXPECT_EQ(QelVersionBuilds::CommitBuild(folder).GetCode(), 0);
    RemoveLeftovers();
    EXPECT_EQ(ReadTree(Posix("apps/quelmarin-creo")), NewBuild);
    for (const auto& entry : ReadTree(Posix("apps"))) {
        EXPECT_EQ(entry.first.substr(0, entry.first.find('/', 1)), "/quelmarin-creo") << entry.first;
    }
}

TEST_F(LauncherDeploy, AnArchiveThatCannotBeRemovedLeavesASuccess) {
    GoodBuild().WriteTo(Posix("apps/update.zip"));
    // With the archive read-only, the deploy is still expected to report success with the new
    // build in place.
    chmod(Posix("apps/update.zip").c_str(), 0444);
    EXPECT_EQ(Deploy().GetCode(), 0);
    EXPECT_EQ(ReadTree(Posix("apps/quelmarin-creo")), NewBuild);
}

// Expected codes as the table gives them: 1 for damaged, cut or non-archive data and for entries
// aiming outside the build, 14 for a build missing its library or text folder or nested under
// another version, 3 for no archive, 20 for a library older than the latest version.
TEST_F(LauncherDeploy, AFailureLeavesTheInstalledFolderAsItWas) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        int code;
    } cases[] = {
        {"damaged data",
         [](const std::string& path) {
             ZipBuilder zip = GoodBuild();
             // Adds a 4000-byte entry whose stored data is marked to be written broken, on top of
             // an otherwise valid build.
             zip.AddFile(Top + "bin/extra.dll", std::string(4000, 'x')).brokenData = true;
             zip.WriteTo(path);
         },
         1},
        {"wrong checksum",
         [](const std::string& path) {
             ZipBuilder zip = GoodBuild();
             zip.AddFile(Top + "text/more.txt", "more").badCrc = true;
             zip.WriteTo(path);
         },
         1},
        {"cut short",
         [](const std::string& path) {
             const ZipBuilder zip = GoodBuild();
             // Writes only the first half of a valid archive's bytes, e.g. 1000 of 2000.
             zip.WriteTruncatedTo(path, zip.Bytes().size() / 2);
         },
         1},
        {"not an archive", [](const std::string& path) { WriteFile(path, "<html>404</html>"); }, 1},
        {"entry climbing out",
         [](const std::string& path) {
             ZipBuilder zip = GoodBuild();
             // The ".." steps would place the file above apps if they were followed. The search
             // for escaped.txt below checks the whole temporary root.
             zip.AddFile(Top + "../../escaped.txt", "escaped");
             zip.WriteTo(path);
         },
         1},
        {"entry with a drive",
         [](const std::string& path) {
             ZipBuilder zip = GoodBuild();
             zip.AddFile(Top + "C:/tmp/escaped.txt", "escaped");
             zip.WriteTo(path);
         },
         1},
        {"no library",
         [](const std::string& path) {
             ZipBuilder zip;
             zip.AddFile(Top + "text/version.txt", "1.4.0.12");
             zip.WriteTo(path);
         },
         14},
        {"no text folder",
         [](const std::string& path) {
             ZipBuilder zip;
             zip.AddFile(Top + "bin/quelmarin-creo.dll", "new library");
             zip.WriteTo(path);
         },
         14},
        {"library in another version's folder",
         [](const std::string& path) { GoodBuild(Top + "v1.4.0.11/").WriteTo(path); },
         14},
        {"no archive", [](const std::string&) {}, 3},
        {"a library below the latest version",
         [](const std::string& path) { GoodBuild(Top, quelmarin::testing::ReadAll(QEL_SAMPLE_APP_OLD)).WriteTo(path); },
         20},
    };
    for (const auto& c : cases) {
        TempDir::RemoveTree(Posix("apps"));
        mkdir(Posix("apps").c_str(), 0755);
        InstallOld();
        // Taken before the archive exists, so the snapshot holds no update.zip. That is why it is
        // erased from the later tree before comparing.
        const Tree before = ReadTree(Posix("apps"));
        c.make(Posix("apps/update.zip"));

        const quelmarin::QelError result = Deploy(QelVersion::ParseText(QelString(QEL_SAMPLE_APP_NEW_VERSION)));
        EXPECT_EQ(result.GetCode(), c.code) << c.name << ": " << result.GetMessage();
        // Only the missing-archive case may fail without a message.
        if (c.code != 3) {
            EXPECT_TRUE(result.HasMessage()) << c.name;
        }

        Tree after = ReadTree(Posix("apps"));
        after.erase("/update.zip");  // the archive stays for the failure to be looked into
        EXPECT_EQ(after, before) << c.name;
        EXPECT_EQ(ReadTree(temp_.Path()).count("/escaped.txt"), 0u) << c.name;
    }
}

TEST_F(LauncherDeploy, RefusesWhatIsNoFolderOrArchive) {
    InstallOld();
    GoodBuild().WriteTo(Posix("apps/update.zip"));
    const QelFile archive(QelString(L"C:\\apps\\update.zip"));
    const QelFile folder(QelString(L"C:\\apps\\quelmarin-creo\\"));
    struct Case {
        QelFile folder;
        QelFile archive;
        const char* message;
    } cases[] = {
        {QelFile(), archive, "The application directory is not valid."},
        {folder, QelFile(), "The deployed file is not valid."},
        {folder, QelFile(QelString(L"C:\\apps\\update.txt")), "The deployed ZIP file is not valid."},
    };
    const Tree before = ReadTree(Posix("apps"));
    for (const auto& c : cases) {
        // Each call gets one invalid argument: no folder, no archive, or a path that is no
        // archive. Each must fail with code 3 and the exact text listed.
        const quelmarin::QelError result = QelVersionBuilds::DeployBuild(c.folder, c.archive);
        EXPECT_EQ(result.GetCode(), 3);
        EXPECT_EQ(result.GetMessage(), QelString(c.message));
    }
    // None of the refused calls may change anything under apps.
    EXPECT_EQ(ReadTree(Posix("apps")), before);
}

}  // namespace
