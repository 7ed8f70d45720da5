// Scoring detections against reference beats (the beat-by-beat comparison of
// ANSI/AAMI EC57: a detection within 150 ms of a reference beat matches it),
// rates, and the shape features measured on a clean signal.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvo_rhythms.h"

namespace orvo::test {

struct Score {
    int truePositives = 0;
    int falseNegatives = 0;
    int falsePositives = 0;
    std::vector<double> missed;  // reference beats without a detection
    std::vector<double> extra;   // detections without a beat
    // Mean rates over the window: of the beats from the first to the last, and
    // of the detections from the one that matched the first beat to the one
    // that matched the last.
    double annotatedRate = 0.0;
    double detectedRate = 0.0;
    double Sensitivity() const;           // TP / (TP + FN)
    double PositivePredictivity() const;  // TP / (TP + FP)
    std::string Describe() const;
};

constexpr double kMatchWindowS = 0.150;

// Only beats and detections within [from, to) count.
Score ScoreBeats(const std::vector<double>& reference, const std::vector<double>& detected, double from, double to);

// 60 x (n - 1) / (last - first) of the times within [from, to).
double MeanRate(const std::vector<double>& times, double from, double to);

// Strips as the tests use them.
struct StripFree {
    void operator()(ORVORhyStrip* strip) const { ORVORhyStripFree(strip); }
};
using StripPtr = std::unique_ptr<ORVORhyStrip, StripFree>;

using SettingValues = std::map<std::string, double>;

// A strip of one rhythm with settings by name over its defaults.
StripPtr RhythmStrip(const char* rhythm, const SettingValues& values, double seconds);
// The rhythm's defaults with the values set.
ORVORhySettings RhythmSettings(const char* rhythm, const SettingValues& values);

std::vector<ORVORecAnnotation> AnnotationsOf(const ORVORhyStrip* strip);
// The times of the beat annotations.
std::vector<double> BeatTimes(const std::vector<ORVORecAnnotation>& annotations);
std::vector<ORVORhyBeat> BeatsOf(const ORVORhyStrip* strip);
// The main channel (or the DC channel) rendered at rate.
std::vector<double> RenderMain(const ORVORhyStrip* strip, double rate);
std::vector<double> RenderDc(const ORVORhyStrip* strip, double rate);

// Block averages of samples from fromRate down to toRate (a whole divisor).
std::vector<double> AverageDown(const std::vector<double>& samples, double fromRate, double toRate);

// Shape features of the beat whose largest deflection lies at sample r, on a
// clean signal: the QRS onset is the end of the last flat stretch (5 ms
// without change) before r, the J point the start of the first one after
// it, the P onset the end of the flat stretch before the P wave that
// precedes the PR segment, the T end the start of the first flat stretch
// after the T wave. Seconds; negative when not found.
struct Shape {
    double qrsOnset = -1.0;
    double jPoint = -1.0;
    double pOnset = -1.0;
    double tEnd = -1.0;  // the first flat stretch after the one at the J point
    double QrsWidth() const { return jPoint - qrsOnset; }
    double Pr() const { return qrsOnset - pOnset; }
};
Shape MeasureShape(const std::vector<double>& samples, double rate, double rTime);

// Expects the QRS width (and, when prMs > 0, the PR interval) of beats
// first..last-1 within toleranceMs.
void ExpectShapes(const std::vector<double>& samples, double rate, const std::vector<double>& beats, size_t first,
                  size_t last, double qrsMs, double prMs, double toleranceMs);

}  // namespace orvo::test
