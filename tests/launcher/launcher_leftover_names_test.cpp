// What an update left beside the application folder is judged by what it
// is, and removed by the names on the disk: a name that would mean something
// else as a Windows path (the folder itself, a place above it) never leads
// the removal out of the leftover, and a link is removed, never followed.
// Only a real folder is a build: a link at any name an update gives, also
// one that comes to stand at this session's own names between its steps,
// is never put in the application's place, except the user's own link that
// an update set aside, as the record beside it names that very link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "LauncherEndToEnd.h"
#include "QelBuildConfig.h"
#include "platform/windows/WinFileSystem.h"
#include "quelmarin-launcher/QelVersionBuilds.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

using namespace quelmarin::testing;
using quelmarin::QelError;
using quelmarin::QelErrorCode;
using quelmarin::QelFile;
using quelmarin::QelString;
using quelmarin::QelVersionBuilds;

bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool StandsAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A whole build of the library in folder.
void MakeBuild(const std::string& folder, const std::string& library) {
    MakeFolders(folder + "/bin");
    MakeFolders(folder + "/text");
    CopyFile(library, folder + "/bin/quelmarin-creo.dll");
    std::ofstream(folder + "/text/version.txt") << "a build\n";
}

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

// A link at a name an update leaves is no build, whatever it leads to: the
// application folder itself (by an absolute or a relative target), a whole
// build elsewhere, a file, nothing. Start-up removes it as a link, never
// follows it, and loads the installed build, which stays as it was; a link
// at a name an update never gives is left alone.
TEST_F(LauncherEndToEnd, ALinkAtALeftoverNameIsRemovedAndNeverFollowed) {
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(getpid());
    struct Name {
        std::string name;
        bool leftover;
    };
    const Name names[] = {
        {"quelmarin-creo." + ended + ".old", true},
        {"quelmarin-creo." + running + ".old", true},
        {"quelmarin-creo." + ended + ".new", true},
        {"quelmarin-creo." + ended + ".del", true},
        {"update.zip." + ended + ".part", true},
        {"update.zip", true},
        {"Update.ZIP", true},
        {"quelmarin-creo.old", false},
    };
    // What the link holds: a path on drive C:, or a text relative to the
    // product folder.
    struct Target {
        const char* shape;
        std::string text;
        bool onDrive;
    };
    const std::string elsewhere = LocalAppData + "Elsewhere";
    const Target targets[] = {
        {"the application folder", AppFolder, true},
        {"the application folder, relative", "quelmarin-creo", false},
        {"a whole build elsewhere", elsewhere + "\\build", true},
        {"a whole build elsewhere, relative", "../Elsewhere/build", false},
        {"a library elsewhere", elsewhere + "\\build\\bin\\quelmarin-creo.dll", true},
        {"nothing", elsewhere + "\\missing", true},
    };
    for (const Name& n : names) {
        for (const Target& t : targets) {
            SCOPED_TRACE(n.name + " -> " + t.shape);
            StartEmpty();
            InstallApp(QEL_SAMPLE_APP_OLD);
            MakeBuild(OnDrive(elsewhere) + "/build", QEL_SAMPLE_APP_LOWER);
            const Tree installed = AppTree();
            const Tree outside = ReadTree(OnDrive(elsewhere));
            const std::string link = OnDrive(ProductFolder) + "/" + n.name;
            ASSERT_EQ(symlink((t.onDrive ? OnDrive(t.text) : t.text).c_str(), link.c_str()), 0);

            const ToolResult result = Simulate();

            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(Events(result), OfflineStart(OldVersion)) << Show(result.Lines());
            EXPECT_FALSE(IsLink(OnDrive(AppFolder)));
            EXPECT_TRUE(AppTree() == installed);
            EXPECT_TRUE(ReadTree(OnDrive(elsewhere)) == outside);
            EXPECT_EQ(IsLink(link), !n.leftover);
            Lines expected = CleanProduct;
            if (!n.leftover) expected.push_back(n.name);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(ProductNames(), expected);
        }
    }
}

