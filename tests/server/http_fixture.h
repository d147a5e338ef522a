#pragma once
// Shared set-up of the server-layer tests: a drive C: of its own (so the
// product data folder and the local configuration files live in a fresh
// temporary folder), no proxy from the environment, and a fresh program-wide
// state, low-speed limit and public-address store for every test.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "DriveTest.h"
#include "FakeWebService.h"
#include "QelBuildConfig.h"
#include "TempDir.h"
#include "common/files/QelDebugLog.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelServerHttpMessage.h"
#include "common/server/QelServerTransferPolicy.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace testing {

class ServerFixture : public DriveTest {
protected:
    ServerFixture() : DriveTest("qelserver") {}

    // The product data folder is C:\Users\tester\AppData\Local\Quelmarin\.
    static constexpr const wchar_t* kLocalAppData = L"C:\\Users\\tester\\AppData\\Local";
    static constexpr const char* kProductFolder = "Users/tester/AppData/Local/Quelmarin";

    void SetUp() override {
        char cwd[4096] = {};
        if (::getcwd(cwd, sizeof(cwd)) != nullptr) originalDirectory_ = cwd;
        // Requests in the tests go to 127.0.0.1 only, never through a proxy
        // the machine may name.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"}) {
            ::unsetenv(name);
        }
        platform::ResetDriveRoots();
        MapDriveC();
        hadLocalAppData_ = platform::GetEnv(L"LocalAppData", savedLocalAppData_);
        platform::SetEnv(L"LocalAppData", kLocalAppData);
        ResetState();
    }

    void TearDown() override {
        ResetState();
        if (hadLocalAppData_) {
            platform::SetEnv(L"LocalAppData", savedLocalAppData_);
        } else {
            platform::UnsetEnv(L"LocalAppData");
        }
        platform::ResetEnvironmentStandIn();
        if (!originalDirectory_.empty()) (void)::chdir(originalDirectory_.c_str());
        platform::ResetDriveRoots();
    }

    static void ResetState() {
        QelGlobal::ResetForTests();
        QelServerTransferPolicy::ResetForTests();
        ResetPublicIpForTests();
        SetPublicIpUrlForTests(QelString());
    }

    // A custom environment whose API base is the service's "api/v1/".
    static void UseService(const LoopbackServer& service) {
        QelGlobal::Instance().GetServerEnvironment().SetCustom(
            L"Test", QelString(service.Url("api/v1/")), QelString(service.BaseUrl()), QelString());
    }

    // "http://127.0.0.1:PORT/" of a port that was just free: nothing listens
    // there any more.
    static std::string RefusedBaseUrl() {
        const FakeWebService gone;
        return gone.BaseUrl();
    }

    // A custom environment whose web service refuses every connection.
    static void UseRefusedService() {
        const std::string base = RefusedBaseUrl();
        QelGlobal::Instance().GetServerEnvironment().SetCustom(L"Gone", QelString(base + "api/v1/"), QelString(base),
                                                               QelString());
    }

    // The program-wide proxy settings read from a proxy file with these lines.
    void UseProxyLines(const std::string& lines) {
        MakeFile("proxy/quelmarin-proxy-info.txt", lines);
        QelGlobal::Instance().GetProxySettings() =
            QelProxySettings(QelFile(L"C:\\proxy\\quelmarin-proxy-info.txt"));
    }

    // True when this build trusts the test certificate authority.
    static bool TrustsTestCa() { return std::string(QEL_CA_BUNDLE) == TestCaBundle(); }

    // Ends the child of a death test with this code. The "threadsafe" style
    // runs the child as a fresh copy of the test program, fixture and all,
    // whose fixture never ends: its drive goes here.
    [[noreturn]] void EndChild(int code) const {
        TempDir::RemoveTree(drive_.Path());
        std::_Exit(code);
    }

private:
    std::string originalDirectory_;
    bool hadLocalAppData_ = false;
    std::wstring savedLocalAppData_;
};

// Elapsed seconds of a block.
class Stopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace testing
}  // namespace quelmarin
