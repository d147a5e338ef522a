#pragma once
// Loopback HTTP(S) servers for the tests, run by cpp-httplib on a thread of
// the test process and bound to 127.0.0.1 only.
//
// FakeWebService answers from a table of routes (method and decoded path)
// and records every request it receives: method, raw path, raw query,
// headers and body. A route may answer at once, after a delay, or stall: send
// a few bytes and then nothing until the server stops. Unknown routes get a
// 404 with a JSON error answer.
//
// FakeProxy is an HTTP forward proxy, reached over plain HTTP or over TLS:
// it records each request it is asked to forward and passes it on, in plain
// HTTP, to 127.0.0.1 or localhost only.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace quelmarin {
namespace testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: path and query, or the whole URL to a proxy
    std::string path;    // raw (still percent-encoded), without the query
    std::string query;   // raw, without the '?'
    std::multimap<std::string, std::string> headers;
    std::string body;

    bool HasHeader(const std::string& name) const;
    // The first value of the header (name in any case), empty when missing.
    std::string Header(const std::string& name) const;
    // Every header line as "Name: value", ordered by name.
    std::vector<std::string> HeaderLines() const;
};

struct Route {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};  // wait before answering
    bool stall = false;                  // send stallBytes, then nothing more
    std::string stallBytes = "partial";
};

// A PEM certificate and its key for an HTTPS server.
struct TlsFiles {
    std::string certificate;
    std::string key;
};

class LoopbackServer {
public:
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    bool IsHttps() const { return https_; }
    // "http://127.0.0.1:PORT/" (or https).
    std::string BaseUrl() const;
    std::string Url(const std::string& pathAndQuery) const;  // BaseUrl() + pathAndQuery (no leading '/')

    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;
    RecordedRequest LastRequest() const;  // empty when none
    void ClearRequests();

    // Releases stalled and delayed answers and stops the server (the
    // destructor does it too).
    void Stop();

protected:
    explicit LoopbackServer(const TlsFiles* tls);
    void Start();
    void Record(const httplib::Request& request);
    // Waits up to the given time or until Stop; true when stopped.
    bool WaitForStop(std::chrono::milliseconds limit);
    virtual void Handle(const httplib::Request& request, httplib::Response& response) = 0;

    std::unique_ptr<httplib::Server> server_;

private:
    bool https_ = false;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<RecordedRequest> requests_;
};

class FakeWebService : public LoopbackServer {
public:
    // Plain HTTP.
    FakeWebService();
    // HTTPS with this certificate.
    explicit FakeWebService(const TlsFiles& tls);
    ~FakeWebService() override;

    // The answer to a method ("GET", ...) and decoded path ("/api/v1/me").
    void SetRoute(const std::string& method, const std::string& path, const Route& route);
    void Answer(const std::string& method, const std::string& path, int status, const std::string& body,
                const std::string& contentType = "application/json");

protected:
    void Handle(const httplib::Request& request, httplib::Response& response) override;

private:
    mutable std::mutex routesMutex_;
    std::map<std::pair<std::string, std::string>, Route> routes_;
};

class FakeProxy : public LoopbackServer {
public:
    // Reached over plain HTTP.
    FakeProxy();
    // Reached over TLS with this certificate.
    explicit FakeProxy(const TlsFiles& tls);
    ~FakeProxy() override;

protected:
    void Handle(const httplib::Request& request, httplib::Response& response) override;
};

// The certificate authority made for the tests at configure time (trusted
// when the build names it as its CA bundle), and a second one nothing trusts;
// the bundle that holds each authority.
TlsFiles TrustedServerCertificate();
TlsFiles UntrustedServerCertificate();
std::string TestCaBundle();
std::string UntrustedCaBundle();

}  // namespace testing
}  // namespace quelmarin
