// orvo-sim's control socket: a Unix stream socket that takes fault commands,
// one a line (see orvo::sim::applyFaultCommand), and answers each with "ok" or
// "error: <why>".
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "orvo_sim.h"

class ControlSocket {
public:
    explicit ControlSocket(orvo::sim::Simulator& simulator) : simulator_(simulator) {}
    ~ControlSocket();
    /** Listens at path (replacing a stale socket file) and starts serving. */
    bool open(const std::string& path);

private:
    void serve();
    void serveClient(int client);

    orvo::sim::Simulator& simulator_;
    std::string path_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
