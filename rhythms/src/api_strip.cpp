// C API: strips, their beats, artifacts and annotations, their samples.
#include <cmath>
#include <cstring>
#include <memory>

#include "rhythms/artifacts.h"
#include "rhythms/error.h"
#include "rhythms/morphology.h"
#include "rhythms/play.h"
#include "rhythms/rhythms.h"
#include "rhythms/strip_handle.h"

using namespace orvo::rhy;

namespace {

// The public beat struct gives durations in milliseconds, while Beat keeps them in seconds. For
// example, qrsDurationMs 80 becomes qrs 0.08.
constexpr double kMsPerS = 1000.0;
// The sample-rate bounds come from the playback limits, so a strip can only be sized or rendered
// at a rate that playback also accepts.
constexpr double kMinRate = ORVOREC_PLAY_MIN_RATE;
constexpr double kMaxRate = ORVOREC_PLAY_MAX_RATE;

// The const and non-const overloads let read-only calls take a const handle, while mutating calls
// receive a writable Strip.
Strip& StripOf(ORVORhyStrip* handle)
{
    return Required(handle, "strip").strip;
}

const Strip& StripOf(const ORVORhyStrip* handle)
{
    return Required(handle, "strip").strip;
}

// Both bounds are inclusive. The negated form also rejects NaN, because every comparison with NaN
// is false.
void CheckRange(double value, double low, double high, const char* what)
{
    if (!(value >= low && value <= high))
        Fail(ORVORHY_E_RANGE, std::string(what) + " " + FormatNumber(value) + " is outside " + FormatNumber(low) +
                                  ".." + FormatNumber(high));
}

Beat FromPublic(const ORVORhyBeat& in, double duration)
{
    // nextafter(duration, 0.0) is the largest double below the duration, so a beat must start
    // strictly before the strip ends. With duration 0 the bound is 0, and only time 0 passes.
    CheckRange(in.time, 0.0, std::nextafter(duration, 0.0), "the beat time (within the strip)");
    CheckRange(in.code, 1, 49, "the annotation code");
    // A morphology number with no entry in the shape table is rejected here. MakeBeat-style code
    // later dereferences that entry.
    if (FindMorphology(in.morphology) == nullptr)
        Fail(ORVORHY_E_RANGE, "no QRS shape " + std::to_string(in.morphology));
    CheckRange(in.qrsDurationMs, 5, 300, "qrsDurationMs");
    CheckRange(in.amplitudeMv, -5, 5, "amplitudeMv");
    CheckRange(in.stMv, -2, 2, "stMv");
    CheckRange(in.stDurationMs, 0, 1000, "stDurationMs");
    CheckRange(in.tWaveMv, -5, 5, "tWaveMv");
    CheckRange(in.tDurationMs, 0, 1000, "tDurationMs");
    CheckRange(in.pWaveMv, -2, 2, "pWaveMv");
    CheckRange(in.pDurationMs, 5, 300, "pDurationMs");
    CheckRange(in.prIntervalMs, -600, 1000, "prIntervalMs");
    CheckRange(in.atrialPacingMv, -700, 700, "atrialPacingMv");
    CheckRange(in.ventricularPacingMv, -700, 700, "ventricularPacingMv");
    CheckRange(in.pacingWidthMs, 0.1, 3, "pacingWidthMs");
    CheckRange(in.overshootMv, 0, 5, "overshootMv");
    CheckRange(in.overshootMs, 0, 100, "overshootMs");
    // Every range check runs before any field is filled, so a rejected beat builds nothing.
    Beat beat;
    beat.time = in.time;
    beat.code = in.code;
    beat.morphology = in.morphology;
    beat.qrs = in.qrsDurationMs / kMsPerS;
    beat.amplitude = in.amplitudeMv;
    beat.st = in.stMv;
    beat.stDuration = in.stDurationMs / kMsPerS;
    beat.t = in.tWaveMv;
    beat.tDuration = in.tDurationMs / kMsPerS;
    beat.p = in.pWaveMv;
    beat.pDuration = in.pDurationMs / kMsPerS;
    beat.pr = in.prIntervalMs / kMsPerS;
    beat.atrialPacing = in.atrialPacingMv;
    beat.ventricularPacing = in.ventricularPacingMv;
    beat.pacingWidth = in.pacingWidthMs / kMsPerS;
    beat.overshoot = in.overshootMv;
    beat.overshootTc = in.overshootMs / kMsPerS;
    return beat;
}

// This is the inverse of FromPublic: durations go back to milliseconds. The fiducial is computed
// from the Beat and is output only, because FromPublic never reads it.
ORVORhyBeat ToPublic(const Beat& beat)
{
    ORVORhyBeat out{};
    out.time = beat.time;
    out.code = beat.code;
    out.morphology = beat.morphology;
    out.qrsDurationMs = beat.qrs * kMsPerS;
    out.amplitudeMv = beat.amplitude;
    out.stMv = beat.st;
    out.stDurationMs = beat.stDuration * kMsPerS;
    out.tWaveMv = beat.t;
    out.tDurationMs = beat.tDuration * kMsPerS;
    out.pWaveMv = beat.p;
    out.pDurationMs = beat.pDuration * kMsPerS;
    out.prIntervalMs = beat.pr * kMsPerS;
    out.atrialPacingMv = beat.atrialPacing;
    out.ventricularPacingMv = beat.ventricularPacing;
    out.pacingWidthMs = beat.pacingWidth * kMsPerS;
    out.overshootMv = beat.overshoot;
    out.overshootMs = beat.overshootTc * kMsPerS;
    out.fiducial = beat.Fiducial();
    return out;
}

// The index arrives as int64_t. It is checked against 0..size-1 before being converted to size_t
// for vector indexing.
size_t BeatIndex(const Strip& strip, int64_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= strip.beats.size())
        Fail(ORVORHY_E_ARGUMENT,
             "no beat " + std::to_string(index) + " (the strip has " + std::to_string(strip.beats.size()) + ")");
    return static_cast<size_t>(index);
}

