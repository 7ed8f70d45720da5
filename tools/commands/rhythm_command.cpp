// rhythm NAME [--SETTING V ...] [--seconds S] [--out FILE] [--plot FILE.svg]:
// plays one rhythm of liborvo_rhythms, for S seconds (once) or until Ctrl-C
// (a 60 s strip, repeated), and writes what the library streamed with the
// rhythm's annotations as it streams (the recorder of liborvo_recordings: any
// length), and its strip chart (drawn from a capture held in memory). Every
// setting and file name is checked before connecting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "orvo.h"
#include "orvo_recordings.h"
#include "orvo_rhythms.h"
#include "orvo_support/strip_plot.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/record_options.h"
#include "orvoctl/rhythm_table.h"
#include "orvoctl/stream_capture.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

using K = ValueKind;

constexpr double kLoopSeconds = 60.0;    // the strip repeated until Ctrl-C: a whole number of beats at whole rates
constexpr double kCaptureMarginS = 0.1;  // the device may stream on a little before the stop
constexpr double kRate = ORVOREC_CAPTURE_RATE;
constexpr int kCodeRhythm = 28;
constexpr int kCodeVfOn = 32;
constexpr int kCodeVfOff = 33;

const std::vector<OptionRule> kPlayOptions = {
    {"--seconds", K::Real, "S", "s", 0.01, 3600, {}, "play the rhythm this long, once (default: until Ctrl-C)"},
    {"--out", K::Text, "FILE", "", 0, 0, {}, "write what streamed: FILE.edf (EDF+), FILE.hea (WFDB) or FILE.csv"},
    {"--plot", K::Text, "FILE.svg", "", 0, 0, {}, "draw what streamed on ECG paper, with the annotations"},
};

struct StripFree {
    void operator()(ORVORhyStrip* strip) const { ORVORhyStripFree(strip); }
};
struct CaptureFree {
    void operator()(ORVORecCapture* capture) const { ORVORecCaptureFree(capture); }
};

std::vector<OptionRule> RulesOf(const RhythmRow& row)
{
    std::vector<OptionRule> rules;
    for (const RhythmSetting& setting : row.settings)
        rules.push_back(SettingRule(setting));
    rules.insert(rules.end(), kPlayOptions.begin(), kPlayOptions.end());
    return rules;
}

// The rhythm's defaults with the options given, checked by the library.
ORVORhySettings SettingsOf(const RhythmRow& row, const ParsedOptions& parsed)
{
    ORVORhySettings settings{};
    ORVORhyDefaultSettings(row.index, &settings);
    for (const RhythmSetting& setting : row.settings)
        if (parsed.has(setting.option) &&
            ORVORhySetSetting(&settings, setting.info.name, parsed.number(setting.option)) != ORVORHY_OK)
            throw UsageError(setting.option + ": " + ORVORhyLastError());
    return settings;
}

void CheckPlotName(const std::string& path)
{
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".svg") != 0)
        throw UsageError("--plot must end in .svg, not '" + path + "'");
}

// The strip's annotations within count samples; a fibrillation the
// recording ends in is closed on its last sample (where a file can hold it).
std::vector<ORVORecAnnotation> StripAnnotations(const ORVORhyStrip* strip, int64_t count)
{
    const double end = static_cast<double>(count) / kRate;
    const double last = static_cast<double>(count - 1) / kRate;
    std::vector<ORVORecAnnotation> out;
    int open = 0;
    for (int64_t i = 0; i < ORVORhyAnnotationCount(strip); ++i) {
        ORVORecAnnotation a{};
        ORVORhyGetAnnotation(strip, i, &a);
        if (a.onset > end || (a.onset >= end && a.isBeat))
            continue;
        a.onset = std::min(a.onset, last);
        open += a.code == kCodeVfOn ? 1 : a.code == kCodeVfOff ? -1 : 0;
        out.push_back(a);
    }
    if (open > 0) {
        ORVORecAnnotation close{};
        close.onset = last;
        close.code = kCodeVfOff;
        out.push_back(close);
    }
    return out;
}

// Closes the file with the annotations of what it holds: of the strip up to
// where the stream stopped (a fibrillation cut short closed there). Returns
// how many.
size_t CloseRecording(StreamCapture& recording, const ORVORhyStrip* strip, double seconds)
{
    const int64_t count = std::min<int64_t>(recording.SettledCapturedCount(), std::llround(seconds * kRate));
    const std::vector<ORVORecAnnotation> annotations = StripAnnotations(strip, count);
    for (const ORVORecAnnotation& a : annotations)
        recording.Annotate(a);
    recording.Finish(nullptr, nullptr);
    return annotations.size();
}

