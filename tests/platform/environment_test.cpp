#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinText.h"

namespace pf = quelmarin::platform;

namespace {

// Every test leaves the process environment and the stand-in as it found them.
class Environment : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    void SetUp() override {
        pf::ResetEnvironmentStandIn();
        pf::CallLog::Clear();
        // Tests chdir elsewhere, so the start directory is kept for TearDown. getcwd returns null
        // for a path longer than the buffer, which fails SetUp.
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
        savedDirectory_ = buffer;
    }
    void TearDown() override {
        for (const char* name : kNames) unsetenv(name);
        pf::ResetEnvironmentStandIn();
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
        ASSERT_EQ(chdir(savedDirectory_.c_str()), 0);
    }
    // All three spellings are listed because the host environment is case-sensitive and holds them
    // as separate variables. The fourth-from-last entry is the UTF-8 bytes of the name set in
    // NamesBeyondAsciiMeetWhateverTheLocale.
    static constexpr const char* kNames[] = {"QEL_TEST_MIXED", "Qel_Test_Mixed", "qel_test_mixed",
                                             "QEL_X", "QEL_Y", "QEL_EMPTY", "QEL_\xC3\x84PFEL", "QEL_I"};
    std::string savedDirectory_;
};

TEST_F(Environment, FindsNamesWhateverTheirCase) {
    setenv("Qel_Test_Mixed", "value", 1);
    // One variable set in mixed case must be found under each spelling.
    for (const wchar_t* name : {L"Qel_Test_Mixed", L"QEL_TEST_MIXED", L"qel_test_mixed"}) {
        std::wstring value;
        EXPECT_TRUE(pf::GetEnv(name, value)) << name;
        EXPECT_EQ(value, L"value");
    }
}

// Letters beyond ASCII meet by the same fixed table as file names, whatever
// locale the host has set; dotless i stays apart from I.
TEST_F(Environment, NamesBeyondAsciiMeetWhateverTheLocale) {
    // The locale is saved and restored because setlocale changes it for the whole process. A
    // locale the host lacks makes setlocale return null, and that pass is skipped.
    const std::string saved = setlocale(LC_ALL, nullptr);
    setenv("QEL_\xC3\x84PFEL", "apples", 1);  // QEL_ÄPFEL
    setenv("QEL_I", "i", 1);
    for (const char* locale : {"C", "C.UTF-8"}) {
        if (setlocale(LC_ALL, locale) == nullptr) continue;
        SCOPED_TRACE(locale);
        std::wstring value;
        EXPECT_TRUE(pf::GetEnv(L"qel_\u00e4pfel", value));
        EXPECT_EQ(value, L"apples");
        EXPECT_FALSE(pf::GetEnv(L"QEL_\u0131", value));
    }
    setlocale(LC_ALL, saved.c_str());
}

// When several spellings exist, the exact one wins over a case-blind match.
TEST_F(Environment, PrefersTheExactSpellingWhenSeveralExist) {
    setenv("QEL_TEST_MIXED", "upper", 1);
    setenv("qel_test_mixed", "lower", 1);
    std::wstring value;
    ASSERT_TRUE(pf::GetEnv(L"qel_test_mixed", value));
    EXPECT_EQ(value, L"lower");
    ASSERT_TRUE(pf::GetEnv(L"QEL_TEST_MIXED", value));
    EXPECT_EQ(value, L"upper");
}

TEST_F(Environment, MissingOrInvalidNamesAreNotFoundAndLeaveTheValue) {
    // The empty name and a name holding '=' fail like a missing name. The value is left untouched.
    // SetLastError(0) first proves that GetEnv itself set ERROR_ENVVAR_NOT_FOUND.
    for (const wchar_t* name : {L"QEL_TEST_NO_SUCH_VARIABLE", L"", L"A=B"}) {
        std::wstring value = L"before";
        pf::SetLastError(0);
        EXPECT_FALSE(pf::GetEnv(name, value)) << name;
        EXPECT_EQ(value, L"before");
        EXPECT_EQ(pf::GetLastError(), pf::ERROR_ENVVAR_NOT_FOUND);
    }
}

