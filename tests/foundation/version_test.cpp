#include "common/foundation/QelVersion.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinVersionResource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

using quelmarin::QelBuildType;
using quelmarin::QelError;
using quelmarin::QelString;
using quelmarin::QelVersion;
namespace platform = quelmarin::platform;

namespace {

// Checks the four numbers and the build type's integer code in one call.
void ExpectNumbers(const QelVersion& v, int major, int minor, int build, int revision, int type) {
    EXPECT_EQ(v.GetMajor(), major);
    EXPECT_EQ(v.GetMinor(), minor);
    EXPECT_EQ(v.GetBuild(), build);
    EXPECT_EQ(v.GetRevision(), revision);
    EXPECT_EQ(v.GetBuildType().ToInt(), type);
}

// A temporary folder mapped as drive Q: holding a library with version
// 5.0.2.0 in its version resource and a plain text file.
class VersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The drive mapping must exist before kLibrary, a path on Q:, can be written.
        platform::SetDriveRoot(L'Q', dir_.Path());
        // The library path lies in an apps subfolder, which has to exist first.
        ASSERT_EQ(::mkdir(dir_.Sub("apps").c_str(), 0755), 0);
        const unsigned short numbers[4] = {5, 0, 2, 0};
        ASSERT_TRUE(platform::WriteVersionedElfFile(kLibrary, numbers));
        std::ofstream(dir_.Sub("plain.txt")) << "no version here";
        // Clearing after setup keeps the file writes out of the call counts the tests check.
        platform::CallLog::Clear();
    }
    void TearDown() override {
        // Removing the mapping keeps drive Q: from reaching later tests.
        platform::ResetDriveRoots();
        platform::CallLog::Clear();
    }

    const QelString kLibrary{L"Q:\\apps\\tool.dll"};
    const QelString kPlain{L"Q:\\plain.txt"};

private:
    quelmarin::testing::TempDir dir_{"qel-version"};
};

// The letters U, A, B, C, F and M map to 1 through 6; anything else, including lower case, padding
// or two letters, parses as 0, and codes outside 1 to 6 write as empty and are invalid.
TEST(BuildType, LettersAndNumbers) {
    struct Case {
        const char* letter;
        int value;
    };
    const Case fromText[] = {{"", 0}, {"U", 1}, {"A", 2}, {"B", 3}, {"C", 4}, {"F", 5}, {"M", 6},
                             {"m", 0}, {"f", 0}, {"X", 0}, {"MM", 0}, {"F ", 0}};
    for (const Case& c : fromText) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(QelBuildType::FromString(QelString(c.letter)), c.value);
        EXPECT_EQ(QelBuildType(QelString(c.letter)).ToInt(), c.value);
    }
    const Case toText[] = {{"", 0}, {"U", 1}, {"A", 2}, {"B", 3}, {"C", 4}, {"F", 5}, {"M", 6},
                           {"", 7}, {"", 8}, {"", -1}};
    for (const Case& c : toText) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QelBuildType::ToString(c.value), QelString(c.letter));
        EXPECT_EQ(QelBuildType(c.value).ToString(), QelString(c.letter));
        EXPECT_EQ(QelBuildType(c.value).IsValid(), c.value >= 1 && c.value <= 6);
    }
    EXPECT_TRUE(QelBuildType(1).IsU());
    EXPECT_TRUE(QelBuildType(2).IsA());
    EXPECT_TRUE(QelBuildType(3).IsB());
    EXPECT_TRUE(QelBuildType(4).IsC());
    EXPECT_TRUE(QelBuildType(5).IsF());
    EXPECT_FALSE(QelBuildType(6).IsF());
    EXPECT_EQ(QelBuildType().ToInt(), 0);

    // Increments stop one past the last letter.
    QelBuildType type(6);
    // Post-increment returns the old 6 and moves to 7; from there neither form moves further.
    EXPECT_EQ((type++).ToInt(), 6);
    EXPECT_EQ(type.ToInt(), 7);
    EXPECT_EQ((++type).ToInt(), 7);
    EXPECT_EQ((type++).ToInt(), 7);
    EXPECT_EQ(type.ToInt(), 7);

    EXPECT_TRUE(QelBuildType(1) < QelBuildType(6));
    EXPECT_TRUE(QelBuildType(6) > QelBuildType(5));
    EXPECT_TRUE(QelBuildType(5) <= QelBuildType(5));
    EXPECT_TRUE(QelBuildType(5) >= QelBuildType(4));
    EXPECT_TRUE(QelBuildType(5) != QelBuildType(4));
    EXPECT_TRUE(QelBuildType(QelString("F")) == QelBuildType(5));
}

