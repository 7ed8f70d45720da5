/*
 * Names five noise kinds, checks their amplitude and frequency, and draws them into a Canvas's
 * main channel. RenderArtifact picks a drawing per kind; muscle noise and electrode motion have
 * their own helpers. Lead-off draws nothing there; SilenceLeadOff instead zeroes its span. Every
 * random draw starts from the artifact's seed, so the same artifact redraws identically. Muscle
 * noise also passes through the Biquad filters.
 */
#include "rhythms/artifacts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rhythms/error.h"
#include "rhythms/random.h"
#include "rhythms/settings.h"

namespace orvo::rhy {

namespace {

// This is 2π, used to turn hertz into radians per second.
constexpr double kTwoPi = 6.283185307179586;

// A kind's number is its index in this array. The ORVORHY_ARTIFACT_* constants tested below must
// index the same entries, or the names and drawings will not match.
const char* const kNames[] = {"muscle", "electrode_motion", "baseline_wander", "mains", "lead_off"};
// The count follows the array, which holds five names.
constexpr int kKinds = sizeof kNames / sizeof kNames[0];

constexpr double kWanderHz = 0.3;
constexpr double kMaxAmplitudeMv = 5.0;
constexpr double kMainsHz = 50.0;

// Second-order Butterworth sections (bilinear transform with prewarping).
class Biquad {
public:
    // The cutoff is in hertz and the rate in samples per second. The cutoff must stay below
    // rate/2, because tan grows without bound as the cutoff nears it.
    static Biquad LowPass(double cutoff, double rate) { return Make(cutoff, rate, false); }
    static Biquad HighPass(double cutoff, double rate) { return Make(cutoff, rate, true); }
    // This is direct form I. Each call advances one sample, and the two previous inputs and
    // outputs carry between calls, so samples must be fed in order through one filter object.
    double Step(double x)
    {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    static Biquad Make(double cutoff, double rate, bool high)
    {
        // k is the prewarped tan(π·cutoff/rate), and q = 1/√2 gives the Butterworth response.
        // Worked example for cutoff = rate/4: k = 1, norm = 1/(2+√2) ≈ 0.293. The low-pass then
        // gets b0 ≈ 0.293, b1 ≈ 0.586, a1 = 0 and a2 ≈ 0.172.
        const double k = std::tan(3.141592653589793 * cutoff / rate);
        const double q = std::sqrt(0.5);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        Biquad f;
        f.b0_ = high ? norm : k * k * norm;
        f.b1_ = high ? -2.0 * norm : 2.0 * f.b0_;
        f.b2_ = f.b0_;
        f.a1_ = 2.0 * (k * k - 1.0) * norm;
        f.a2_ = (1.0 - k / q + k * k) * norm;
        return f;
    }
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    // This holds the filter memory, which starts at zero, so the first outputs ramp up from rest.
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Muscle: white noise through a 20..150 Hz band-pass (below 0.4 x the rate
// at low rates), scaled to the RMS asked for.
constexpr double kMuscleLowHz = 20.0;
// The upper band edge is capped at 0.4 × rate, which keeps the low-pass cutoff below rate/2.
constexpr double kMuscleHighHz = 150.0;

// The noise is made for the whole artifact (so that a part of it drawn
// alone is the same part) and scaled by its RMS over the whole.
void RenderMuscle(const Canvas& canvas, const Artifact& a)
{
    // first is clamped to sample 0, but the noise still spans the whole artifact. The canvas
    // window is applied only when the noise is added.
    const int64_t first = std::max<int64_t>(0, canvas.At(a.start));
    const int64_t end = canvas.At(a.start + a.seconds);
    // Nothing is drawn if the artifact has no samples or lies wholly outside [canvas.first,
    // canvas.End()).
    if (end <= first || end <= canvas.first || first >= canvas.End())
        return;
    Random random(a.seed);
    Biquad high = Biquad::HighPass(kMuscleLowHz, canvas.rate);
    Biquad low = Biquad::LowPass(std::min(kMuscleHighHz, 0.4 * canvas.rate), canvas.rate);
    std::vector<double> noise(static_cast<size_t>(end - first));
    double power = 0.0;
    for (auto& value : noise) {
        value = low.Step(high.Step(random.Normal()));
        power += value * value;
    }
    // end > first holds here, so the division has a nonzero count.
    const double rms = std::sqrt(power / static_cast<double>(noise.size()));
    // Zero noise gives a scale of 0 rather than a division by zero. For example, amplitude 0.1 mV
    // with an RMS of 0.5 gives a scale of 0.2, so the result's RMS is 0.1 mV.
    const double scale = rms > 0.0 ? a.amplitude / rms : 0.0;
    // Only the samples inside the canvas window are added. Each one reads the noise at its offset
    // from first.
    for (int64_t k = std::max(first, canvas.first); k < std::min(end, canvas.End()); ++k)
        canvas.Main(k) += scale * noise[static_cast<size_t>(k - first)];
}

// Electrode motion: at random moments (one a second on average) the
// baseline jumps by up to the amplitude and swings at 1.5 Hz, both settling
// within a second or two.
constexpr double kMotionEventsPerSecond = 1.0;
// This is the time constant of the step's decay. At t = 1 s the step has fallen to e^-2 ≈ 0.135 of
// its size.
constexpr double kMotionRecoveryS = 0.5;
constexpr double kMotionSwingHz = 1.5;
constexpr double kMotionSwingDecayS = 0.4;
// Each event is drawn for at most 3 s after its moment and never past the artifact's end.
constexpr double kMotionSpanS = 3.0;

void RenderElectrodeMotion(const Canvas& canvas, const Artifact& a)
{
    const int64_t first = canvas.Index(a.start);
    const int64_t end = canvas.Index(a.start + a.seconds);
    Random random(a.seed);
    const double stop = a.start + a.seconds;
    // The events are drawn from the artifact start whatever part the canvas holds, so the random
    // sequence, and with it every event, comes out the same for any window. The first event falls
    // within 0.1 s of the start.
    for (double at = a.start + 0.1 * random.Uniform(); at < stop; at += random.Exponential() / kMotionEventsPerSecond) {
        // The jump lies within ±amplitude and the swing within ±amplitude/2.
        const double step = a.amplitude * random.Uniform(-1.0, 1.0);
        const double swing = 0.5 * a.amplitude * random.Uniform(-1.0, 1.0);
        const int64_t eventEnd = std::min(end, canvas.Index(at + kMotionSpanS));
        for (int64_t k = std::max(first, canvas.Index(at)); k < eventEnd; ++k) {
            const double t = canvas.Time(k) - at;
            canvas.Main(k) += step * std::exp(-t / kMotionRecoveryS) +
                              swing * std::sin(kTwoPi * kMotionSwingHz * t) * std::exp(-t / kMotionSwingDecayS);
        }
    }
}

}  // namespace

// Any kind outside 0..kKinds-1 yields null, which callers use as the test for an unknown kind.
const char* ArtifactName(int kind)
{
    return kind >= 0 && kind < kKinds ? kNames[kind] : nullptr;
}

int FindArtifactKind(const char* name)
{
    // A null name never matches, so it yields -1.
    for (int kind = 0; kind < kKinds; ++kind)
        if (name != nullptr && std::strcmp(name, kNames[kind]) == 0)
            return kind;
    return -1;
}

double DefaultArtifactFrequency(int kind)
{
    if (kind == ORVORHY_ARTIFACT_BASELINE_WANDER)
        return kWanderHz;
    if (kind == ORVORHY_ARTIFACT_MAINS)
        return kMainsHz;
    return 0.0;
}

// Only wander and mains have a frequency range; any other kind gets its frequency back unchecked.
// Worked example: mains with frequency 0 becomes 50; 60 passes; 30 fails. The negated tests reject
// NaN.
double CheckedArtifactFrequency(int kind, double amplitude, double frequency)
{
    if (ArtifactName(kind) == nullptr)
        Fail(ORVORHY_E_RANGE, "no artifact kind " + std::to_string(kind));
    if (!(amplitude >= 0.0 && amplitude <= kMaxAmplitudeMv))
        Fail(ORVORHY_E_RANGE,
             std::string(ArtifactName(kind)) + ": amplitude " + FormatNumber(amplitude) + " mV is outside 0..5");
    const double chosen = frequency != 0.0 ? frequency : DefaultArtifactFrequency(kind);
    const bool wander = kind == ORVORHY_ARTIFACT_BASELINE_WANDER;
    const bool mains = kind == ORVORHY_ARTIFACT_MAINS;
    if ((wander && !(chosen >= 0.05 && chosen <= 2.0)) || (mains && !(chosen >= 40.0 && chosen <= 70.0)))
        Fail(ORVORHY_E_RANGE, std::string(ArtifactName(kind)) + ": frequency " + FormatNumber(chosen) +
                                  " Hz is outside " + (wander ? "0.05..2" : "40..70"));
    return chosen;
}

// first and end are used only by the wander and mains cases; the two helpers work out their own
// spans. Lead-off falls to the default case and draws nothing here.
void RenderArtifact(const Canvas& canvas, const Artifact& a)
{
    const int64_t first = canvas.Index(a.start);
    const int64_t end = canvas.Index(a.start + a.seconds);
    switch (a.kind) {
    case ORVORHY_ARTIFACT_MUSCLE:
        RenderMuscle(canvas, a);
        break;
    case ORVORHY_ARTIFACT_ELECTRODE_MOTION:
        RenderElectrodeMotion(canvas, a);
        break;
    case ORVORHY_ARTIFACT_BASELINE_WANDER: {
        // Breathing-like swings whose size varies slowly (by up to 30 %).
        const double phase = Random(a.seed).Uniform(0.0, kTwoPi);
        for (int64_t k = first; k < end; ++k) {
            const double t = canvas.Time(k);
            // size runs from 0.7 to 1.0 with a 20 s period. amplitude/2 is the peak, so the
            // peak-to-peak value is the amplitude times size.
            const double size = 0.85 + 0.15 * std::sin(kTwoPi * 0.05 * t);
            canvas.Main(k) += a.amplitude / 2.0 * size * std::sin(kTwoPi * a.frequency * t + phase);
        }
        break;
    }
    case ORVORHY_ARTIFACT_MAINS:
        // There is no phase term and absolute canvas time is used, so the hum keeps its phase
        // across separate renders.
        for (int64_t k = first; k < end; ++k)
            canvas.Main(k) += a.amplitude / 2.0 * std::sin(kTwoPi * a.frequency * canvas.Time(k));
        break;
    default:
        break;
    }
}

// This assigns zero instead of adding, so anything drawn into the span before it is wiped. It must
// run after all other drawing for the silence to hold. The DC channel is zeroed too, when it
// exists.
void SilenceLeadOff(const Canvas& canvas, const Artifact& a)
{
    const int64_t end = canvas.Index(a.start + a.seconds);
    for (int64_t k = canvas.Index(a.start); k < end; ++k) {
        canvas.Main(k) = 0.0;
        if (canvas.dc != nullptr)
            canvas.Dc(k) = 0.0;
    }
}

}  // namespace orvo::rhy
