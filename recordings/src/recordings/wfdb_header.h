// The WFDB header file (".hea"): the record line and one line per signal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::rec {

constexpr double WFDB_DEFAULT_FREQUENCY = 250.0;  // frames/s when the record line names none
constexpr double WFDB_DEFAULT_GAIN = 200.0;       // units/mV when a signal line names none (or 0)

struct WfdbSignalLine {
    std::string fileName;
    int format = 0;
    int samplesPerFrame = 1;
    int64_t skew = 0;        // frames by which the stored signal lags
    int64_t byteOffset = 0;  // bytes before the first sample in the file
    double gain = WFDB_DEFAULT_GAIN;
    double baseline = 0.0;
    std::string units = "mV";
    int adcResolution = 0;
    int64_t adcZero = 0;
    int64_t initialValue = 0;  // the value before the first difference (format 8)
    bool hasChecksum = false;
    int checksum = 0;  // 16-bit sum of the stored samples, as signed
    std::string description;
};

struct WfdbHeader {
    std::string recordName;
    double frameRate = WFDB_DEFAULT_FREQUENCY;  // frames/s
    bool hasFrameCount = false;
    int64_t frameCount = 0;
    std::vector<WfdbSignalLine> signals;
};

// Parses the header text; where names the file in error messages. Fails with
// ORVOREC_E_HEADER or, for variants not read here, ORVOREC_E_FORMAT.
WfdbHeader ParseWfdbHeader(std::string_view text, const std::string& where);

// The storage formats this library decodes.
bool IsSupportedWfdbFormat(int format);

}  // namespace orvo::rec
