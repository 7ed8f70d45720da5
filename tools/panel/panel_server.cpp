/*
 * Serves the panel's HTTP API and page with cpp-httplib on one background thread. Every request
 * first passes Gate, which asks the AccessGuard about the Host, Origin, token and cookie, and then
 * refuses the request, trades a token in the query for a cookie by redirect, or lets routing go
 * on. JSON calls reach OutputControl and SequenceJob through Answer, so their exceptions become
 * {"ok": false} answers; /api/strip streams StripStream events, and /report serves the files a
 * sequence run wrote. Bind must come before Start so the guard and Address know the real port, and
 * Stop closes the strip before it stops and joins the server thread.
 */
#include "orvoctl/panel/panel_server.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "orvoctl/errors.h"
#include "orvoctl/panel/output_control.h"
#include "orvoctl/panel/page_assets.h"
#include "orvoctl/panel/sequence_job.h"
#include "orvoctl/panel/strip_stream.h"

namespace orvoctl::panel {

namespace {

using httplib::Request;
using httplib::Response;
using Json = nlohmann::json;

// cpp-httplib refuses a larger body before any handler runs.
constexpr size_t kMaxBody = 1 << 20;        // a sequence file is a few kB
// 64 MiB; a larger report file is answered as missing.
constexpr off_t kMaxReportFile = 64 << 20;  // report files served at most
// How long each strip chunk waits for a new event before it sends an idle comment instead.
constexpr auto kStreamWait = std::chrono::milliseconds(500);
// Applies to every connection, and it is what drops a strip stream whose reader stalled.
constexpr time_t kStreamWriteTimeoutS = 5;  // a page that stopped reading is dropped

// Replaces the panel's policy on report files: inline styles and images from this server are
// allowed, and scripts are not.
const char* const kReportPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; frame-ancestors 'self'; base-uri 'none'";
// Set as default headers, so every response carries them unless a handler removes one; no-store
// keeps responses out of caches.
const char* const kSecurityHeaders[][2] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
     "frame-src 'self'; frame-ancestors 'self'; base-uri 'none'; form-action 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

void SendJson(Response& response, const Json& body, int status = 200)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// All refusals share the shape {"ok": false, "message": ...}. The status tells the page whether
// access was refused (401/403), a file is missing (404), or a call was refused (200).
void SendRefusal(Response& response, int status, const std::string& message)
{
    SendJson(response, {{"ok", false}, {"message", message}}, status);
}

// Runs a call of the page's. A value refused, or a device that failed, is an
// answer ({"ok": false} with orvoctl's message), not a failed request.
template <typename Call>
void Answer(Response& response, Call call)
{
    // The body is parsed inside call(), so a bad body (BodyOf's UsageError or a JSON type error)
    // also becomes an answer.
    try {
        SendJson(response, call());
    } catch (const std::exception& error) {
        SendRefusal(response, 200, error.what());
    }
}

Json BodyOf(const Request& request)
{
    // The last argument false makes parse return a discarded value instead of throwing on
    // malformed text.
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded())
        throw UsageError("the request is not JSON");
    return body;
}

// Only letters, digits, '.', '-' and '_' with no leading dot, so a name can never hold a slash or
// be "." or "..". Example: "report.html" passes, while "../x" and ".hidden" fail.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
            return false;
    return true;
}

// The name must be longer than the suffix: "trace.csv" gets text/csv, but ".csv" alone is
// octet-stream.
const char* TypeOf(const std::string& name)
{
    static const char* const kTypes[][2] = {{".html", "text/html; charset=utf-8"},
                                            {".svg", "image/svg+xml"},
                                            {".csv", "text/csv; charset=utf-8"},
                                            {".json", "application/json"}};
    for (const auto& type : kTypes)
        if (name.size() > std::strlen(type[0]) &&
            name.compare(name.size() - std::strlen(type[0]), std::string::npos, type[0]) == 0)
            return type[1];
    return "application/octet-stream";
}

