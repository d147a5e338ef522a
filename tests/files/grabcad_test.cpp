// QelGrabCadDesktop: reading the GrabCAD desktop client's user.config and
// project mappings from the user's folder on a drive of the test's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelGrabCadDesktop.h"
#include "common/foundation/QelSystem.h"
#include "path_fixture.h"

namespace quelmarin {
namespace {

// Adds a D: drive: a "d" folder is made under the test drive and D: is mapped onto it, so folders
// chosen on D: resolve inside the test.
class GrabCadTest : public testing::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        ::mkdir(drive_.Sub("d").c_str(), 0755);
        platform::SetDriveRoot(L'D', drive_.Sub("d"));
    }

    // The user's folder below C:\ as the reader builds it (C:\Users\<name>).
    static std::string UserFolder() {
        // An empty user name gives "Users" alone, so the data folder then sits directly under
        // C:\Users.
        const std::string name = QelSystem::UserName().GetUtf8();
        return name.empty() ? std::string("Users") : "Users/" + name;
    }
    // The same folder as a path. With an empty user name it ends in a doubled backslash.
    static QelString UserFolderPath() { return QelString(L"C:\\Users\\") + QelSystem::UserName() + L"\\"; }
    static std::string DataFolder() { return UserFolder() + "/AppData/Local/GrabCAD/Data"; }
    static std::string UserConfig() { return DataFolder() + "/user.config"; }
    // The place GetUserConfigFile is expected to return, as asserted in UserConfigSettings.
    static QelFile UserConfigFile() { return QelFile(UserFolderPath() + L"AppData\\Local\\GrabCAD\\Data\\user.config"); }

    // A user.config holding these <setting> elements.
    static std::string Config(const std::string& settings) {
        // Lines end in CR LF, and the settings text goes inside the client's settings element.
        return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
               "<configuration>\r\n  <userSettings>\r\n"
               "    <GrabCADDesktopClient.Properties.Settings>\r\n" +
               settings +
               "    </GrabCADDesktopClient.Properties.Settings>\r\n"
               "  </userSettings>\r\n</configuration>\r\n";
    }
    // The value is inserted as given, so callers pass text that is already escaped, such as
    // "&amp;".
    static std::string Setting(const std::string& name, const std::string& value) {
        return "      <setting name=\"" + name + "\" serializeAs=\"String\">\r\n        <value>" + value +
               "</value>\r\n      </setting>\r\n";
    }

    // A mappings file below the Projects folder of the given project folder.
    static std::string Mappings(const std::string& project) { return DataFolder() + "/Projects/" + project + "/mappings.xml"; }
    // Either block may be an empty string to leave that part out. The namespace declaration on the
    // root stays unused.
    static std::string MappingsText(const std::string& automatic, const std::string& manual) {
        return "<?xml version=\"1.0\"?>\r\n<GCMappings xmlns:xsi=\"urn:quelmarin:test:xsi\">\r\n" +
               automatic + manual + "</GCMappings>\r\n";
    }
    // Wraps exactly one automatic mapping, with the given attributes, in its folder element.
    static std::string Auto(const std::string& attributes) {
        return "  <AutoMappingFolders>\r\n    <GCAutoFolderMappingSerialize " + attributes +
               " />\r\n  </AutoMappingFolders>\r\n";
    }
    // An empty vector still writes an empty ManualMappings element. That differs from passing ""
    // to MappingsText, which drops the element; MappingsStructure gives these two different codes.
    static std::string Manual(const std::vector<std::string>& mappings) {
        std::string text = "  <ManualMappings>\r\n";
        for (const std::string& attributes : mappings) text += "    <GCManualMappingSerialize " + attributes + " />\r\n";
        return text + "  </ManualMappings>\r\n";
    }
    QelFile MappingsFile(const std::string& project) const {
        return QelFile(UserFolderPath() + L"AppData\\Local\\GrabCAD\\Data\\Projects\\" + QelString(project) +
                       L"\\mappings.xml");
    }