void CheckRate(double rate)
{
    CheckRange(rate, kMinRate, kMaxRate, "the sample rate");
}

}  // namespace

extern "C" {

ORVORHY_API ORVORhyStrip* ORVORhyStripCreate(void)
{
    // A successful call returns a new, empty strip.
    return GuardedPointer([] { return new ORVORhyStrip(); });
}

ORVORHY_API void ORVORhyStripFree(ORVORhyStrip* strip)
{
    delete strip;
}

ORVORHY_API double ORVORhyStripDuration(const ORVORhyStrip* strip)
{
    // This call has no error code to report with, so a null strip yields a duration of 0.0.
    return strip != nullptr ? strip->strip.duration : 0.0;
}

ORVORHY_API int ORVORhyAppendRhythm(ORVORhyStrip* strip, int rhythm, const ORVORhySettings* settings, double seconds)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        // The rhythm number must index the Rhythms() table; negative values and values equal to or
        // above its size fail.
        if (rhythm < 0 || rhythm >= static_cast<int>(Rhythms().size()))
            Fail(ORVORHY_E_ARGUMENT, "no rhythm " + std::to_string(rhythm));
        // A null settings pointer uses the chosen rhythm's own defaults.
        AppendRhythm(s, rhythm, settings != nullptr ? *settings : DefaultSettings(rhythm), seconds);
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyExtend(ORVORhyStrip* strip, double seconds)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        // This adds at most an hour per call. Only the duration grows; no beats are added. Beats,
        // artifacts and annotations are all checked against the duration, so extending first
        // widens the window they may fall in.
        CheckRange(seconds, 0.0, 3600.0, "the extension (s)");
        s.duration += seconds;
        return ORVORHY_OK;
    });
}

ORVORHY_API int64_t ORVORhyBeatCount(const ORVORhyStrip* strip)
{
    // The lambda returns the count itself, not ORVORHY_OK.
    return Guarded([&] { return static_cast<int64_t>(StripOf(strip).beats.size()); });
}

