// Files the companions write into folders that other people may share (a
// report folder, a plot beside a recording): never through a link planted in
// the file's place, never blocked by a FIFO, only ever a regular file. A
// failure throws FileError naming the path and the system's reason.
#pragma once

#include <string>

#include "orvo_support/error.h"

namespace orvo::support {

class FileError : public Error {
public:
    using Error::Error;
};

// Makes the folder (its parent must exist); an existing folder is kept.
void MakeFolder(const std::string& directory);

// Writes text as the file's whole content, created or truncated.
void WriteFile(const std::string& path, const std::string& text);

// Writes text beside the file and renames it into place, so that a reader
// sees the old content or the new, never half of it.
void ReplaceFile(const std::string& path, const std::string& text);

// Removes the file; one that is not there is no failure.
void RemoveFile(const std::string& path);

}  // namespace orvo::support
