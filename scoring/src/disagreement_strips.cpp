/*
 * Draws SVG strips of the played recording around the first kStripsOnPage disagreements. Reference
 * beat labels go in row 0, test labels prefixed "t:" in row 1, and the disagreeing beat in each
 * row is highlighted. DrawDisagreementStrips opens the recording once and reuses it for every
 * strip. A ScoringError from any strip discards all of them and leaves its message in missing.
 * StripFileName gives the 1-based file name for a strip index.
 */
#include "scoring/disagreement_strips.h"

#include <algorithm>
#include <cstdio>

#include "orvo_recordings.h"
#include "orvo_support/strip_plot.h"
#include "scoring/error.h"
#include "scoring/played_recording.h"
#include "scoring/summary.h"

namespace orvo::score {

namespace {

const char* const kTestPrefix = "t:";  // a test label, told apart from the reference's
constexpr int kReferenceRow = 0;
constexpr int kTestRow = 1;

// The beats from `from` to `to`, those of the disagreement highlighted.
void AddMarks(support::StripOptions& options, const std::vector<Beat>& beats, Nanos from, Nanos to,
              const std::string& prefix, int row, Nanos disagreeing)
{
    // Needs beats sorted by time. The marks cover the half-open range [from, to), placed in
    // seconds from the strip's start.
    const auto first = std::lower_bound(beats.begin(), beats.end(), from,
                                        [](const Beat& beat, Nanos time) { return beat.time < time; });
    for (auto beat = first; beat != beats.end() && beat->time < to; ++beat)
        options.marks.push_back({ToSeconds(beat->time - from), prefix + ORVORecAnnotationCodeName(beat->code), row,
                                 beat->time == disagreeing});
}

std::string Title(size_t index, const Disagreement& d)
{
    char title[160];
    // The strip is numbered from 1. snprintf cuts the title off at 159 characters.
    std::snprintf(title, sizeof title, "Disagreement %zu at %.3f s: %s (reference %s, test %s)", index + 1,
                  ToSeconds(d.Time()), DisagreementKind(d).c_str(),
                  BeatLabel(d.referenceCode, d.referenceClass).c_str(), BeatLabel(d.testCode, d.testClass).c_str());
    return title;
}

std::string Strip(PlayedRecording& recording, const StripBeats& beats, size_t index, const Disagreement& d)
{
    // Rounds the time down to a whole second. For example, 12.7 s becomes 12 s, and the window
    // then runs from 12 − around to 13 + around, clamped at 0.
    const Nanos second = d.Time() / kNanosPerSecond * kNanosPerSecond;
    const Nanos around = kStripSecondsAround * kNanosPerSecond;
    const support::StripSamples samples =
        recording.Window(std::max<Nanos>(0, second - around), second + kNanosPerSecond + around, d.Time());
    // The empty string is still pushed by the caller, so svgs keeps one entry per disagreement
    // index.
    if (samples.main.empty())
        return "";
    Nanos from = 0;
    // The strip's bounds come from what Window returned, not from what was asked, because the
    // samples may start later or run shorter. For example, 2500 samples at 250 Hz give a 10 s
    // strip.
    ToNanos(samples.startSeconds, from);
    const Nanos to = from + static_cast<Nanos>(static_cast<double>(samples.main.size()) / samples.sampleRate *
                                               static_cast<double>(kNanosPerSecond));
    support::StripOptions options;
    options.title = Title(index, d);
    const Nanos none = -1;  // no beat lies there
    // A side of class O has no beat, so nothing is highlighted in that row.
    AddMarks(options, beats.reference, from, to, "", kReferenceRow,
             d.referenceClass != ORVOSCORE_CLASS_O ? d.referenceTime : none);
    AddMarks(options, beats.test, from, to, kTestPrefix, kTestRow,
             d.testClass != ORVOSCORE_CLASS_O ? d.testTime : none);
    return support::StripSvg(samples, options);
}

}  // namespace

DisagreementStrips DrawDisagreementStrips(const StripBeats& beats, const std::vector<Disagreement>& disagreements)
{
    DisagreementStrips strips;
    // With no disagreements, both svgs and missing stay empty.
    if (disagreements.empty())
        return strips;
    if (beats.recording.empty()) {
        strips.missing = "no recording of what was played lies beside the reference";
        return strips;
    }
    try {
        PlayedRecording recording(beats.recording);
        // Compare sorts disagreements by time, so these are the earliest ones.
        const size_t count = std::min(disagreements.size(), kStripsOnPage);
        for (size_t i = 0; i < count; ++i)
            strips.svgs.push_back(Strip(recording, beats, i, disagreements[i]));
    } catch (const ScoringError& error) {
        // A failure on any strip drops those already drawn, so the caller gets either every strip
        // or the reason for none.
        strips.svgs.clear();
        strips.missing = error.what();
    }
    return strips;
}

std::string StripFileName(size_t index)
{
    char name[32];
    // Index 0 gives score-strip-01.svg.
    std::snprintf(name, sizeof name, "score-strip-%02zu.svg", index + 1);
    return name;
}

}  // namespace orvo::score
