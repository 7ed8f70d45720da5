// The header of EDF, EDF+, BDF and BDF+ files: 256 bytes for the file, then
// 256 bytes per signal, field by field across the signals. Every field is
// ASCII text, padded with spaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordings/file_bytes.h"

namespace orvo::rec {

constexpr int64_t EDF_FIXED_HEADER_BYTES = 256;
constexpr int64_t EDF_SIGNAL_HEADER_BYTES = 256;

struct EdfSignalHeader {
    std::string label;
    std::string units;
    double physicalMin = 0.0;
    double physicalMax = 0.0;
    int64_t digitalMin = 0;
    int64_t digitalMax = 0;
    int64_t samplesPerRecord = 0;
    int64_t offsetInRecord = 0;  // bytes from the start of a data record
    bool isAnnotation = false;   // an EDF+/BDF+ annotation signal
};

struct EdfHeader {
    bool bdf = false;            // 24-bit samples
    bool plus = false;           // EDF+ or BDF+
    bool discontinuous = false;  // EDF+D or BDF+D
    int64_t headerBytes = 0;
    int64_t recordCount = -1;     // -1: not known (the file is being written)
    double recordDuration = 0.0;  // s
    int bytesPerSample = 2;
    int64_t recordBytes = 0;
    std::vector<EdfSignalHeader> signals;
};

// The number of signals the fixed part (the first 256 bytes) declares.
int64_t EdfSignalCount(const Bytes& fixedPart, const std::string& where);

// Parses the whole header (256 x (signals + 1) bytes). Fails with
// ORVOREC_E_FORMAT (not EDF/BDF) or ORVOREC_E_HEADER.
EdfHeader ParseEdfHeader(const Bytes& header, const std::string& where);

// An EDF+ time-stamped annotation list: onset, optional duration, texts.
struct EdfTal {
    double onset = 0.0;
    double duration = 0.0;
    std::vector<std::string> texts;
};

// The TALs in the bytes of one annotation signal of one data record.
std::vector<EdfTal> ParseEdfTals(const uint8_t* data, size_t size, const std::string& where);

}  // namespace orvo::rec