// The record of a set-aside link as an update writes it: the link's device,
// inode and text.
std::string RecordText(const LinkFacts& link) {
    return "volume=" + std::to_string(link.device) + "\nnumber=" + std::to_string(link.inode) +
           "\ntarget=" + link.target;
}

// A link at a kept build's name, to a whole build elsewhere, with a record
// beside it. Only a record at the same process's name that names that very
// link (its identity and its text) makes it the user's set-aside link,
// which start-up puts back; with any other record, or a link at the
// record's name, the link goes as a link, never followed, and the
// installed build stays and loads. A record whose link is gone goes too.
TEST_F(LauncherEndToEnd, ARecordVouchesOnlyForTheVeryLinkItNames) {
    const std::string ended = std::to_string(EndedProcessId());
    const std::string another = std::to_string(getpid());
    enum class Record { NamesTheLink, AnotherIdentity, AnotherText, CutShort, ALinkToIt, AtAnotherName, NoLink };
    const struct {
        const char* name;
        Record record;
    } cases[] = {
        {"the record names the link", Record::NamesTheLink},
        {"it names another link with the same text", Record::AnotherIdentity},
        {"it names another text that leads to the same build", Record::AnotherText},
        {"it is cut short", Record::CutShort},
        {"a link at the record's name leads to one that names the link", Record::ALinkToIt},
        {"it names the link, at another process's name", Record::AtAnotherName},
        {"no link is at the kept build's name", Record::NoLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartEmpty();
        InstallApp(QEL_SAMPLE_APP_OLD);
        const Tree installed = AppTree();
        const std::string elsewhere = OnDrive(LocalAppData + "Elsewhere");
        const std::string build = elsewhere + "/build";
        MakeBuild(build, QEL_SAMPLE_APP_LOWER);
        MakeFolders(elsewhere + "/other");
        const std::string stem = OnDrive(ProductFolder) + "/quelmarin-creo.";
        const std::string old = stem + ended + ".old";
        const std::string record = stem + (c.record == Record::AtAnotherName ? another : ended) + ".link";
        if (c.record != Record::NoLink) {
            ASSERT_EQ(symlink(build.c_str(), old.c_str()), 0);
        }
        LinkFacts named = LinkAt(old);
        if (c.record == Record::NoLink) named = {1, 2, build};
        if (c.record == Record::AnotherIdentity) {
            ASSERT_EQ(symlink(build.c_str(), (elsewhere + "/other/twin").c_str()), 0);
            named = LinkAt(elsewhere + "/other/twin");
        }
        if (c.record == Record::AnotherText) named.target = "../Elsewhere/build";
        std::string text = RecordText(named);
        if (c.record == Record::CutShort) text.resize(text.find("target="));
        if (c.record == Record::ALinkToIt) {
            std::ofstream(elsewhere + "/other/record") << text;
            ASSERT_EQ(symlink((elsewhere + "/other/record").c_str(), record.c_str()), 0);
        } else {
            std::ofstream(record) << text;
        }
        const Tree outside = ReadTree(elsewhere);
        const LinkFacts link = LinkAt(old);
        const bool vouched = c.record == Record::NamesTheLink;

        const ToolResult result = Simulate();

        EXPECT_EQ(result.status, 0) << result.err;
        if (vouched) {
            EXPECT_EQ(Events(result), OfflineStart(LowerVersion, {PutBack(LowerVersion)})) << Show(result.Lines());
            EXPECT_TRUE(LinkAt(OnDrive(AppFolder)) == link);
        } else {
            EXPECT_EQ(Events(result), OfflineStart(OldVersion)) << Show(result.Lines());
            EXPECT_FALSE(IsLink(OnDrive(AppFolder)));
            EXPECT_TRUE(AppTree() == installed);
        }
        EXPECT_TRUE(ReadTree(elsewhere) == outside);
        EXPECT_EQ(ProductNames(), CleanProduct);
    }
}

// An application folder that is itself the user's link to a build kept
// elsewhere updates as any other: the link steps aside for the new build
// and goes as a link at the commit, also when the commit cannot rename it;
// when the host refuses the new build, that link comes back into place.
// So does an installed build whose bin folder is the user's link: it is
// set aside and put back with that link in it. What the links lead to is
// never touched.
TEST_F(LauncherEndToEnd, AnApplicationFolderThatIsALinkToTheUsersBuildStillUpdates) {
    const ToolEnvironment commitCannotRename = {{"LD_PRELOAD", QEL_RENAME_FAULTS},
                                                {"QEL_FAIL_RENAME_FROM", ".old"},
                                                {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    const Lines refused = {"--load-error", "2:-1"};
    struct Case {
        const char* name;
        // The user's link: the application folder's, or its bin folder's.
        bool bin;
        bool relative;
        Lines options;
        ToolEnvironment faults;
    } cases[] = {
        {"an absolute link", false, false, {}, {}},
        {"a relative link", false, true, {}, {}},
        {"the commit cannot rename the link", false, false, {}, commitCannotRename},
        {"the host refuses the new build", false, false, refused, {}},
        {"the host refuses the new build, a relative link", false, true, refused, {}},
        {"a link at the bin folder", true, false, {}, {}},
        {"a link at the bin folder, the commit cannot rename the build", true, true, {}, commitCannotRename},
        {"a link at the bin folder, the host refuses the new build", true, false, refused, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        StartStorage();
        const std::string linked = c.bin ? OnDrive(AppFolder) + "/bin" : OnDrive(AppFolder);
        const std::string users = OnDrive(LocalAppData + (c.bin ? "MyBin" : "MyBuild"));
        ASSERT_EQ(rename(linked.c_str(), users.c_str()), 0);
        const std::string relative = c.bin ? "../../MyBin" : "../MyBuild";
        ASSERT_EQ(symlink(c.relative ? relative.c_str() : users.c_str(), linked.c_str()), 0);
        const Tree installed = AppTree();
        const Tree before = ReadTree(users);
        Lines options = {"--answer", "yes"};
        options.insert(options.end(), c.options.begin(), c.options.end());

        const ToolResult result = Simulate(options, c.faults);

        EXPECT_EQ(result.status, 0) << result.err;
        if (!c.options.empty()) {
            EXPECT_EQ(Events(result), RefusedAtStart()) << Show(result.Lines());
            EXPECT_TRUE(IsLink(linked));
            EXPECT_TRUE(AppTree() == installed);
        } else {
            EXPECT_EQ(Events(result), UpdatedAtStart()) << Show(result.Lines());
            EXPECT_TRUE(AppTree().at("/bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
        }
        EXPECT_TRUE(ReadTree(users) == before);
        EXPECT_EQ(ProductNames(), CleanProduct);
    }
}

// The steps of one update, with a link made at this session's own names
// between them: at the new build's name before the swap, at the kept
// build's before the swap or before the host has loaded the new build. The
// link is never put in the application's place, and what it leads to is
// never touched.
class LauncherOwnNames : public ::testing::Test {
protected:
    void SetUp() override { quelmarin::platform::SetDriveRoot(L'c', temp_.Path()); }
    void TearDown() override { quelmarin::platform::ResetDriveRoots(); }

    // The installed build and the archive of the next one, afresh for the
    // next case of a table: the installed build's files.
    Tree StartAfresh() {
        TempDir::RemoveTree(Posix("apps"));
        TempDir::RemoveTree(Posix("elsewhere"));
        MakeFolders(Posix("elsewhere"));
        MakeBuild(Posix("apps/quelmarin-creo"), QEL_SAMPLE_APP_OLD);
        ZipBuilder zip;
        zip.AddFolder("build/");
        zip.AddFolder("build/bin/");
        zip.AddFile("build/bin/quelmarin-creo.dll", ReadAll(QEL_SAMPLE_APP_NEW));
        zip.AddFolder("build/text/");
        zip.AddFile("build/text/version.txt", "new");
        zip.WriteTo(Posix("apps/update.zip"));
        return ReadTree(Posix("apps/quelmarin-creo"));
    }

    std::string Posix(const std::string& relative) const { return temp_.Sub(relative); }
    std::string Own(const std::string& suffix) const {
        return Posix("apps/quelmarin-creo." + std::to_string(getpid()) + suffix);
    }

    // A link at path to target: "application" (absolute), "application,
    // relative", or "elsewhere", where the folder that stood at path goes
    // (whole when it was a build).
    void PlantLink(const std::string& path, const std::string& target) {
        if (StandsAt(path)) {
            ASSERT_EQ(rename(path.c_str(), Posix("elsewhere/build").c_str()), 0);
        }
        if (!StandsAt(Posix("elsewhere/build"))) MakeBuild(Posix("elsewhere/build"), QEL_SAMPLE_APP_LOWER);
        const std::string text = target == "application"  ? Posix("apps/quelmarin-creo")
                                 : target == "elsewhere"   ? Posix("elsewhere/build")
                                                           : std::string("quelmarin-creo");
        ASSERT_EQ(symlink(text.c_str(), path.c_str()), 0);
    }

    const QelFile folder_{QelString(L"C:\\apps\\quelmarin-creo\\")};
    const QelFile archive_{QelString(L"C:\\apps\\update.zip")};
    TempDir temp_{"qel-own-names"};
};

const char* const LinkTargets[] = {"application", "application, relative", "elsewhere"};

// At the new build's name: the swap finds no prepared build and changes
// nothing; the link goes with the prepared build.
TEST_F(LauncherOwnNames, ALinkAtTheNewBuildsNameIsNeverSwappedIn) {
    for (const char* target : LinkTargets) {
        SCOPED_TRACE(target);
        const Tree installed = StartAfresh();
        ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder_, archive_).GetCode(), 0);
        PlantLink(Own(".new"), target);
        const Tree outside = ReadTree(Posix("elsewhere"));

        EXPECT_EQ(QelVersionBuilds::SwapInBuild(folder_).GetCode(), QelErrorCode::CANT_OPEN);

        EXPECT_FALSE(IsLink(Posix("apps/quelmarin-creo")));
        EXPECT_TRUE(ReadTree(Posix("apps/quelmarin-creo")) == installed);
        EXPECT_FALSE(StandsAt(Own(".old")));
        QelVersionBuilds::DiscardPreparedBuild(folder_);
        EXPECT_FALSE(StandsAt(Own(".new")));
        EXPECT_TRUE(ReadTree(Posix("elsewhere")) == outside);
    }
}

// At the kept build's name before the swap: no kept build is there to
// guard, so the link goes as a link and the swap keeps the installed build.
TEST_F(LauncherOwnNames, ALinkAtTheKeptBuildsNameBeforeTheSwapIsNoKeptBuild) {
    for (const char* target : LinkTargets) {
        SCOPED_TRACE(target);
        const Tree installed = StartAfresh();
        ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder_, archive_).GetCode(), 0);
        PlantLink(Own(".old"), target);
        const Tree outside = ReadTree(Posix("elsewhere"));

        const QelError swapped = QelVersionBuilds::SwapInBuild(folder_);

        EXPECT_EQ(swapped.GetCode(), 0) << swapped.GetMessage();
        EXPECT_FALSE(IsLink(Own(".old")));
        EXPECT_TRUE(ReadTree(Own(".old")) == installed);
        EXPECT_TRUE(ReadAll(Posix("apps/quelmarin-creo/bin/quelmarin-creo.dll")) == ReadAll(QEL_SAMPLE_APP_NEW));
        EXPECT_EQ(QelVersionBuilds::RestorePreviousBuild(folder_).GetCode(), 0);
        EXPECT_TRUE(ReadTree(Posix("apps/quelmarin-creo")) == installed);
        EXPECT_TRUE(ReadTree(Posix("elsewhere")) == outside);
    }
}

// At the kept build's name once the new build is in place: nothing is put
// back over the new build, which stays and is what loads; the commit
// removes the link as a link.
TEST_F(LauncherOwnNames, ALinkAtTheKeptBuildsNameAfterTheSwapIsNeverPutBack) {
    for (const char* target : LinkTargets) {
        SCOPED_TRACE(target);
        StartAfresh();
        ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder_, archive_).GetCode(), 0);
        ASSERT_EQ(QelVersionBuilds::SwapInBuild(folder_).GetCode(), 0);
        const Tree swapped = ReadTree(Posix("apps/quelmarin-creo"));
        PlantLink(Own(".old"), target);
        const Tree outside = ReadTree(Posix("elsewhere"));

        EXPECT_EQ(QelVersionBuilds::RestorePreviousBuild(folder_).GetCode(), QelErrorCode::DOES_NOT_EXIST);

        EXPECT_FALSE(IsLink(Posix("apps/quelmarin-creo")));
        EXPECT_TRUE(ReadTree(Posix("apps/quelmarin-creo")) == swapped);
        EXPECT_EQ(QelVersionBuilds::CommitBuild(folder_).GetCode(), 0);
        EXPECT_FALSE(StandsAt(Own(".old")));
        EXPECT_TRUE(ReadTree(Posix("apps/quelmarin-creo")) == swapped);
        EXPECT_TRUE(ReadTree(Posix("elsewhere")) == outside);
    }
}

