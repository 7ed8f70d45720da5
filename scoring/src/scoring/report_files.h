// The files of a score's report, in a folder others may write to as well:
// created and replaced without following a link planted in their place.
#pragma once

#include <string>

namespace orvo::score {

// Makes the folder unless it exists; ORVOSCORE_E_WRITE when it cannot be
// made or is no folder.
void MakeFolder(const std::string& directory);

// Creates or truncates path and writes text into it; ORVOSCORE_E_WRITE when
// it cannot be written, or is a link, a FIFO or anything else but a regular
// file (found so without waiting).
void WriteFile(const std::string& path, const std::string& text);

// Writes text into a new file beside path and renames it over path, so a
// reader sees the old file or the new one, never half of it.
void ReplaceFile(const std::string& path, const std::string& text);

// Removes path when it is there (a link itself, not what it points to).
void RemoveFile(const std::string& path);

}  // namespace orvo::score
