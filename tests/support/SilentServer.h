#pragma once
// A TCP listener on 127.0.0.1 that accepts every connection and never sends
// a byte: a server that never starts its TLS handshake, or a proxy that never
// answers CONNECT. Each connection is closed after the hold time, or when the
// server stops, whichever comes first.

#include <atomic>
#include <chrono>
#include <thread>

namespace quelmarin {
namespace testing {

class SilentServer {
public:
    explicit SilentServer(std::chrono::milliseconds hold = std::chrono::seconds(20));
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return port_; }
    // Connections accepted so far.
    int Accepted() const { return accepted_.load(); }
    // Closes every connection and the listener.
    void Stop();

private:
    void Run();

    std::chrono::milliseconds hold_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace testing
}  // namespace quelmarin