TEST_F(Environment, SetReachesTheProcessAndItsChildren) {
    // The wide value reaches the host environment as UTF-8, with ü and ß two bytes each. The
    // literal is split before "e 1" because a hex escape would otherwise also take the hex digit
    // e.
    pf::SetEnv(L"QEL_X", L"Gr\u00FC\u00DFe 1");
    ASSERT_NE(getenv("QEL_X"), nullptr);
    EXPECT_STREQ(getenv("QEL_X"), "Gr\xC3\xBC\xC3\x9F" "e 1");

    // The shell started by popen inherits the environment. printf '%s' adds no newline, so the
    // bytes read compare exactly.
    FILE* child = popen("printf '%s' \"$QEL_X\"", "r");
    ASSERT_NE(child, nullptr);
    char buffer[64] = {};
    const size_t read = fread(buffer, 1, sizeof(buffer) - 1, child);
    pclose(child);
    EXPECT_EQ(std::string(buffer, read), "Gr\xC3\xBC\xC3\x9F" "e 1");

    std::wstring value;
    ASSERT_TRUE(pf::GetEnv(L"qel_x", value));
    EXPECT_EQ(value, L"Gr\u00FC\u00DFe 1");
}

// Setting under another spelling overwrites the existing variable in place of adding a second one.
TEST_F(Environment, SetKeepsTheSpellingOfAnExistingVariable) {
    setenv("Qel_Test_Mixed", "old", 1);
    pf::SetEnv(L"QEL_TEST_MIXED", L"new");
    EXPECT_EQ(getenv("QEL_TEST_MIXED"), nullptr);
    ASSERT_NE(getenv("Qel_Test_Mixed"), nullptr);
    EXPECT_STREQ(getenv("Qel_Test_Mixed"), "new");
}

// An empty value keeps the variable: GetEnv still returns true and gives the empty string.
TEST_F(Environment, SetWithEmptyValueKeepsTheVariable) {
    pf::SetEnv(L"QEL_EMPTY", L"");
    std::wstring value = L"x";
    EXPECT_TRUE(pf::GetEnv(L"QEL_EMPTY", value));
    EXPECT_EQ(value, L"");
}

// Every case-blind match is removed, not only one spelling.
TEST_F(Environment, UnsetRemovesEverySpelling) {
    setenv("QEL_TEST_MIXED", "a", 1);
    setenv("qel_test_mixed", "b", 1);
    pf::UnsetEnv(L"Qel_Test_Mixed");
    EXPECT_EQ(getenv("QEL_TEST_MIXED"), nullptr);
    EXPECT_EQ(getenv("qel_test_mixed"), nullptr);
}

TEST_F(Environment, ExpandsSetNamesAndLeavesTheRest) {
    setenv("QEL_X", "abc", 1);
    setenv("QEL_Y", "%QEL_X%", 1);
    // Unknown names, a lone % and %% are left as written. In "100% of %QEL_X%" the first pair
    // names " of ", which is unset. The text is kept and matching goes on from the second %, which
    // pairs with the third to name QEL_X.
    const struct {
        const wchar_t* text;
        const wchar_t* expanded;
    } cases[] = {
        {L"", L""},
        {L"no references", L"no references"},
        {L"%QEL_X%", L"abc"},
        {L"%qel_x%\\config", L"abc\\config"},
        {L"[%QEL_X%%QEL_X%]", L"[abcabc]"},
        {L"%QEL_NO_SUCH_VARIABLE%\\x", L"%QEL_NO_SUCH_VARIABLE%\\x"},
        {L"%%", L"%%"},
        {L"100%", L"100%"},
        {L"100% of %QEL_X%", L"100% of abc"},
        {L"%QEL_Y%", L"%QEL_X%"},  // values are not expanded again
    };
    for (const auto& c : cases) EXPECT_EQ(pf::ExpandEnvironmentStrings(c.text), c.expanded) << c.text;
}

