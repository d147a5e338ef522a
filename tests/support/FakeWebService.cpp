/*
 * Runs loopback test servers with cpp-httplib on a thread of their own. LoopbackServer owns the
 * server, the thread, the list of recorded requests and a stop flag with its condition variable.
 * Start sends every request through Record and then through the virtual Handle. FakeWebService
 * answers from a route table guarded by its own mutex, and FakeProxy forwards absolute-URL
 * requests to a loopback host. The derived constructors call Start. Their destructors call Stop
 * before the base destructor runs, so the handler thread is gone before Handle stops being
 * callable.
 */
#include "FakeWebService.h"

#include <httplib.h>
#include <strings.h>

#include <stdexcept>

namespace quelmarin {
namespace testing {

namespace {

const char* const kLoopback = "127.0.0.1";

// A request without a declared body: answered before the server would try
// to read one (it would otherwise wait for the connection to close).
bool HasNoBody(const httplib::Request& request) {
    // A request with neither Content-Length nor Transfer-Encoding is taken to have no body.
    return !request.has_header("Content-Length") && request.get_header_value("Transfer-Encoding").empty();
}

// "/a/b?x=1" gives path "/a/b" and query "x=1". Without '?', substr(0, npos) keeps the whole
// target and the query stays empty.
void SplitTarget(const std::string& target, std::string& path, std::string& query) {
    const size_t mark = target.find('?');
    path = target.substr(0, mark);
    query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

}  // namespace

// ----- RecordedRequest -----

bool RecordedRequest::HasHeader(const std::string& name) const {
    for (const auto& header : headers) {
        // Header names are compared without regard to case, so "content-type" matches
        // "Content-Type".
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& header : headers) {
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return header.second;
    }
    return std::string();
}

std::vector<std::string> RecordedRequest::HeaderLines() const {
    std::vector<std::string> lines;
    // The multimap is sorted by name with a case-sensitive comparison, so lines come out in that
    // order.
    for (const auto& header : headers) lines.push_back(header.first + ": " + header.second);
    return lines;
}

// ----- LoopbackServer -----

LoopbackServer::LoopbackServer(const TlsFiles* tls) : https_(tls != nullptr) {
    if (tls != nullptr) {
        server_.reset(new httplib::SSLServer(tls->certificate.c_str(), tls->key.c_str()));
    } else {
        server_.reset(new httplib::Server());
    }
    // An SSLServer whose certificate or key cannot be loaded reports itself invalid, and
    // construction fails here.
    if (!server_->is_valid()) throw std::runtime_error("the test server cannot use its certificate");
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Start() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Record(request);
        Handle(request, response);
    };
    // Bodiless requests are answered from pre-routing. Requests with a body go on to the method
    // routes below, which reach the same handler after the body has been read.
    server_->set_pre_routing_handler([handler](const httplib::Request& request, httplib::Response& response) {
        if (!HasNoBody(request)) return httplib::Server::HandlerResponse::Unhandled;
        handler(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The pattern ".*" matches any path, so each of these methods reaches the handler whatever the
    // path.
    const std::string any = ".*";
    server_->Get(any, handler);
    server_->Post(any, handler);
    server_->Put(any, handler);
    server_->Patch(any, handler);
    server_->Delete(any, handler);
    server_->Options(any, handler);
    // A short keep-alive lets idle connections close quickly.
    server_->set_keep_alive_timeout(1);

    // bind_to_any_port picks a free port. A value of zero or less means binding failed.
    port_ = server_->bind_to_any_port(kLoopback);
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits up to about a second for the listener, so a test can connect as soon as construction
    // returns.
    for (int i = 0; i < 1000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::Stop() {
    {
        // stopping_ is set under the lock before notifying, so a handler in WaitForStop wakes or
        // sees the flag. A stalled or delayed handler ends this way, which lets server stop and
        // join finish.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool LoopbackServer::WaitForStop(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers a Stop that happened before the wait began.
    return stopped_.wait_for(lock, limit, [this] { return stopping_; });
}

std::string LoopbackServer::BaseUrl() const {
    return std::string(https_ ? "https://" : "http://") + kLoopback + ":" + std::to_string(port_) + "/";
}

std::string LoopbackServer::Url(const std::string& pathAndQuery) const { return BaseUrl() + pathAndQuery; }

void LoopbackServer::Record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.target = request.target;
    SplitTarget(request.target, recorded.path, recorded.query);
    for (const auto& header : request.headers) {
        // The server's own bookkeeping, not something a client sent.
        if (header.first == "REMOTE_ADDR" || header.first == "REMOTE_PORT" || header.first == "LOCAL_ADDR" ||
            header.first == "LOCAL_PORT") {
            continue;
        }
        // Only the server's own address entries are dropped. Every header the client sent,
        // duplicates included, is kept.
        recorded.headers.emplace(header.first, header.second);
    }
    recorded.body = request.body;
    // The lock is taken only for the append, because Record runs on the server's threads.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(recorded);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t LoopbackServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

RecordedRequest LoopbackServer::LastRequest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without any request, this gives a default RecordedRequest with all fields empty.
    return requests_.empty() ? RecordedRequest() : requests_.back();
}

void LoopbackServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// ----- FakeWebService -----

FakeWebService::FakeWebService() : LoopbackServer(nullptr) { Start(); }

FakeWebService::FakeWebService(const TlsFiles& tls) : LoopbackServer(&tls) { Start(); }

FakeWebService::~FakeWebService() { Stop(); }

void FakeWebService::SetRoute(const std::string& method, const std::string& path, const Route& route) {
    std::lock_guard<std::mutex> lock(routesMutex_);
    // Setting the same method and path again replaces the earlier route.
    routes_[{method, path}] = route;
}

void FakeWebService::Answer(const std::string& method, const std::string& path, int status, const std::string& body,
                            const std::string& contentType) {
    Route route;
    route.status = status;
    route.body = body;
    route.contentType = contentType;
    SetRoute(method, path, route);
}

void FakeWebService::Handle(const httplib::Request& request, httplib::Response& response) {
    Route route;
    {
        std::lock_guard<std::mutex> lock(routesMutex_);
        // The route is looked up by request.path, the path as httplib parsed it from the target.
        // Only a copy is used after the lock is released, so SetRoute can run while an answer is
        // in progress.
        const auto found = routes_.find({request.method, request.path});
        if (found == routes_.end()) {
            response.status = 404;
            response.set_content("{\"error\":\"not found\"}", "application/json");
            return;
        }
        route = found->second;
    }
    // If Stop comes during the delay, the handler returns at once without writing the route's
    // status or body.
    if (route.delay.count() > 0 && WaitForStop(route.delay)) return;
    response.status = route.status;
    if (route.stall) {
        const std::string first = route.stallBytes;
        // The first call, at offset 0, writes the stall bytes. The next call blocks until Stop or
        // 20 seconds, and returning false then ends the stream.
        response.set_chunked_content_provider(route.contentType, [this, first](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write(first.data(), first.size());
            // Nothing more until the server stops (or, at worst, a while).
            WaitForStop(std::chrono::seconds(20));
            return false;
        });
        return;
    }
    response.set_content(route.body, route.contentType);
}

// ----- FakeProxy -----

FakeProxy::FakeProxy() : LoopbackServer(nullptr) { Start(); }

FakeProxy::FakeProxy(const TlsFiles& tls) : LoopbackServer(&tls) { Start(); }

FakeProxy::~FakeProxy() { Stop(); }

void FakeProxy::Handle(const httplib::Request& request, httplib::Response& response) {
    // The request names the whole address: http://127.0.0.1:port/path?query.
    const std::string scheme = "http://";
    if (request.target.compare(0, scheme.size(), scheme) != 0) {
        response.status = 400;
        return;
    }
    const std::string rest = request.target.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string pathAndQuery = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    const int port = colon == std::string::npos ? 80 : std::stoi(authority.substr(colon + 1));
    if (host != kLoopback && host != "localhost") {
        response.status = 502;  // the tests never leave this machine
        return;
    }

    httplib::Client client(host, port);
    httplib::Request forwarded;
    forwarded.method = request.method;
    forwarded.path = pathAndQuery;
    for (const auto& header : request.headers) {
        const std::string& name = header.first;
        // Host, the connection headers and Content-Length apply to the hop to the proxy and are
        // left for the outgoing client. The server's address entries are dropped too.
        if (strcasecmp(name.c_str(), "Host") == 0 || strcasecmp(name.c_str(), "Proxy-Connection") == 0 ||
            strcasecmp(name.c_str(), "Connection") == 0 || strcasecmp(name.c_str(), "Content-Length") == 0 ||
            name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
            continue;
        }
        forwarded.headers.emplace(name, header.second);
    }
    forwarded.body = request.body;
    httplib::Response answer;
    httplib::Error error = httplib::Error::Success;
    // A failed connection or send becomes a 502.
    if (!client.send(forwarded, answer, error)) {
        response.status = 502;
        return;
    }
    response.status = answer.status;
    // Only the status, body and Content-Type of the answer are passed back.
    response.set_content(answer.body, answer.get_header_value("Content-Type").c_str());
}

// ----- Certificates -----

TlsFiles TrustedServerCertificate() {
    // The folders come from the QEL_TEST_CA_DIR and QEL_TEST_UNTRUSTED_CA_DIR macros the build
    // defines.
    return TlsFiles{std::string(QEL_TEST_CA_DIR) + "/server.pem", std::string(QEL_TEST_CA_DIR) + "/server.key"};
}

TlsFiles UntrustedServerCertificate() {
    return TlsFiles{std::string(QEL_TEST_UNTRUSTED_CA_DIR) + "/server.pem",
                    std::string(QEL_TEST_UNTRUSTED_CA_DIR) + "/server.key"};
}

std::string TestCaBundle() { return std::string(QEL_TEST_CA_DIR) + "/ca.pem"; }

std::string UntrustedCaBundle() { return std::string(QEL_TEST_UNTRUSTED_CA_DIR) + "/ca.pem"; }

}  // namespace testing
}  // namespace quelmarin
