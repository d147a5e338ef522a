// Server environments, proxy settings and the local configuration files.

#include <string>

#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelProxySettings.h"
#include "common/server/QelServerEnvironment.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using EnvironmentFileTest = testing::ServerFixture;

// Key, blank, "=", blank, value and CRLF: the layout the readers below take as a setting.
std::string Line(const std::string& key, const std::string& value) { return key + " = " + value + "\r\n"; }

// A server file with the three keys the reader needs, in this order.
std::string ServerFile(const std::string& name, const std::string& api, const std::string& app) {
    return Line("QUELMARIN_INSTALLATION_NAME", name) + Line("QUELMARIN_API_URL", api) +
           Line("QUELMARIN_APP_URL", app);
}

// Numbers 1 to 3 are the built-in environments, 4 is custom and has no name or addresses of its
// own here but still the production support base, and 0 or 9 give nothing at all.
TEST(ServerEnvironment, BuiltInEnvironments) {
    const struct {
        int number;
        const wchar_t* name;
        QelString app;
        QelString api;
        QelString support;
    } cases[] = {
        {1, L"Local", L"http://127.0.0.1:3001/", L"http://127.0.0.1:3000/api/v1/", QEL_PRODUCTION_SUPPORT_URL},
        {2, L"Staging", QEL_STAGING_APP_URL, QEL_STAGING_API_URL, QEL_STAGING_SUPPORT_URL},
        {3, L"Production", QEL_PRODUCTION_APP_URL, QEL_PRODUCTION_API_URL, QEL_PRODUCTION_SUPPORT_URL},
        {4, L"", L"", L"", QEL_PRODUCTION_SUPPORT_URL},
        {0, L"", L"", L"", L""},
        {9, L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const QelServerEnvironment environment(c.number);
        EXPECT_EQ(environment.GetEnvironment(), c.number);
        EXPECT_EQ(environment.GetName(), c.name);
        EXPECT_EQ(environment.GetAppUrl(L""), c.app);
        EXPECT_EQ(environment.GetApiUrl(), c.api);
        EXPECT_EQ(environment.GetSupportUrl(), c.support);
        // Only the three built-in numbers count as valid when built from a number alone.
        EXPECT_EQ(environment.IsValid(), c.number >= 1 && c.number <= 3);
        EXPECT_EQ(environment.IsLocal(), c.number == 1);
        EXPECT_EQ(environment.IsStaging(), c.number == 2);
        EXPECT_EQ(environment.IsProduction(), c.number == 3);
        EXPECT_EQ(environment.IsCustom(), c.number == 4);
    }
    // Built without a number, the environment is 0 and invalid.
    const QelServerEnvironment none;
    EXPECT_EQ(none.GetEnvironment(), 0);
    EXPECT_FALSE(none.IsValid());
}

// An API address that is not http(s), an empty name or an empty app address each give code 3 and
// leave the environment as it was, still production.
TEST(ServerEnvironment, CustomEnvironmentAndPages) {
    QelServerEnvironment environment(3);
    EXPECT_EQ(environment.SetCustom(L"Mine", L"ftp://h/api/", L"https://h.example/", L"").GetCode(), 3);
    EXPECT_EQ(environment.SetCustom(L"", L"https://h.example/api/", L"https://h.example/", L"").GetCode(), 3);
    EXPECT_EQ(environment.SetCustom(L"Mine", L"https://h.example/api/", L"", L"").GetCode(), 3);
    EXPECT_TRUE(environment.IsProduction());

    // Accepted with an app address lacking the trailing "/", and with no support base, unlike
    // number 4 built directly.
    ASSERT_EQ(environment.SetCustom(L"Mine", L"https://h.example/api/v1/", L"https://h.example/app", L"").GetCode(), 0);
    EXPECT_TRUE(environment.IsCustom());
    EXPECT_EQ(environment.GetName(), L"Mine");
    EXPECT_TRUE(environment.GetSupportUrl().empty());
    // No trailing "/" is asked for here, but IsValid wants one.
    EXPECT_FALSE(environment.IsValid());

    // Pages are joined like support pages: a leading "/" is dropped, exactly one trailing "/" is
    // added, and a full address is taken as it is.
    ASSERT_EQ(environment.SetCustom(L"Mine", L"https://h.example/api/v1/", L"https://h.example/app/", L"").GetCode(), 0);
    const struct {
        const wchar_t* page;
        const wchar_t* url;
    } pages[] = {
        {L"", L"https://h.example/app/"},
        {L"projects/7", L"https://h.example/app/projects/7/"},
        {L"/projects/7", L"https://h.example/app/projects/7/"},
        {L"projects/7/", L"https://h.example/app/projects/7/"},
        {L"https://elsewhere.example/x", L"https://elsewhere.example/x/"},
    };
    for (const auto& p : pages) EXPECT_EQ(environment.GetAppUrl(p.page), p.url) << QelString(p.page).GetUtf8();

    // Known API addresses map to 1 and 3, any other lowercase https address to 4, and an uppercase
    // scheme or no scheme to 0.
    EXPECT_EQ(QelServerEnvironment::EnvironmentFromApiUrl(L"http://127.0.0.1:3000/api/v1/"), 1);
    EXPECT_EQ(QelServerEnvironment::EnvironmentFromApiUrl(QEL_PRODUCTION_API_URL), 3);
    EXPECT_EQ(QelServerEnvironment::EnvironmentFromApiUrl(L"https://other.example/api/v1/"), 4);
    EXPECT_EQ(QelServerEnvironment::EnvironmentFromApiUrl(L"HTTPS://other/"), 0);
    EXPECT_EQ(QelServerEnvironment::EnvironmentFromApiUrl(L"other"), 0);
}

// Each case reads into a copy of production, so a failed read shows production left in place.
TEST_F(EnvironmentFileTest, ReadsServerFiles) {
    const QelServerEnvironment production(3);
    const struct {
        const char* label;
        std::string text;
        int code;
        int number;
        const wchar_t* name;
        QelString api;
        bool valid;
    } cases[] = {
        {"custom", ServerFile("Acme", "https://acme.example/api/v1/", "https://acme.example/"), 0, 4, L"Acme",
         L"https://acme.example/api/v1/", true},
        {"Local pair", ServerFile("Desk", "http://127.0.0.1:3000/api/v1/", "http://127.0.0.1:3001/"), 0, 1, L"Desk",
         L"http://127.0.0.1:3000/api/v1/", true},
        {"Production pair", ServerFile("P", QEL_PRODUCTION_API_URL, QEL_PRODUCTION_APP_URL), 0, 3, L"P",
         QelString(QEL_PRODUCTION_API_URL), true},
        {"quotes, blanks and other lines",
         "  # comment\r\n" + Line("QUELMARIN_INSTALLATION_NAME", "\"Acme Test\"") +
             "  " + Line("QUELMARIN_API_URL", "\"https://acme.example/api/v1/\"") + Line("OTHER", "x") +
             Line("QUELMARIN_APP_URL", "https://acme.example/"),
         0, 4, L"Acme Test", L"https://acme.example/api/v1/", true},
        {"later line wins",
         ServerFile("Acme", "https://old.example/api/v1/", "https://acme.example/") +
             Line("QUELMARIN_API_URL", "https://acme.example/api/v1/"),
         0, 4, L"Acme", L"https://acme.example/api/v1/", true},
        {"quote at one end stays", ServerFile("\"Acme", "https://acme.example/api/v1/", "https://acme.example/"), 0, 4,
         L"\"Acme", L"https://acme.example/api/v1/", true},
        {"no blanks around =",
         "QUELMARIN_INSTALLATION_NAME = Acme\r\nQUELMARIN_API_URL=https://acme.example/api/v1/\r\n" +
             Line("QUELMARIN_APP_URL", "https://acme.example/"),
         3, 4, L"Production", QelString(QEL_PRODUCTION_API_URL), true},
        {"address without trailing slash", ServerFile("Acme", "https://acme.example/api/v1", "https://acme.example/"), 0,
         4, L"Acme", L"https://acme.example/api/v1", false},
        {"address without http", ServerFile("Acme", "acme.test/api/v1/", "https://acme.example/"), 0, 4, L"Acme",
         L"acme.test/api/v1/", false},
        {"empty file", "", 5, 3, L"Production", QelString(QEL_PRODUCTION_API_URL), true},
    };
    // The label names the failing case, as every case shares the same file path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MakeFile("cfg/quelmarin-server.txt", c.text);
        QelServerEnvironment environment = production;
        // MakeFile's relative path and this C: path name the same file for the fixture.
        EXPECT_EQ(environment.ReadServerFile(QelFile(L"C:\\cfg\\quelmarin-server.txt")).GetCode(), c.code);
        EXPECT_EQ(environment.GetEnvironment(), c.number);
        EXPECT_EQ(environment.GetName(), c.name);
        EXPECT_EQ(environment.GetApiUrl(), c.api);
        EXPECT_EQ(environment.IsValid(), c.valid);
        // The support site is never read from the file.
        EXPECT_EQ(environment.GetSupportUrl(), QelString(QEL_PRODUCTION_SUPPORT_URL));
    }

    // A missing file and a file whose name does not end in ".txt" both give code 17 and leave
    // production as it was.
    QelServerEnvironment environment(3);
    EXPECT_EQ(environment.ReadServerFile(QelFile(L"C:\\cfg\\missing.txt")).GetCode(), 17);
    MakeFile("cfg/server.cfg", ServerFile("Acme", "https://acme.example/api/v1/", "https://acme.example/"));
    EXPECT_EQ(environment.ReadServerFile(QelFile(L"C:\\cfg\\server.cfg")).GetCode(), 17);
    EXPECT_TRUE(environment.IsProduction());

    // Built from a file with a key missing: nothing usable.
    MakeFile("cfg/half.txt", Line("QUELMARIN_INSTALLATION_NAME", "Acme"));
    // Built straight from a file lacking keys, the environment is not valid.
    EXPECT_FALSE(QelServerEnvironment(QelFile(L"C:\\cfg\\half.txt")).IsValid());
}