// The calls are logged in order. SetEnv's detail is name=value.
TEST_F(Environment, RecordsItsCalls) {
    std::wstring value;
    pf::GetEnv(L"QEL_X", value);
    pf::SetEnv(L"QEL_X", L"1");
    pf::UnsetEnv(L"QEL_X");
    const std::vector<pf::Call> calls = pf::CallLog::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].service, L"GetEnv");
    EXPECT_EQ(calls[0].detail, L"QEL_X");
    EXPECT_EQ(calls[1].service, L"SetEnv");
    EXPECT_EQ(calls[1].detail, L"QEL_X=1");
    EXPECT_EQ(calls[2].service, L"UnsetEnv");
}

TEST_F(Environment, SplitsCommandLinesByTheWindowsRules) {
    // The module path is set because the empty line, the last case, splits into it.
    pf::SetModulePath(L"C:\\Creo\\parametric.exe");
    // Backslashes are literal unless a quote follows them. Before a quote, 2n backslashes give n
    // backslashes and the quote opens or closes; 2n+1 give n backslashes and a literal quote. So
    // a\\\"b yields a\"b, and a\\"b c" yields a\b c. Inside quotes, "" gives one quote. An
    // unclosed quote runs to the end. The first argument takes no escapes.
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\Program Files\\x.exe\" /checknow -url http://127.0.0.1/",
         {L"C:\\Program Files\\x.exe", L"/checknow", L"-url", L"http://127.0.0.1/"}},
        {L"\"C:\\dir\\\" a", {L"C:\\dir\\", L"a"}},  // the program knows no escapes
        {L"C:\\dir\\p.exe a\\\\b", {L"C:\\dir\\p.exe", L"a\\\\b"}},
        {L"p \"a b\" c", {L"p", L"a b", L"c"}},
        {L"p a\\\"b", {L"p", L"a\"b"}},
        {L"p a\\\\\"b c\"", {L"p", L"a\\b c"}},
        {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},
        {L"p \"a\\\\\"", {L"p", L"a\\"}},
        {L"p \"\"", {L"p", L""}},
        {L"p \"a\"\"b\"", {L"p", L"a\"b"}},
        {L"p   a\t b  ", {L"p", L"a", L"b"}},
        {L"p x\"y z\"w", {L"p", L"xy zw"}},
        {L"p \"unclosed arg", {L"p", L"unclosed arg"}},
        {L"", {L"C:\\Creo\\parametric.exe"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pf::CommandLineToArgv(c.line), c.args) << c.line;
}

TEST_F(Environment, ArgumentsJoinIntoALineThatSplitsBackUnchanged) {
    // Each list must split back unchanged. They include an empty argument, embedded quotes and
    // tabs, trailing backslashes and non-ASCII letters.
    const std::vector<std::vector<std::wstring>> lists = {
        {L"prog"},
        {L"C:\\Program Files\\app.exe", L"/checknow", L"-url http://127.0.0.1/"},
        {L"p", L""},
        {L"p", L"a\"b", L"back\\slash\\", L"tail\\\\", L"\\\"", L"tab\there"},
        {L"p", L"plain\\path\\", L"\u00E9t\u00E9"},
    };
    for (const auto& args : lists) {
        const std::wstring line = pf::ArgvToCommandLine(args);
        EXPECT_EQ(pf::CommandLineToArgv(line), args) << line;
    }
    // Quotes are added only where needed: for the space, not for the plain backslash path.
    EXPECT_EQ(pf::ArgvToCommandLine({L"p", L"a b", L"c"}), L"p \"a b\" c");
    EXPECT_EQ(pf::ArgvToCommandLine({L"p", L"x\\y"}), L"p x\\y");
}

