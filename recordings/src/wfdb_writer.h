// Writing a WFDB record in format 16: the header, the interleaved signal
// file and, when there are any, an annotation file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mit_annotations.h"

namespace orvo::rec {

struct WfdbOutputSignal {
    std::string description;
    std::string units = "mV";
    double gain = 0.0;              // stored units per physical unit
    std::vector<int16_t> samples;   // stored values, the same count for every signal
};

// Writes NAME.hea, NAME.dat and (with annotations) NAME.atr beside headerPath
// ("dir/NAME.hea"). Fails with ORVOREC_E_ARGUMENT for a record name that WFDB
// does not take, ORVOREC_E_WRITE when a file cannot be written.
void WriteWfdbRecord(const std::string& headerPath, double frameRate, const std::vector<WfdbOutputSignal>& signals,
                     const std::vector<MitAnnotation>& annotations);

// Writes bytes to path, replacing it; ORVOREC_E_WRITE on failure.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace orvo::rec