// A build this session kept under its old name, a folder or the user's
// link that the application folder was, is never set aside over by a later
// update of the same session before the commit: preparing a build again
// and discarding it leaves the kept link the user's, the swap refuses, and
// the kept build still goes back into place as it was.
TEST_F(LauncherOwnNames, AKeptBuildOfThisSessionIsNeverSetAsideOver) {
    for (const bool usersLink : {false, true}) {
        SCOPED_TRACE(usersLink ? "the user's link" : "a folder");
        const Tree installed = StartAfresh();
        const std::string application = Posix("apps/quelmarin-creo");
        if (usersLink) {
            ASSERT_EQ(rename(application.c_str(), Posix("elsewhere/build").c_str()), 0);
            ASSERT_EQ(symlink(Posix("elsewhere/build").c_str(), application.c_str()), 0);
        }
        const LinkFacts link = LinkAt(application);
        const Tree outside = ReadTree(Posix("elsewhere"));
        ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder_, archive_).GetCode(), 0);
        ASSERT_EQ(QelVersionBuilds::SwapInBuild(folder_).GetCode(), 0);

        ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder_, archive_).GetCode(), 0);
        QelVersionBuilds::DiscardPreparedBuild(folder_);
        ASSERT_EQ(QelVersionBuilds::PrepareBuild(folder_, archive_).GetCode(), 0);
        EXPECT_EQ(QelVersionBuilds::SwapInBuild(folder_).GetCode(), QelErrorCode::CANT_MODIFY);

        EXPECT_EQ(QelVersionBuilds::RestorePreviousBuild(folder_).GetCode(), 0);
        EXPECT_TRUE(LinkAt(application) == link);
        EXPECT_TRUE(ReadTree(application) == installed);
        EXPECT_TRUE(ReadTree(Posix("elsewhere")) == outside);
        EXPECT_EQ(TopNames(ReadTree(Posix("apps"))), Lines({"quelmarin-creo", "update.zip"}));
    }
}

}  // namespace
