// Reading a whole text file of bounded size without waiting on anything that
// is not a regular file (a FIFO, a device).
#pragma once

#include <cstddef>
#include <string>

namespace orvo::score {

// The file's bytes. ORVOSCORE_E_OPEN when it cannot be opened, is no regular
// file, or is a link and followLinks is false; ORVOSCORE_E_TOO_LARGE when it
// holds more than maxBytes.
std::string ReadTextFile(const std::string& path, size_t maxBytes, bool followLinks = true);

// Whether path names a regular file (following links), or a folder.
bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace orvo::score
