/*
 * Test helpers that build strips from named rhythm settings, read back their beats and
 * annotations, and judge the results. ScoreBeats pairs each reference time with the nearest unused
 * detection within kMatchWindowS, counts only pairs inside a time window, and fills a Score that
 * reports sensitivity, positive predictivity and the first missed and extra times. MeasureShape
 * finds the QRS onset, J point, T end and P onset on rendered samples by walking outward from the
 * R sample with FindFlat and FindChange. Both rely on the baseline being exactly constant between
 * waves, with steps of at most 1e-6 mV. ExpectShapes applies MeasureShape beat by beat.
 */
#include "beat_scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvo::test {

// With nothing to count, both ratios return 1.0, so an empty window scores as perfect instead of
// dividing by zero.
double Score::Sensitivity() const
{
    const int total = truePositives + falseNegatives;
    return total > 0 ? static_cast<double>(truePositives) / total : 1.0;
}

double Score::PositivePredictivity() const
{
    const int total = truePositives + falsePositives;
    return total > 0 ? static_cast<double>(truePositives) / total : 1.0;
}

// Reuses one 160-byte buffer. It lists at most five missed and five extra times; the first of each
// list is prefixed with "; missed" or "; extra" and the later ones with a comma.
std::string Score::Describe() const
{
    char text[160];
    std::snprintf(text, sizeof text, "TP %d, FN %d, FP %d: Se %.2f %%, +P %.2f %%", truePositives, falseNegatives,
                  falsePositives, 100.0 * Sensitivity(), 100.0 * PositivePredictivity());
    std::string described = text;
    const auto list = [&](const char* what, const std::vector<double>& times) {
        for (size_t i = 0; i < times.size() && i < 5; ++i) {
            std::snprintf(text, sizeof text, "%s %s at %.3f s", i == 0 ? ";" : ",", i == 0 ? what : "", times[i]);
            described += text;
        }
    };
    list("missed", missed);
    list("extra", extra);
    return described;
}

Score ScoreBeats(const std::vector<double>& reference, const std::vector<double>& detected, double from, double to)
{
    // Beats and detections are matched everywhere; only those within the
    // window are counted, so nothing at its edges counts twice or not at all.
    std::vector<bool> used(detected.size(), false);
    Score score;
    // If nothing in the window matches, these stay inverted. MeanRate then finds no times in the
    // range and returns 0.
    double firstMatch = 1e300, lastMatch = -1e300;
    // Greedy in reference order: each reference takes the closest detection still unused. On equal
    // distances the strict < keeps the lower index.
    for (double r : reference) {
        int best = -1;
        for (size_t i = 0; i < detected.size(); ++i)
            if (!used[i] && std::fabs(detected[i] - r) <= kMatchWindowS &&
                (best < 0 || std::fabs(detected[i] - r) < std::fabs(detected[static_cast<size_t>(best)] - r)))
                best = static_cast<int>(i);
        if (best >= 0)
            used[static_cast<size_t>(best)] = true;
        if (r < from || r >= to)
            continue;
        if (best < 0) {
            ++score.falseNegatives;
            score.missed.push_back(r);
        } else {
            ++score.truePositives;
            firstMatch = std::min(firstMatch, detected[static_cast<size_t>(best)]);
            lastMatch = std::max(lastMatch, detected[static_cast<size_t>(best)]);
        }
    }
    for (size_t i = 0; i < detected.size(); ++i)
        if (!used[i] && detected[i] >= from && detected[i] < to) {
            ++score.falsePositives;
            score.extra.push_back(detected[i]);
        }
    score.annotatedRate = MeanRate(reference, from, to);
    // nextafter turns the half-open range into one that includes lastMatch itself. The detected
    // rate spans only from the first to the last matched detection, so extras outside that span do
    // not stretch it.
    score.detectedRate = MeanRate(detected, firstMatch, std::nextafter(lastMatch, 1e300));
    return score;
}

