/*
 * Converts a Comparison, counted in nanoseconds and matrix cells, into the C API's
 * ORVOScoreSummary, and that summary into JSON text. Summarize fills the summary first. ScoreJson
 * then reads every figure back from the summary and takes only the two names from the comparison,
 * so both arguments must come from the same score. Episode and heart-rate parts carry a computed
 * flag. Their ratios start as NaN, so a part that is absent or empty reports NaN rather than zero.
 * BeatLabel and DisagreementKind give the texts the report shows for each disagreement.
 */
#include "scoring/summary.h"

#include <cmath>
#include <limits>

#include "orvo_recordings.h"
#include "scoring/json_writer.h"
#include "scoring/statistics.h"

namespace orvo::score {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// With no comparison, computed stays 0 and every ratio stays NaN. Otherwise each ratio divides by
// its total through Ratio. For example, 1 s of overlap in 2 s of reference episodes gives a
// duration sensitivity of 0.5, and zero reference episodes give NaN.
ORVOScoreEpisodes SummarizeEpisodes(const std::optional<EpisodeComparison>& compared)
{
    ORVOScoreEpisodes e{};
    e.sensitivity = e.positivePredictivity = e.durationSensitivity = e.durationPositivePredictivity = kNaN;
    if (!compared)
        return e;
    e.computed = 1;
    e.referenceEpisodes = compared->referenceEpisodes;
    e.testEpisodes = compared->testEpisodes;
    e.detectedReferenceEpisodes = compared->detectedReferenceEpisodes;
    e.confirmedTestEpisodes = compared->confirmedTestEpisodes;
    // Durations become seconds before the ratios are taken, so the duration ratios are computed in
    // doubles.
    e.referenceSeconds = ToSeconds(compared->referenceDuration);
    e.testSeconds = ToSeconds(compared->testDuration);
    e.overlapSeconds = ToSeconds(compared->overlap);
    e.sensitivity = Ratio(static_cast<double>(e.detectedReferenceEpisodes), static_cast<double>(e.referenceEpisodes));
    e.positivePredictivity = Ratio(static_cast<double>(e.confirmedTestEpisodes), static_cast<double>(e.testEpisodes));
    e.durationSensitivity = Ratio(e.overlapSeconds, e.referenceSeconds);
    e.durationPositivePredictivity = Ratio(e.overlapSeconds, e.testSeconds);
    return e;
}

// Each mean is a sum divided by the count of compared rates. With none compared, Ratio gives NaN,
// and the square root of NaN stays NaN.
ORVOScoreHeartRate SummarizeHeartRate(const std::optional<HeartRateComparison>& compared)
{
    ORVOScoreHeartRate h{};
    h.meanError = h.meanAbsoluteError = h.rmsError = h.largestError = h.largestErrorTime = kNaN;
    if (!compared)
        return h;
    h.computed = 1;
    h.compared = compared->compared;
    const auto n = static_cast<double>(compared->compared);
    h.meanError = Ratio(compared->sumError, n);
    h.meanAbsoluteError = Ratio(compared->sumAbsoluteError, n);
    h.rmsError = std::sqrt(Ratio(compared->sumSquaredError, n));
    // The largest error and its time mean nothing without a compared rate, so they stay NaN in
    // that case.
    if (compared->compared > 0) {
        h.largestError = compared->largestError;
        h.largestErrorTime = ToSeconds(compared->largestErrorTime);
    }
    return h;
}

// Only VEB has true negatives, so only that call passes withNegatives and writes tn and the false
// positive rate.
void WriteStatistics(JsonWriter& json, const char* key, const ORVOScoreStatistics& s, bool withNegatives)
{
    json.Open(key).Count("tp", s.tp).Count("fn", s.fn).Count("fp", s.fp);
    if (withNegatives)
        json.Count("tn", s.tn);
    json.Number("sensitivity", s.sensitivity).Number("positive_predictivity", s.positivePredictivity);
    if (withNegatives)
        json.Number("false_positive_rate", s.falsePositiveRate);
    json.Close();
}

void WriteMatrix(JsonWriter& json, const ORVOScoreSummary& summary)
{
    // Rows are keyed by the reference class and cells by the test class, both named through
    // ORVOScoreClassName, so the JSON reads matrix[reference][test].
    json.Open("matrix");
    for (int r = 0; r < ORVOSCORE_CLASSES; ++r) {
        json.Open(ORVOScoreClassName(r), true);
        for (int t = 0; t < ORVOSCORE_CLASSES; ++t)
            json.Count(ORVOScoreClassName(t), summary.matrix[r][t]);
        json.Close();
    }
    json.Close();
}

void WriteEpisodes(JsonWriter& json, const char* key, const ORVOScoreEpisodes& e)
{
    json.Open(key)
        .Count("reference_episodes", e.referenceEpisodes)
        .Count("test_episodes", e.testEpisodes)
        .Count("detected_reference_episodes", e.detectedReferenceEpisodes)
        .Count("confirmed_test_episodes", e.confirmedTestEpisodes)
        .Number("reference_s", e.referenceSeconds)
        .Number("test_s", e.testSeconds)
        .Number("overlap_s", e.overlapSeconds)
        .Number("sensitivity", e.sensitivity)
        .Number("positive_predictivity", e.positivePredictivity)
        .Number("duration_sensitivity", e.durationSensitivity)
        .Number("duration_positive_predictivity", e.durationPositivePredictivity)
        .Close();
}

void WriteHeartRate(JsonWriter& json, const ORVOScoreHeartRate& h)
{
    json.Open("heart_rate")
        .Count("compared", h.compared)
        .Number("mean_error_bpm", h.meanError)
        .Number("mean_absolute_error_bpm", h.meanAbsoluteError)
        .Number("rms_error_bpm", h.rmsError)
        .Number("largest_error_bpm", h.largestError)
        .Number("largest_error_time_s", h.largestErrorTime)
        .Close();
}

}  // namespace

