// Whom a transfer trusts: a proxy as the system trusts it (a company's
// TLS-inspecting proxy), a server by the build's own bundle of authorities
// where the build names one, else as the system trusts it.
//
// The system's authorities are libcurl's default bundle. Each case runs in a
// child process (a death test) whose own mount namespace shows, at that
// file, only the authority of the "untrusted" test certificates: the system
// then trusts that authority alone, and the build (where it names the test
// authority) the test authority alone. Nothing of the machine changes.

#include <curl/curl.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "ScopedMount.h"
#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeProxy;
using testing::FakeWebService;
using testing::LoopbackServer;

// libcurl's default bundle: the system's authorities; empty when it names
// none.
std::string SystemBundle() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->cainfo != nullptr ? std::string(info->cainfo) : std::string();
}

// From here on the calling thread, and the threads it starts, see the
// system's bundle holding only the authorities of this bundle; empty, or
// why not.
std::string SystemTrustsOnly(const std::string& bundle) {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("mounts stay shared: ") + std::strerror(errno);
    }
    if (::mount(bundle.c_str(), SystemBundle().c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return std::string("cannot bind the bundle: ") + std::strerror(errno);
    }
    return std::string();
}

class HttpSystemAuthoritiesTest : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        for (FakeWebService* service : {&plain_, &systemServer_, &buildServer_}) {
            service->Answer("GET", "/data", 200, "{\"id\":7}");
        }
    }

    // The code of a request to the service's /data, through the proxy when
    // one is given, where the system trusts only the "untrusted" authority.
    int CodeWhereTheSystemTrustsOnlyItsOwn(const LoopbackServer* proxy, const FakeWebService& service) {
        if (proxy != nullptr) {
            UseProxyLines("PROXY_URL = https://127.0.0.1\r\nPROXY_PORT = " + std::to_string(proxy->Port()) + "\r\n");
        }
        const std::string unavailable = SystemTrustsOnly(testing::UntrustedCaBundle());
        if (!unavailable.empty()) {
            std::cerr << unavailable << std::endl;
            return 100;
        }
        QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(service.Url("data")), L"",
                                     QelServerHttpContentType::JSON);
        std::ostringstream out;
        const int code = message.Send(false, out).GetCode();
        std::cerr << out.str() << std::endl;
        return code;
    }

    FakeWebService plain_;
    FakeWebService systemServer_{testing::UntrustedServerCertificate()};
    FakeWebService buildServer_{testing::TrustedServerCertificate()};
    FakeProxy systemProxy_{testing::UntrustedServerCertificate()};
    FakeProxy buildProxy_{testing::TrustedServerCertificate()};
};

TEST_F(HttpSystemAuthoritiesTest, ProxyIsTrustedAsTheSystemTrustsItAndServersByTheBuildsBundle) {
    const std::string unavailable = testing::MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    if (SystemBundle().empty()) GTEST_SKIP() << "libcurl names no default bundle of authorities";
    const bool ownBundle = QEL_CA_BUNDLE[0] != '\0';
    const struct {
        const char* label;
        const LoopbackServer* proxy;
        const FakeWebService& service;
        int code;
    } cases[] = {
        {"a proxy only the system trusts", &systemProxy_, plain_, 0},
        {"a proxy only the build trusts", &buildProxy_, plain_, 1},
        {"a server only the system trusts", nullptr, systemServer_, ownBundle ? 1 : 0},
        {"a server only the build trusts", nullptr, buildServer_, TrustsTestCa() ? 0 : 1},
    };
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(EndChild(CodeWhereTheSystemTrustsOnlyItsOwn(c.proxy, c.service)), ::testing::ExitedWithCode(c.code),
                    "");
    }
}

}  // namespace
}  // namespace quelmarin