    // Checks that every getter is still at its default. Used after reads that must fail without
    // leaving partial data.
    static void ExpectNothingRead(const QelGrabCadDesktop& client) {
        EXPECT_FALSE(client.GetUserConfigPath().IsSet());
        EXPECT_FALSE(client.GetLocalGrabCadFolder().IsSet());
        EXPECT_FALSE(client.GetAutoDownload());
        EXPECT_TRUE(client.GetLastEmail().empty());
        EXPECT_TRUE(client.GetLastUpdateCheckTimestamp().empty());
        EXPECT_FALSE(client.HasDefaultProject());
        EXPECT_TRUE(client.GetProjects().empty());
    }
};

// With nothing on the drive, Load gives 3 and both static locators return unset files.
TEST_F(GrabCadTest, NoClientInstalled) {
    QelGrabCadDesktop client;
    EXPECT_EQ(3, client.Load().GetCode());
    ExpectNothingRead(client);
    EXPECT_FALSE(QelGrabCadDesktop::GetUserConfigFile().IsSet());
    EXPECT_FALSE(QelGrabCadDesktop::GetProjectMappingFile().IsSet());
}

// Unknown names are ignored. A repeated name keeps its later value, with the entity decoded. A
// timestamp element with no value leaves the earlier timestamp in place. A setting without a name
// is dropped. The token settings are given, but no getter is checked for them.
TEST_F(GrabCadTest, UserConfigSettings) {
    MakeFile(UserConfig(), Config(Setting("LastEmail", "first@example.com") +
                                  Setting("LastAccessToken", "token-value") +
                                  Setting("LastAccessTokenSecret", "secret-value") +
                                  Setting("AutoDownload", "True") +
                                  Setting("LastUpdateCheckTimestamp", "2024-03-01T10:00:00Z") +
                                  Setting("SomethingElse", "ignored") +
                                  // The same name again: the later value is kept.
                                  Setting("LastEmail", "a&amp;b@example.com") +
                                  // A known name without <value> is skipped.
                                  "      <setting name=\"LastUpdateCheckTimestamp\" serializeAs=\"String\" />\r\n" +
                                  // A setting without a name is ignored.
                                  "      <setting><value>orphan</value></setting>\r\n"));
    QelGrabCadDesktop client;
    // The static locator has to find the file written above before it is read.
    ASSERT_EQ(UserConfigFile(), QelGrabCadDesktop::GetUserConfigFile());
    ASSERT_EQ(0, client.ReadUserConfig(QelGrabCadDesktop::GetUserConfigFile()).GetCode());
    EXPECT_EQ(QelString(L"a&b@example.com"), client.GetLastEmail());
    EXPECT_TRUE(client.GetAutoDownload());
    EXPECT_EQ(QelString(L"2024-03-01T10:00:00Z"), client.GetLastUpdateCheckTimestamp());
    // Only a successful Load records the file read.
    EXPECT_FALSE(client.GetUserConfigPath().IsSet());
}

// "True", "yes" and "PASS" set the flag, mixed case included. "False", "1" and the empty text
// leave it false.
TEST_F(GrabCadTest, AutoDownloadReadsOnlyTrueWords) {
    struct FlagCase {
        const char* value;
        bool flag;
    };
    const FlagCase cases[] = {{"True", true}, {"yes", true}, {"PASS", true},
                              {"False", false}, {"1", false}, {"", false}};
    // Each case rewrites the file and uses a fresh client, so no value from an earlier case
    // carries over.
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.value);
        MakeFile(UserConfig(), Config(Setting("AutoDownload", c.value)));
        QelGrabCadDesktop client;
        ASSERT_EQ(0, client.ReadUserConfig(UserConfigFile()).GetCode());
        EXPECT_EQ(c.flag, client.GetAutoDownload());
    }
}

