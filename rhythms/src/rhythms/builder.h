// What a rhythm generator works with: the strip it appends to, the step's
// settings and time span, a random source, and helpers that make beats with
// the adapted intervals.
#pragma once

#include <string>

#include "rhythms/adaptation.h"
#include "rhythms/random.h"
#include "rhythms/settings.h"
#include "rhythms/strip.h"

namespace orvo::rhy {

// Annotation codes the generators use (WFDB).
enum BeatCode {
    kNormal = 1,
    kLbbb = 2,
    kRbbb = 3,
    kPvc = 5,
    kFusion = 6,
    kPac = 8,
    kVentricularEscape = 10,
    kNodalEscape = 11,
    kPaced = 12,
    kPacedFusion = 38,
    kRonT = 41,
};
constexpr int kCodeRhythm = 28;
constexpr int kCodeVfOn = 32;
constexpr int kCodeVfOff = 33;

class StepBuilder {
public:
    StepBuilder(Strip& strip, const Settings& settings, double start, double end)
        : strip(strip), settings(settings), start(start), end(end), random(PartSeed(settings.seed, strip.parts++))
    {}

    Strip& strip;
    const Settings& settings;
    const double start;
    const double end;
    Random random;

    double Rr() const { return 60.0 / settings.bpm; }

    // The first QRS onset of the step: one RR after the strip's last beat
    // but not before the step starts; lead after the start when the strip has
    // no beat yet (so that the first P wave lies within the strip).
    double FirstQrs(double rr, double lead) const;

    // A beat of the given shape at onset, its intervals adapted to rr (its
    // QRS width to widthRr when given: an irregular rhythm's mean). Normal
    // beats take the settings' QRS, ST and T; the others their morphology's
    // width (or the settings' when it is the rhythm's own), ST and T.
    Beat MakeBeat(double onset, int morphology, int code, double rr, bool withP, bool ownWidth = false,
                  double widthRr = 0.0) const;
    Beat Normal(double onset, double rr) const { return MakeBeat(onset, ORVORHY_QRS_NORMAL, kNormal, rr, true); }

    // Adds the beat when its onset lies within the step.
    void Add(const Beat& beat);
    // An atrial wave that conducts nothing (or is not part of a beat).
    void AddP(double onset, double rr, double heightShare = 1.0);
    void AddPulse(double time);
    // A pacing pulse's start for a wave that begins at onset.
    double PulseStart(double onset) const;
    void Mark(double time, int code, const std::string& aux = "");
    // A rhythm change at time, unless the label is already in force.
    void Label(double time, const std::string& label);
    // The QT of a beat: from its onset to the end of its T wave.
    static double Qt(const Beat& beat) { return beat.End() - beat.time; }
};

}  // namespace orvo::rhy
