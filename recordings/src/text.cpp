/*
 * String helpers for header parsing that work byte by byte: trimming, case folding, splitting into
 * tokens or lines, Latin-1 to UTF-8, and copying into fixed C fields.
 */
#include "recordings/text.h"

#include <cctype>
#include <cstring>

namespace orvo::rec {

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Bytes are cast to unsigned char because std::isspace and std::tolower are undefined for
    // negative values other than EOF.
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
    // Lower maps each byte to one byte, so texts of unequal size can never match and the copies
    // are skipped.
    return a.size() == b.size() && Lower(a) == Lower(b);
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
        // Offsets index into the text given, which lets a caller take the rest of a line from a
        // token on. Text made only of whitespace gives no tokens.
        if (i > begin)
            tokens.push_back({text.substr(begin, i - begin), begin});
    }
    return tokens;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t begin = 0;
    // Text ending on a newline adds no empty last line, while a, an empty line and b separated by
    // newlines give three lines; only one carriage return is removed per line.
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
            // Code points above 0x7F take two bytes: 0xE9 becomes C3 A9.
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
    // For example, 61 C3 A9 in a field of 3 bytes is cut at 2. That lands on the continuation byte
    // A9, so it backs up to 1 and leaves "a"; memset then fills the rest of the field with NULs.
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    // Do not end inside a UTF-8 sequence: back up over continuation bytes.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

}  // namespace orvo::rec