// A GrabCAD subfolder of the selected folder is chosen over the folder itself, and a trailing
// backslash makes no difference. A selected folder that is missing gives no folder. An empty
// selection falls back to the user's Documents, again preferring its GrabCAD subfolder.
TEST_F(GrabCadTest, LocalGrabCadFolderPrefersItsGrabCadSubfolder) {
    const std::string documents = UserFolder() + "/Documents";
    struct FolderCase {
        const char* what;
        const char* selected;
        std::vector<std::string> folders;  // below C:\ ("c/...") or D:\ ("d/...")
        std::wstring expected;             // directory; empty: none found
    };
    const QelString docs = UserFolderPath() + L"Documents\\";
    const FolderCase cases[] = {
        {"GrabCAD below the selected folder", "D:\\Work", {"d/Work/GrabCAD"}, L"D:\\Work\\GrabCAD\\"},
        {"the selected folder itself", "D:\\Work", {"d/Work"}, L"D:\\Work\\"},
        {"with its trailing backslash", "D:\\Work\\", {"d/Work"}, L"D:\\Work\\"},
        {"nothing there", "D:\\Missing", {"d/Work/GrabCAD"}, L""},
        {"empty: the user's documents", "", {"c/" + documents}, docs},
        {"empty: GrabCAD in the documents", "", {"c/" + documents + "/GrabCAD"}, docs + L"GrabCAD\\"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are removed before each case, so folders made by an earlier case cannot be
        // found in this one.
        testing::TempDir::RemoveTree(drive_.Sub("c/" + documents));
        testing::TempDir::RemoveTree(drive_.Sub("d/Work"));
        for (const std::string& folder : c.folders) {
            // The first character picks the drive folder ("c" or "d"); the rest is split on "/"
            // and made one level at a time. A mkdir on a level that already exists fails, and that
            // failure is ignored.
            const std::string drive = folder.substr(0, 1);
            std::string path = drive_.Sub(drive);
            std::stringstream parts(folder.substr(2));
            std::string part;
            while (std::getline(parts, part, '/')) {
                path += "/" + part;
                ::mkdir(path.c_str(), 0755);
            }
        }
        MakeFile(UserConfig(), Config(Setting("LocalExplorerSelectedDirectory", c.selected)));
        QelGrabCadDesktop client;
        ASSERT_EQ(0, client.ReadUserConfig(UserConfigFile()).GetCode());
        // Compared as paths: a user name of nothing leaves a doubled backslash in the text.
        const QelString expected = c.expected.empty() ? QelString() : QelFile(QelString(c.expected)).GetDirectory();
        EXPECT_EQ(expected, client.GetLocalGrabCadFolder().GetDirectory());
        // The result is a folder, with no file name part.
        EXPECT_TRUE(client.GetLocalGrabCadFolder().GetName().empty());
    }
}

// A missing or wrongly cased element gives 6, and so does an empty file. The root may have any
// name. A child is found only in its parent's namespace. Malformed text gives 20, and the last two
// checks give 3 for a missing file and for an unset one.
TEST_F(GrabCadTest, UserConfigStructure) {
    struct StructureCase {
        const char* what;
        std::string text;
        int code;
    };
    const std::string settings = Setting("LastEmail", "x@example.com");
    const StructureCase cases[] = {
        {"empty file", "", 6},
        {"no userSettings", "<configuration><appSettings/></configuration>", 6},
        {"no client settings", "<configuration><userSettings><Other/></userSettings></configuration>", 6},
        {"case counts", "<configuration><UserSettings><GrabCADDesktopClient.Properties.Settings>" + settings +
                            "</GrabCADDesktopClient.Properties.Settings></UserSettings></configuration>", 6},
        {"any root name", "<root><userSettings><GrabCADDesktopClient.Properties.Settings>" + settings +
                              "</GrabCADDesktopClient.Properties.Settings></userSettings></root>", 0},
        {"no setting at all", Config(""), 0},
        // Children are looked up in their parent's namespace.
        {"same default namespace",
         "<c xmlns=\"urn:a\"><userSettings><GrabCADDesktopClient.Properties.Settings>" + settings +
             "</GrabCADDesktopClient.Properties.Settings></userSettings></c>", 0},
        {"same namespace by prefix",
         "<p:c xmlns:p=\"urn:a\"><p:userSettings><GrabCADDesktopClient.Properties.Settings xmlns=\"urn:a\">" +
             settings + "</GrabCADDesktopClient.Properties.Settings></p:userSettings></p:c>", 0},
        {"another namespace",
         "<c><userSettings xmlns=\"urn:other\"><GrabCADDesktopClient.Properties.Settings>" + settings +
             "</GrabCADDesktopClient.Properties.Settings></userSettings></c>", 6},
        {"undeclared prefix", "<c><x:userSettings/></c>", 6},
        // Malformed XML is an error code, never an exception.
        {"not closed", "<configuration><userSettings>", 20},
        {"not XML", "LastEmail=x@example.com", 20},
    };
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile(UserConfig(), c.text);
        QelGrabCadDesktop client;
        EXPECT_EQ(c.code, client.ReadUserConfig(UserConfigFile()).GetCode());
        // The address is read exactly when the code is 0 and the text holds it, so no failing case
        // leaves a partly read setting behind.
        EXPECT_EQ(c.code == 0 && c.text.find("x@example.com") != std::string::npos,
                  client.GetLastEmail() == QelString(L"x@example.com"));
    }
    QelGrabCadDesktop client;
    EXPECT_EQ(3, client.ReadUserConfig(QelFile(QelString(L"C:\\nowhere\\user.config"))).GetCode());
    EXPECT_EQ(3, client.ReadUserConfig(QelFile()).GetCode());
}

