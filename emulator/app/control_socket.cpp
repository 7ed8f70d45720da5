#include "control_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 200;
constexpr size_t kReadChunk = 4096;

#ifndef MSG_NOSIGNAL
constexpr int MSG_NOSIGNAL = 0;  // macOS: SO_NOSIGPIPE on the socket instead
#endif

}  // namespace

ControlSocket::~ControlSocket() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const Client& client : clients_) ::close(client.fd);
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.c_str());
    }
}

// Owner-only before anyone can connect: the mode is set between bind, which
// takes it from the umask, and listen.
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
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        ::unlink(path.c_str());
        listener_ = -1;
        return false;
    }
    path_ = path;
    thread_ = std::thread(&ControlSocket::serve, this);
    return true;
}

void ControlSocket::serve() {
    while (!stop_) {
        std::vector<pollfd> entries{{listener_, POLLIN, 0}};
        for (const Client& client : clients_) entries.push_back({client.fd, POLLIN, 0});
        if (::poll(entries.data(), static_cast<nfds_t>(entries.size()), kPollMs) <= 0) continue;
        for (size_t i = clients_.size(); i-- > 0;) {
            if (entries[i + 1].revents == 0 || serveClient(clients_[i])) continue;
            ::close(clients_[i].fd);
            clients_.erase(clients_.begin() + long(i));
        }
        if (entries[0].revents & POLLIN) accept();
    }
}

void ControlSocket::accept() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    if (clients_.size() >= kMaxClients) {
        ::close(fd);
        return;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    clients_.push_back(Client{fd, {}, false});
}

// Every byte is looked at once: a line that grows past the limit is answered
// with an error and dropped up to its newline, however long it goes on.
bool ControlSocket::serveClient(Client& client) {
    char buffer[kReadChunk];
    const ssize_t got = ::read(client.fd, buffer, sizeof buffer);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    if (got == 0) return false;
    const char* next = buffer;
    const char* end = buffer + got;
    while (next < end) {
        const char* newline = static_cast<const char*>(std::memchr(next, '\n', size_t(end - next)));
        const char* stop = newline != nullptr ? newline : end;
        if (!client.skipping) {
            client.line.append(next, stop);
            if (client.line.size() > kMaxLineBytes) {
                client.line.clear();
                client.skipping = true;
                if (!answer(client, "error: line longer than " + std::to_string(kMaxLineBytes) + " bytes\n"))
                    return false;
            }
        }
        if (newline == nullptr) break;
        if (!client.skipping) {
            std::string error;
            const bool ok = orvo::sim::applyFaultCommand(simulator_, client.line, error);
            if (!answer(client, ok ? "ok\n" : "error: " + error + "\n")) return false;
        }
        client.line.clear();
        client.skipping = false;
        next = newline + 1;
    }
    return true;
}

// An answer goes out whole at once or the client is dropped: one that does not
// read them must not hold up the others.
bool ControlSocket::answer(Client& client, const std::string& text) {
    return ::send(client.fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}
