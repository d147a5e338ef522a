// Names meet by one fixed case table, whatever locale the host process has
// set: the library lives in the host's process, and the host chooses it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/windows/WinCaseMapping.h"
#include "platform/windows/WinFileSystem.h"

namespace pf = quelmarin::platform;

namespace {

using quelmarin::testing::Touch;

std::vector<std::wstring> Names(const std::vector<pf::FindEntry>& entries) {
    std::vector<std::wstring> names;
    for (const pf::FindEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// Runs the checks once under each locale a host may set, and gives the
// locale back as it was.
class CaseMapping : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, GetParam()) == nullptr) GTEST_SKIP() << "no locale " << GetParam();
        pf::ResetDriveRoots();
        c_ = temp_.Sub("c");
        ASSERT_EQ(::mkdir(c_.c_str(), 0777), 0);
        pf::SetDriveRoot(L'C', c_);
    }
    void TearDown() override {
        pf::ResetDriveRoots();
        std::setlocale(LC_ALL, saved_.c_str());
    }

    std::string saved_;
    quelmarin::testing::TempDir temp_{"qel-case"};
    std::string c_;
};

TEST_P(CaseMapping, FoldsByTheFixedTable) {
    struct Case {
        wchar_t c;
        wchar_t upper;
    };
    const Case cases[] = {
        {L'a', L'A'},          {L'Z', L'Z'},          {L'1', L'1'},          {0xE9, 0xC9},     // é
        {0xFF, 0x178},         {0xDF, 0xDF},          {0xB5, 0x39C},         // ÿ, ß, micro sign
        {0x101, 0x100},        {0x100, 0x100},        {0x1C5, 0x1C4},        {0x1C6, 0x1C4},   // Latin Extended, Dž
        {0x3C2, 0x3A3},        {0x3C3, 0x3A3},        {0x436, 0x416},        {0x451, 0x401},   // ς σ ж ё
        {0x2C65, 0x23A},       {0x10428, 0x10400},    {0x1E943, 0x1E921},    // beyond the two-byte forms
        {0x131, 0x131},        {0x17F, 0x17F},        {0x212A, 0x212A},      // never onto ASCII
        {0x4E00, 0x4E00},      {0x110000, 0x110000},  {-1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<long>(pf::FoldCase(c.c)), static_cast<long>(c.upper)) << std::hex << c.c;
    }
    EXPECT_TRUE(pf::SameNameIgnoringCase(L"\u0416\u0443\u043a.TXT", L"\u0436\u0423\u041a.txt"));
    EXPECT_FALSE(pf::SameNameIgnoringCase(L"\u0131nstall.ini", L"install.ini"));
    EXPECT_FALSE(pf::SameNameIgnoringCase(L"\u017fetup.ini", L"SETUP.INI"));
}

TEST_P(CaseMapping, FindsNamesAndMatchesPatternsTheSameWay) {
    Touch(c_ + "/\xD0\x96\xD1\x83\xD0\xBA.txt");  // Жук.txt
    Touch(c_ + "/install.ini");
    Touch(c_ + "/setup.ini");

    EXPECT_EQ(pf::ToPosixPath(L"C:\\\u0436\u0443\u043a.txt"), c_ + "/\xD0\x96\xD1\x83\xD0\xBA.txt");
    EXPECT_EQ(pf::ToPosixPath(L"C:\\\u0416\u0423\u041a.TXT"), c_ + "/\xD0\x96\xD1\x83\xD0\xBA.txt");
    // Dotless i and long s are letters of their own, as on Windows.
    EXPECT_EQ(pf::ToPosixPath(L"C:\\\u0131nstall.ini"), c_ + "/\xC4\xB1nstall.ini");
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\\u0131nstall.ini"), pf::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(pf::OpenNarrow(L"C:\\\u0131NSTALL.INI", "rb"), nullptr);
    EXPECT_EQ(pf::GetFileAttributes(L"C:\\\u017fetup.ini"), pf::INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(Names(pf::FindFiles(L"C:\\\u0416\u0423\u041a.*")), std::vector<std::wstring>{L"\u0416\u0443\u043a.txt"});
    EXPECT_EQ(Names(pf::FindFiles(L"C:\\\u0436*")), std::vector<std::wstring>{L"\u0416\u0443\u043a.txt"});
    EXPECT_TRUE(pf::FindFiles(L"C:\\\u0131nstall.*").empty());
    EXPECT_TRUE(pf::FindFiles(L"C:\\*\u017f*").empty());
    EXPECT_TRUE(pf::MatchesFilePattern(L"\u00e9t\u00e9.txt", L"\u00c9T\u00c9.*"));
    EXPECT_FALSE(pf::MatchesFilePattern(L"install.ini", L"\u0131NSTALL.INI"));
}

INSTANTIATE_TEST_SUITE_P(HostLocales, CaseMapping, ::testing::Values("C", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? std::string("C") : std::string("CUtf8");
                         });

}  // namespace