// Only the first project folder is used, where "alpha" comes before "beta". If that folder has no
// mappings.xml, the result is unset even though "beta" has one.
TEST_F(GrabCadTest, OnlyTheFirstProjectFolderIsLookedAt) {
    MakeFolder(DataFolder() + "/Projects");
    EXPECT_FALSE(QelGrabCadDesktop::GetProjectMappingFile().IsSet());  // no project folder

    MakeFile(Mappings("beta"), MappingsText(Auto("LocalPath=\"C:\\Beta\""), Manual({})));
    EXPECT_EQ(MappingsFile("beta"), QelGrabCadDesktop::GetProjectMappingFile());

    // A folder listed before it, without its own mappings file, hides it.
    MakeFolder(DataFolder() + "/Projects/alpha");
    EXPECT_FALSE(QelGrabCadDesktop::GetProjectMappingFile().IsSet());

    MakeFile(Mappings("alpha"), MappingsText(Auto("LocalPath=\"C:\\Alpha\""), Manual({})));
    EXPECT_EQ(MappingsFile("alpha"), QelGrabCadDesktop::GetProjectMappingFile());
    QelGrabCadDesktop client;
    ASSERT_EQ(0, client.Load().GetCode());
    // The default project's local path is the automatic mapping's LocalPath as written, with no
    // trailing backslash.
    EXPECT_EQ(QelString(L"C:\\Alpha"), client.GetDefaultProject().GetLocalPath().GetFullPath());
}

// The automatic mapping gives the default project, with its AccountID even though a ProjectID is
// also there. Manual entries without a LocalPath are skipped. Each remaining entry takes whichever
// id it has: One gets its ProjectID, Three its AccountID, and Two, with neither, gets an empty id.
TEST_F(GrabCadTest, MappingsGiveTheDefaultAndTheManualProjects) {
    MakeFile(Mappings("p"),
             MappingsText(Auto("Name=\"Auto\" LocalPath=\"C:\\GrabCAD\\Auto\" AccountID=\"acc-1\" ProjectID=\"prj-1\""),
                          Manual({"Name=\"One\" LocalPath=\"C:\\GrabCAD\\One\" ProjectID=\"prj-2\"",
                                  "Name=\"No path\" AccountID=\"acc-3\"",
                                  "Name=\"Two\" LocalPath=\"C:\\GrabCAD\\Two\"",
                                  "Name=\"Three\" LocalPath=\"C:\\GrabCAD\\Three\" AccountID=\"acc-4\""})));
    QelGrabCadDesktop client;
    ASSERT_EQ(0, client.ReadProjectMappings(MappingsFile("p")).GetCode());
    ASSERT_TRUE(client.HasDefaultProject());
    EXPECT_EQ(QelGrabCadProject(QelFile(QelString(L"C:\\GrabCAD\\Auto")), L"acc-1"), client.GetDefaultProject());

    const std::vector<QelGrabCadProject> expected = {
        QelGrabCadProject(QelFile(QelString(L"C:\\GrabCAD\\One")), L"prj-2"),
        QelGrabCadProject(QelFile(QelString(L"C:\\GrabCAD\\Two")), L""),
        QelGrabCadProject(QelFile(QelString(L"C:\\GrabCAD\\Three")), L"acc-4"),
    };
    EXPECT_EQ(expected, client.GetProjects());

    // A second reading appends the manual mappings again.
    ASSERT_EQ(0, client.ReadProjectMappings(MappingsFile("p")).GetCode());
    // The list is not cleared first: the three manual entries plus three more make 6.
    EXPECT_EQ(6u, client.GetProjects().size());
}

