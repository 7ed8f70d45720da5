#include "rhythms/backgrounds.h"

#include <cmath>

#include "rhythms/random.h"

namespace orvo::rhy {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// f waves after the sawtooth model of Stridh and Sornmo (IEEE Trans Biomed
// Eng 2001;48:105-111): harmonics of a fundamental whose frequency and
// amplitude are modulated slowly,
//   x(t) = -sum_i a_i(t) sin(i theta(t)),  a_i(t) = 2/(i pi) (a + da sin(2 pi fa t)),
//   theta(t) = 2 pi f0 t + (df/ff) sin(2 pi ff t).
// Two harmonics, not three: the third sharpened the falling edge to half a
// QRS's slope, and where it met the end of a T wave detectors counted a beat.
constexpr int kHarmonics = 2;
constexpr double kFrequencyDeviationHz = 0.2;   // df
constexpr double kFrequencyModulationHz = 0.1;  // ff
constexpr double kAmplitudeDeviation = 0.2;     // da as a share of a
constexpr double kAmplitudeModulationHz = 0.3;  // fa

void RenderFibrillation(const Canvas& canvas, const Background& f)
{
    Random random(f.seed);
    const double phase = random.Uniform(0.0, kTwoPi);
    const int64_t end = canvas.Index(f.end);
    for (int64_t k = canvas.Index(f.start); k < end; ++k) {
        const double t = canvas.Time(k) - f.start;
        const double theta =
            phase + kTwoPi * f.frequency * t +
            kFrequencyDeviationHz / kFrequencyModulationHz * std::sin(kTwoPi * kFrequencyModulationHz * t);
        const double a = f.amplitude * (1.0 + kAmplitudeDeviation * std::sin(kTwoPi * kAmplitudeModulationHz * t));
        double x = 0.0;
        for (int i = 1; i <= kHarmonics; ++i)
            x -= 2.0 / (i * 3.141592653589793) * a * std::sin(i * theta);
        canvas.Main(k) += x;
    }
}

// Flutter waves: a sawtooth, negative as in the inferior leads: a slow
// downstroke over 70 % of the cycle, a quick return.
constexpr double kFlutterDownShare = 0.7;

void RenderFlutter(const Canvas& canvas, const Background& f)
{
    const int64_t end = canvas.Index(f.end);
    for (int64_t k = canvas.Index(f.start); k < end; ++k) {
        const double cycles = (canvas.Time(k) - f.start) * f.frequency;
        const double u = cycles - std::floor(cycles);
        const double x = u < kFlutterDownShare ? 0.5 - u / kFlutterDownShare
                                               : -0.5 + (u - kFlutterDownShare) / (1.0 - kFlutterDownShare);
        canvas.Main(k) += f.amplitude * x;
    }
}

// Ventricular fibrillation: an oscillation around the dominant frequency
// whose frequency (+-15 %) and amplitude (50..100 %) wander with slow random
// sinusoids, with a little second harmonic; peak-to-peak at most the amplitude.
struct SlowWander {
    double frequency[3];
    double phase[3];
    explicit SlowWander(Random& random)
    {
        for (int i = 0; i < 3; ++i) {
            frequency[i] = random.Uniform(0.1, 0.5);
            phase[i] = random.Uniform(0.0, kTwoPi);
        }
    }
    double At(double t) const  // -1..1
    {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i)
            sum += std::sin(kTwoPi * frequency[i] * t + phase[i]);
        return sum / 3.0;
    }
};

constexpr double kVfFrequencyDeviation = 0.15;
constexpr double kVfSecondHarmonic = 0.2;

void RenderVentricularFibrillation(const Canvas& canvas, const Background& f)
{
    Random random(f.seed);
    const SlowWander frequencyWander(random);
    const SlowWander amplitudeWander(random);
    const double harmonicPhase = random.Uniform(0.0, kTwoPi);
    double theta = random.Uniform(0.0, kTwoPi);
    // The phase is a running sum: it is followed from the episode's start
    // even where the buffers begin later.
    const int64_t end = canvas.Index(f.end);
    for (int64_t k = std::max<int64_t>(0, canvas.At(f.start)); k < end; ++k) {
        const double t = canvas.Time(k) - f.start;
        if (canvas.Holds(k)) {
            const double envelope = 0.75 + 0.25 * amplitudeWander.At(t);
            const double wave = std::sin(theta) + kVfSecondHarmonic * std::sin(2.0 * theta + harmonicPhase);
            canvas.Main(k) += f.amplitude / 2.0 * envelope * wave / (1.0 + kVfSecondHarmonic);
        }
        theta += kTwoPi * f.frequency * (1.0 + kVfFrequencyDeviation * frequencyWander.At(t)) / canvas.rate;
    }
}

}  // namespace

void RenderBackground(const Canvas& canvas, const Background& background)
{
    switch (background.kind) {
    case Background::Kind::Fibrillation:
        RenderFibrillation(canvas, background);
        break;
    case Background::Kind::Flutter:
        RenderFlutter(canvas, background);
        break;
    case Background::Kind::VentricularFibrillation:
        RenderVentricularFibrillation(canvas, background);
        break;
    }
}

}  // namespace orvo::rhy
