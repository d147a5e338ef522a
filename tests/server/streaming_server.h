#pragma once
// A loopback server (cpp-httplib, 127.0.0.1) whose answers are long on
// purpose, for the bounds of a transfer:
//   GET /paced    a body of a few bytes every tenth of a second (50 bytes
//                 per second, above any low-speed abort), for at most
//                 kPacedSeconds;
//   GET /endless  a body sent as fast as the client reads it, in chunks of
//                 64 KB, up to kEndlessBytes;
//   GET /large    kLargeBytes announced in Content-Length.
// Each ends by itself, so a client without a bound fails its test instead of
// hanging it. Every answer is 200; the server records its requests.

#include <httplib.h>

#include <chrono>
#include <string>

#include "FakeWebService.h"

namespace quelmarin {
namespace testing {

class StreamingServer : public LoopbackServer {
public:
    static constexpr int kPacedSeconds = 8;
    static constexpr size_t kEndlessBytes = 8 * 1024 * 1024;
    static constexpr size_t kLargeBytes = 2 * 1024 * 1024;

    StreamingServer() : LoopbackServer(nullptr) { Start(); }
    ~StreamingServer() override { Stop(); }

protected:
    void Handle(const httplib::Request& request, httplib::Response& response) override {
        response.status = 200;
        if (request.path == "/paced") {
            response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= static_cast<size_t>(kPacedSeconds) * 50) {
                    sink.done();
                    return true;
                }
                if (offset > 0 && WaitForStop(std::chrono::milliseconds(100))) return false;
                return sink.write(offset == 0 ? "[\"xxx" : "xxxxx", 5);
            });
        } else if (request.path == "/endless") {
            const std::string chunk(64 * 1024, 'z');
            response.set_chunked_content_provider("application/json", [chunk](size_t offset, httplib::DataSink& sink) {
                if (offset >= kEndlessBytes) {
                    sink.done();
                    return true;
                }
                return sink.write(chunk.data(), chunk.size());
            });
        } else if (request.path == "/large") {
            response.set_content("\"" + std::string(kLargeBytes - 2, 'l') + "\"", "application/json");
        } else {
            response.status = 404;
        }
    }
};

}  // namespace testing
}  // namespace quelmarin
