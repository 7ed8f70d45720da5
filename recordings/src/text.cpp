#include "recordings/text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace orvo::rec {

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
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

std::vector<Token> SplitWhitespace(std::string_view text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t begin = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > begin)
            tokens.push_back({text.substr(begin, i - begin), begin});
    }
    return tokens;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

void CopyText(char* field, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    // Do not end inside a UTF-8 sequence: back up over continuation bytes.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

}  // namespace orvo::rec
