// qel-storage-server: serves a local update storage folder over HTTPS on
// 127.0.0.1, so the launcher can be run against it. See Usage below.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "../common/OptionReader.h"

namespace {

const char* const Usage = R"(Usage: qel-storage-server --root DIR --cert FILE --key FILE [--port N]

Serves the files below DIR read-only over HTTPS on 127.0.0.1 (GET and HEAD;
no folder listings; paths cannot leave DIR).

Options (VALUE may also be given as --option=VALUE):
  --root DIR     the storage folder (as laid out by qel-update-storage)
  --cert FILE    the server certificate (PEM), e.g. from scripts/make-test-ca.sh
  --key FILE     its private key (PEM)
  --port N       the port (default 0: any free port)
  --fault PATH=KIND
                 answer the request for PATH (as "/creo/latest_version.txt")
                 the way a broken or hostile network would, for trying the
                 launcher against it (repeatable). KIND is one of:
                   redirect   302 with a 12-byte body and no file
                   endless    200 with a body that never ends
                   pace:N     the file, N bytes a second
  --help         show this text

Prints "listening: https://127.0.0.1:PORT/" once it accepts connections, then
"request: METHOD PATH -> STATUS" per request. Runs until SIGINT or SIGTERM,
then exits 0. Exit status 1: bad options, a missing folder, or a certificate
or key that cannot be used; 2: the port cannot be bound.
)";

int Fail(const std::string& message) {
    std::fprintf(stderr, "qel-storage-server: %s\n", message.c_str());
    return 1;
}

// How much of a file one write to the connection carries.
constexpr size_t kChunkSize = 256 * 1024;

// One served file, open for as long as its answer is being sent.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor), buffer_(kChunkSize) {}
    ~OpenFile() { close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Sends up to one chunk from offset; false when the file cannot be read.
    bool Send(size_t offset, size_t length, httplib::DataSink& sink) {
        const size_t wanted = length < buffer_.size() ? length : buffer_.size();
        const ssize_t got = pread(descriptor_, buffer_.data(), wanted, static_cast<off_t>(offset));
        if (got <= 0) return false;
        return sink.write(buffer_.data(), static_cast<size_t>(got));
    }

private:
    int descriptor_;
    std::vector<char> buffer_;
};

const char* ContentTypeOf(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    const std::string extension = dot == std::string::npos || path[dot] != '.' ? "" : path.substr(dot + 1);
    if (extension == "txt") return "text/plain";
    if (extension == "zip") return "application/zip";
    if (extension == "json") return "application/json";
    return "application/octet-stream";
}

// The file below root that the request path names: false for a path with a
// ".." step, one that leads out of root through a link, or anything but a
// regular file (folders are not listed).
bool ResolvePath(const std::string& realRoot, const std::string& requestPath, std::string& file) {
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.find('\0') != std::string::npos) return false;
    size_t start = 1;
    while (start <= requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string::npos) end = requestPath.size();
        if (requestPath.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    char resolved[PATH_MAX];
    if (realpath((realRoot + requestPath).c_str(), resolved) == nullptr) return false;
    file = resolved;
    if (file.compare(0, realRoot.size() + 1, realRoot + "/") != 0) return false;
    struct stat info {};
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// How the request for one path is to go wrong.
struct Fault {
    enum Kind { Redirect, Endless, Pace } kind;
    long bytesPerSecond;
};

bool ParseFault(const std::string& text, std::map<std::string, Fault>& faults) {
    const size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0 || text[0] != '/') return false;
    const std::string path = text.substr(0, equals);
    const std::string kind = text.substr(equals + 1);
    if (kind == "redirect") {
        faults[path] = {Fault::Redirect, 0};
    } else if (kind == "endless") {
        faults[path] = {Fault::Endless, 0};
    } else if (kind.rfind("pace:", 0) == 0) {
        char* end = nullptr;
        const long rate = std::strtol(kind.c_str() + 5, &end, 10);
        if (*end != '\0' || rate <= 0) return false;
        faults[path] = {Fault::Pace, rate};
    } else {
        return false;
    }
    return true;
}

