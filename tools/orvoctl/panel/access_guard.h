// Who may use the panel: a random token, given once in the page's address and
// kept as a cookie, and the Host and Origin of every request, so that another
// user of the machine, a web page in the same browser (cross-site requests)
// or a name that rebinds to this address (DNS rebinding) cannot drive the
// simulator.
#pragma once

#include <string>

namespace orvoctl::panel {

// Where the panel listens, as given to --listen: "127.0.0.1", "::1", "0.0.0.0", "192.0.2.7".
struct ListenAddress {
    std::string host;
    int port = 0;
};

// Throws UsageError unless text is ADDR:PORT with a numeric IPv4 address, or
// [ADDR]:PORT with an IPv6 one, and a port of 1..65535 (0: any free port).
ListenAddress ParseListenAddress(const std::string& text);
bool IsLoopback(const std::string& host);
// "127.0.0.1:8080", "[::1]:8080"
std::string HostPort(const std::string& host, int port);

// 32 random bytes as 64 hex digits, from the system's entropy.
std::string NewToken();

enum class Verdict {
    Allowed,
    NoToken,     // 401
    WrongToken,  // 403
    WrongHost,   // 403: a Host the panel does not answer to
    CrossSite,   // 403: an Origin that is not the panel's own
};

struct RequestFacts {
    std::string host;    // the Host header
    std::string origin;  // the Origin header, "" when absent
    std::string queryToken;
    std::string cookieHeader;
};

class AccessGuard {
public:
    AccessGuard(ListenAddress listen, std::string token);

    Verdict Check(const RequestFacts& request) const;
    // True when the Host header names the panel: the listen address and port,
    // and for a loopback address also localhost; for a wildcard address any
    // numeric address with the port (never a name a stranger's DNS could point here).
    bool HostAllowed(const std::string& host) const;
    bool OriginAllowed(const std::string& origin) const;

    // The Set-Cookie value that keeps the token for later requests; its name
    // carries the port, as cookies are kept per host and not per port.
    std::string Cookie() const;
    std::string CookieName() const;
    const std::string& token() const { return token_; }
    int port() const { return listen_.port; }
    void SetPort(int port) { listen_.port = port; }

private:
    bool TokenMatches(const std::string& candidate) const;
    std::string CookieToken(const std::string& cookieHeader) const;

    ListenAddress listen_;
    std::string token_;
};

}  // namespace orvoctl::panel
