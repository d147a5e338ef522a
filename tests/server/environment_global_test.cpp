// The program-wide state: built once, with the server environment and the
// proxy settings of the local files.

#include <string>

#include "common/server/QelGlobal.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

// Writes files into the product folder's config folder, where the global state looks when it is
// built.
class GlobalStateTest : public testing::ServerFixture {
protected:
    void WriteConfig(const std::string& name, const std::string& text) {
        MakeFile(std::string(kProductFolder) + "/config/" + name, text);
    }
};

// Instance returns one object; built without config files it holds production, no proxy with port
// -1, no token and no arguments.
TEST_F(GlobalStateTest, StartsWithProductionAndNoProxy) {
    QelGlobal& global = QelGlobal::Instance();
    EXPECT_EQ(&global, &QelGlobal::Instance());
    EXPECT_TRUE(global.GetServerEnvironment().IsProduction());
    EXPECT_FALSE(global.GetProxySettings().HasProxy());
    EXPECT_EQ(global.GetProxySettings().GetPort(), -1);
    EXPECT_FALSE(global.GetUser().HasToken());
    EXPECT_TRUE(global.GetArguments().empty());

    // Members are the state itself, not copies.
    global.GetUser().SetToken(L"abc");
    // The user returned by reference is the stored one, so a change made through it is seen by a
    // later Instance call.
    EXPECT_EQ(QelGlobal::Instance().GetUser().GetToken(), L"abc");
}

// A complete server file with valid addresses turns the environment into 4 (custom); a missing app
// key or an API address without a trailing "/" leaves production (3).
TEST_F(GlobalStateTest, ServerFileReplacesProductionOnlyWhenValid) {
    const struct {
        const char* label;
        std::string text;
        int number;
        QelString api;
    } cases[] = {
        {"valid", "QUELMARIN_INSTALLATION_NAME = Acme\r\nQUELMARIN_API_URL = https://acme.example/api/v1/\r\n"
                  "QUELMARIN_APP_URL = https://acme.example/\r\n",
         4, L"https://acme.example/api/v1/"},
        {"missing key", "QUELMARIN_INSTALLATION_NAME = Acme\r\nQUELMARIN_API_URL = https://acme.example/api/v1/\r\n", 3,
         QelString(QEL_PRODUCTION_API_URL)},
        {"no trailing slash", "QUELMARIN_INSTALLATION_NAME = Acme\r\nQUELMARIN_API_URL = https://acme.example/api\r\n"
                              "QUELMARIN_APP_URL = https://acme.example/\r\n",
         3, QelString(QEL_PRODUCTION_API_URL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteConfig("quelmarin-server.txt", c.text);
        // Needed before each read: without a reset, Instance keeps the state built earlier and
        // never reads the new file.
        QelGlobal::ResetForTests();
        EXPECT_EQ(QelGlobal::Instance().GetServerEnvironment().GetEnvironment(), c.number);
        EXPECT_EQ(QelGlobal::Instance().GetServerEnvironment().GetApiUrl(), c.api);
    }

    // The file is read once: a later change does not reach the built state.
    WriteConfig("quelmarin-server.txt", "");
    // Expects 3 because the last case built production; the emptied file is not read without a
    // reset.
    EXPECT_EQ(QelGlobal::Instance().GetServerEnvironment().GetEnvironment(), 3);
}

// The proxy values are kept as written: no PROXY_PORT key leaves the port at -1, and both NOPROXY
// lines are kept.
TEST_F(GlobalStateTest, ProxyFileIsTakenAsItIs) {
    WriteConfig("quelmarin-proxy-info.txt", "PROXY_URL = http://proxy.example:3128\r\nNOPROXY = a\r\nNOPROXY = b\r\n");
    QelGlobal::ResetForTests();
    const QelProxySettings& proxy = QelGlobal::Instance().GetProxySettings();
    EXPECT_EQ(proxy.GetUrl(), L"http://proxy.example:3128");
    EXPECT_EQ(proxy.GetPort(), -1);
    EXPECT_EQ(proxy.GetNoProxyList().size(), 2u);

    // A file with only a comment gives no proxy after the rebuild.
    WriteConfig("quelmarin-proxy-info.txt", "# nothing\r\n");
    QelGlobal::ResetForTests();
    EXPECT_FALSE(QelGlobal::Instance().GetProxySettings().HasProxy());
}

// Arguments are decoded from UTF-8; the null third entry becomes an empty text, and a count of 0
// gives an empty list.
TEST_F(GlobalStateTest, ArgumentsAreDecodedFromUtf8) {
    const char* arguments[] = {"xtop.exe", "caf\xC3\xA9", nullptr};
    QelGlobal::Instance().SetArguments(3, arguments);
    EXPECT_EQ(QelGlobal::Instance().GetArguments(),
              (std::vector<QelString>{L"xtop.exe", L"caf\u00E9", L""}));
    QelGlobal::Instance().SetArguments(0, arguments);
    EXPECT_TRUE(QelGlobal::Instance().GetArguments().empty());
}

}  // namespace
}  // namespace quelmarin
