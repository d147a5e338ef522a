// Version lists, build selection, storage addresses, the launcher's result
// tables and the rules that read the host's release.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QelBuildConfig.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinVersionResource.h"
#include "quelmarin-launcher/QelLauncherApplication.h"
#include "quelmarin-launcher/QelLauncherHost.h"
#include "quelmarin-launcher/QelLauncherResult.h"
#include "quelmarin-launcher/QelLauncherUi.h"
#include "quelmarin-launcher/QelVersionBuilds.h"
#include "support/TempDir.h"

namespace {

using quelmarin::QelBuildType;
using quelmarin::QelError;
using quelmarin::QelFile;
using quelmarin::QelLauncherResult;
using quelmarin::QelString;
using quelmarin::QelVersion;
using quelmarin::QelVersionBuilds;

QelVersion V(const char* text) { return QelVersion::ParseText(QelString(text)); }

// "M 1.8.0 (2)" style: letter, four numbers; for readable failures.
std::string Show(const QelVersion& version) {
    return version.GetBuildType().ToString().GetUtf8() + "/" + version.ToString('.').GetUtf8();
}

// Maps each element through the single-version Show, so a vector mismatch prints readable texts
// instead of raw objects.
std::vector<std::string> Show(const std::vector<QelVersion>& versions) {
    std::vector<std::string> shown;
    for (const QelVersion& version : versions) shown.push_back(Show(version));
    return shown;
}

TEST(LauncherVersionList, ReadsTheStorageFormat) {
    const QelVersionBuilds list(QelString(
        R"({"version": "1.4.0.12", "application": "Quelmarin",
            "builds": [{"version": "2", "datecode": "M180"}, {"version": "", "datecode": "5.0.2.0"}]})"));

    EXPECT_EQ(Show(list.GetLatestVersion()), "F/1.4.0.12");
    EXPECT_EQ(list.GetApplication(), QelString("Quelmarin"));
    EXPECT_TRUE(list.HasBuilds());
    EXPECT_EQ(Show(list.GetBuilds()), (std::vector<std::string>{"M/2.1.8.0", "F/5.0.2.0"}));
}

// Input that is not an object holding the expected member types yields an empty latest version and
// no builds. A missing top-level "version" still lets the builds be read.
TEST(LauncherVersionList, OddListsGiveWhatTheyHold) {
    struct Case {
        const char* text;
        const char* latest;  // shown form
        std::vector<std::string> builds;
    } cases[] = {
        {"", "/0.0.0.0", {}},
        {"not json", "/0.0.0.0", {}},
        {"[1, 2]", "/0.0.0.0", {}},
        {"null", "/0.0.0.0", {}},
        {R"({"version": 1.4, "builds": {"version": "2"}})", "/0.0.0.0", {}},
        {R"({"builds": [{"version": "2", "datecode": "M180"}]})", "/0.0.0.0", {"M/2.1.8.0"}},
        // Elements that are no objects are skipped.
        {R"({"version": "1.4.0.12", "builds": [3, "2 M180", null, [], {"version": "3", "datecode": "M040"}]})",
         "F/1.4.0.12",
         {"M/3.0.4.0"}},
        // Mistyped members of an element read as empty texts.
        {R"({"version": "1.4.0.12", "builds": [{"version": 2, "datecode": "5.0.2.0"}]})", "F/1.4.0.12", {"F/5.0.2.0"}},
        // A date code without an M stands alone, and is no date-code text.
        {R"({"version": "1.4.0.12", "builds": [{"version": "3", "datecode": "B040"}]})", "F/1.4.0.12", {"/0.0.0.0"}},
    };
    // Each case parses its own text. The text is streamed on failure so the failing case can be
    // identified.
    for (const auto& c : cases) {
        const QelVersionBuilds list{QelString(c.text)};
        EXPECT_EQ(Show(list.GetLatestVersion()), c.latest) << c.text;
        EXPECT_EQ(Show(list.GetBuilds()), c.builds) << c.text;
    }
}

// The datecode decides the join. An M code is appended after a space, an empty code leaves the
// version alone, and a dotted or non-M code stands by itself. The third expectation therefore
// yields "B040", which the odd-list case shows parsing to an empty version.
TEST(LauncherVersionList, BuildTextFollowsTheDateCode) {
    EXPECT_EQ(QelVersionBuilds::BuildText(QelString("2"), QelString("M180")), QelString("2 M180"));
    EXPECT_EQ(QelVersionBuilds::BuildText(QelString("2"), QelString()), QelString("2"));
    EXPECT_EQ(QelVersionBuilds::BuildText(QelString(""), QelString("5.0.2.0")), QelString("5.0.2.0"));
    EXPECT_EQ(QelVersionBuilds::BuildText(QelString("3"), QelString("B040")), QelString("B040"));
}

// ReadFromJson on an array, or on a default value, returns code 3. The latest version and the
// single build set by the constructor stay as they were.
TEST(LauncherVersionList, ANonObjectValueLeavesTheListAsItWas) {
    QelVersionBuilds list(V("1.4.0.12"), QelString("Quelmarin"), {V("2 M180")});
    quelmarin::QelJsonDocument array;
    quelmarin::QelJsonParse(array, L"[1]");
    EXPECT_EQ(list.ReadFromJson(array).GetCode(), 3);
    EXPECT_EQ(list.ReadFromJson(quelmarin::QelJsonValue()).GetCode(), 3);
    EXPECT_EQ(Show(list.GetLatestVersion()), "F/1.4.0.12");
    EXPECT_EQ(list.GetBuilds().size(), 1u);
}

// The storage's texts are versions; one that happens to name a file with a
// version record must not be read from that file.
TEST(LauncherVersionList, TextsFromTheStorageAreNeverReadAsPaths) {
    quelmarin::testing::TempDir temp("qelvl");
    const unsigned short numbers[4] = {9, 8, 7, 6};
    const std::wstring path = quelmarin::platform::FromPosixPath(temp.Sub("v.dll"));
    ASSERT_TRUE(quelmarin::platform::WriteVersionedElfFile(path, numbers));
    ASSERT_FALSE(QelVersion(QelString(path)).IsEmpty());  // the file is readable as a version

    std::string json = R"({"version": "PATH", "builds": [{"version": "", "datecode": "PATH"}]})";
    std::string escaped;
    // Backslashes are doubled so that the JSON string decodes back to the same path.
    for (wchar_t c : path) {
        if (c == L'\\') escaped += "\\\\";
        else escaped += static_cast<char>(c);
    }
    // Each pass searches from the start again and replaces the next "PATH" placeholder until none
    // is left. This covers both the top-level version and the build's datecode.
    for (size_t at; (at = json.find("PATH")) != std::string::npos;) json.replace(at, 4, escaped);
    const QelVersionBuilds list{QelString(json)};
    EXPECT_TRUE(list.GetLatestVersion().IsEmpty()) << Show(list.GetLatestVersion());
    ASSERT_EQ(list.GetBuilds().size(), 1u);
    EXPECT_TRUE(list.GetBuilds()[0].IsEmpty()) << Show(list.GetBuilds()[0]);
}

TEST(LauncherBuildSelection, TakesTheExactBuildElseTheGreatestBelowTheHost) {
    struct Case {
        const char* host;
        std::vector<const char*> builds;
        const char* expected;  // shown form
    } cases[] = {
        {"2 M180", {"2 M170", "2 M180", "2 M190"}, "M/2.1.8.0"},
        {"2 M180", {"2 M170", "2 M190"}, "M/2.1.7.0"},
        {"2 M180", {"2 M190"}, "/0.0.0.0"},
        {"2 M180", {}, "/0.0.0.0"},
        {"2 M180", {"2 M150", "2 M170", "2 M160"}, "M/2.1.7.0"},
        // Majors first: a later release's build never fits an earlier host.
        {"2 M180", {"3 M010", "5.0.2.0", "2 M100"}, "M/2.1.0.0"},
        {"3 M040", {"2 M180", "3 M030"}, "M/3.0.3.0"},
        {"5.0.3.0", {"5.0.1.0", "5.0.2.0", "6.0.0.0"}, "F/5.0.2.0"},
        {"5.0.2.0", {"2 M180", "5.0.2.0"}, "F/5.0.2.0"},
        {"5.0.2.0", {"2 M180", "4 M020"}, "M/4.0.2.0"},
        // No host version: nothing fits.
        {"", {"2 M180"}, "/0.0.0.0"},
    };
    for (const auto& c : cases) {
        std::vector<QelVersion> builds;
        for (const char* build : c.builds) builds.push_back(V(build));
        // The latest version and application are fixed for every case; only the builds vary.
        const QelVersionBuilds list(V("1.4.0.12"), QelString("Quelmarin"), builds);
        EXPECT_EQ(Show(list.SelectBuild(V(c.host))), c.expected) << "host " << c.host;
    }
}

// Every address starts with QEL_UPDATE_STORAGE_URL, which must end in '/'. The layout is product,
// latest version, the build's major, then its folder: the datecode "M180" for an M build, the
// dotted text for an F build. An empty product leaves a doubled slash.
TEST(LauncherStorageAddresses, FollowTheLayout) {
    const std::string base = QEL_UPDATE_STORAGE_URL;
    ASSERT_EQ(base.back(), '/');
    EXPECT_EQ(QelVersionBuilds::StorageUrl(), QelString(base));
    EXPECT_EQ(QelVersionBuilds::VersionListUrl(QelString("creo")), QelString(base + "creo/latest_version.txt"));
    EXPECT_EQ(QelVersionBuilds::VersionListUrl(QelString()), QelString(base + "/latest_version.txt"));
    EXPECT_EQ(QelVersionBuilds::BuildArchiveUrl(QelString("creo"), V("1.4.0.12"), V("2 M180")),
              QelString(base + "creo/1.4.0.12/2/M180/quelmarin-v1.4.0.12.zip"));
    EXPECT_EQ(QelVersionBuilds::BuildArchiveUrl(QelString("creo"), V("1.4.0.12"), V("5.0.2.0")),
              QelString(base + "creo/1.4.0.12/5/5.0.2.0/quelmarin-v1.4.0.12.zip"));
    EXPECT_EQ(QelVersionBuilds::BuildFolder(V("4.0.2.1")), QelString("F021"));
    EXPECT_EQ(QelVersionBuilds::LauncherUpdateUrl(), QelString(base + "launcher/update.txt"));
    EXPECT_EQ(QelVersionBuilds::LauncherInstallerUrl(), QelString(base + "launcher/quelmarin_installer.msi"));
}

// The path comes first and is quoted whole, since it holds spaces and a comma. "-minuseractions"
// appears only when the flag is true. "-url" and the update address travel as a single argument.
TEST(LauncherSelfUpdate, UpdaterCommandLine) {
    const QelFile updater(QelString(L"C:\\Users\\u\\AppData\\Roaming\\Quelmarin Technologies, LLC\\Quelmarin\\updater.exe"));
    const QelString quoted(L"\"C:\\Users\\u\\AppData\\Roaming\\Quelmarin Technologies, LLC\\Quelmarin\\updater.exe\"");
    const QelString url = QelString("-url ") + QelVersionBuilds::LauncherUpdateUrl();
    EXPECT_EQ(QelVersionBuilds::UpdaterArguments(updater, true),
              (std::vector<QelString>{quoted, QelString("/checknow"), QelString("-minuseractions"), url}));
    EXPECT_EQ(QelVersionBuilds::UpdaterArguments(updater, false),
              (std::vector<QelString>{quoted, QelString("/checknow"), url}));
}

// Launcher codes 0 to 27 each pair with one toolkit error. Both directions are checked for every
// row, so over these rows the mapping is one-to-one.
TEST(LauncherResult, PairsCodesWithToolkitErrors) {
    const int table[][2] = {{0, 0},     {1, -1},    {2, -19},   {3, -2},   {4, -3},   {5, -45},  {6, -4},
                            {7, -5},    {8, -6},    {9, -8},    {10, -9},  {11, -26}, {12, -59}, {13, -12},
                            {14, -24},  {15, -33},  {16, -48},  {17, -23}, {18, -18}, {19, -15}, {20, -16},
                            {21, -56},  {22, -7},   {23, -38},  {24, -62}, {25, -97}, {26, -95}, {27, -98}};
    for (const auto& row : table) {
        EXPECT_EQ(QelLauncherResult::ToToolkitError(row[0]), row[1]) << row[0];
        EXPECT_EQ(QelLauncherResult::FromToolkitError(row[1]), row[0]) << row[1];
    }
    // Codes past the table or below zero give -1. Toolkit errors the table does not list,
    // including positive ones, give code 1.
    EXPECT_EQ(QelLauncherResult::ToToolkitError(28), -1);
    EXPECT_EQ(QelLauncherResult::ToToolkitError(-3), -1);
    EXPECT_EQ(QelLauncherResult::FromToolkitError(-40), 1);
    EXPECT_EQ(QelLauncherResult::FromToolkitError(5), 1);
}

// Code 28 falls outside the table, so its toolkit error is -1 and the result counts as failed,
// while its message is kept. Code 0 with a message does not fail.
TEST(LauncherResult, FailsByTheToolkitErrorAlone) {
    const QelLauncherResult outside(QelError(28, QelString("odd")));
    EXPECT_TRUE(outside.IsFailed());
    EXPECT_EQ(outside.GetToolkitError(), -1);
    EXPECT_EQ(outside.GetMessage(), QelString("odd"));

    const QelLauncherResult quiet(QelError(0, QelString("No update is needed.")));
    EXPECT_FALSE(quiet.IsFailed());

    // Built from toolkit error -33, the result takes code 15 from the table row {15, -33} and has
    // no message. Setting a message afterwards leaves the error unchanged, and equality holds
    // against both the toolkit number and QelError(15).
    QelLauncherResult fromToolkit(-33);
    EXPECT_EQ(fromToolkit.GetCode(), 15);
    EXPECT_FALSE(fromToolkit.HasMessage());
    fromToolkit.SetMessage(QelString("kept"));
    EXPECT_EQ(fromToolkit.GetToolkitError(), -33);
    EXPECT_TRUE(fromToolkit == -33);
    EXPECT_TRUE(fromToolkit == QelError(15));

    const QelLauncherResult fromCode(quelmarin::QelErrorCode::CANT_MODIFY);
    EXPECT_EQ(fromCode.GetToolkitError(), -48);
    // A default-constructed result is not failed.
    EXPECT_FALSE(QelLauncherResult().IsFailed());
}

// Each row pairs a release number with its expected major. Numbers that have no major, such as 32,
// 36 and 50, give 0.
TEST(LauncherHost, ReleaseNumbersAndVersions) {
    const int majors[][2] = {{-1, 1}, {28, 1}, {30, 1}, {31, 2}, {32, 0}, {33, 3}, {34, 4}, {35, 5}, {36, 0}, {50, 0}};
    for (const auto& row : majors) EXPECT_EQ(quelmarin::CreoMajorVersionOf(row[0]), row[1]) << row[0];

    // Major 0 has no host text. ProductWordOf turns the host text into the lower-case word that
    // the storage addresses use as their product folder, and gives an empty result for empty text.
    EXPECT_EQ(quelmarin::HostVersionTextOf(2), QelString("Creo 2.0"));
    EXPECT_EQ(quelmarin::HostVersionTextOf(0), QelString());
    EXPECT_EQ(quelmarin::ProductWordOf(QelString("Creo 2.0")), QelString("creo"));
    EXPECT_EQ(quelmarin::ProductWordOf(QelString()), QelString());

    // The major and datecode combine as in BuildText. An empty datecode gives an empty version.
    EXPECT_EQ(Show(quelmarin::HostVersionOf(2, QelString("M180"))), "M/2.1.8.0");
    EXPECT_EQ(Show(quelmarin::HostVersionOf(5, QelString("5.0.2.0"))), "F/5.0.2.0");
    EXPECT_TRUE(quelmarin::HostVersionOf(2, QelString()).IsEmpty());
}

// The launcher's message file is used only when the folder two levels above the library is named
// exactly "quelmarin-launcher", with case significant. A library directly in that folder, a
// differently cased name, or an empty path all give the other file.
TEST(LauncherMessageFile, DependsOnTheLaunchersInstallationFolder) {
    struct Case {
        const wchar_t* dll;
        const char* expected;
    } cases[] = {
        {L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-launcher\\bin\\quelmarin-launcher.dll", "qellaunchmsg.txt"},
        {L"D:\\x\\quelmarin-launcher\\other\\q.dll", "qellaunchmsg.txt"},
        {L"D:\\x\\quelmarin-launcher\\q.dll", "qelcreomsg.txt"},
        {L"D:\\x\\Quelmarin-Launcher\\bin\\q.dll", "qelcreomsg.txt"},
        {L"D:\\x\\apps\\bin\\q.dll", "qelcreomsg.txt"},
        {L"", "qelcreomsg.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quelmarin::QelLauncherUi::MessageFileFor(QelFile(QelString(c.dll))), QelString(c.expected))
            << QelString(c.dll).GetUtf8();
    }
    // Among the values tried, only 4 and 6 count as yes.
    EXPECT_TRUE(quelmarin::QelLauncherUi::IsYes(4));
    EXPECT_TRUE(quelmarin::QelLauncherUi::IsYes(6));
    for (int pressed : {5, 0, 1, 7, -1}) EXPECT_FALSE(quelmarin::QelLauncherUi::IsYes(pressed)) << pressed;
}

// Records are placed under LocalAppData on drive C. The fixture redirects both, then puts them
// back so later tests see the original environment.
class LauncherApplicationRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // GetEnv reports whether the variable existed. had_ then decides between restoring it and
        // unsetting it.
        had_ = quelmarin::platform::GetEnv(L"LocalAppData", saved_);
        quelmarin::platform::SetDriveRoot(L'c', temp_.Sub("c"));
        quelmarin::platform::SetEnv(L"LocalAppData", L"C:\\Users\\u\\AppData\\Local\\");
    }
    void TearDown() override {
        if (had_) {
            quelmarin::platform::SetEnv(L"LocalAppData", saved_);
        } else {
            quelmarin::platform::UnsetEnv(L"LocalAppData");
        }
        quelmarin::platform::ResetDriveRoots();
    }

    // As a member, temp_ exists before SetUp runs and is removed only after TearDown.
    quelmarin::testing::TempDir temp_{"qelapp"};
    std::wstring saved_;
    bool had_ = false;
};

// The library sits at <LocalAppData>\<company>\<product>\bin\<product>.dll, with the text folder
// beside bin. The trailing backslash of LocalAppData is not doubled. With no file present, the
// installed version is empty and there is no handle.
TEST_F(LauncherApplicationRecord, LayoutAndInstalledVersion) {
    using quelmarin::QelLauncherApplication;
    const QelLauncherApplication missing =
        QelLauncherApplication::InProductDirectory(QelString("Quelmarin"), QelString("quelmarin-creo"));
    EXPECT_EQ(missing.GetDllFile().GetFullPath(),
              QelString(L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-creo\\bin\\quelmarin-creo.dll"));
    EXPECT_EQ(missing.GetTextDirectory().GetFullPath(),
              QelString(L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-creo\\text\\"));
    EXPECT_EQ(missing.GetApplicationDirectory().GetFullPath(),
              QelString(L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-creo\\"));
    EXPECT_TRUE(missing.GetInstalledVersion().IsEmpty());
    EXPECT_EQ(missing.GetHandle(), nullptr);

    const unsigned short numbers[4] = {1, 4, 0, 11};
    quelmarin::platform::CreateDirectoryTree(L"C:\\Users\\u\\AppData\\Local\\Quelmarin\\quelmarin-creo\\bin");
    ASSERT_TRUE(quelmarin::platform::WriteVersionedElfFile(missing.GetDllFile().GetFullPath(), numbers));
    const QelLauncherApplication installed =
        QelLauncherApplication::InProductDirectory(QelString("Quelmarin"), QelString("quelmarin-creo"));
    EXPECT_EQ(installed.GetInstalledVersion().ToString('.'), QelString("1.4.0.11"));

    // A library without a version record counts as not installed.
    quelmarin::platform::DeleteFile(missing.GetDllFile().GetFullPath());
    FILE* plain = quelmarin::platform::OpenNarrow(missing.GetDllFile().GetFullPath(), "wb");
    ASSERT_NE(plain, nullptr);
    std::fputs("not a library", plain);
    std::fclose(plain);
    EXPECT_TRUE(QelLauncherApplication::InProductDirectory(QelString("Quelmarin"), QelString("quelmarin-creo"))
                    .GetInstalledVersion()
                    .IsEmpty());
}

}  // namespace
