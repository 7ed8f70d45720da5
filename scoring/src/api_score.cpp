// C API: reading the two files, comparing them, and handing out the figures.
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "scoring/annotation_source.h"
#include "scoring/beat_classes.h"
#include "scoring/comparison.h"
#include "scoring/error.h"
#include "scoring/score_report.h"
#include "scoring/summary.h"

using namespace orvo::score;

// The handle owns everything the getters read: the comparison, the beats kept for drawing strips,
// and the summary and JSON built once at creation.
struct ORVOScore {
    Comparison comparison;
    StripBeats stripBeats;
    ORVOScoreSummary summary{};
    std::string json;
};

namespace {

constexpr double kMaxHrWindowS = 3600.0;

const ORVOScore& ScoreOf(const ORVOScore* score)
{
    if (score == nullptr)
        Fail(ORVOSCORE_E_ARGUMENT, "no score (NULL handle)");
    return *score;
}

Nanos CheckedTime(double seconds, double high, const char* name)
{
    Nanos nanos = 0;
    // A NaN fails both comparisons and is rejected, as are negative values, values above the
    // bound, and values ToNanos cannot convert.
    if (!(seconds >= 0.0 && seconds <= high) || !ToNanos(seconds, nanos)) {
        char bound[32];
        // The fixed, shortest form prints 3600 as "3600".
        const auto written = std::to_chars(bound, bound + sizeof bound, high, std::chars_format::fixed);
        Fail(ORVOSCORE_E_RANGE, std::string(name) + " must lie within 0.." + std::string(bound, written.ptr) + " s");
    }
    return nanos;
}

Settings SettingsOf(const ORVOScoreOptions& options)
{
    Settings settings;
    settings.from = CheckedTime(options.fromSeconds, ORVOSCORE_MAX_TIME_S, "the start of the test period");
    settings.to = CheckedTime(options.toSeconds, ORVOSCORE_MAX_TIME_S, "the end of the test period");
    settings.window = CheckedTime(options.matchWindow, ORVOSCORE_MAX_MATCH_WINDOW_S, "the match window");
    // The check is on the converted nanoseconds, so a positive window that converts to 0 ns also
    // fails.
    if (settings.window == 0)
        Fail(ORVOSCORE_E_RANGE, "the match window must be above 0 s");
    settings.hrWindow = CheckedTime(options.hrWindow, kMaxHrWindowS, "the heart-rate window");
    return settings;
}

}  // namespace