// Without ManualMappings the code is 6 but the default is kept. Without an automatic mapping the
// code is 6 and the manual ones are not read. An automatic mapping without a path gives 0 and no
// default, yet the manual entries are read. An empty file gives 6 and malformed text 20.
TEST_F(GrabCadTest, MappingsStructure) {
    struct StructureCase {
        const char* what;
        std::string text;
        int code;
        bool hasDefault;
        size_t projects;
    };
    const std::string automatic = Auto("LocalPath=\"C:\\Auto\" AccountID=\"a\"");
    const std::string manual = Manual({"LocalPath=\"C:\\One\""});
    const StructureCase cases[] = {
        {"complete", MappingsText(automatic, manual), 0, true, 1},
        {"no manual mappings: the default is kept", MappingsText(automatic, ""), 6, true, 0},
        {"empty manual mappings", MappingsText(automatic, "<ManualMappings/>"), 0, true, 0},
        {"no automatic mappings", MappingsText("", manual), 6, false, 0},
        {"no automatic mapping inside", MappingsText("<AutoMappingFolders/>", manual), 6, false, 0},
        {"automatic mapping without a path", MappingsText(Auto("AccountID=\"a\""), manual), 0, false, 1},
        {"empty file", "", 6, false, 0},
        {"malformed", "<GCMappings><AutoMappingFolders>", 20, false, 0},
    };
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile(Mappings("p"), c.text);
        QelGrabCadDesktop client;
        EXPECT_EQ(c.code, client.ReadProjectMappings(MappingsFile("p")).GetCode());
        EXPECT_EQ(c.hasDefault, client.HasDefaultProject());
        EXPECT_EQ(c.projects, client.GetProjects().size());
    }
    QelGrabCadDesktop client;
    // A project folder with no mappings file gives 3.
    EXPECT_EQ(3, client.ReadProjectMappings(MappingsFile("none")).GetCode());
}

// Each text is given to both readers and to Load, and each must come back as code 20 with nothing
// read, however deep its elements go.
TEST_F(GrabCadTest, DeeplyNestedFilesAreMalformed) {
    // Joins the given number of copies of a part.
    const auto repeat = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += part;
        return text;
    };
    // The parser takes quotes for part of a name: these nest as deep as
    // their elements go.
    const std::string files[] = {
        repeat("<a>", 50000) + repeat("</a>", 50000),
        "<configuration><userSettings a\"=\"1\">" + repeat("<x>", 300000) + "q\"",
        "<r\">" + repeat("<a>", 300000) + "x\"y" + repeat("</a>", 300000) + "</r\">",
        "<r><!x[>" + repeat("<a>", 300000) + "]>",
    };
    for (const std::string& deep : files) {
        SCOPED_TRACE(deep.substr(0, 40));
        MakeFile(UserConfig(), deep);
        MakeFile(Mappings("p"), deep);
        QelGrabCadDesktop client;
        EXPECT_EQ(20, client.ReadUserConfig(UserConfigFile()).GetCode());
        EXPECT_EQ(20, client.ReadProjectMappings(MappingsFile("p")).GetCode());
        // A Load on the same client after both failed reads is still an error and still leaves
        // every getter at its default.
        EXPECT_TRUE(client.Load().IsError());
        EXPECT_FALSE(client.HasDefaultProject());
        ExpectNothingRead(client);
    }

    // Shallow, such names are no fault: the settings around them are read.
    std::string odd;
    // Each odd element closes right away, so nesting stays one level deep across all 600 of them.
    for (int i = 0; i < 600; ++i) odd += "<x\" y\"='1'></x\">";
    MakeFile(UserConfig(), Config(odd + Setting("LastEmail", "x@example.com")));
    QelGrabCadDesktop client;
    ASSERT_EQ(0, client.ReadUserConfig(UserConfigFile()).GetCode());
    EXPECT_EQ(QelString(L"x@example.com"), client.GetLastEmail());
}