TEST_F(EnvironmentFileTest, ReadsAndWritesProxyFiles) {
    // Without a file there is no proxy, port -1, no tunneling and no exclusions.
    const QelProxySettings none;
    EXPECT_FALSE(none.HasProxy());
    EXPECT_EQ(none.GetPort(), -1);
    EXPECT_FALSE(none.GetTunneling());
    EXPECT_TRUE(none.GetNoProxyList().empty());

    // "Yes" turns tunneling on, quotes around an exclusion are dropped, and the line without
    // blanks around "=" is ignored, leaving two exclusions.
    MakeFile("cfg/quelmarin-proxy-info.txt",
             Line("PROXY_URL", "http://proxy.corp.example:3128") + Line("PROXY_PORT", "8080") +
                 Line("ENABLE_PROXY_TUNNELING", "Yes") + Line("NOPROXY", "\"*.corp.test\"") +
                 Line("NOPROXY", "localhost") + "NOPROXY=ignored\r\n");
    QelProxySettings proxy(QelFile(L"C:\\cfg\\quelmarin-proxy-info.txt"));
    EXPECT_TRUE(proxy.HasProxy());
    EXPECT_EQ(proxy.GetUrl(), L"http://proxy.corp.example:3128");
    EXPECT_EQ(proxy.GetPort(), 8080);
    EXPECT_TRUE(proxy.GetTunneling());
    EXPECT_EQ(proxy.GetNoProxyList(), (std::vector<QelString>{L"*.corp.test", L"localhost"}));

    // Entries add up over two reads; single values are replaced.
    MakeFile("cfg/second.txt", Line("PROXY_PORT", "none") + Line("NOPROXY", "10.0.0.1"));
    // The second read replaces the port ("none" gives 0) and adds one exclusion to make 3, while
    // the URL and tunneling from the first read stay.
    EXPECT_EQ(proxy.ReadProxyFile(QelFile(L"C:\\cfg\\second.txt")).GetCode(), 0);
    EXPECT_EQ(proxy.GetPort(), 0);
    EXPECT_EQ(proxy.GetNoProxyList().size(), 3u);

    // What is written reads back the same.
    EXPECT_EQ(proxy.WriteProxyFile(QelFile(L"C:\\out\\new\\proxy.txt")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("out/new/proxy.txt"),
              "PROXY_URL = http://proxy.corp.example:3128\r\nPROXY_PORT = 0\r\nENABLE_PROXY_TUNNELING = true\r\n"
              "NOPROXY = \"*.corp.test\"\r\nNOPROXY = \"localhost\"\r\nNOPROXY = \"10.0.0.1\"\r\n");
    const QelProxySettings back(QelFile(L"C:\\out\\new\\proxy.txt"));
    EXPECT_EQ(back.GetUrl(), proxy.GetUrl());
    EXPECT_EQ(back.GetPort(), proxy.GetPort());
    EXPECT_EQ(back.GetTunneling(), proxy.GetTunneling());
    EXPECT_EQ(back.GetNoProxyList(), proxy.GetNoProxyList());
    // Default settings write an empty URL, port -1 and false, with no NOPROXY lines.
    EXPECT_EQ(none.WriteProxyFile(QelFile(L"C:\\out\\none.txt")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("out/none.txt"), "PROXY_URL = \r\nPROXY_PORT = -1\r\nENABLE_PROXY_TUNNELING = false\r\n");

    // Not a text file: nothing written, no error.
    EXPECT_EQ(proxy.WriteProxyFile(QelFile(L"C:\\out\\proxy.ini")).GetCode(), 0);
    // A name not ending in ".txt" is skipped silently with code 0, and no file appears.
    EXPECT_FALSE(IsOnDisk("out/proxy.ini"));

    // A missing file gives 17, an empty file 5, and a file with no keys 0 with the defaults kept.
    QelProxySettings other;
    EXPECT_EQ(other.ReadProxyFile(QelFile(L"C:\\cfg\\missing.txt")).GetCode(), 17);
    MakeFile("cfg/empty.txt", "");
    EXPECT_EQ(other.ReadProxyFile(QelFile(L"C:\\cfg\\empty.txt")).GetCode(), 5);
    MakeFile("cfg/nothing.txt", "# no keys\r\n");
    EXPECT_EQ(other.ReadProxyFile(QelFile(L"C:\\cfg\\nothing.txt")).GetCode(), 0);
    EXPECT_FALSE(other.HasProxy());
    EXPECT_EQ(other.GetPort(), -1);
}

// Local files are looked for in the product folder and, when the program is xtop.exe, in
// apps/quelmarin/config under the host's install folder, two levels above the program; the working
// folder is never searched.
TEST_F(EnvironmentFileTest, FindsLocalFilesInTheProductAndHostFoldersOnly) {
    const std::string product = std::string(kProductFolder) + "/config/quelmarin-server.txt";
    const std::string host = "Creo 9/Common Files/apps/quelmarin/config/quelmarin-server.txt";
    const std::string current = "work/quelmarin-server.txt";
    // The program path decides the host folder: up from x86e_win64\bin to "Common Files", then
    // apps\quelmarin\config.
    platform::SetModulePath(L"C:\\Creo 9\\Common Files\\x86e_win64\\bin\\xtop.exe");
    MakeFolder("work");
    ASSERT_TRUE(platform::SetCurrentDirectory(L"C:\\work"));

    // An empty name finds nothing, as does a name present in neither folder.
    EXPECT_FALSE(FindLocalFile(L"quelmarin-server.txt").IsSet());
    EXPECT_FALSE(FindLocalFile(L"").IsSet());

    // The working folder may be shared with others: a file there is never taken.
    MakeFile(current, "c");
    EXPECT_FALSE(FindLocalFile(L"quelmarin-server.txt").IsSet());
    MakeFile(host, "h");
    EXPECT_EQ(FindLocalFile(L"quelmarin-server.txt").GetFullPath(),
              L"C:\\Creo 9\\Common Files\\apps\\quelmarin\\config\\quelmarin-server.txt");
    // With files in both folders, the product folder is preferred.
    MakeFile(product, "p");
    EXPECT_EQ(FindLocalFile(L"quelmarin-server.txt").GetFullPath(),
              L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\config\\quelmarin-server.txt");

    // Another program is not the host: its folder is not searched.
    ::unlink(OnDisk(product).c_str());
    // Only the program's file name changed; without xtop.exe the host folder is dropped and, with
    // the product file gone, nothing is found.
    platform::SetModulePath(L"C:\\Creo 9\\Common Files\\x86e_win64\\bin\\other.exe");
    EXPECT_FALSE(FindLocalFile(L"quelmarin-server.txt").IsSet());

    // A folder of that name is no file.
    MakeFolder(product);
    // A folder carrying the file's name is not taken as the file.
    EXPECT_FALSE(FindLocalFile(L"quelmarin-server.txt").IsSet());
}

}  // namespace
}  // namespace quelmarin
