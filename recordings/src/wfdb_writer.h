// Writing a WFDB record in format 16: the header, the interleaved signal
// file and, when there are any, an annotation file. The samples are taken one
// by one as they are written, so a long record needs no copy in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mit_annotations.h"

namespace orvo::rec {

struct WfdbOutputSignal {
    std::string description;
    std::string units = "mV";
    double gain = 0.0;                        // stored units per physical unit
    std::function<int16_t(int64_t)> stored;  // the stored value of frame k
};

// Writes NAME.hea, NAME.dat (frames frames) and, with annotations, NAME.atr
// beside headerPath ("dir/NAME.hea"). Fails with ORVOREC_E_ARGUMENT for a
// record name that WFDB does not take, ORVOREC_E_WRITE when a file cannot be
// written.
void WriteWfdbRecord(const std::string& headerPath, double frameRate, int64_t frames,
                     const std::vector<WfdbOutputSignal>& signals, const std::vector<MitAnnotation>& annotations);

}  // namespace orvo::rec