ORVOScoreSummary Summarize(const Comparison& comparison)
{
    ORVOScoreSummary s{};
    s.fromSeconds = ToSeconds(comparison.from);
    s.toSeconds = ToSeconds(comparison.to);
    s.matchWindow = ToSeconds(comparison.window);
    // This flag decides whether ScoreJson writes the beat sections or nulls in their place.
    s.beatsCompared = comparison.beatsCompared ? 1 : 0;
    for (size_t r = 0; r < ORVOSCORE_CLASSES; ++r)
        for (size_t t = 0; t < ORVOSCORE_CLASSES; ++t)
            s.matrix[r][t] = comparison.matrix[r][t];
    s.qrs = QrsStatistics(comparison.matrix);
    s.veb = VebStatistics(comparison.matrix);
    s.sveb = SvebStatistics(comparison.matrix);
    s.rrIntervals = comparison.rrIntervals;
    // The RR error RMS is sqrt(sum of squares / intervals). Two intervals with errors 0.02 s and 0
    // s give sqrt(0.0004/2), about 0.0141 s; no intervals give NaN.
    s.rrErrorRms = std::sqrt(Ratio(comparison.rrSumOfSquares, static_cast<double>(comparison.rrIntervals)));
    s.af = SummarizeEpisodes(comparison.af);
    s.vfvt = SummarizeEpisodes(comparison.vfvt);
    s.heartRate = SummarizeHeartRate(comparison.heartRate);
    return s;
}

std::string ScoreJson(const Comparison& comparison, const ORVOScoreSummary& s)
{
    JsonWriter json;
    json.Open()
        .Text("reference", comparison.reference)
        .Text("test", comparison.test)
        .Number("from_s", s.fromSeconds)
        .Number("to_s", s.toSeconds)
        .Number("match_window_s", s.matchWindow);
    // Without compared beats, the beat keys are still written, as null, so a reader finds them in
    // either case. Episode and heart-rate objects are left out entirely when they were not
    // computed.
    if (s.beatsCompared != 0) {
        WriteStatistics(json, "qrs", s.qrs, false);
        WriteStatistics(json, "veb", s.veb, true);
        WriteStatistics(json, "sveb", s.sveb, false);
        WriteMatrix(json, s);
        json.Number("rr_error_rms_s", s.rrErrorRms).Count("rr_intervals", s.rrIntervals);
    } else {
        for (const char* key : {"qrs", "veb", "sveb", "matrix", "rr_error_rms_s", "rr_intervals"})
            json.Null(key);
    }
    if (s.af.computed != 0)
        WriteEpisodes(json, "af_episodes", s.af);
    if (s.vfvt.computed != 0)
        WriteEpisodes(json, "vf_vt_episodes", s.vfvt);
    if (s.heartRate.computed != 0)
        WriteHeartRate(json, s.heartRate);
    // This Close ends the outer object opened at the start, and text() returns the whole object.
    return json.Close().text();
}

std::string BeatLabel(int code, int beatClass)
{
    // Class O stands for no beat, so there is no code to name.
    if (beatClass == ORVOSCORE_CLASS_O)
        return "-";
    return std::string(ORVORecAnnotationCodeName(code)) + " (" + ORVOScoreClassName(beatClass) + ")";
}

std::string DisagreementKind(const Disagreement& d)
{
    // A disagreement with no test beat is missed, and one with no reference beat is extra.
    // Otherwise both classes are named, as in "V called N".
    if (d.testClass == ORVOSCORE_CLASS_O)
        return "missed";
    if (d.referenceClass == ORVOSCORE_CLASS_O)
        return "extra";
    return std::string(ORVOScoreClassName(d.referenceClass)) + " called " + ORVOScoreClassName(d.testClass);
}

}  // namespace orvo::score