ORVORHY_API int ORVORhyGetBeat(const ORVORhyStrip* strip, int64_t index, ORVORhyBeat* beat)
{
    return Guarded([&] {
        const Strip& s = StripOf(strip);
        Required(beat, "beat") = ToPublic(s.beats[BeatIndex(s, index)]);
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhySetBeat(ORVORhyStrip* strip, int64_t index, const ORVORhyBeat* beat)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        const size_t at = BeatIndex(s, index);
        s.beats[at] = FromPublic(Required(beat, "beat"), s.duration);
        // The replacement may carry a different time, so the beats are re-sorted. Afterwards the
        // same index can refer to a different beat.
        s.SortBeats();
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyAddBeat(ORVORhyStrip* strip, const ORVORhyBeat* beat)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        s.AddBeat(FromPublic(Required(beat, "beat"), s.duration));
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyRemoveBeat(ORVORhyStrip* strip, int64_t index)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        // Erasing moves every later beat down one index.
        s.beats.erase(s.beats.begin() + static_cast<std::ptrdiff_t>(BeatIndex(s, index)));
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyFindArtifact(const char* name)
{
    return Guarded([&] {
        const int kind = FindArtifactKind(RequiredText(name, "artifact name"));
        // FindArtifactKind returns -1 for an unknown name.
        if (kind < 0)
            Fail(ORVORHY_E_ARGUMENT, std::string("no artifact '") + name + "'");
        return kind;
    });
}

ORVORHY_API const char* ORVORhyArtifactName(int kind)
{
    return ArtifactName(kind);
}

ORVORHY_API int ORVORhyAddArtifact(ORVORhyStrip* strip, const ORVORhyArtifact* artifact)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        const ORVORhyArtifact& in = Required(artifact, "artifact");
        // A frequency of 0 selects the kind's default. The amplitude and, for wander and mains,
        // the frequency are range-checked there.
        const double frequency = CheckedArtifactFrequency(in.kind, in.amplitudeMv, in.frequencyHz);
        CheckRange(in.start, 0.0, s.duration, "the artifact start (within the strip)");
        // The artifact must end inside the strip. With duration 10 and start 8, seconds may be at
        // most 2.
        CheckRange(in.seconds, 0.0, s.duration - in.start, "the artifact length (within the strip)");
        s.artifacts.push_back(
            Artifact{in.kind, in.start, in.seconds, in.amplitudeMv, frequency, PartSeed(0, s.parts++)});
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyAddAnnotation(ORVORhyStrip* strip, const ORVORecAnnotation* annotation)
{
    return Guarded([&] {
        Strip& s = StripOf(strip);
        const ORVORecAnnotation& in = Required(annotation, "annotation");
        CheckRange(in.code, 1, 49, "the annotation code");
        // Beat codes inside the 1..49 range are refused here, so beats only enter through the
        // checked beat path.
        if (ORVORecIsBeatCode(in.code))
            Fail(ORVORHY_E_ARGUMENT, "a beat is added with ORVORhyAddBeat, not as an annotation");
        // Unlike a beat, an annotation may sit exactly at the strip's end.
        CheckRange(in.onset, 0.0, s.duration, "the annotation time (within the strip)");
        // strnlen is bounded by the array size, so a text array with no terminator is read only up
        // to its length.
        s.marks.push_back(Mark{in.onset, in.code, in.subtype, std::string(in.text, strnlen(in.text, sizeof in.text))});
        return ORVORHY_OK;
    });
}

ORVORHY_API int64_t ORVORhyAnnotationCount(const ORVORhyStrip* strip)
{
    // Annotations builds the whole list on every call. The count and the indices used with
    // ORVORhyGetAnnotation agree only while the strip is not changed between the calls.
    return Guarded([&] { return static_cast<int64_t>(Annotations(StripOf(strip)).size()); });
}

ORVORHY_API int ORVORhyGetAnnotation(const ORVORhyStrip* strip, int64_t index, ORVORecAnnotation* annotation)
{
    return Guarded([&] {
        const std::vector<ORVORecAnnotation> all = Annotations(StripOf(strip));
        if (index < 0 || static_cast<size_t>(index) >= all.size())
            Fail(ORVORHY_E_ARGUMENT, "no annotation " + std::to_string(index));
        Required(annotation, "annotation") = all[static_cast<size_t>(index)];
        return ORVORHY_OK;
    });
}

ORVORHY_API int64_t ORVORhySampleCount(const ORVORhyStrip* strip, double rate)
{
    return Guarded([&] {
        const Strip& s = StripOf(strip);
        CheckRate(rate);
        // The rate is checked before SampleCount uses it.
        return SampleCount(s, rate);
    });
}

ORVORHY_API int ORVORhyRender(const ORVORhyStrip* strip, double rate, double* mainMv, double* dcMv, int64_t count)
{
    return Guarded([&] {
        const Strip& s = StripOf(strip);
        CheckRate(rate);
        // Only the main buffer is required; dcMv may be null. Both buffers must hold count
        // doubles.
        Required(mainMv, "main-channel buffer");
        // A count of 0 passes. Any count up to the full strip at this rate is accepted, so a
        // caller may render a leading part.
        if (count < 0 || count > SampleCount(s, rate))
            Fail(ORVORHY_E_ARGUMENT, std::to_string(count) + " samples: the strip holds " +
                                         std::to_string(SampleCount(s, rate)) + " at this rate");
        Render(s, rate, 0, mainMv, dcMv, count);
        return ORVORHY_OK;
    });
}

ORVORHY_API void ORVORhyDefaultPlayOptions(ORVORhyPlayOptions* options)
{
    // A null pointer is ignored. Otherwise the struct receives its value-initialised defaults.
    if (options != nullptr)
        *options = ORVORhyPlayOptions{};
}

ORVORHY_API int64_t ORVORhyPlay(const ORVORhyStrip* strip, const ORVORhyPlayOptions* options)
{
    // The return type is spelled out so that both paths of the lambda return int64_t.
    return Guarded([&]() -> int64_t {
        ORVORhyPlayOptions chosen{};
        if (options != nullptr)
            chosen = *options;
        // The call returns the count field of PlayStrip's result.
        return PlayStrip(StripOf(strip), chosen).count;
    });
}

}  // extern "C"
