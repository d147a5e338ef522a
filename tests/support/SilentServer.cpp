/*
 * Runs a loopback TCP listener whose background thread accepts connections, counts them and closes
 * each after hold_ without reading or writing. The constructor binds and learns the port before
 * starting the thread. Stop raises stopping_, joins the thread, then closes the listener, so the
 * thread never polls a closed descriptor.
 */
#include "SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace quelmarin {
namespace testing {

SilentServer::SilentServer(std::chrono::milliseconds hold) : hold_(hold) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("SilentServer: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname reads the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("SilentServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, so the thread only sees a listener already bound and listening.
    thread_ = std::thread(&SilentServer::Run, this);
}

SilentServer::~SilentServer() { Stop(); }

// A second call, or the destructor after an explicit Stop, finds the thread joined and listener_
// at -1 and does nothing.
void SilentServer::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

void SilentServer::Run() {
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<int, Clock::time_point>> open;
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms timeout bounds how long Stop waits for the loop to notice stopping_ and how
        // late an expired hold is closed.
        if (::poll(&waiting, 1, 50) > 0 && (waiting.revents & POLLIN) != 0) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection >= 0) {
                open.emplace_back(connection, Clock::now());
                ++accepted_;
            }
        }
        for (auto it = open.begin(); it != open.end();) {
            if (Clock::now() - it->second >= hold_) {
                ::close(it->first);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& connection : open) ::close(connection.first);
}

}  // namespace testing
}  // namespace quelmarin
