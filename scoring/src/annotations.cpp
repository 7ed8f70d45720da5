/*
 * Builds and orders an Annotations record. AddAnnotation files each code under beats, rhythm
 * changes or VF marks, and SortByTime orders each list by time, keeping input order for equal
 * times.
 */
#include "scoring/annotations.h"

#include <algorithm>

#include "scoring/beat_classes.h"

namespace orvo::score {

void AddAnnotation(Annotations& annotations, Nanos time, int code, const std::string& label)
{
    // The latest time is tracked for every code, including codes that go into no list.
    annotations.lastAnnotation = std::max(annotations.lastAnnotation, time);
    const int beatClass = ClassOfCode(code);
    // The beat class is checked first. A rhythm change without a label is dropped.
    if (beatClass >= 0)
        annotations.beats.push_back(Beat{time, code, beatClass});
    else if (code == RhythmChangeCode() && !label.empty())
        annotations.rhythms.push_back(RhythmChange{time, label});
    else if (code == VfStartCode() || code == VfEndCode())
        annotations.vfMarks.push_back(VfMark{time, code == VfStartCode()});
}

void SortByTime(Annotations& annotations)
{
    const auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(annotations.beats.begin(), annotations.beats.end(), byTime);
    std::stable_sort(annotations.rhythms.begin(), annotations.rhythms.end(), byTime);
    std::stable_sort(annotations.vfMarks.begin(), annotations.vfMarks.end(), byTime);
    std::stable_sort(annotations.heartRates.begin(), annotations.heartRates.end(), byTime);
}

}  // namespace orvo::score
