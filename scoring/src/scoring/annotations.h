// What one file says about a record, as the scoring reads it: beats with
// their WFDB codes, rhythm changes, ventricular flutter/fibrillation marks,
// heart rates, and where the record ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scoring/time_base.h"

namespace orvo::score {

struct Beat {
    Nanos time = 0;
    int code = 0;       // WFDB code
    int beatClass = 0;  // ORVOSCORE_CLASS_N .. _Q
};

struct RhythmChange {
    Nanos time = 0;
    std::string label;  // "(AFIB", "(N", ...
};

struct VfMark {
    Nanos time = 0;
    bool start = false;  // "[" (true) or "]"
};

struct HeartRate {
    Nanos time = 0;
    double bpm = 0.0;
};

struct Annotations {
    std::string source;       // the path, for messages and the report
    std::string recording;    // the recording beside it that shows what was played ("" when none)
    std::vector<Beat> beats;  // in time order, as are the lists below
    std::vector<RhythmChange> rhythms;
    std::vector<VfMark> vfMarks;
    std::vector<HeartRate> heartRates;  // a test of heart rates
    std::optional<Nanos> recordEnd;     // from a header; else unknown
    Nanos lastAnnotation = 0;           // the time of the last annotation of any kind

    bool MarksRhythms() const { return !rhythms.empty() || !vfMarks.empty(); }
    bool HoldsHeartRatesOnly() const { return !heartRates.empty() && beats.empty(); }
};

// Adds one WFDB annotation (a beat, a rhythm change or a VF mark; anything
// else is only counted towards lastAnnotation); label is the rhythm change's
// auxiliary text.
void AddAnnotation(Annotations& annotations, Nanos time, int code, const std::string& label);

// Puts every list in time order (stable: equal times keep the file's order).
void SortByTime(Annotations& annotations);

}  // namespace orvo::score
