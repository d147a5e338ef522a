// HTTPS: the server's certificate and host name are always verified.

#include <cstdlib>
#include <string>

#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::TempDir;
using testing::TlsFiles;

// Each test starts its own FakeWebService with a given certificate; out_ collects what Send and
// Download write.
class HttpTlsTest : public testing::ServerFixture {
protected:
    // A GET with the JSON content type to the service's path, which is joined without a leading
    // slash.
    QelServerHttpMessage GetMessage(const FakeWebService& service, const std::string& path) const {
        return QelServerHttpMessage(QelServerHttpMethod::GET, QelString(service.Url(path)), L"",
                                    QelServerHttpContentType::JSON);
    }

    std::ostringstream out_;
};

TEST_F(HttpTlsTest, TrustedServerAnswers) {
    // The build must trust the test authority for this test to mean anything, so it is skipped
    // otherwise, with the configure option that would turn it on.
    if (!TrustsTestCa()) GTEST_SKIP() << "configure with -DQEL_CA_BUNDLE=" << testing::TestCaBundle();
    FakeWebService service(testing::TrustedServerCertificate());
    service.Answer("GET", "/api/v1/me", 200, "{\"id\":3}");
    service.Answer("GET", "/build.zip", 200, "zip bytes", "application/zip");

    QelServerHttpMessage message = GetMessage(service, "api/v1/me");
    // The service URL uses https, so the message reports itself as secure.
    EXPECT_TRUE(message.IsSecure());
    EXPECT_EQ(message.Send(false, out_).GetCode(), 0) << out_.str();
    EXPECT_EQ(message.GetResponse(), L"{\"id\":3}");

    QelServerHttpMessage download = GetMessage(service, "build.zip");
    EXPECT_EQ(download.Download(QelFile(L"C:\\dl\\build.zip"), false, out_).GetCode(), 0);
    // The C:\dl path of the download is read back under the fixture's folder as dl/build.zip.
    EXPECT_EQ(ReadBytes("dl/build.zip"), "zip bytes");
}

// There is no skip here: a certificate from the untrusted authority must be refused whether or not
// the build trusts the test authority.
TEST_F(HttpTlsTest, UntrustedCertificateIsRefused) {
    FakeWebService service(testing::UntrustedServerCertificate());
    service.Answer("GET", "/api/v1/me", 200, "{\"id\":3}");
    service.Answer("GET", "/build.zip", 200, "zip bytes", "application/zip");

    QelServerHttpMessage message = GetMessage(service, "api/v1/me");
    EXPECT_EQ(message.Send(false, out_).GetCode(), 1);
    EXPECT_TRUE(message.GetResponse().empty());

    // An existing file is placed first, so the check below shows a refused download leaves it as
    // it was, rather than emptying or replacing it.
    MakeFile("dl/build.zip", "previous");
    QelServerHttpMessage download = GetMessage(service, "build.zip");
    const QelError error = download.Download(QelFile(L"C:\\dl\\build.zip"), false, out_);
    EXPECT_EQ(error.GetCode(), 1);
    EXPECT_EQ(ReadBytes("dl/build.zip"), "previous");
    // The handshake failed before any request was made.
    EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(HttpTlsTest, CertificateForAnotherHostIsRefused) {
    if (!TrustsTestCa()) GTEST_SKIP() << "configure with -DQEL_CA_BUNDLE=" << testing::TestCaBundle();
    // Signed by the trusted authority, but made out to another name.
    TempDir folder("qeltls");
    const std::string ca = testing::TestCaBundle();
    // The key lies beside the bundle: "/t/ca.pem" loses the six characters of "ca.pem" and becomes
    // "/t/ca.key".
    const std::string caKey = ca.substr(0, ca.size() - std::string("ca.pem").size()) + "ca.key";
    const TlsFiles other{folder.Sub("other.pem"), folder.Sub("other.key")};
    // Runs in the temporary folder: makes a P-256 key and a request for other.invalid, then signs
    // it with the test authority for one day, with other.invalid as its only subject alternative
    // name.
    const std::string command =
        "cd '" + folder.Path() + "' && printf 'subjectAltName=DNS:other.invalid\\n' > ext && " +
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.csr "
        "-subj /CN=other.invalid >/dev/null 2>&1 && " +
        "openssl x509 -req -in other.csr -CA '" + ca + "' -CAkey '" + caKey +
        "' -CAcreateserial -CAserial serial -out other.pem -days 1 -extfile ext >/dev/null 2>&1";
    // A non-zero status means openssl is missing or signing failed, and the test stops there.
    ASSERT_EQ(std::system(command.c_str()), 0);

    FakeWebService service(other);
    service.Answer("GET", "/api/v1/me", 200, "{\"id\":3}");
    QelServerHttpMessage message = GetMessage(service, "api/v1/me");
    EXPECT_EQ(message.Send(false, out_).GetCode(), 1);
    EXPECT_TRUE(message.GetResponse().empty());
    // The certificate is valid but names another host, so the handshake fails before any request
    // is counted.
    EXPECT_EQ(service.RequestCount(), 0u);
}

}  // namespace
}  // namespace quelmarin
