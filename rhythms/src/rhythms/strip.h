// A strip: beats, extra atrial waves, pacing pulses without capture,
// background activity (fibrillation, flutter), artifacts and marks, all in
// seconds from the strip start. Samples and annotations are derived from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvo_rhythms.h"

namespace orvo::rhy {

// A ventricular complex with its P wave and pacing pulses (seconds, mV).
struct Beat {
    double time = 0.0;  // QRS onset
    int code = 1;
    int morphology = ORVORHY_QRS_NORMAL;
    double qrs = 0.1;
    double amplitude = 1.0;
    double st = 0.0;
    double stDuration = 0.07;
    double t = 0.2;
    double tDuration = 0.18;
    double p = 0.0;  // 0: no P wave
    double pDuration = 0.1;
    double pr = 0.16;  // P onset to QRS onset; negative: after the onset
    double atrialPacing = 0.0;
    double ventricularPacing = 0.0;
    double pacingWidth = 0.002;
    double overshoot = 0.0;
    double overshootTc = 0.0;

    double Fiducial() const;
    double End() const { return time + qrs + stDuration + tDuration; }
};

struct AtrialWave {
    double onset;
    double duration;
    double amplitude;
};

// A pacing pulse that captures nothing (annotated ^).
struct Pulse {
    double time;  // start of the pulse
    double amplitude;
    double width;
    double overshoot;
    double overshootTc;
};

// Activity that is not made of beats.
struct Background {
    enum class Kind { Fibrillation, Flutter, VentricularFibrillation };
    Kind kind;
    double start;
    double end;
    double amplitude;  // f waves: the sawtooth's a; flutter: peak-to-peak; VF: peak-to-peak
    double frequency;  // Hz
    uint64_t seed;
};

struct Artifact {
    int kind;  // ORVORHY_ARTIFACT_...
    double start;
    double seconds;
    double amplitude;
    double frequency;
    uint64_t seed;
};

// An annotation that is not a beat: a rhythm change, VF on or off, a note.
struct Mark {
    double time;
    int code;
    int subtype;
    std::string aux;
};

struct Strip {
    double duration = 0.0;
    std::vector<Beat> beats;  // in time order
    std::vector<AtrialWave> atrialWaves;
    std::vector<Pulse> pulses;
    std::vector<Background> backgrounds;
    std::vector<Artifact> artifacts;
    std::vector<Mark> marks;
    std::string label;   // the rhythm label in force at the end
    uint64_t parts = 0;  // parts made so far (their random seeds differ)

    // The onset of the last beat, or -infinity.
    double LastQrs() const;
    void AddBeat(const Beat& beat);  // keeps the time order
    void SortBeats();
};

// Every annotation in time order (docs of ORVORhyGetAnnotation).
std::vector<ORVORecAnnotation> Annotations(const Strip& strip);

// Samples first..first+count-1 at rate; dc may be null.
void Render(const Strip& strip, double rate, int64_t first, double* main, double* dc, int64_t count);

}  // namespace orvo::rhy
