/*
 * Guards the panel's HTTP server: ParseListenAddress turns --listen into a numeric host and port,
 * NewToken makes the access token, and AccessGuard checks each request against both. Check looks
 * at the Host header first, then at the Origin header when one is sent, then at a token from the
 * query or, failing that, from the port's cookie, which Cookie hands to the browser. Addresses are
 * compared as text, and a loopback or wildcard listener widens what a Host may name.
 */
#include "orvoctl/panel/access_guard.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#ifdef __APPLE__
#include <sys/random.h>  // getentropy
#endif

#include "orvoctl/errors.h"
#include "orvoctl/option_parser.h"

namespace orvoctl::panel {

namespace {

// 32 random bytes, which NewToken writes as 64 hex digits.
constexpr size_t kTokenBytes = 32;
constexpr long kMaxPort = 65535;

bool IsIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsIpv6(const std::string& text)
{
    in6_addr address{};
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

bool IsWildcard(const std::string& host)
{
    return host == "0.0.0.0" || host == "::";
}

// Splits "ADDR:PORT" or "[ADDR]:PORT"; false when the shape is wrong.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port)
{
    // Bracketed form: "[::1]:8080" gives host "::1" and port "8080". The text after ']' must start
    // with ':', and the inside must parse as IPv6.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        return IsIpv6(host);
    }
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    return true;
}

// Compares every character, so that a timing does not tell how many leading
// characters were right.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

ListenAddress ParseListenAddress(const std::string& text)
{
    std::string host, port;
    long number = -1;
    // The host must be a numeric IPv4 or IPv6 address, so a name such as localhost is refused. The
    // port must be a whole number within 0..65535.
    if (!SplitHostPort(text, host, port) || !(IsIpv4(host) || IsIpv6(host)) || !ParseWholeNumber(port, number) ||
        number < 0 || number > kMaxPort)
        throw UsageError("--listen takes ADDR:PORT with a numeric address and a port of 0..65535 (0: any free "
                         "port), such as 127.0.0.1:8080 or [::1]:8080, not '" +
                         text + "'");
    return {host, static_cast<int>(number)};
}

bool IsLoopback(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "::1";
}

std::string HostPort(const std::string& host, int port)
{
    // An IPv6 host holds colons, so it gets brackets: ("::1", 8080) gives "[::1]:8080".
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

std::string NewToken()
{
    unsigned char bytes[kTokenBytes];
    // getentropy fills the whole buffer in one call. A failure throws instead of returning a
    // token.
    if (getentropy(bytes, sizeof bytes) != 0)
        throw DeviceError(std::string("no random bytes for the access token: ") + std::strerror(errno));
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    // Each byte becomes two digits, high half first: 0xA7 gives "a7".
    for (unsigned char byte : bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 0x0F];
    }
    return token;
}

AccessGuard::AccessGuard(ListenAddress listen, std::string token) : listen_(std::move(listen)), token_(std::move(token))
{}

bool AccessGuard::HostAllowed(const std::string& host) const
{
    std::string name, port;
    long number = -1;
    // The port in the Host header must equal the listening port exactly. A Host without a port is
    // refused.
    if (!SplitHostPort(host, name, port) || !ParseWholeNumber(port, number) || number != listen_.port)
        return false;
    if (name == listen_.host)
        return true;
    if (IsLoopback(listen_.host))
        return name == "localhost" || IsLoopback(name);
    return IsWildcard(listen_.host) && (IsIpv4(name) || IsIpv6(name));
}

bool AccessGuard::OriginAllowed(const std::string& origin) const
{
    const std::string scheme = "http://";
    return origin.rfind(scheme, 0) == 0 && HostAllowed(origin.substr(scheme.size()));
}

Verdict AccessGuard::Check(const RequestFacts& request) const
{
    if (!HostAllowed(request.host))
        return Verdict::WrongHost;
    // A request without an Origin header, such as one from a typed address, skips this test.
    if (!request.origin.empty() && !OriginAllowed(request.origin))
        return Verdict::CrossSite;
    // A query token wins over the cookie: a wrong query token gives WrongToken even when the
    // cookie holds the right one.
    std::string candidate = request.queryToken;
    if (candidate.empty())
        candidate = CookieToken(request.cookieHeader);
    if (candidate.empty())
        return Verdict::NoToken;
    return TokenMatches(candidate) ? Verdict::Allowed : Verdict::WrongToken;
}

bool AccessGuard::TokenMatches(const std::string& candidate) const
{
    return SameText(candidate, token_);
}

std::string AccessGuard::CookieName() const
{
    // The port in the name keeps apart the cookies of panels on different ports of one host, since
    // browsers do not scope cookies by port.
    return "orvo_panel_" + std::to_string(listen_.port);
}

std::string AccessGuard::CookieToken(const std::string& cookieHeader) const
{
    const std::string key = CookieName() + "=";
    size_t at = 0;
    while (at < cookieHeader.size()) {
        // Each pair starts after spaces and semicolons, and its value runs to the next ';' or the
        // end. For port 8080, "a=1; orvo_panel_8080=abc" gives "abc"; the result is "" when no
        // pair has the name.
        while (at < cookieHeader.size() && (cookieHeader[at] == ' ' || cookieHeader[at] == ';'))
            ++at;
        const size_t end = std::min(cookieHeader.find(';', at), cookieHeader.size());
        if (cookieHeader.compare(at, key.size(), key) == 0)
            return cookieHeader.substr(at + key.size(), end - at - key.size());
        at = end;
    }
    return "";
}

std::string AccessGuard::Cookie() const
{
    // HttpOnly keeps page scripts from reading the token, and SameSite=Strict keeps the browser
    // from sending it with requests started by other sites.
    return CookieName() + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace orvoctl::panel