// Returns beats per minute from the intervals between the first and last time in [from, to). For
// example, 0, 1 and 2 s give 60 × 2 / 2 = 60. Times must be in ascending order, because front and
// back are taken as the span.
double MeanRate(const std::vector<double>& times, double from, double to)
{
    std::vector<double> in;
    for (double t : times)
        if (t >= from && t < to)
            in.push_back(t);
    if (in.size() < 2)
        return 0.0;
    return 60.0 * static_cast<double>(in.size() - 1) / (in.back() - in.front());
}

// Starts from the rhythm's defaults and applies each override by name. Failures are recorded with
// EXPECT, and the settings are returned anyway.
ORVORhySettings RhythmSettings(const char* rhythm, const SettingValues& values)
{
    ORVORhySettings settings{};
    EXPECT_EQ(ORVORhyDefaultSettings(ORVORhyFindRhythm(rhythm), &settings), ORVORHY_OK) << rhythm;
    for (const auto& [name, value] : values)
        EXPECT_EQ(ORVORhySetSetting(&settings, name.c_str(), value), ORVORHY_OK) << name << ": " << ORVORhyLastError();
    return settings;
}

StripPtr RhythmStrip(const char* rhythm, const SettingValues& values, double seconds)
{
    const ORVORhySettings settings = RhythmSettings(rhythm, values);
    StripPtr strip(ORVORhyStripCreate());
    EXPECT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm(rhythm), &settings, seconds), ORVORHY_OK)
        << ORVORhyLastError();
    return strip;
}

std::vector<ORVORecAnnotation> AnnotationsOf(const ORVORhyStrip* strip)
{
    std::vector<ORVORecAnnotation> out(static_cast<size_t>(ORVORhyAnnotationCount(strip)));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(ORVORhyGetAnnotation(strip, static_cast<int64_t>(i), &out[i]), ORVORHY_OK);
    return out;
}

std::vector<double> BeatTimes(const std::vector<ORVORecAnnotation>& annotations)
{
    std::vector<double> times;
    for (const auto& a : annotations)
        if (a.isBeat)
            times.push_back(a.onset);
    return times;
}

std::vector<ORVORhyBeat> BeatsOf(const ORVORhyStrip* strip)
{
    std::vector<ORVORhyBeat> beats(static_cast<size_t>(ORVORhyBeatCount(strip)));
    for (size_t i = 0; i < beats.size(); ++i)
        EXPECT_EQ(ORVORhyGetBeat(strip, static_cast<int64_t>(i), &beats[i]), ORVORHY_OK);
    return beats;
}

namespace {

// Renders both outputs into equal buffers and returns the second when dc is set, otherwise the
// first.
std::vector<double> Render(const ORVORhyStrip* strip, double rate, bool dc)
{
    const int64_t count = ORVORhySampleCount(strip, rate);
    std::vector<double> main(static_cast<size_t>(count)), other(static_cast<size_t>(count));
    EXPECT_EQ(ORVORhyRender(strip, rate, main.data(), other.data(), count), ORVORHY_OK) << ORVORhyLastError();
    return dc ? other : main;
}

// A flat stretch must last 5 ms; the searches reach 350 ms from their start.
constexpr double kFlatS = 0.005;
constexpr double kFlatStep = 1e-6;  // mV between samples: no change
constexpr double kSearchS = 0.35;

// Sample i is flat when it equals the one before within kFlatStep. Index 0 has no predecessor and
// is never flat.
bool FlatAt(const std::vector<double>& x, size_t i)
{
    return i > 0 && i < x.size() && std::fabs(x[i] - x[i - 1]) <= kFlatStep;
}

// Walking from 'from' in direction step, the first sample where a flat
// stretch of at least kFlatS (from the walker's side) ends or begins.
long FindFlat(const std::vector<double>& x, double rate, long from, int step, long limit)
{
    // At 1000 samples/s, need = 5. After need flat samples in a row it returns the first of them
    // in walking order, the end nearest the start. Walking down from 100 with flat samples 95 to
    // 91, it returns 91 + 4 = 95. The limit is exclusive, and the walk stops before index 0.
    const long need = std::lround(kFlatS * rate);
    long run = 0;
    for (long i = from; i != limit && i > 0 && i < static_cast<long>(x.size()); i += step) {
        run = FlatAt(x, static_cast<size_t>(i)) ? run + 1 : 0;
        if (run >= need)
            return i - step * (need - 1);
    }
    return -1;
}

// Walking from 'from' in direction step until the signal starts to change.
long FindChange(const std::vector<double>& x, long from, int step, long limit)
{
    // Returns the first sample not flat in walking order, or −1 if the limit or an edge comes
    // first.
    for (long i = from; i != limit && i > 0 && i < static_cast<long>(x.size()); i += step)
        if (!FlatAt(x, static_cast<size_t>(i)))
            return i;
    return -1;
}

}  // namespace

