#include "orvo_support/number_text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <locale.h>
#include <stdlib.h>
#include <string>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace orvo::support {

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

namespace {

// from_chars does not take a leading '+'; one is allowed before a digit or '.'.
std::string_view WithoutPlus(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

}  // namespace

#if defined(__cpp_lib_to_chars)
bool ParseDouble(std::string_view text, double& value)
{
    text = WithoutPlus(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}
#else
// libc++ (macOS) has no from_chars for doubles. strtod_l in the C locale reads
// the same numbers whatever locale the host set, once what from_chars refuses
// is refused first: leading blanks, a second sign, hexadecimal.
bool ParseDouble(std::string_view text, double& value)
{
    text = WithoutPlus(text);
    const std::string_view unsigned_part = text.substr(!text.empty() && text.front() == '-' ? 1 : 0);
    if (unsigned_part.empty() || std::isspace(static_cast<unsigned char>(unsigned_part.front())) ||
        unsigned_part.front() == '+' || unsigned_part.front() == '-' ||
        (unsigned_part.size() > 1 && unsigned_part[0] == '0' && (unsigned_part[1] == 'x' || unsigned_part[1] == 'X')))
        return false;
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string terminated(text);
    char* end = nullptr;
    errno = 0;
    const double parsed = strtod_l(terminated.c_str(), &end, c_locale);
    if (errno == ERANGE || end != terminated.c_str() + terminated.size())
        return false;
    value = parsed;
    return true;
}
#endif

bool ParseInt64(std::string_view text, int64_t& value)
{
    text = WithoutPlus(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace orvo::support
