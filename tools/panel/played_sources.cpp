/*
 * Turns a panel play request into a PlayedSource of one of three kinds: a generator function, a
 * synthesized rhythm strip, or a file from the recordings folder, chosen by MakePlayedSource from
 * the request's kind. Each source checks its request in its constructor, so a bad request throws
 * before anything reaches the device; Start then begins output and Finish resets the device. A
 * function source can take a changed request live through ApplyLive, and rhythm and recording
 * sources list their beats for one pass. RecordingNames decides which files may be played, and
 * RecordingPlay accepts only names from that list.
 */
#include "orvoctl/panel/played_sources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

#include "orvo.h"
#include "orvo_rhythms.h"
#include "orvoctl/errors.h"
#include "orvoctl/function_table.h"
#include "orvoctl/option_parser.h"
#include "orvoctl/play_options.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/record_options.h"
#include "orvoctl/recording_source.h"

namespace orvoctl::panel {

namespace {

// Every group except those in kPanelLeftOut.
constexpr uint32_t kPanelGroups = ~kPanelLeftOut;
// A rhythm is built this long and played looped, so its beats repeat every strip duration.
constexpr double kRhythmSeconds = 30.0;  // one pass of a rhythm, repeated
// Options that StartFunction (or respiration) applies: a change restarts.
const std::set<std::string> kRestartOptions = {"--baseline-reset", "--dynamic-range",  "--dynamic-range-frequency",
                                               "--resp-rate",      "--resp-ratio",     "--resp-impedance",
                                               "--resp-variation", "--apnea",          "--resp-baseline",
                                               "--resp-amplitude", "--resp-heart-rate"};

// Turns a request back into command-line words for the play parsers: the name first if given, then
// each option in map (name) order, with its value unless the play rules call it a flag. Example:
// name "sine" and {"--a": "1", "--f": ""} with --f a flag gives sine --a 1 --f. An unknown option
// keeps its value so the parser can refuse it.
std::vector<std::string> Arguments(const std::string& first, const std::map<std::string, std::string>& options)
{
    std::vector<std::string> args;
    if (!first.empty())
        args.push_back(first);
    for (const auto& [name, value] : options) {
        args.push_back(name);
        const OptionRule* rule = FindPlayOption(name);
        if (rule == nullptr || rule->kind != ValueKind::Flag)
            args.push_back(value);
    }
    return args;
}

class FunctionSource : public PlayedSource {
public:
    // Parsing in the constructor makes a bad option throw UsageError before Start touches the
    // device.
    explicit FunctionSource(const PlayRequest& request)
        : options_(request.options),
          settings_(ParsePlaySettings(Arguments(request.name, request.options), "play", kPanelGroups, false))
    {}

    std::string Describe() const override { return DescribeSettings(settings_); }
    double Attenuation() const override { return MainChannelAttenuation(settings_); }

    void Start() override
    {
        ApplySettings(settings_);
        StartFunction(settings_);
    }

    // Live only for the same function, with no option removed, no restart option added, and no
    // restart option's value changed; other options may change or be added. Example: --resp-rate
    // going from 15 to 20 returns false.
    bool ApplyLive(const PlayRequest& request) override
    {
        if (request.kind != "function" || request.name != settings_.function->name)
            return false;
        for (const auto& [name, value] : options_) {
            const auto now = request.options.find(name);
            if (now == request.options.end() || (kRestartOptions.count(name) != 0 && now->second != value))
                return false;
        }
        for (const auto& [name, value] : request.options)
            if (kRestartOptions.count(name) != 0 && options_.count(name) == 0)
                return false;
        // Parsed before anything is applied, so a bad value throws and leaves the current settings
        // playing.
        PlaySettings changed = ParsePlaySettings(Arguments(request.name, request.options), "play", kPanelGroups, false);
        ApplySettings(changed);
        settings_ = std::move(changed);
        options_ = request.options;
        return true;
    }

    void Finish() override
    {
        // Respiration is switched off only when it was asked for.
        if (settings_.has("--resp-rate"))
            EnableRespiration(false);
        ORVOReset();
    }

private:
    std::map<std::string, std::string> options_;
    PlaySettings settings_;
};

class RhythmSource : public PlayedSource {
public:
    // Each option must parse as a number and is handed to the library by name; an unknown name or
    // a refused value comes back as the library's error message.
    explicit RhythmSource(const PlayRequest& request) : name_(request.name)
    {
        const int rhythm = ORVORhyFindRhythm(request.name.c_str());
        if (rhythm < 0)
            throw UsageError("unknown rhythm '" + request.name + "'");
        ORVORhySettings settings{};
        ORVORhyDefaultSettings(rhythm, &settings);
        for (const auto& [name, text] : request.options) {
            double value = 0.0;
            if (!ParseNumber(text, value))
                throw UsageError(name + " takes a number, not '" + text + "'");
            if (ORVORhySetSetting(&settings, name.c_str(), value) != ORVORHY_OK)
                throw UsageError(ORVORhyLastError());
        }
        bpm_ = settings.bpm;
        strip_ = ORVORhyStripCreate();
        if (strip_ == nullptr || ORVORhyAppendRhythm(strip_, rhythm, &settings, kRhythmSeconds) != ORVORHY_OK)
            throw UsageError(ORVORhyLastError());
    }
    ~RhythmSource() override { ORVORhyStripFree(strip_); }

