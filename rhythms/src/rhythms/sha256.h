// SHA-256 (FIPS 180-4) of a text, for the report's record of which sequence
// file ran. Written here rather than linked from OpenSSL: the library is
// also built for macOS and three cross targets, where no OpenSSL is at hand.
#pragma once

#include <string>

namespace orvo::rhy {

// 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& data);

}  // namespace orvo::rhy
