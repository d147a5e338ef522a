// The path value: parsing, the constructors, text forms and structure.

#include <string>
#include <vector>

#include "common/files/QelFile.h"
#include "path_fixture.h"

namespace quelmarin {
namespace {

using PathValueTest = testing::DriveFixture;

// Expected parts of one parsed text. A version of -1 means no version suffix. fullPath leaves the
// version out, and fullPathWithVersion keeps it.
struct ParseCase {
    const wchar_t* text;
    const wchar_t* directory;
    const wchar_t* name;
    const wchar_t* extension;
    int version;
    const wchar_t* fullPath;
    const wchar_t* fullPathWithVersion;
};

// Nothing of these exists on the test drive, so only the text decides.
TEST_F(PathValueTest, ParsesPathTexts) {
    // Worked rules. An all-digit part after the extension is a version: "part.prt.3" gives prt and
    // 3. "report.2019" has its digits right after the name, so the extension is empty and the
    // version is 2019. ".cfg.2" keeps ".cfg" as the name and "2" as the extension, with no
    // version. "data.007" reads as 7, and version 0 is dropped from fullPathWithVersion.
    // "a.b.c.12" splits at its last two dots. A trailing dot is removed.
    const ParseCase cases[] = {
        {L"C:\\Data\\report.txt", L"C:\\Data\\", L"report", L"txt", -1, L"C:\\Data\\report.txt",
         L"C:\\Data\\report.txt"},
        {L"C:\\Data\\part.prt.3", L"C:\\Data\\", L"part", L"prt", 3, L"C:\\Data\\part.prt",
         L"C:\\Data\\part.prt.3"},
        {L"C:\\Data\\report.2019", L"C:\\Data\\", L"report", L"", 2019, L"C:\\Data\\report",
         L"C:\\Data\\report.2019"},
        {L"C:\\Data\\.cfg.2", L"C:\\Data\\", L".cfg", L"2", -1, L"C:\\Data\\.cfg.2",
         L"C:\\Data\\.cfg.2"},
        {L"C:\\Data\\data.0", L"C:\\Data\\", L"data", L"", 0, L"C:\\Data\\data", L"C:\\Data\\data"},
        {L"C:\\Data\\data.007", L"C:\\Data\\", L"data", L"", 7, L"C:\\Data\\data",
         L"C:\\Data\\data.7"},
        {L"C:\\a.b.c.12", L"C:\\", L"a.b", L"c", 12, L"C:\\a.b.c", L"C:\\a.b.c.12"},
        {L"C:\\NewFolder", L"C:\\", L"NewFolder", L"", -1, L"C:\\NewFolder", L"C:\\NewFolder"},
        {L"C:\\NewFolder\\", L"C:\\NewFolder\\", L"", L"", -1, L"C:\\NewFolder\\",
         L"C:\\NewFolder\\"},
        {L"C:/Data/report.txt", L"C:\\Data\\", L"report", L"txt", -1, L"C:\\Data\\report.txt",
         L"C:\\Data\\report.txt"},
        {L"C:\\Data\\\\\\sub//x.txt", L"C:\\Data\\sub\\", L"x", L"txt", -1, L"C:\\Data\\sub\\x.txt",
         L"C:\\Data\\sub\\x.txt"},
        {L"\\\\server\\share\\f.txt", L"\\\\server\\share\\", L"f", L"txt", -1,
         L"\\\\server\\share\\f.txt", L"\\\\server\\share\\f.txt"},
        {L"//server//share/f.txt", L"\\\\server\\share\\", L"f", L"txt", -1,
         L"\\\\server\\share\\f.txt", L"\\\\server\\share\\f.txt"},
        {L"report.txt", L"", L"report", L"txt", -1, L"report.txt", L"report.txt"},
        {L"C:report.txt", L"C:", L"report", L"txt", -1, L"C:report.txt", L"C:report.txt"},
        {L"\\report.txt", L"\\", L"report", L"txt", -1, L"report.txt", L"report.txt"},
        {L"C:\\Data\\noext.", L"C:\\Data\\", L"noext", L"", -1, L"C:\\Data\\noext",
         L"C:\\Data\\noext"},
        {L"", L"", L"", L"", -1, L"", L""},
    };
    // Forward slashes become backslashes and runs of separators collapse, except a leading pair,
    // which marks a network path. Without a trailing separator, "NewFolder" is a name.
    // "\report.txt" keeps "\" as its directory but drops it from the full path. A plain QelFile
    // has no delimiter and no terminator.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        const QelFile file{QelString(c.text)};
        EXPECT_EQ(file.GetDirectory(), QelString(c.directory));
        EXPECT_EQ(file.GetName(), QelString(c.name));
        EXPECT_EQ(file.GetExtension(), QelString(c.extension));
        EXPECT_EQ(file.GetVersionNumber(), c.version);
        EXPECT_EQ(file.GetFullPath(), QelString(c.fullPath));
        EXPECT_EQ(file.GetFullPathWithVersion(), QelString(c.fullPathWithVersion));
        EXPECT_TRUE(file.GetDelimiter().empty());
        EXPECT_TRUE(file.GetLineTerminator().empty());
    }
}

TEST_F(PathValueTest, PartsThatDoNotFitTheirBufferGiveAnEmptyPath) {
    const QelString longest(255, L'n');
    const QelString tooLong(256, L'n');
    const QelFile fits(L"C:\\" + longest + L".txt");
    EXPECT_EQ(fits.GetName(), longest);

    // A part one character too long leaves the whole object unset rather than cut short: a
    // 256-character name, a 256-character folder, or a 255-character extension after the dot.
    for (const QelString& text :
         {L"C:\\" + tooLong + L".txt", L"C:\\" + tooLong + L"\\a.txt",
          L"C:\\a." + QelString(255, L'e')}) {
        const QelFile file(text);
        EXPECT_FALSE(file.IsSet());
        EXPECT_TRUE(file.GetExtension().empty());
        EXPECT_EQ(file.GetVersionNumber(), -1);
    }
    // The extension's room counts its dot: 254 characters still fit.
    EXPECT_EQ(QelFile(L"C:\\a." + QelString(254, L'e')).GetExtension(), QelString(254, L'e'));
}

// When the text names a folder that exists, the whole text becomes the directory with a trailing
// backslash. Dots in it are not split, so "my.dir" and "v.5" give no name, extension or version.
// Exists is false for such folders, and DirectoryExists is true.
TEST_F(PathValueTest, ExistingFoldersBecomeTheDirectoryWithTheirDots) {
    MakeFolder("Windows");
    MakeFolder("my.dir");
    MakeFolder("v.5");
    const struct {
        const wchar_t* text;
        const wchar_t* directory;
    } cases[] = {
        {L"C:\\Windows", L"C:\\Windows\\"},
        {L"C:\\Windows\\", L"C:\\Windows\\"},
        {L"C:/Windows", L"C:\\Windows\\"},
        {L"C:\\my.dir", L"C:\\my.dir\\"},
        {L"C:\\v.5", L"C:\\v.5\\"},
        {L"C:\\", L"C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        const QelFile folder{QelString(c.text)};
        EXPECT_EQ(folder.GetDirectory(), QelString(c.directory));
        EXPECT_TRUE(folder.GetName().empty());
        EXPECT_TRUE(folder.GetExtension().empty());
        EXPECT_EQ(folder.GetVersionNumber(), -1);
        EXPECT_TRUE(folder.DirectoryExists());
        EXPECT_FALSE(folder.Exists());
    }
}

TEST_F(PathValueTest, ConstructorsFromPartsNormaliseWithoutTheDisk) {
    MakeFolder("Data/report");  // would be a folder for the parse, not for parts

    // The parts are normalised without looking at the disk. The directory gets backslashes and one
    // trailing separator, the extension loses its leading dot, and version 2 follows the
    // extension.
    const QelFile parts(L"C:/Data//", L"report", L".txt", 2);
    EXPECT_EQ(parts.GetDirectory(), QelString(L"C:\\Data\\"));
    EXPECT_EQ(parts.GetExtension(), QelString(L"txt"));
    EXPECT_EQ(parts.GetFullPathWithVersion(), QelString(L"C:\\Data\\report.txt.2"));

    const QelFile driveOnly(L"C:", L"x", L"txt");
    // A bare "C:" given as a part gets a backslash, unlike the parsed "C:report.txt", where "C:"
    // stays as it is. Without a version argument the version is -1.
    EXPECT_EQ(driveOnly.GetDirectory(), QelString(L"C:\\"));
    EXPECT_EQ(driveOnly.GetVersionNumber(), -1);

    const QelFile network(L"//srv/share", L"f", L"txt");
    EXPECT_EQ(network.GetDirectory(), QelString(L"\\\\srv\\share\\"));

    // Here the parse does see the disk: C:\Data\report exists as a folder, so the parsed value is
    // that directory, and a.txt goes inside it.
    const QelFile report(QelFile(L"C:\\Data\\report"), L"a", L"txt");
    EXPECT_EQ(report.GetDirectory(), QelString(L"C:\\Data\\report\\"));

    // The directory of a versioned path is taken without its suffix.
    const QelFile fromVersioned(QelFile(L"C:\\x\\part.prt.3"), L"b", L"");
    // The full path "C:\x\part.prt" becomes the directory, so b ends up inside "part.prt\".
    EXPECT_EQ(fromVersioned.GetFullPath(), QelString(L"C:\\x\\part.prt\\b"));
}

TEST_F(PathValueTest, RequiredExtensionIsComparedWithoutCase) {
    QelFile upper(L"C:\\Data\\REPORT.TXT");
    upper.SetDelimiters(L";", L"\n");
    // When the extension matches without regard to case, the whole value is kept, including the
    // "TXT" spelling and the delimiters.
    const QelFile kept(upper, L"txt");
    EXPECT_TRUE(kept.IsSet());
    EXPECT_EQ(kept.GetExtension(), QelString(L"TXT"));
    EXPECT_EQ(kept.GetDelimiter(), QelString(L";"));

    const QelFile refused(QelFile(L"C:\\Data\\report.json"), L"txt");
    // A refused path is emptied completely, delimiters included, while Clear below keeps the
    // delimiters.
    EXPECT_FALSE(refused.IsSet());
    EXPECT_EQ(refused.GetVersionNumber(), -1);
    EXPECT_TRUE(refused.GetDelimiter().empty());
}

TEST_F(PathValueTest, CopyAssignClearAndEquality) {
    QelFile typed(L"C:\\Data\\report.txt");
    typed.SetDelimiters(L" ", L"\r\n");

    // Copying and assignment carry the delimiter and the terminator along with the path.
    const QelFile copy(typed);
    EXPECT_EQ(copy.GetDelimiter(), QelString(L" "));
    EXPECT_EQ(copy.GetLineTerminator(), QelString(L"\r\n"));

    QelFile assigned;
    assigned = typed;
    EXPECT_EQ(assigned.GetFullPath(), typed.GetFullPath());
    EXPECT_EQ(assigned.GetLineTerminator(), QelString(L"\r\n"));

    // Equality looks at the path with version only, case included.
    EXPECT_TRUE(typed == QelFile(L"C:\\Data\\report.txt"));
    EXPECT_TRUE(typed != QelFile(L"C:\\Data\\Report.txt"));
    EXPECT_TRUE(QelFile(L"C:\\p.prt.1") != QelFile(L"C:\\p.prt.2"));

    // Clear empties the path and resets the version to -1 but leaves the delimiter set.
    typed.Clear();
    EXPECT_FALSE(typed.IsSet());
    EXPECT_EQ(typed.GetVersionNumber(), -1);
    EXPECT_EQ(typed.GetDelimiter(), QelString(L" "));

    // GetFileName always puts the dot between name and extension, so an empty extension gives
    // "README.".
    EXPECT_EQ(QelFile(L"C:\\Data\\README").GetFileName(), QelString(L"README."));
    EXPECT_EQ(QelFile(L"C:\\Data\\a.txt").GetFileName(), QelString(L"a.txt"));
}

// Expected structure of one path. depth counts folders below the root, with -1 when there is no
// directory at all. driveLetter has no colon.
struct StructureCase {
    const wchar_t* text;
    int depth;
    const wchar_t* parent;  // full path of the parent
    const wchar_t* folderName;
    const wchar_t* driveLetter;
    bool unc;
    bool relative;
};

TEST_F(PathValueTest, StructureQueries) {
    // A file's parent is its own directory, and a directory's parent is one level up. A path
    // directly under a root has depth 0 and an empty parent. "\\srv\share\" counts the share as a
    // folder at depth 1 with parent "\\srv\". "a\b.txt" is relative with depth 0, and "b.txt" has
    // -1.
    const StructureCase cases[] = {
        {L"C:\\a\\b\\file.txt", 2, L"C:\\a\\b\\", L"b", L"C", false, false},
        {L"C:\\a\\b\\", 2, L"C:\\a\\", L"b", L"C", false, false},
        {L"C:\\a\\", 1, L"C:\\", L"a", L"C", false, false},
        {L"C:\\file.txt", 0, L"", L"", L"C", false, false},
        {L"C:\\", 0, L"", L"", L"C", false, false},
        {L"\\\\srv\\share\\", 1, L"\\\\srv\\", L"share", L"", true, false},
        {L"\\\\srv\\share\\x\\f.txt", 2, L"\\\\srv\\share\\x\\", L"x", L"", true, false},
        {L"a\\b.txt", 0, L"", L"", L"", false, true},
        {L"b.txt", -1, L"", L"", L"", false, true},
    };
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        const QelFile file{QelString(c.text)};
        EXPECT_EQ(file.GetDepth(), c.depth);
        EXPECT_EQ(file.GetParent().GetFullPath(), QelString(c.parent));
        EXPECT_EQ(file.GetFolderName(), QelString(c.folderName));
        EXPECT_EQ(file.GetDriveLetter(), QelString(c.driveLetter));
        // HasDriveLetter is true exactly when GetDriveLetter returns one character.
        EXPECT_EQ(file.HasDriveLetter(), QelString(c.driveLetter).size() == 1);
        EXPECT_EQ(file.IsUncPath(), c.unc);
        EXPECT_EQ(file.IsRelativePath(), c.relative);
    }
}

TEST_F(PathValueTest, ParentsOfDirectoriesAreDirectories) {
    const QelFile parent = QelFile(L"C:\\a\\b\\").GetParent();
    EXPECT_EQ(parent.GetDirectory(), QelString(L"C:\\a\\"));
    // The parent of a directory is itself a directory value, with an empty name.
    EXPECT_TRUE(parent.GetName().empty());
}

TEST_F(PathValueTest, SlashStyleOfTheDirectory) {
    QelFile file(L"C:\\a\\b\\f.txt");
    EXPECT_TRUE(file.UsesBackslashes());
    EXPECT_FALSE(file.UsesForwardSlashes());
    file.ToForwardSlashes();
    EXPECT_EQ(file.GetFullPath(), QelString(L"C:/a/b/f.txt"));
    EXPECT_TRUE(file.UsesForwardSlashes());
    // Only this object's text turns to forward slashes. The parent is built with backslashes, and
    // the folder name and depth are unchanged.
    EXPECT_EQ(file.GetParent().GetFullPath(), QelString(L"C:\\a\\b\\"));
    EXPECT_EQ(file.GetFolderName(), QelString(L"b"));
    EXPECT_EQ(file.GetDepth(), 2);
    file.ToBackslashes();
    EXPECT_EQ(file.GetFullPath(), QelString(L"C:\\a\\b\\f.txt"));
}

TEST_F(PathValueTest, AncestorsOfAnExistingPath) {
    MakeFile("a/b/c/file.txt");
    const QelFile file(L"C:\\a\\b\\c\\file.txt");
    ASSERT_EQ(file.GetDepth(), 3);
    // Ancestor n is the directory n folders below the root. Indexes past the depth stop at the
    // deepest folder, so 9 gives c, and every ancestor has an empty name.
    EXPECT_EQ(file.GetAncestor(0).GetDirectory(), QelString(L"C:\\"));
    EXPECT_EQ(file.GetAncestor(1).GetDirectory(), QelString(L"C:\\a\\"));
    EXPECT_EQ(file.GetAncestor(2).GetDirectory(), QelString(L"C:\\a\\b\\"));
    EXPECT_EQ(file.GetAncestor(3).GetDirectory(), QelString(L"C:\\a\\b\\c\\"));
    EXPECT_EQ(file.GetAncestor(9).GetDirectory(), QelString(L"C:\\a\\b\\c\\"));
    EXPECT_TRUE(file.GetAncestor(1).GetName().empty());

    // The folders exist but the file does not, and then even ancestor 0 is unset: ancestors come
    // only from a path that exists.
    EXPECT_FALSE(QelFile(L"C:\\a\\b\\c\\missing.txt").GetAncestor(0).IsSet());
}

TEST_F(PathValueTest, ExistenceTests) {
    MakeFolder("Data");
    MakeFile("Data/report.txt");
    MakeFile("Data/part.prt.3");
    MakeFile("Data/.hidden");

    const QelFile folder(L"C:\\Data\\");
    // Exists is only for files and DirectoryExists only for folders, while PathExists is true for
    // either.
    EXPECT_FALSE(folder.Exists());
    EXPECT_TRUE(folder.DirectoryExists());
    EXPECT_TRUE(folder.PathExists());

    const QelFile report(L"C:\\Data\\report.txt");
    EXPECT_TRUE(report.Exists());
    EXPECT_FALSE(report.DirectoryExists());
    EXPECT_TRUE(report.PathExists());

    // A versioned file exists by its suffixed name alone.
    const QelFile part(L"C:\\Data\\", L"part", L"prt", 3);
    EXPECT_TRUE(part.Exists());
    EXPECT_FALSE(QelFile(L"C:\\Data\\", L"part", L"prt", 2).Exists());

    EXPECT_FALSE(QelFile(L"C:\\Data\\missing.txt").Exists());
    EXPECT_FALSE(QelFile(L"C:\\Data\\missing.txt").PathExists());
    EXPECT_FALSE(QelFile().Exists());
    EXPECT_FALSE(QelFile().PathExists());
    // A bare file name has no directory to exist.
    EXPECT_FALSE(QelFile(L"report.txt").DirectoryExists());

    EXPECT_TRUE(IsDirectoryPath(L"C:\\Data"));
    EXPECT_FALSE(IsDirectoryPath(L"C:\\Data\\report.txt"));
    EXPECT_TRUE(IsFilePath(L"C:\\Data\\report.txt"));
    EXPECT_FALSE(IsFilePath(L"C:\\Data"));
    EXPECT_FALSE(IsFilePath(L"C:\\Data\\missing.txt"));
    // IsFilePath on a missing path leaves the platform last-error value at 0.
    EXPECT_EQ(platform::GetLastError(), 0u);
    // A name that starts with a dot counts as hidden. PathTextExists accepts forward slashes and
    // is false for empty text.
    EXPECT_TRUE(IsHiddenPath(L"C:\\Data\\.hidden"));
    EXPECT_FALSE(IsHiddenPath(L"C:\\Data\\report.txt"));
    EXPECT_FALSE(IsSystemPath(L"C:\\Data\\report.txt"));
    EXPECT_TRUE(PathTextExists(L"C:/Data/report.txt"));
    EXPECT_FALSE(PathTextExists(L""));
}

// Only the first character counts: empty text, a leading space, or the mark further in all give
// false. StartsWithLinePrefix is true when any of the three is true. No drive is needed, so there
// is no fixture.
TEST(PathLinePrefixTest, FirstCharacterTests) {
    const struct {
        const wchar_t* text;
        bool bang, at, hash;
    } cases[] = {
        {L"!x", true, false, false}, {L"@x", false, true, false}, {L"#", false, false, true},
        {L"", false, false, false},  {L" !x", false, false, false}, {L"x!", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.text).GetUtf8());
        EXPECT_EQ(StartsWithBang(c.text), c.bang);
        EXPECT_EQ(StartsWithAt(c.text), c.at);
        EXPECT_EQ(StartsWithHash(c.text), c.hash);
        EXPECT_EQ(StartsWithLinePrefix(c.text), c.bang || c.at || c.hash);
    }
}

}  // namespace
}  // namespace quelmarin
