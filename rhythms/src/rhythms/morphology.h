// QRS shapes: a polyline over the QRS duration in units of the amplitude,
// ending at the ST level. The normal one is the ECG model's own (R at 7/16
// of the duration reaching 0.875, S at 15/16 reaching -0.125), so a normal
// beat is the beat of output function 8.
#pragma once

#include <vector>

namespace orvo::rhy {

struct Vertex {
    double at;     // share of the QRS duration, 0..1
    double value;  // share of the amplitude
};

struct Morphology {
    const char* name;
    std::vector<Vertex> vertices;  // from (0, 0); the last segment runs to (1, ST level)
    double qrsMs;                  // width when inserted into another rhythm
    double tShare;                 // T-wave height as a share of the amplitude (wide complexes)
    double stShare;                // ST level as a share of the amplitude (wide complexes)
    // The vertex of the largest deflection: the annotated instant.
    double FiducialShare() const;
};

// ORVORHY_QRS_...; NULL for an unknown number.
const Morphology* FindMorphology(int morphology);

}  // namespace orvo::rhy