std::vector<double> RenderMain(const ORVORhyStrip* strip, double rate)
{
    return Render(strip, rate, false);
}

std::vector<double> RenderDc(const ORVORhyStrip* strip, double rate)
{
    return Render(strip, rate, true);
}

std::vector<double> AverageDown(const std::vector<double>& samples, double fromRate, double toRate)
{
    // The block is fromRate / toRate rounded, so 40000 to 1000 averages blocks of 40. A partial
    // block at the end is dropped.
    const auto block = static_cast<size_t>(std::lround(fromRate / toRate));
    std::vector<double> out;
    for (size_t i = 0; i + block <= samples.size(); i += block) {
        double sum = 0.0;
        for (size_t k = 0; k < block; ++k)
            sum += samples[i + k];
        out.push_back(sum / static_cast<double>(block));
    }
    return out;
}

void ExpectShapes(const std::vector<double>& samples, double rate, const std::vector<double>& beats, size_t first,
                  size_t last, double qrsMs, double prMs, double toleranceMs)
{
    // Checks beats with index in [first, last). A prMs of 0 or less skips the PR check. The
    // ASSERTs return from ExpectShapes only, not from the calling test.
    for (size_t i = first; i < last && i < beats.size(); ++i) {
        SCOPED_TRACE("beat at " + std::to_string(beats[i]) + " s");
        const Shape shape = MeasureShape(samples, rate, beats[i]);
        ASSERT_GE(shape.qrsOnset, 0.0);
        ASSERT_GE(shape.jPoint, 0.0);
        EXPECT_NEAR(shape.QrsWidth() * 1000.0, qrsMs, toleranceMs);
        if (prMs > 0.0) {
            ASSERT_GE(shape.pOnset, 0.0);
            EXPECT_NEAR(shape.Pr() * 1000.0, prMs, toleranceMs);
        }
    }
}

// Returns early when a search fails, leaving the remaining fields at Shape's defaults.
Shape MeasureShape(const std::vector<double>& x, double rate, double rTime)
{
    Shape shape;
    const long r = std::lround(rTime * rate);
    const long reach = std::lround(kSearchS * rate);
    // Before the R wave: the flat stretch that ends at the QRS onset.
    const long onsetFlat = FindFlat(x, rate, r, -1, r - reach);
    if (onsetFlat < 0)
        return shape;
    shape.qrsOnset = (onsetFlat + 0.0) / rate;
    // Sample onsetFlat is the last of the stretch (x[onsetFlat] == x[onsetFlat - 1]).
    const long j = FindFlat(x, rate, r, +1, r + reach);
    if (j >= 0) {
        shape.jPoint = (j - 1.0) / rate;
        // The T wave must begin within 700 ms (twice the reach) after the J point's flat stretch,
        // and its end is the next flat stretch after that.
        const long tStart = FindChange(x, j, +1, j + 2 * reach);
        const long tEnd = tStart >= 0 ? FindFlat(x, rate, tStart, +1, tStart + 2 * reach) : -1;
        if (tEnd >= 0)
            shape.tEnd = (tEnd - 1.0) / rate;
    }
    // Before the QRS: through the PR segment, the P wave, to the flat baseline.
    const long pEnd = FindChange(x, onsetFlat, -1, onsetFlat - reach);
    if (pEnd < 0)
        return shape;
    const long pStart = FindFlat(x, rate, pEnd, -1, pEnd - reach);
    if (pStart >= 0)
        shape.pOnset = (pStart + 0.0) / rate;
    return shape;
}

}  // namespace orvo::test