// Load reads both files and returns the result of the mappings read. With the config present and
// no mappings the result is 3, yet the config path and email are recorded. With both files present
// the result is 0.
TEST_F(GrabCadTest, LoadReadsBothFilesAndReturnsTheMappingsResult) {
    MakeFile(UserConfig(), Config(Setting("LastEmail", "user@example.com")));
    QelGrabCadDesktop withoutMappings;
    EXPECT_EQ(3, withoutMappings.Load().GetCode());
    EXPECT_EQ(UserConfigFile(), withoutMappings.GetUserConfigPath());
    EXPECT_EQ(QelString(L"user@example.com"), withoutMappings.GetLastEmail());

    MakeFile(Mappings("p"), MappingsText(Auto("LocalPath=\"C:\\Auto\""), Manual({"LocalPath=\"C:\\One\""})));
    QelGrabCadDesktop complete;
    EXPECT_EQ(0, complete.Load().GetCode());
    EXPECT_EQ(UserConfigFile(), complete.GetUserConfigPath());
    EXPECT_TRUE(complete.HasDefaultProject());
    EXPECT_EQ(1u, complete.GetProjects().size());

    // A broken user.config is not recorded and does not stop the mappings.
    MakeFile(UserConfig(), "<configuration>");
    QelGrabCadDesktop brokenConfig;
    // A broken config still gives 0 here, because the mappings read succeeds. Its path is not
    // recorded and the email stays empty.
    EXPECT_EQ(0, brokenConfig.Load().GetCode());
    EXPECT_FALSE(brokenConfig.GetUserConfigPath().IsSet());
    EXPECT_TRUE(brokenConfig.GetLastEmail().empty());
    EXPECT_TRUE(brokenConfig.HasDefaultProject());

    // A broken mappings file is a code too.
    MakeFile(Mappings("p"), "<GCMappings");
    QelGrabCadDesktop brokenMappings;
    // A broken mappings file makes Load return 20.
    EXPECT_EQ(20, brokenMappings.Load().GetCode());
}

// Two projects are equal only when both path and id match. IsSet needs a path: an unset file with
// an id is not set. Ordering looks at the id alone, so two projects with the same id and different
// paths are each not less than the other.
TEST_F(GrabCadTest, ProjectValue) {
    const QelGrabCadProject a(QelFile(QelString(L"C:\\A\\")), L"2");
    const QelGrabCadProject sameA(QelFile(QelString(L"C:\\A\\")), L"2");
    const QelGrabCadProject otherPath(QelFile(QelString(L"C:\\B\\")), L"2");
    const QelGrabCadProject lowerId(QelFile(QelString(L"C:\\Z\\")), L"1");
    EXPECT_TRUE(a.IsSet());
    EXPECT_FALSE(QelGrabCadProject().IsSet());
    EXPECT_FALSE(QelGrabCadProject(QelFile(), L"id").IsSet());
    EXPECT_EQ(a, sameA);
    EXPECT_NE(a, otherPath);
    EXPECT_NE(a, QelGrabCadProject(QelFile(QelString(L"C:\\A\\")), L"3"));
    // Ordered by id alone.
    EXPECT_TRUE(lowerId < a);
    EXPECT_FALSE(a < otherPath);
    EXPECT_FALSE(otherPath < a);
}

}  // namespace
}  // namespace quelmarin
