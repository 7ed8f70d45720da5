// Small text helpers for the header parsers: locale-independent numbers,
// whitespace splitting and copying into the fixed-size fields of the C API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvo_support/number_text.h"

namespace orvo::rec {

std::string_view TrimView(std::string_view text);
std::string Lower(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A whole field as a number ('+' allowed, no locale, nothing left over).
using support::ParseDouble;
using support::ParseInt64;

// Whitespace-separated tokens with their offsets in the text.
struct Token {
    std::string_view text;
    size_t offset;
};
std::vector<Token> SplitWhitespace(std::string_view text);

// Lines without their line ends (LF or CRLF).
std::vector<std::string_view> SplitLines(std::string_view text);

// Bytes 0x80..0xFF taken as Latin-1 and written as UTF-8; ASCII unchanged.
std::string Latin1ToUtf8(std::string_view text);

// Copies text into a field of size bytes with a terminating NUL, cut at a
// character boundary when it does not fit.
void CopyText(char* field, size_t size, const std::string& text);

}  // namespace orvo::rec
