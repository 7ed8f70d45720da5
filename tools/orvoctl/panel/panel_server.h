// The panel's web server: the page, its JSON calls and the strip's live
// stream (server-sent events), every request through the access guard.
#pragma once

#include <memory>
#include <string>

#include "orvoctl/panel/access_guard.h"

namespace orvoctl::panel {

class OutputControl;
class SequenceJob;
class StripStream;

struct PanelParts {
    OutputControl& output;
    SequenceJob& sequences;
    StripStream& strip;
    std::string catalog;  // GET /api/catalog, made once
};

class PanelServer {
public:
    PanelServer(PanelParts parts, ListenAddress listen);
    ~PanelServer();

    // Binds (a port of 0 takes a free one). Throws DeviceError when it cannot.
    void Bind();
    // Serves on a thread of its own until Stop.
    void Start();
    void Stop();

    // "http://127.0.0.1:PORT/?token=TOKEN"
    std::string Address() const;
    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvoctl::panel