    std::string Describe() const override { return name_ + " at " + FormatNumber(bpm_) + " beats/min"; }

    BeatSchedule Beats() const override
    {
        BeatSchedule beats;
        // periodSeconds tells the consumer when the onsets repeat, since the strip plays looped.
        beats.periodSeconds = ORVORhyStripDuration(strip_);
        const int64_t count = ORVORhyAnnotationCount(strip_);
        for (int64_t i = 0; i < count; ++i) {
            ORVORecAnnotation annotation{};
            // Annotations that cannot be read or are not beats are skipped.
            if (ORVORhyGetAnnotation(strip_, i, &annotation) != ORVORHY_OK || !annotation.isBeat)
                continue;
            beats.seconds.push_back(annotation.onset);
            beats.labels.push_back(ORVORecAnnotationCodeName(annotation.code));
        }
        return beats;
    }

    void Start() override
    {
        ORVORhyPlayOptions options;
        ORVORhyDefaultPlayOptions(&options);
        options.loop = 1;
        options.startOutput = 1;
        // A negative return is the library's failure.
        if (ORVORhyPlay(strip_, &options) < 0)
            throw DeviceError(ORVORhyLastError());
    }

    void Finish() override { ORVOReset(); }

private:
    std::string name_;
    double bpm_ = 0.0;
    ORVORhyStrip* strip_ = nullptr;
};

// The match ignores case and needs a longer name: "Rec01.EDF" counts, ".csv" alone does not.
bool IsRecordingName(const std::string& name)
{
    static const char* const kExtensions[] = {".hea", ".edf", ".bdf", ".rec", ".csv", ".tsv", ".txt"};
    for (const char* extension : kExtensions) {
        const size_t length = std::strlen(extension);
        if (name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0)
            return true;
    }
    return false;
}

class RecordingPlay : public PlayedSource {
public:
    RecordingPlay(const PlayRequest& request, const std::string& directory)
    {
        // Checking against the listing means only a plain regular file of the folder, never a path
        // or a symlink, can be played.
        const std::vector<std::string> names = RecordingNames(directory);
        if (std::find(names.begin(), names.end(), request.name) == names.end())
            throw UsageError("no recording '" + request.name + "' in " +
                             (directory.empty() ? std::string("the panel's folder (see --recordings)") : directory));
        std::vector<std::string> args = Arguments("", request.options);
        // Always looped, whatever the request says.
        args.push_back("--loop");
        const ParsedOptions options = ParseOptions(args, PlayRecordOptionRules(), "play-record");
        source_ = std::make_unique<RecordingSource>(directory + "/" + request.name, options);
        source_->ChooseSection(options);
        name_ = request.name;
    }

    std::string Describe() const override { return source_->DescribeSection(); }

    // Keeps only beats inside the played section [start, start + period), shifted to the section's
    // start. Example: a 10 s section starting at 120 s turns a beat at 123.4 into 3.4 and drops
    // one at 130. Before Start, played_ is zero-initialized, so start is 0.
    BeatSchedule Beats() const override
    {
        BeatSchedule beats;
        beats.periodSeconds = source_->sectionSeconds();
        const int64_t count = source_->info().beatCount;
        std::vector<double> times(static_cast<size_t>(count));
        std::vector<int32_t> codes(static_cast<size_t>(count));
        // got may be smaller than count, so only the first got entries are used.
        const int64_t got = ORVORecGetBeats(source_->handle(), 0, count, times.data(), codes.data());
        const double start = played_.start;
        for (int64_t i = 0; i < got; ++i)
            if (times[i] >= start && times[i] < start + beats.periodSeconds) {
                beats.seconds.push_back(times[i] - start);
                beats.labels.push_back(ORVORecAnnotationCodeName(codes[i]));
            }
        return beats;
    }

    void Start() override { played_ = source_->Play(); }
    void Finish() override { ORVOReset(); }

private:
    std::string name_;
    std::unique_ptr<RecordingSource> source_;
    ORVORecPlayInfo played_{};
};

}  // namespace

// An empty or unreadable folder gives an empty list. Entries are checked with fstatat relative to
// the open folder without following links, and names are sorted so the order is stable.
std::vector<std::string> RecordingNames(const std::string& recordingsDir)
{
    std::vector<std::string> names;
    if (recordingsDir.empty())
        return names;
    DIR* directory = opendir(recordingsDir.c_str());
    if (directory == nullptr)
        return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name[0] == '.' || !IsRecordingName(name) ||
            fstatat(dirfd(directory), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<PlayedSource> MakePlayedSource(const PlayRequest& request, const std::string& recordingsDir)
{
    if (request.kind == "function")
        return std::make_unique<FunctionSource>(request);
    if (request.kind == "rhythm")
        return std::make_unique<RhythmSource>(request);
    if (request.kind == "recording")
        return std::make_unique<RecordingPlay>(request, recordingsDir);
    // Any other kind is refused before a source is built.
    throw UsageError("unknown kind of output '" + request.kind + "' (function, rhythm or recording)");
}

}  // namespace orvoctl::panel
