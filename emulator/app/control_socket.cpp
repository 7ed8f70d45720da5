#include "control_socket.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kPollMs = 200;
}  // namespace

ControlSocket::~ControlSocket() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.c_str());
    }
}

bool ControlSocket::open(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC is Linux's; fcntl marks the descriptor on every system.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener_ < 0) return false;
    ::unlink(path.c_str());
    if (::fcntl(listener_, F_SETFD, FD_CLOEXEC) != 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    path_ = path;
    thread_ = std::thread(&ControlSocket::serve, this);
    return true;
}

void ControlSocket::serve() {
    while (!stop_) {
        pollfd entry = {listener_, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        serveClient(client);
        ::close(client);
    }
}

// One client at a time, line by line, until it hangs up.
void ControlSocket::serveClient(int client) {
    std::string pending;
    char buffer[256];
    while (!stop_) {
        pollfd entry = {client, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) <= 0) continue;
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) return;
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::string error;
            const std::string answer =
                orvo::sim::applyFaultCommand(simulator_, line, error) ? "ok\n" : "error: " + error + "\n";
            if (::write(client, answer.data(), answer.size()) < 0) return;
        }
    }
}