// Parse fills only the parts the text supplies and returns an error code: 0 on success, 24 for a
// single number or empty text, and 3 for a rejected text. On code 3 the numbers stay untouched but
// the build type becomes 0, while on 24 the given number and type F (5) are still set. In the
// date-code form the letter gives the type and its three digits give minor, build and revision, a
// non-digit reading as 0.
TEST(VersionParse, FillsWhatTheTextGives) {
    struct Case {
        const char* text;
        int code;
        int major, minor, build, revision, type;
    };
    // The version starts as 9.9.9.9 without a letter, so untouched numbers show.
    const Case cases[] = {
        {"5.0.2.0", 0, 5, 0, 2, 0, 5},
        {"5.0.2.0.9", 0, 5, 0, 2, 0, 5},
        {"5.0", 0, 5, 0, 9, 9, 5},
        {"5", 24, 5, 9, 9, 9, 5},
        {"", 24, 9, 9, 9, 9, 5},
        {"a.b.c.d", 0, 0, 0, 0, 0, 5},
        {"5..2.", 0, 5, 0, 2, 9, 5},  // empty pieces kept; none after the last '.'
        {"123456.0.0.0", 3, 9, 9, 9, 9, 0},
        {"a:b.c.d.e", 3, 9, 9, 9, 9, 0},
        {"C:\\apps\\tool.dll", 3, 9, 9, 9, 9, 0},
        {"/tmp/x.1.2.3", 3, 9, 9, 9, 9, 0},
        {"2 M180", 0, 2, 1, 8, 0, 6},
        {"2 X180", 0, 2, 1, 8, 0, 0},
        {"2\tF3x5", 0, 2, 3, 0, 5, 5},
        {"2 M18", 3, 9, 9, 9, 9, 0},
        {" 5.0.2.0", 3, 9, 9, 9, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QelVersion version;
        // Every number is prefilled with 9 and the text with 'kept', so the expectations show
        // which parts Parse writes; in none of these cases does it change the text.
        version.GetMajor() = version.GetMinor() = version.GetBuild() = version.GetRevision() = 9;
        version.SetText(QelString("kept"));
        EXPECT_EQ(QelVersion::Parse(QelString(c.text), version), c.code);
        ExpectNumbers(version, c.major, c.minor, c.build, c.revision, c.type);
        EXPECT_EQ(version.GetText(), L"kept");
    }
}

// The constructor parses the text and, when that fails, tries it as a file path. The text is kept
// only where parsing succeeded, numbers read from the file leave build type 0, and a missing file
// or one without a version leaves all zeros.
TEST_F(VersionTest, ConstructionFromTextFallsBackToTheFilesVersion) {
    struct Case {
        QelString text;
        int major, minor, build, revision, type;
        const wchar_t* keptText;
    };
    const Case cases[] = {
        {QelString("5.0.2.0"), 5, 0, 2, 0, 5, L"5.0.2.0"},
        {QelString("3.1"), 3, 1, 0, 0, 5, L"3.1"},
        {QelString("2 M180"), 2, 1, 8, 0, 6, L"2 M180"},
        {QelString("a.b.c.d"), 0, 0, 0, 0, 0, L"a.b.c.d"},
        {QelString("7"), 7, 0, 0, 0, 5, L""},      // no file named 7
        {kLibrary, 5, 0, 2, 0, 0, L""},           // read from the file
        {kPlain, 0, 0, 0, 0, 0, L""},             // a file without version
        {QelString("Q:\\missing.dll"), 0, 0, 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.GetUtf8());
        const QelVersion version(c.text);
        ExpectNumbers(version, c.major, c.minor, c.build, c.revision, c.type);
        EXPECT_EQ(version.GetText(), c.keptText);
    }
}

// ParseText only parses: the library path fails with code 3 and zero numbers, and the log check
// afterwards shows no GetFileVersion call was made. The overload without an error argument must
// return the same version.
TEST_F(VersionTest, OutsideTextsAreOnlyParsedNeverOpened) {
    struct Case {
        QelString text;
        int code;
        int major, minor, build, revision, type;
        const wchar_t* keptText;
    };
    const Case cases[] = {
        {QelString("5.0.2.0"), 0, 5, 0, 2, 0, 5, L"5.0.2.0"},
        {QelString("2 M180"), 0, 2, 1, 8, 0, 6, L"2 M180"},
        {QelString("7"), 24, 7, 0, 0, 0, 5, L""},
        {kLibrary, 3, 0, 0, 0, 0, 0, L""},  // a path stays a bad text
        {QelString(""), 24, 0, 0, 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.GetUtf8());
        QelError result;
        const QelVersion version = QelVersion::ParseText(c.text, result);
        EXPECT_EQ(result, c.code);
        ExpectNumbers(version, c.major, c.minor, c.build, c.revision, c.type);
        EXPECT_EQ(version.GetText(), c.keptText);
        EXPECT_TRUE(QelVersion::ParseText(c.text) == version);
    }
    EXPECT_TRUE(platform::CallLog::Calls(L"GetFileVersion").empty());

    // The constructor, by contrast, does look at the file.
    QelVersion fromFile(kLibrary);
    // Constructing from the same path makes exactly one GetFileVersion call.
    EXPECT_EQ(platform::CallLog::Calls(L"GetFileVersion").size(), 1u);
}

TEST_F(VersionTest, ReadingAFileFillsOnlyTheNumbers) {
    QelVersion version(QelString("1 A234"));
    version.SetText(QelString("kept"));
    // ReadFromFile overwrites only the four numbers; the build type A (2) and the text survive.
    EXPECT_EQ(QelVersion::ReadFromFile(kLibrary, version), 0);
    ExpectNumbers(version, 5, 0, 2, 0, 2);
    EXPECT_EQ(version.GetText(), L"kept");

    for (const QelString& path : {kPlain, QelString("Q:\\missing.dll"), QelString("Q:\\apps")}) {
        SCOPED_TRACE(path.GetUtf8());
        QelVersion before(1, 2, 3, 4);
        // A file without a version resource, a missing file and a folder all give code 1 and leave
        // every field as it was.
        EXPECT_EQ(QelVersion::ReadFromFile(path, before), 1);
        ExpectNumbers(before, 1, 2, 3, 4, 5);
    }
}

TEST(VersionValue, OtherConstructorsAndText) {
    const QelVersion numbers(5, 0, 2, 0);
    ExpectNumbers(numbers, 5, 0, 2, 0, 5);
    EXPECT_EQ(numbers.GetText(), L"5.0.2.0");
    EXPECT_FALSE(numbers.IsEmpty());

    const QelVersion zeros(0, 0, 0, 0);
    ExpectNumbers(zeros, 0, 0, 0, 0, 0);
    EXPECT_EQ(zeros.GetText(), L"0.0.0.0");
    EXPECT_TRUE(zeros.IsEmpty());
    EXPECT_TRUE(QelVersion().IsEmpty());
    EXPECT_EQ(QelVersion().GetText(), L"");

    // Negative numbers are written as they are, minus sign included.
    EXPECT_EQ(QelVersion(-1, 2, 3, 4).GetText(), L"-1.2.3.4");

    const QelVersion host(QelString("2"), QelString("M180"));
    ExpectNumbers(host, 2, 1, 8, 0, 6);
    EXPECT_EQ(host.GetText(), L"2 M180");
    // ToString writes only the four numbers with the given separator, without the letter.
    EXPECT_EQ(host.ToString('-'), L"2-1-8-0");
    EXPECT_EQ(host.ToVector(), (std::vector<int>{2, 1, 8, 0}));
    // Not the date-code length: nothing parsed, so no letter either.
    const QelVersion badHost(QelString("2"), QelString("M18"));
    ExpectNumbers(badHost, 0, 0, 0, 0, 0);
    EXPECT_EQ(badHost.GetText(), L"2 M18");

    // The copy is independent: changing its minor leaves host's at 1, and the letter travels with
    // the copy.
    QelVersion copy = host;
    copy.GetMinor() = 4;
    copy.SetText(QelString("changed"));
    EXPECT_EQ(copy.ToString('.'), L"2.4.8.0");
    EXPECT_EQ(copy.GetBuildType().ToInt(), 6);
    EXPECT_EQ(host.GetMinor(), 1);
}

TEST_F(VersionTest, OrderingMajorsThenLettersThenNumbers) {
    QelVersion fromFile;
    ASSERT_EQ(QelVersion::ReadFromFile(kLibrary, fromFile), 0);  // 5.0.2.0, no letter
    struct Case {
        const char* name;
        QelVersion a, b;
        bool less, greater, equal;
    };
    const Case cases[] = {
        {"majors", QelVersion(4, 9, 9, 9), QelVersion(5, 0, 0, 0), true, false, false},
        {"letter outranks numbers", QelVersion(QelString("2"), QelString("C999")),
         QelVersion(QelString("2"), QelString("F000")), true, false, false},
        {"numbers", QelVersion(5, 0, 1, 0), QelVersion(5, 0, 2, 0), true, false, false},
        {"majors not above 0: letters decide", QelVersion(QelString("0"), QelString("U900")),
         QelVersion(QelString("0"), QelString("M800")), true, false, false},
        {"text is ignored", QelVersion(QelString("5.0.2.0")), QelVersion(QelString("5.0.2.0.7")), false, false,
         true},
        {"no letter against F", fromFile, QelVersion(5, 0, 2, 0), false, false, false},
        {"no letter, lower numbers", QelVersion(QelString("5.0.1.0")), fromFile, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a > c.b, c.greater);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a.Equals(c.b), c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a <= c.b, c.less || c.equal);
        EXPECT_EQ(c.a >= c.b, c.greater || c.equal);
        // The mirror image.
        EXPECT_EQ(c.b > c.a, c.less);
        EXPECT_EQ(c.b < c.a, c.greater);
    }
}

}  // namespace
