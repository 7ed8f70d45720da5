/*
 * Turns annotations into time intervals of rhythm episodes and compares them. VF episodes come
 * from start and end marks. AF and VF/VT episodes come from rhythm-change labels, and VF/VT is
 * merged with the VF marks. Meets tests whether a list touches a time range, Clip cuts a list to
 * the test period, and CompareEpisodes counts episodes, durations, detections and the total
 * overlap. Meets, Overlaps and the overlap sweep all rely on lists that are sorted and disjoint.
 */
#include "scoring/episodes.h"

#include <algorithm>
#include <functional>

namespace orvo::score {

namespace {

// Sorts and joins intervals that overlap or touch.
std::vector<Interval> Joined(std::vector<Interval> intervals)
{
    // Touching intervals are joined as well, since the test is <=. For example, [0,5), [5,8) and
    // [10,12) become [0,8) and [10,12).
    std::sort(intervals.begin(), intervals.end(),
              [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::vector<Interval> joined;
    for (const Interval& interval : intervals) {
        if (!joined.empty() && interval.start <= joined.back().end)
            joined.back().end = std::max(joined.back().end, interval.end);
        else
            joined.push_back(interval);
    }
    return joined;
}

std::vector<Interval> RhythmEpisodes(const Annotations& annotations, const std::function<bool(const std::string&)>& is)
{
    std::vector<Interval> episodes;
    bool inside = false;
    for (const RhythmChange& change : annotations.rhythms) {
        const bool entering = is(change.label);
        // An episode opens on the first matching label and closes at the next label that does not
        // match. Repeated matching labels add nothing new. An episode still open at the end keeps
        // kOpenEnd until it is clipped.
        if (entering && !inside)
            episodes.push_back(Interval{change.time, kOpenEnd});
        else if (!entering && inside)
            episodes.back().end = change.time;
        inside = entering;
    }
    return episodes;
}

Nanos Length(const Interval& interval)
{
    return interval.end - interval.start;
}

// Whether an interval of a sorted, disjoint list overlaps [start, end) for
// some time (touching is not overlapping).
bool Overlaps(const std::vector<Interval>& intervals, const Interval& interval)
{
    // Finds the first interval ending after the query's start; in a sorted, disjoint list only
    // that one can overlap. For example, the query [5,8) against [0,5) and [8,10) finds [8,10),
    // whose start 8 is not below 8, so there is no overlap.
    auto after = std::upper_bound(intervals.begin(), intervals.end(), interval.start,
                                  [](Nanos time, const Interval& i) { return time < i.end; });
    return after != intervals.end() && after->start < interval.end;
}

}  // namespace

std::vector<Interval> VfEpisodes(const Annotations& annotations)
{
    std::vector<Interval> episodes;
    bool inside = false;
    for (const VfMark& mark : annotations.vfMarks) {
        // A start mark while already inside, or an end mark while outside, changes nothing.
        if (mark.start && !inside)
            episodes.push_back(Interval{mark.time, kOpenEnd});
        else if (!mark.start && inside)
            episodes.back().end = mark.time;
        inside = mark.start;
    }
    return episodes;
}

std::vector<Interval> AfEpisodes(const Annotations& annotations)
{
    return RhythmEpisodes(annotations, [](const std::string& label) { return label == "(AFIB"; });
}

std::vector<Interval> VfVtEpisodes(const Annotations& annotations)
{
    std::vector<Interval> episodes = RhythmEpisodes(
        annotations, [](const std::string& label) { return label == "(VFL" || label == "(VF" || label == "(VT"; });
    const std::vector<Interval> marked = VfEpisodes(annotations);
    episodes.insert(episodes.end(), marked.begin(), marked.end());
    // Rhythm labels and VF marks can overlap, so joining them restores the sorted, disjoint form
    // that Meets and Overlaps need.
    return Joined(std::move(episodes));
}

bool Meets(const std::vector<Interval>& intervals, Nanos from, Nanos to)
{
    // Unlike Overlaps, this counts touching. It finds the first interval with end >= from and
    // meets when that interval's start <= to, so [0,5] meets the point query 5..5.
    auto after = std::lower_bound(intervals.begin(), intervals.end(), from,
                                  [](const Interval& i, Nanos time) { return i.end < time; });
    return after != intervals.end() && after->start <= to;
}

std::vector<Interval> Clip(const std::vector<Interval>& intervals, Nanos from, Nanos to)
{
    std::vector<Interval> clipped;
    for (const Interval& interval : intervals) {
        // For example, [2,20) clipped to 5..10 becomes [5,10). An interval cut down to nothing, or
        // lying outside the range, is dropped.
        const Interval cut{std::max(interval.start, from), std::min(interval.end, to)};
        if (cut.end > cut.start)
            clipped.push_back(cut);
    }
    return clipped;
}

EpisodeComparison CompareEpisodes(const std::vector<Interval>& reference, const std::vector<Interval>& test)
{
    EpisodeComparison result;
    result.referenceEpisodes = static_cast<int64_t>(reference.size());
    result.testEpisodes = static_cast<int64_t>(test.size());
    for (const Interval& episode : reference) {
        result.referenceDuration += Length(episode);
        result.detectedReferenceEpisodes += Overlaps(test, episode) ? 1 : 0;
    }
    for (const Interval& episode : test) {
        result.testDuration += Length(episode);
        result.confirmedTestEpisodes += Overlaps(reference, episode) ? 1 : 0;
    }
    size_t r = 0;
    size_t t = 0;
    // A merge sweep that advances whichever interval ends first, or the test one on a tie. For
    // example, reference [0,10) against test [5,8) and [9,15) adds 3 and then 1, for an overlap of
    // 4.
    while (r < reference.size() && t < test.size()) {
        const Nanos start = std::max(reference[r].start, test[t].start);
        const Nanos end = std::min(reference[r].end, test[t].end);
        if (end > start)
            result.overlap += end - start;
        if (reference[r].end < test[t].end)
            ++r;
        else
            ++t;
    }
    return result;
}

}  // namespace orvo::score
