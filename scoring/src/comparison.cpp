/*
 * Compares a test annotation set with a reference one and fills one Comparison in a fixed order.
 * The test period is set first, because the beat check and the rhythm clipping both read out.from
 * and out.to. VF episodes are taken from the reference only and are excluded from both the beat
 * and the heart-rate checks. BeatComparison pairs the beats and tallies classes into a matrix,
 * then lists class disagreements in time order and sums squared RR errors. The rhythm and
 * heart-rate comparisons run after that, and each runs only when both sides carry that kind of
 * data.
 */
#include "scoring/comparison.h"

#include <algorithm>

#include "scoring/error.h"
#include "scoring/matching.h"

namespace orvo::score {

namespace {

// Keeps the beats' order, so index i of the result is the time of beats[i] and the pairing indices
// map back to the same beats.
std::vector<Nanos> TimesOf(const std::vector<Beat>& beats)
{
    std::vector<Nanos> times(beats.size());
    std::transform(beats.begin(), beats.end(), times.begin(), [](const Beat& beat) { return beat.time; });
    return times;
}

// The test period: from the start given to the end given, else to the end of
// the record, else to the reference's last annotation.
void SetPeriod(const Annotations& reference, const Settings& settings, Comparison& out)
{
    out.from = settings.from;
    // When settings.to is 0 or less, the period ends at recordEnd if the reference has one, and
    // otherwise at its last annotation.
    out.to = settings.to > 0 ? settings.to : reference.recordEnd.value_or(reference.lastAnnotation);
    // An empty period fails, including one where from equals to.
    if (out.from >= out.to) {
        const std::string end = settings.to > 0 ? "it ends at " + DescribeTime(out.to)
                                                : reference.source + " ends at " + DescribeTime(out.to);
        Fail(ORVOSCORE_E_RANGE, "the test period from " + DescribeTime(out.from) + " holds nothing: " + end +
                                    " (start it earlier; by default the first " +
                                    DescribeTime(static_cast<Nanos>(ORVOSCORE_LEARNING_PERIOD_S) * kNanosPerSecond) +
                                    " are EC57's learning period)");
    }
}

class BeatComparison {
public:
    BeatComparison(const Annotations& reference, const Annotations& test, const std::vector<Interval>& vf,
                   Comparison& out)
        : reference_(reference.beats), test_(test.beats), vf_(vf), out_(out)
    {
        // out.window must already be set, since it is read here. partner_[i] is the test index
        // paired with reference beat i, or -1 when that beat has no partner.
        partner_ = PairBeats(TimesOf(reference_), TimesOf(test_), out.window);
    }

    void Run()
    {
        std::vector<bool> paired(test_.size(), false);
        for (size_t i = 0; i < reference_.size(); ++i) {
            const int64_t j = partner_[i];
            // A pairing is recorded even when the reference beat is outside the period. This keeps
            // its test partner from being counted again below as an unpaired extra.
            if (j >= 0)
                paired[static_cast<size_t>(j)] = true;
            if (Scored(reference_[i].time))
                Count(&reference_[i], j >= 0 ? &test_[static_cast<size_t>(j)] : nullptr);
        }
        // Only test beats left unpaired and inside the scored period add a reference-O row entry.
        for (size_t j = 0; j < test_.size(); ++j)
            if (!paired[j] && Scored(test_[j].time))
                Count(nullptr, &test_[j]);
        // Stable, so entries with equal times keep their order: beats driven by the reference
        // first, then test-only extras.
        std::stable_sort(out_.disagreements.begin(), out_.disagreements.end(),
                         [](const Disagreement& a, const Disagreement& b) { return a.Time() < b.Time(); });
        CountRrErrors();
    }

private:
    // The period is inclusive at both ends. A beat falling inside or on the edge of a VF episode
    // is not scored.
    bool Scored(Nanos time) const { return time >= out_.from && time <= out_.to && !Meets(vf_, time, time); }

