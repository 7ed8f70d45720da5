// Writing an EDF+ file through EDFlib.
#pragma once

#include <ctime>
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
    std::vector<double> samples;  // physical values, the same count for every signal
};

struct EdfOutputAnnotation {
    double onset = 0.0;  // s
    std::string text;
};

// Writes the signals at rate samples/s in data records of recordSamples
// samples (the last one filled up with its last value), with the annotations
// and start time. ORVOREC_E_WRITE when EDFlib refuses.
void WriteEdfPlus(const std::string& path, double rate, int recordSamples, const std::vector<EdfOutputSignal>& signals,
                  const std::vector<EdfOutputAnnotation>& annotations, std::time_t start);

}  // namespace orvo::rec
