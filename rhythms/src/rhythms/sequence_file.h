// Reading a sequence file as hostile input: a regular file only, opened
// without waiting (a FIFO or a device is refused, never read), its size
// checked before a byte is read and the reading bounded.
#pragma once

#include <cstddef>
#include <string>

namespace orvo::rhy {

constexpr size_t kMaxSequenceBytes = 4 << 20;

// Throws ORVORHY_E_OPEN (missing, unreadable, not a regular file) or
// ORVORHY_E_SEQUENCE (larger than kMaxSequenceBytes).
std::string ReadSequenceFile(const std::string& path);

}  // namespace orvo::rhy
