// Reading files into buffers of exactly the size read, so that a parser can
// never run past the data (and a sanitizer catches it if it tries).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvo::rec {

using Bytes = std::vector<uint8_t>;

// A file open for reading at any offset. Fails with ORVOREC_E_OPEN.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return path_; }
    int64_t size() const { return size_; }
    // Exactly size bytes from offset; ORVOREC_E_TRUNCATED when the file ends first.
    Bytes Read(int64_t offset, int64_t size) const;

private:
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
};

// A file written from its start, replacing what was there (never through a
// link), each Write going out whole at once. Every failure is
// ORVOREC_E_WRITE naming the file.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t size);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    // Flushes and closes; a write that failed earlier fails here at the latest.
    void Close();

private:
    std::string path_;
    int fd_ = -1;
};

// Writes bytes to path, replacing it.
void WriteFileBytes(const std::string& path, const Bytes& bytes);

// The whole file; ORVOREC_E_FORMAT when it is larger than maxBytes.
Bytes ReadWholeFile(const std::string& path, int64_t maxBytes);

bool FileExists(const std::string& path);

// directory + name for a file a header names, which must lie in that
// directory: no folder part, no "..", no absolute path, and no link leading
// out of it. Fails with ORVOREC_E_OPEN saying which, what names it in where.
std::string ConfinedPath(const std::string& directory, const std::string& name, const std::string& where);

// The directory part of path with its trailing '/', or "" for a bare name.
std::string DirectoryOf(const std::string& path);
// The file name without directory.
std::string BaseName(const std::string& path);
// The lower-case suffix after the last '.' of the file name, or "".
std::string Suffix(const std::string& path);
// path without its suffix (and the dot).
std::string WithoutSuffix(const std::string& path);

}  // namespace orvo::rec
