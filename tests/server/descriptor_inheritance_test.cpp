// No descriptor of a transfer reaches another program: while requests and
// downloads run, threads of the test fork children, as a host's threads may
// start programs at any moment, and every child tells what the program it
// would exec receives (ForkWitness.h): the connection's socket, libcurl's
// own sockets, the file of trusted authorities, the downloaded file.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "ForkWitness.h"
#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::ForkWitness;

// Children forked while each call runs.
constexpr size_t kChildrenPerCall = 3000;

// A web service in a child process of its own: its sockets (which the
// server library opens without close-on-exec) are none of the test's.
class ServiceInOtherProcess {
public:
    explicit ServiceInOtherProcess(bool https) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            const testing::TlsFiles tls = testing::TrustedServerCertificate();
            FakeWebService* service = https ? new FakeWebService(tls) : new FakeWebService();
            service->Answer("GET", "/data", 200, R"({"answer": 42})");
            service->Answer("GET", "/build.zip", 200, std::string(200000, 'z'), "application/zip");
            const std::string base = service->BaseUrl();
            if (::write(ready[1], base.data(), base.size()) != static_cast<ssize_t>(base.size())) ::_exit(1);
            ::close(ready[1]);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char buffer[256];
        for (ssize_t got; (got = ::read(ready[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            base_.append(buffer, static_cast<size_t>(got));
        }
        ::close(ready[0]);
    }
    ~ServiceInOtherProcess() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ServiceInOtherProcess(const ServiceInOtherProcess&) = delete;
    ServiceInOtherProcess& operator=(const ServiceInOtherProcess&) = delete;

    // "http://127.0.0.1:PORT/" (or https); empty when it did not start.
    const std::string& BaseUrl() const { return base_; }

private:
    pid_t child_ = -1;
    std::string base_;
};

// A call of the table: a request, or a download, to an address.
struct Call {
    const char* what;
    std::string url;
    bool download;
};

class TransferDescriptors : public testing::ServerFixture {
protected:
    // Each call succeeds, and no child forked while it ran received anything.
    static void ExpectNothingHandedOn(const std::vector<Call>& calls) {
        ForkWitness witness;
        for (const Call& call : calls) {
            SCOPED_TRACE(call.what);
            QelError last;
            const auto request = [&] {
                QelServerHttpMessage message(QelServerHttpMethod::GET, QelString(call.url), L"",
                                             QelServerHttpContentType::JSON);
                std::ostringstream out;
                last = call.download ? message.Download(QelFile(L"C:\\update.zip"), false, out)
                                     : message.Send(false, out);
            };
            const std::vector<std::string> received = witness.ReceivedWhileRunning([] {}, request, kChildrenPerCall);
            EXPECT_EQ(last.GetCode(), 0) << last.GetMessage().GetUtf8();
            EXPECT_TRUE(received.empty()) << "first: " << (received.empty() ? "" : received.front());
        }
    }
};

TEST_F(TransferDescriptors, NoPlainTransferHandsADescriptorToAStartedProgram) {
    ServiceInOtherProcess plain(false);
    ASSERT_FALSE(plain.BaseUrl().empty());
    ExpectNothingHandedOn({{"a request", plain.BaseUrl() + "data", false}});
}

TEST_F(TransferDescriptors, NoSecureTransferHandsADescriptorToAStartedProgram) {
    if (!TrustsTestCa()) GTEST_SKIP() << "configure with -DQEL_CA_BUNDLE=" << testing::TestCaBundle();
    ServiceInOtherProcess secure(true);
    ASSERT_FALSE(secure.BaseUrl().empty());
    ExpectNothingHandedOn({{"a request over HTTPS", secure.BaseUrl() + "data", false},
                           {"a download over HTTPS", secure.BaseUrl() + "build.zip", true}});
}

}  // namespace
}  // namespace quelmarin