// A file the run wrote into its folder: a plain name, a regular file opened
// without following a link or waiting, at most kMaxReportFile.
bool ReadReportFile(const std::string& folder, const std::string& name, std::string& content)
{
    if (folder.empty() || !IsPlainName(name))
        return false;
    // O_NOFOLLOW fails when the name is a symlink, and O_NONBLOCK keeps the open from hanging on a
    // FIFO; fstat then rejects anything that is not a regular file.
    const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxReportFile;
    if (ok) {
        // The size is read once; the loop reads exactly that many bytes.
        content.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < content.size()) {
            const ssize_t got = read(fd, &content[done], content.size() - done);
            // EINTR retries. End of file before the size (a file that shrank) or any other error
            // fails the whole read.
            ok = got > 0 || (got < 0 && errno == EINTR);
            done += got > 0 ? static_cast<size_t>(got) : 0;
        }
    }
    close(fd);
    return ok;
}

}  // namespace

struct PanelServer::Impl {
    // The guard gets a fresh token here; its port is set later by Bind.
    Impl(PanelParts p, ListenAddress l) : parts(std::move(p)), listen(l), guard(l, NewToken()) {}

    void Route();
    httplib::Server::HandlerResponse Gate(const Request& request, Response& response);
    void ServeStrip(Response& response);

    PanelParts parts;
    ListenAddress listen;
    AccessGuard guard;
    httplib::Server server;
    std::thread thread;
};

// Used as httplib's pre-routing handler: Handled ends the request with what is in response, and
// Unhandled passes it on to the routes.
httplib::Server::HandlerResponse PanelServer::Impl::Gate(const Request& request, Response& response)
{
    const RequestFacts facts{request.get_header_value("Host"), request.get_header_value("Origin"),
                             request.get_param_value("token"), request.get_header_value("Cookie")};
    const Verdict verdict = guard.Check(facts);
    using R = httplib::Server::HandlerResponse;
    switch (verdict) {
    case Verdict::Allowed:
        break;
    case Verdict::NoToken:
        SendRefusal(response, 401, "the panel needs the token of its address (printed by orvoctl panel)");
        return R::Handled;
    case Verdict::WrongToken:
        SendRefusal(response, 403, "wrong token");
        return R::Handled;
    case Verdict::WrongHost:
        SendRefusal(response, 403, "the panel does not answer to this host name");
        return R::Handled;
    case Verdict::CrossSite:
        SendRefusal(response, 403, "requests from other sites are refused");
        return R::Handled;
    }
    // request.path has no query, so the 303 sends the browser back to the same page without the
    // token, and later requests carry the cookie instead.
    if (request.has_param("token")) {
        // The token goes into a cookie and out of the address bar.
        response.set_header("Set-Cookie", guard.Cookie());
        response.set_redirect(request.path, 303);
        return R::Handled;
    }
    return R::Unhandled;
}

void PanelServer::Impl::ServeStrip(Response& response)
{
    StripStream& strip = parts.strip;
    // One cursor per connection, held by a shared_ptr so it lives as long as the provider lambda
    // httplib keeps; strip lives in parts and outlives the server.
    auto cursor = std::make_shared<int64_t>(0);
    // Asks a buffering reverse proxy to pass events through at once.
    response.set_header("X-Accel-Buffering", "no");
    response.set_chunked_content_provider("text/event-stream", [&strip, cursor](size_t, httplib::DataSink& sink) {
        std::string event;
        if (!strip.WaitNext(*cursor, event, kStreamWait))
            event = ": idle\n\n";  // finds a page that went away
        // Returning false ends the stream: when the client stopped reading, when a write failed,
        // or when Stop closed the strip. A colon line is a comment to event-stream clients, and
        // writing it reveals a client that left.
        return sink.is_writable() && sink.write(event.data(), event.size()) && !strip.closed();
    });
}