// What was captured in memory, drawn with the strip's annotations.
void Plot(const ORVORecCapture* capture, const ORVORhyStrip* strip, const std::string& path, const std::string& title)
{
    orvo::support::StripSamples samples;
    samples.sampleRate = kRate;
    const int64_t count = ORVORecCaptureLength(capture);
    samples.main.resize(static_cast<size_t>(count));
    samples.dc.resize(static_cast<size_t>(count));
    ORVORecCaptureRead(capture, ORVOREC_CAPTURE_MAIN, 0, count, samples.main.data());
    ORVORecCaptureRead(capture, ORVOREC_CAPTURE_DC, 0, count, samples.dc.data());
    orvo::support::StripOptions options;
    options.title = title;
    for (const ORVORecAnnotation& a : StripAnnotations(strip, count)) {
        const std::string text = a.code == kCodeRhythm ? a.text : ORVORecAnnotationCodeName(a.code);
        options.marks.push_back({a.onset, text});
    }
    try {
        orvo::support::WriteStripSvg(samples, options, path);
    } catch (const std::exception& error) {
        throw DeviceError(error.what());
    }
}

}  // namespace

std::vector<OptionRule> RhythmOptionRules(const std::string& rhythm)
{
    return RulesOf(FindRhythmRow(rhythm));
}

int RunRhythm(const GlobalOptions& options)
{
    if (options.args.empty() || options.args[0].rfind("--", 0) == 0)
        throw UsageError(
            "rhythm needs the rhythm's name first: orvoctl rhythm NAME [OPTIONS] (orvoctl rhythms lists them)");
    const RhythmRow row = FindRhythmRow(options.args[0]);
    const std::vector<OptionRule> rules = RulesOf(row);
    const ParsedOptions parsed =
        ParseOptions(std::vector<std::string>(options.args.begin() + 1, options.args.end()), rules, "rhythm");
    if (!parsed.words().empty())
        throw UsageError("rhythm takes one rhythm, not '" + parsed.words()[0] + "'");
    const ORVORhySettings settings = SettingsOf(row, parsed);
    const bool once = parsed.has("--seconds");
    const double seconds = once ? parsed.number("--seconds") : kLoopSeconds;
    const bool writing = parsed.has("--out");
    const bool plotting = parsed.has("--plot");
    if (writing)
        CheckCaptureFileName(parsed.text("--out"));
    if (plotting)
        CheckPlotName(parsed.text("--plot"));
    if ((writing || plotting) && !once)
        throw UsageError("--out and --plot need --seconds S");
    if (plotting && seconds > kMaxHeldCaptureSeconds)
        throw UsageError("--plot needs --seconds S of at most " + FormatNumber(kMaxHeldCaptureSeconds) +
                         " s: what it draws is held in memory (640 kB per second)");

    std::unique_ptr<ORVORhyStrip, StripFree> strip(ORVORhyStripCreate());
    if (ORVORhyAppendRhythm(strip.get(), row.index, &settings, seconds) != ORVORHY_OK)
        throw UsageError(ORVORhyLastError());
    Session session(options);
    session.Connect();
    std::unique_ptr<ORVORecCapture, CaptureFree> capture;
    if (plotting) {
        capture.reset(ORVORecCaptureStart(seconds + kCaptureMarginS));
        if (!capture)
            throw DeviceError(std::string("cannot capture: ") + ORVORecLastError());
    }
    // Written as it streams; closed properly also when the device goes away.
    std::unique_ptr<StreamCapture> recording;
    if (writing) {
        recording = std::make_unique<StreamCapture>(parsed.text("--out"), 0.0, seconds);
        recording->Start();
    }
    // The stream's progress and the stall clock of WaitWhilePlaying.
    const StreamMonitorAttachment monitor;
    ORVORhyPlayOptions play{};
    ORVORhyDefaultPlayOptions(&play);
    play.loop = once ? 0 : 1;
    play.startOutput = 1;
    if (ORVORhyPlay(strip.get(), &play) < 0)
        throw DeviceError(ORVORhyLastError());

    PlayWait wait;
    wait.mayEnd = once;
    wait.expectedSeconds = once ? seconds : 0.0;
    wait.label = row.name;
    PlayEnd end = PlayEnd::Interrupted;
    try {
        end = WaitWhilePlaying(session, wait);
    } catch (const DeviceLost&) {
        session.Abandon();
        try {
            if (recording)
                CloseRecording(*recording, strip.get(), seconds);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "orvoctl: %s\n", error.what());
        }
        throw;
    }
    StopStreaming();
    if (capture)
        ORVORecCaptureStop(capture.get());
    PrintPlayed(row.name, session, end);
    if (recording) {
        const size_t annotations = CloseRecording(*recording, strip.get(), seconds);
        const int64_t written = recording->status().written;
        std::printf("wrote %lld samples (%.3f s) with %zu annotations to %s\n", static_cast<long long>(written),
                    static_cast<double>(written) / kRate, annotations, recording->path().c_str());
    }
    if (capture) {
        Plot(capture.get(), strip.get(), parsed.text("--plot"), row.name);
        std::printf("drew %s\n", parsed.text("--plot").c_str());
    }
    session.Release();
    return PlayExitCode(end);
}

}  // namespace orvoctl
