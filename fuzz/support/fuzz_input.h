// What the fuzz targets share: exact-size copies of the input (so that the
// address sanitizer sees any read past its end), a scratch file holding
// exactly the input's bytes for the file loaders, and a walk over the loaded
// recording as the player reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

// The libFuzzer entry point every target defines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A heap copy of exactly size bytes.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size);

// A heap copy of size bytes plus a terminator: a C string whose only
// accessible bytes are the input and its end.
std::unique_ptr<char[]> ExactString(const uint8_t* data, size_t size);

// The path of one scratch file per process, rewritten with exactly the given
// bytes on every call and removed when the process exits.
const std::string& WriteScratchFile(const uint8_t* data, size_t size);

// The same for loaders that go by the file's extension: one scratch file per
// suffix (".csv"), rewritten on every call.
const std::string& WriteScratchFileNamed(const uint8_t* data, size_t size, const std::string& suffix);

// The same path as the wide-character string the wide loaders take.
std::wstring WidePath(const std::string& path);

// Reads the loaded recording the way the player does, at the start, the
// middle, the last sample and past the end of its period.
void PlayLoadedRecording();