// Answers the request as a redirect or an endless body (a paced answer
// still serves the file, and is made where the file is).
void AnswerWithFault(const Fault& fault, httplib::Response& response) {
    if (fault.kind == Fault::Redirect) {
        response.status = 302;
        response.set_header("Location", "/moved");
        response.set_content("Moved here.\n", "text/plain");
    } else if (fault.kind == Fault::Endless) {
        response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'x');
            return sink.write(block.data(), block.size());
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The stop signals are taken by one waiting thread; every other thread
    // (the server's workers included) inherits the blocked mask. Blocked
    // from the start, a signal that comes before that thread waits stays
    // pending for it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string root;
    std::string cert;
    std::string key;
    int port = 0;
    std::map<std::string, Fault> faults;
    quelmarin::tools::OptionReader arguments(argc, argv);
    while (arguments.Next()) {
        const std::string& name = arguments.Name();
        if (name == "--help" || name == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (name != "--root" && name != "--cert" && name != "--key" && name != "--port" && name != "--fault") {
            return Fail("unknown option: " + arguments.Argument() + " (try --help)");
        }
        if (!arguments.TakeValue()) return Fail(name + " needs a value");
        const std::string& value = arguments.Value();
        if (name == "--fault" && !ParseFault(value, faults)) return Fail("bad fault: " + value);
        if (name == "--root") root = value;
        if (name == "--cert") cert = value;
        if (name == "--key") key = value;
        if (name == "--port") {
            char* end = nullptr;
            const long parsed = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || parsed < 0 || parsed > 65535) {
                return Fail("bad port: " + value);
            }
            port = static_cast<int>(parsed);
        }
    }
    if (root.empty() || cert.empty() || key.empty()) {
        return Fail("--root, --cert and --key are required");
    }
    struct stat info {};
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return Fail("no such folder: " + root);
    }

    char realRoot[PATH_MAX];
    if (realpath(root.c_str(), realRoot) == nullptr) return Fail("cannot serve " + root);
    const std::string servedRoot = realRoot;

    httplib::SSLServer server(cert.c_str(), key.c_str());
    if (!server.is_valid()) return Fail("cannot use the certificate " + cert + " and key " + key);
    // Files are streamed from disk a chunk at a time, never held whole. A HEAD
    // request gets the same headers without the body.
    server.Get(R"(/.*)", [servedRoot, faults](const httplib::Request& request, httplib::Response& response) {
        const auto fault = faults.find(request.path);
        if (fault != faults.end() && fault->second.kind != Fault::Pace) {
            AnswerWithFault(fault->second, response);
            return;
        }
        std::string path;
        const int descriptor = ResolvePath(servedRoot, request.path, path) ? open(path.c_str(), O_RDONLY) : -1;
        struct stat info {};
        if (descriptor < 0 || fstat(descriptor, &info) != 0) {
            if (descriptor >= 0) close(descriptor);
            response.status = 404;
            return;
        }
        const std::shared_ptr<OpenFile> file = std::make_shared<OpenFile>(descriptor);
        const long pace = fault != faults.end() ? fault->second.bytesPerSecond : 0;
        response.set_content_provider(static_cast<size_t>(info.st_size), ContentTypeOf(path),
                                      [file, pace](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (pace <= 0) return file->Send(offset, length, sink);
                                          // A trickle: one small piece a second.
                                          std::this_thread::sleep_for(std::chrono::seconds(1));
                                          const size_t piece = std::min(length, static_cast<size_t>(pace));
                                          return file->Send(offset, piece, sink);
                                      });
    });
    // The headers and the first part of the body go out at once: without
    // this the body waits for the client's delayed acknowledgement of the
    // headers on every request.
    server.set_tcp_nodelay(true);
    // The port is ours alone: the library's default would share it with any
    // other server on it (SO_REUSEPORT), which then answers some requests.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::printf("request: %s %s -> %d\n", request.method.c_str(), request.path.c_str(),
                    response.status);
        std::fflush(stdout);
    });

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "qel-storage-server: cannot listen on 127.0.0.1:%d\n", port);
        return 2;
    }

    // server.stop() acts only on a listen loop that runs, and the loop starts
    // after the "listening:" line: a signal taken before then is held until
    // the loop runs, then stops it.
    std::atomic<bool> listenEnded{false};
    std::thread stopper([&server, &listenEnded, stopSignals]() {
        const timespec tick = {0, 10 * 1000 * 1000};
        bool signalled = false;
        while (!listenEnded) {
            if (!signalled) {
                signalled = sigtimedwait(&stopSignals, nullptr, &tick) > 0;
            } else if (server.is_running()) {
                server.stop();
                return;
            } else {
                nanosleep(&tick, nullptr);
            }
        }
    });

    std::printf("listening: https://127.0.0.1:%d/\n", bound);
    std::fflush(stdout);
    server.listen_after_bind();
    listenEnded = true;
    stopper.join();
    return 0;
}