    // A missing side counts as class O. For example, a reference beat with no partner lands in row
    // (its class), column O.
    void Count(const Beat* reference, const Beat* test)
    {
        const int row = reference != nullptr ? reference->beatClass : ORVOSCORE_CLASS_O;
        const int column = test != nullptr ? test->beatClass : ORVOSCORE_CLASS_O;
        ++out_.matrix[static_cast<size_t>(row)][static_cast<size_t>(column)];
        if (row == column)
            return;
        Disagreement disagreement;
        if (reference != nullptr)
            disagreement = Disagreement{reference->time, 0, reference->code, 0, row, column};
        if (test != nullptr) {
            disagreement.testTime = test->time;
            disagreement.testCode = test->code;
            disagreement.testClass = column;
        }
        out_.disagreements.push_back(disagreement);
    }

    // Consecutive reference beats paired with consecutive test beats, both
    // scored, with no VF episode between them.
    void CountRrErrors()
    {
        for (size_t i = 1; i < reference_.size(); ++i) {
            const int64_t p = partner_[i - 1];
            // The check p + 1 requires the two test beats to be consecutive as well, so that both
            // RR intervals span the same beat-to-beat step.
            if (p < 0 || partner_[i] != p + 1 || !Scored(reference_[i - 1].time) || !Scored(reference_[i].time))
                continue;
            const Beat& r1 = reference_[i - 1];
            const Beat& r2 = reference_[i];
            const Beat& t1 = test_[static_cast<size_t>(p)];
            const Beat& t2 = test_[static_cast<size_t>(p + 1)];
            // The VF check covers the whole span from the earlier first beat to the later second
            // beat across both records.
            if (Meets(vf_, std::min(r1.time, t1.time), std::max(r2.time, t2.time)))
                continue;
            // Test RR minus reference RR, in seconds. For example, reference beats at 0.00 and
            // 0.80 s with test beats at 0.01 and 0.83 s give 0.82 − 0.80 = 0.02 s, which adds
            // 0.0004 to the sum.
            const double error = ToSeconds((t2.time - t1.time) - (r2.time - r1.time));
            ++out_.rrIntervals;
            out_.rrSumOfSquares += error * error;
        }
    }

    // These members refer to the caller's vectors and Comparison, so the object must not outlive
    // them. Compare uses it only as a temporary.
    const std::vector<Beat>& reference_;
    const std::vector<Beat>& test_;
    const std::vector<Interval>& vf_;
    Comparison& out_;
    std::vector<int64_t> partner_;
};

void CompareRhythms(const Annotations& reference, const Annotations& test, Comparison& out)
{
    // When either side lacks rhythm marks, out.af and out.vfvt keep their defaults.
    if (!reference.MarksRhythms() || !test.MarksRhythms())
        return;
    const auto compare = [&](std::vector<Interval> (*episodes)(const Annotations&)) {
        // Both episode lists are clipped to the test period before they are compared.
        return CompareEpisodes(Clip(episodes(reference), out.from, out.to), Clip(episodes(test), out.from, out.to));
    };
    out.af = compare(AfEpisodes);
    out.vfvt = compare(VfVtEpisodes);
}

}  // namespace

Comparison Compare(const Annotations& reference, const Annotations& test, const Settings& settings)
{
    if (!reference.heartRates.empty())
        Fail(ORVOSCORE_E_FORMAT, reference.source + ": heart rates can be the test, not the reference");
    Comparison out;
    out.reference = reference.source;
    out.test = test.source;
    out.window = settings.window;
    // Must run before the beat and rhythm comparisons, which read the period it sets.
    SetPeriod(reference, settings, out);
    const std::vector<Interval> vf = VfEpisodes(reference);
    // Beats are compared unless the test holds nothing but heart rates.
    out.beatsCompared = !test.HoldsHeartRatesOnly();
    if (out.beatsCompared)
        BeatComparison(reference, test, vf, out).Run();
    CompareRhythms(reference, test, out);
    if (!test.heartRates.empty())
        out.heartRate =
            CompareHeartRates(TimesOf(reference.beats), test.heartRates, vf, {out.from, out.to, settings.hrWindow});
    return out;
}

}  // namespace orvo::score
