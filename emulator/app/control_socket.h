// orvo-sim's control socket: a Unix stream socket that only its owner may use
// (mode 0600, whatever the umask). It takes fault commands, one a line (see
// orvo::sim::applyFaultCommand), and answers each with "ok" or
// "error: <why>". Clients are served side by side, a line is at most
// kMaxLineBytes long, and a client that does not read its answers is dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "orvo_sim.h"

class ControlSocket {
public:
    static constexpr size_t kMaxLineBytes = 256;
    static constexpr size_t kMaxClients = 16;

    explicit ControlSocket(orvo::sim::Simulator& simulator) : simulator_(simulator) {}
    ~ControlSocket();
    /** Listens at path (replacing a stale socket file) and starts serving. */
    bool open(const std::string& path);

private:
    struct Client {
        int fd = -1;
        std::string line;       // the line read so far
        bool skipping = false;  // the line grew too long: dropped up to its newline
    };

    void serve();
    void accept();
    /** Reads what the client sent and answers its complete lines; false when
     *  it hung up or is to be dropped. */
    bool serveClient(Client& client);
    bool answer(Client& client, const std::string& text);

    orvo::sim::Simulator& simulator_;
    std::string path_;
    int listener_ = -1;
    std::vector<Client> clients_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
