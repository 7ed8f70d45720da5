// Writing an EDF+ file through EDFlib. The samples are taken one by one as
// they are written, so a long file needs no copy in memory.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace orvo::rec {

struct EdfOutputSignal {
    std::string label;
    std::string units = "mV";
    double physicalMin = 0.0;
    double physicalMax = 0.0;
    int digitalMin = -32768;
    int digitalMax = 32767;
    std::function<double(int64_t)> sample;  // the physical value of sample k
};

struct EdfOutputAnnotation {
    double onset = 0.0;  // s
    std::string text;
};

// Writes count samples of each signal at rate samples/s in data records of
// recordSamples samples (the last one filled up with its last value), with
// the annotations and start time. ORVOREC_E_WRITE when EDFlib refuses.
void WriteEdfPlus(const std::string& path, double rate, int recordSamples, int64_t count,
                  const std::vector<EdfOutputSignal>& signals, const std::vector<EdfOutputAnnotation>& annotations,
                  std::time_t start);

}  // namespace orvo::rec