void PanelServer::Impl::Route()
{
    httplib::Headers headers;
    for (const auto& header : kSecurityHeaders)
        headers.emplace(header[0], header[1]);
    server.set_default_headers(headers);
    server.set_payload_max_length(kMaxBody);
    server.set_write_timeout(kStreamWriteTimeoutS, 0);
    server.set_pre_routing_handler([this](const Request& rq, Response& rs) { return Gate(rq, rs); });

    server.Get("/api/catalog",
               [this](const Request&, Response& rs) { rs.set_content(parts.catalog, "application/json"); });
    server.Get("/api/status", [this](const Request&, Response& rs) {
        // Reap runs before each status is read, on every poll of the page.
        parts.sequences.Reap();
        SendJson(rs, {{"device", parts.output.Status()}, {"sequence", parts.sequences.Status()}});
    });
    server.Get("/api/strip", [this](const Request&, Response& rs) { ServeStrip(rs); });
    server.Post("/api/check", [this](const Request& rq, Response& rs) {
        Answer(rs, [&] {
            parts.output.Check(ParsePlayRequest(BodyOf(rq)));
            return Json{{"ok", true}};
        });
    });
    server.Post("/api/play", [this](const Request& rq, Response& rs) {
        Answer(rs, [&] { return Json{{"ok", true}, {"playing", parts.output.Play(ParsePlayRequest(BodyOf(rq)))}}; });
    });
    server.Post("/api/stop", [this](const Request&, Response& rs) {
        Answer(rs, [&] {
            parts.output.Stop();
            return Json{{"ok", true}};
        });
    });
    server.Post("/api/sequence/upload", [this](const Request& rq, Response& rs) {
        Answer(rs, [&] { return Json{{"ok", true}, {"sequence", parts.sequences.Upload(rq.body)}}; });
    });
    server.Post("/api/sequence/run", [this](const Request& rq, Response& rs) {
        Answer(rs, [&] {
            const Json body = BodyOf(rq);
            // A missing "file" yields value's default null, which fails is_string; the empty
            // string is accepted.
            if (!body.is_object() || !body.value("file", Json()).is_string())
                throw UsageError("a run names the sequence's file (\"\" for the uploaded one)");
            parts.sequences.Run(body["file"].get<std::string>());
            return Json{{"ok", true}};
        });
    });
    server.Post("/api/sequence/stop", [this](const Request&, Response& rs) {
        Answer(rs, [&] {
            parts.sequences.Stop();
            return Json{{"ok", true}};
        });
    });
    // Up to six digits keeps stoi from overflowing; the name is one path segment and is checked
    // again by ReadReportFile.
    server.Get(R"(/report/(\d{1,6})/([^/]+))", [this](const Request& rq, Response& rs) {
        std::string content;
        const std::string name = rq.matches[2];
        // ReadReportFile rejects an empty folder as well as a name that is not plain.
        if (!ReadReportFile(parts.sequences.RunFolder(std::stoi(rq.matches[1])), name, content))
            return SendRefusal(rs, 404, "no such file of the report");
        // The report's page carries its own style sheet, and no script.
        rs.headers.erase("Content-Security-Policy");
        rs.set_header("Content-Security-Policy", kReportPolicy);
        rs.set_content(std::move(content), TypeOf(name));
    });
    // The report's page asks for an icon; the panel has none to give.
    server.Get("/favicon.ico", [](const Request&, Response& rs) { rs.status = 204; });
    // Any path of lowercase letters, digits, dots and dashes, "/" included, is looked up among the
    // built-in assets.
    server.Get(R"(/[a-z0-9.-]*)", [](const Request& rq, Response& rs) {
        const PageAsset* asset = FindPageAsset(rq.path.c_str());
        if (asset == nullptr)
            return SendRefusal(rs, 404, "no such page");
        rs.set_content(asset->data, asset->size, asset->type);
    });
}

// Routes and the gate are registered here, before Bind, so nothing is served unguarded.
PanelServer::PanelServer(PanelParts parts, ListenAddress listen)
    : impl_(std::make_unique<Impl>(std::move(parts), listen))
{
    impl_->Route();
}

PanelServer::~PanelServer()
{
    // Stop only joins a joinable thread, so destroying a server that was never started is fine.
    Stop();
}

void PanelServer::Bind()
{
    Impl& i = *impl_;
    int port = i.listen.port;
    if (port == 0)
        port = i.server.bind_to_any_port(i.listen.host);
    else if (!i.server.bind_to_port(i.listen.host, port))
        port = -1;
    // errno is left by the failed bind.
    if (port <= 0)
        throw DeviceError("cannot listen on " + HostPort(i.listen.host, i.listen.port) + ": " + std::strerror(errno));
    i.listen.port = port;
    i.guard.SetPort(port);
}

void PanelServer::Start()
{
    // Must follow Bind; listen_after_bind serves the bound socket until stop. The thread uses
    // this, which the destructor's Stop keeps valid.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

void PanelServer::Stop()
{
    // The strip is closed first so open stream providers return false and their connections end
    // before stop and join.
    impl_->parts.strip.Close();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string PanelServer::Address() const
{
    // The token rides in the query only for the first load; Gate turns it into a cookie.
    return "http://" + HostPort(impl_->listen.host, impl_->listen.port) + "/?token=" + impl_->guard.token();
}

int PanelServer::port() const
{
    return impl_->listen.port;
}

}  // namespace orvoctl::panel