extern "C" {

ORVOSCORE_API const char* ORVOScoreLastError(void)
{
    return Errors::Message();
}

ORVOSCORE_API int ORVOScoreLastErrorCode(void)
{
    return Errors::Result();
}

ORVOSCORE_API int ORVOScoreClassOf(int code)
{
    return ClassOfCode(code);
}

ORVOSCORE_API const char* ORVOScoreClassName(int beatClass)
{
    static const char* const kNames[ORVOSCORE_CLASSES] = {"N", "S", "V", "F", "Q", "O"};
    // The names follow the class numbering. Any other class yields a null pointer.
    return beatClass >= 0 && beatClass < ORVOSCORE_CLASSES ? kNames[beatClass] : nullptr;
}

ORVOSCORE_API void ORVOScoreDefaultOptions(ORVOScoreOptions* options)
{
    if (options == nullptr)
        return;
    *options = ORVOScoreOptions{};
    options->fromSeconds = ORVOSCORE_LEARNING_PERIOD_S;
    options->matchWindow = ORVOSCORE_MATCH_WINDOW_S;
}

ORVOSCORE_API ORVOScore* ORVOScoreFiles(const char* reference, const char* test, const ORVOScoreOptions* options)
{
    return Errors::GuardedPointer([&]() -> ORVOScore* {
        if (reference == nullptr || test == nullptr)
            Fail(ORVOSCORE_E_ARGUMENT, "no reference or test path (NULL)");
        ORVOScoreOptions chosen;
        ORVOScoreDefaultOptions(&chosen);
        // A caller's struct replaces the defaults whole rather than being merged, so it must set
        // every field.
        if (options != nullptr)
            chosen = *options;
        const Settings settings = SettingsOf(chosen);
        Annotations referenceAnnotations = ReadAnnotations(reference);
        Annotations testAnnotations = ReadAnnotations(test);
        // The handle reaches the caller only through release() after every step succeeds; on an
        // earlier failure the unique_ptr frees it.
        auto score = std::make_unique<ORVOScore>();
        score->comparison = Compare(referenceAnnotations, testAnnotations, settings);
        // The beat lists are moved only after Compare has read them; the reference's recording
        // path goes along for the report.
        score->stripBeats = StripBeats{referenceAnnotations.recording, std::move(referenceAnnotations.beats),
                                       std::move(testAnnotations.beats)};
        score->summary = Summarize(score->comparison);
        score->json = ScoreJson(score->comparison, score->summary);
        return score.release();
    });
}

ORVOSCORE_API void ORVOScoreFree(ORVOScore* score)
{
    delete score;
}

ORVOSCORE_API int ORVOScoreGetSummary(const ORVOScore* score, ORVOScoreSummary* summary)
{
    return Errors::Guarded([&] {
        const ORVOScore& s = ScoreOf(score);
        if (summary == nullptr)
            Fail(ORVOSCORE_E_ARGUMENT, "no summary struct (NULL)");
        *summary = s.summary;
        return ORVOSCORE_OK;
    });
}

ORVOSCORE_API int64_t ORVOScoreDisagreementCount(const ORVOScore* score)
{
    return Errors::Guarded([&] { return static_cast<int64_t>(ScoreOf(score).comparison.disagreements.size()); });
}

ORVOSCORE_API int ORVOScoreGetDisagreement(const ORVOScore* score, int64_t index, ORVOScoreDisagreement* out)
{
    return Errors::Guarded([&] {
        const auto& list = ScoreOf(score).comparison.disagreements;
        // The index is bounded by the list's size; a missing output struct fails the same way.
        if (out == nullptr || index < 0 || static_cast<uint64_t>(index) >= list.size())
            Fail(ORVOSCORE_E_ARGUMENT, "no disagreement " + std::to_string(index));
        const Disagreement& d = list[static_cast<size_t>(index)];
        const auto timeOf = [](Nanos time, int beatClass) {
            // A side whose class is O reports NaN for its time instead of the stored time.
            return beatClass == ORVOSCORE_CLASS_O ? std::nan("") : ToSeconds(time);
        };
        *out = ORVOScoreDisagreement{timeOf(d.referenceTime, d.referenceClass),
                                     timeOf(d.testTime, d.testClass),
                                     d.referenceCode,
                                     d.testCode,
                                     d.referenceClass,
                                     d.testClass};
        return ORVOSCORE_OK;
    });
}

ORVOSCORE_API int64_t ORVOScoreGetJson(const ORVOScore* score, char* buffer, int64_t size)
{
    return Errors::Guarded([&] {
        const std::string& json = ScoreOf(score).json;
        // A null buffer is allowed only with size 0, which turns the call into a length query.
        if (size < 0 || (buffer == nullptr && size > 0))
            Fail(ORVOSCORE_E_ARGUMENT, "no buffer (NULL) or a negative size");
        // The copy happens only when size exceeds the length, leaving room for the terminator. A
        // 10-character JSON needs size 11; with size 10, nothing is written and 10 is returned.
        if (static_cast<uint64_t>(size) > json.size())
            std::memcpy(buffer, json.c_str(), json.size() + 1);
        return static_cast<int64_t>(json.size());
    });
}

ORVOSCORE_API int ORVOScoreWriteReport(const ORVOScore* score, const char* directory)
{
    return Errors::Guarded([&] {
        const ORVOScore& s = ScoreOf(score);
        // An empty folder name is rejected along with a null one.
        if (directory == nullptr || directory[0] == '\0')
            Fail(ORVOSCORE_E_ARGUMENT, "no report folder");
        WriteScoreReport(s.comparison, s.summary, s.json, s.stripBeats, directory);
        return ORVOSCORE_OK;
    });
}

}  // extern "C"