TEST_F(Environment, DefaultCommandLineSplitsBackIntoTheProcessArguments) {
    // The file holds the arguments, each ending in a NUL. After the last NUL, start equals the
    // size, so no empty argument is added.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> expected;
    for (size_t start = 0; start < raw.size();) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        expected.push_back(pf::Utf8ToWide(raw.substr(start, end - start)));
        start = end + 1;
    }
    EXPECT_EQ(pf::CommandLineToArgv(pf::GetCommandLine()), expected);
}

TEST_F(Environment, CommandLineAndModulePathCanBeSetAndReset) {
    const std::wstring defaultLine = pf::GetCommandLine();
    const std::wstring defaultPath = pf::GetModulePath();
    // The default module path is the test binary's own, in Windows form with no '/'.
    EXPECT_NE(defaultPath.find(L"test_platform"), std::wstring::npos);
    EXPECT_EQ(defaultPath.find(L'/'), std::wstring::npos);

    pf::SetCommandLine(L"xtop.exe -g:no_graphics");
    pf::SetModulePath(L"C:\\Creo\\xtop.exe");
    EXPECT_EQ(pf::GetCommandLine(), L"xtop.exe -g:no_graphics");
    EXPECT_EQ(pf::GetModulePath(), L"C:\\Creo\\xtop.exe");

    // The reset brings back both defaults.
    pf::ResetEnvironmentStandIn();
    EXPECT_EQ(pf::GetCommandLine(), defaultLine);
    EXPECT_EQ(pf::GetModulePath(), defaultPath);
}

TEST_F(Environment, CurrentDirectoryGoesBothWays) {
    char pattern[] = "/tmp/qel-env-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::wstring windows = pf::Utf8ToWide(folder);
    // With no drive root set, the Windows form of a host folder is the host path with each '/'
    // turned into '\'.
    for (wchar_t& c : windows) {
        if (c == L'/') c = L'\\';
    }

    EXPECT_TRUE(pf::SetCurrentDirectory(windows));
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(std::string(buffer), folder);
    EXPECT_EQ(pf::GetCurrentDirectory(), windows);

    // A missing folder gives ERROR_FILE_NOT_FOUND, a regular file gives ERROR_DIRECTORY, and an
    // empty path also fails. After each failure the current directory is unchanged.
    EXPECT_FALSE(pf::SetCurrentDirectory(windows + L"\\missing"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(pf::SetCurrentDirectory(L""));
    const std::string file = folder + "/file";
    fclose(fopen(file.c_str(), "w"));
    EXPECT_FALSE(pf::SetCurrentDirectory(windows + L"\\file"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_DIRECTORY);
    unlink(file.c_str());
    EXPECT_EQ(pf::GetCurrentDirectory(), windows);

    // While the failure is set, GetCurrentDirectory returns empty. The reset clears it.
    pf::SetCurrentDirectoryFailure(true);
    EXPECT_EQ(pf::GetCurrentDirectory(), L"");
    pf::ResetEnvironmentStandIn();
    EXPECT_EQ(pf::GetCurrentDirectory(), windows);

    ASSERT_EQ(chdir(savedDirectory_.c_str()), 0);
    rmdir(folder.c_str());
}

TEST_F(Environment, CurrentDirectoryUnderADriveRootReadsAsThatDrive) {
    char pattern[] = "/tmp/qel-drive-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    ASSERT_EQ(mkdir((root + "/Data").c_str(), 0700), 0);
    // With D mapped to root, D:\Data is the host folder root/Data, and the directory reads back as
    // the drive path, not the host one.
    pf::SetDriveRoot(L'D', root);

    EXPECT_TRUE(pf::SetCurrentDirectory(L"D:\\Data"));
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(std::string(buffer), root + "/Data");
    EXPECT_EQ(pf::GetCurrentDirectory(), L"D:\\Data");

    // The log records the path as the caller gave it, not the host folder.
    const std::vector<pf::Call> calls = pf::CallLog::Calls(L"SetCurrentDirectory");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].detail, L"D:\\Data");

    ASSERT_EQ(chdir(savedDirectory_.c_str()), 0);
    rmdir((root + "/Data").c_str());
    rmdir(root.c_str());
}

}  // namespace
