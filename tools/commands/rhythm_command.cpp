// rhythm NAME [--SETTING V ...] [--seconds S] [--out FILE] [--plot FILE.svg]:
// plays one rhythm of liborvo_rhythms, for S seconds (once) or until Ctrl-C
// (a 60 s strip, repeated), and writes what the library streamed with the
// rhythm's annotations, and its strip chart. Every setting and file name is
// checked before connecting.
#include <algorithm>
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

namespace orvoctl {

namespace {

using K = ValueKind;

constexpr double kLoopSeconds = 60.0;    // the strip repeated until Ctrl-C: a whole number of beats at whole rates
constexpr double kCaptureMarginS = 0.1;  // the device may stream on a little before the stop
constexpr int64_t kReadChunk = 1 << 16;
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

// What was captured, written with the strip's annotations (a mark at the
// strip's end goes on the last sample, where a file can hold it).
class Written {
public:
    Written(const ORVORecCapture* capture, const ORVORhyStrip* strip) : capture_(capture), strip_(strip) {}

    void Recording(const std::string& path) const
    {
        ORVORecWriter* writer = ORVORecWriterOpen(path.c_str());
        if (writer == nullptr)
            throw DeviceError(std::string("cannot write ") + path + ": " + ORVORecLastError());
        const int64_t count = ORVORecCaptureLength(capture_);
        std::vector<double> main(static_cast<size_t>(std::min(count, kReadChunk))), dc(main.size());
        int result = ORVOREC_OK;
        for (int64_t first = 0; first < count && result == ORVOREC_OK; first += kReadChunk) {
            const int64_t n = std::min(kReadChunk, count - first);
            ORVORecCaptureRead(capture_, ORVOREC_CAPTURE_MAIN, first, n, main.data());
            ORVORecCaptureRead(capture_, ORVOREC_CAPTURE_DC, first, n, dc.data());
            result = ORVORecWriterAppend(writer, main.data(), dc.data(), n);
        }
        for (ORVORecAnnotation a : Annotations(count))
            if (result == ORVOREC_OK)
                result = ORVORecWriterAnnotate(writer, &a);
        const std::string error = result != ORVOREC_OK ? ORVORecLastError() : "";
        if (ORVORecWriterClose(writer) != ORVOREC_OK && result == ORVOREC_OK)
            throw DeviceError(std::string("cannot write ") + path + ": " + ORVORecLastError());
        if (result != ORVOREC_OK)
            throw DeviceError("cannot write " + path + ": " + error);
    }

    void Plot(const std::string& path, const std::string& title) const
    {
        orvo::support::StripSamples samples;
        samples.sampleRate = kRate;
        const int64_t count = ORVORecCaptureLength(capture_);
        samples.main.resize(static_cast<size_t>(count));
        samples.dc.resize(static_cast<size_t>(count));
        ORVORecCaptureRead(capture_, ORVOREC_CAPTURE_MAIN, 0, count, samples.main.data());
        ORVORecCaptureRead(capture_, ORVOREC_CAPTURE_DC, 0, count, samples.dc.data());
        orvo::support::StripOptions options;
        options.title = title;
        for (const ORVORecAnnotation& a : Annotations(count)) {
            const std::string text = a.code == kCodeRhythm ? a.text : ORVORecAnnotationCodeName(a.code);
            options.marks.push_back({a.onset, text});
        }
        try {
            orvo::support::WriteStripSvg(samples, options, path);
        } catch (const std::exception& error) {
            throw DeviceError(error.what());
        }
    }

    // The strip's annotations within count samples; a fibrillation the
    // capture ends in is closed on its last sample.
    std::vector<ORVORecAnnotation> Annotations(int64_t count) const
    {
        const double end = static_cast<double>(count) / kRate;
        const double last = static_cast<double>(count - 1) / kRate;
        std::vector<ORVORecAnnotation> out;
        int open = 0;
        for (int64_t i = 0; i < ORVORhyAnnotationCount(strip_); ++i) {
            ORVORecAnnotation a{};
            ORVORhyGetAnnotation(strip_, i, &a);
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

private:
    const ORVORecCapture* capture_;
    const ORVORhyStrip* strip_;
};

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
    const bool capturing = parsed.has("--out") || parsed.has("--plot");
    if (parsed.has("--out"))
        CheckCaptureFileName(parsed.text("--out"));
    if (parsed.has("--plot"))
        CheckPlotName(parsed.text("--plot"));
    if (capturing && (!once || seconds > kMaxHeldCaptureSeconds))
        throw UsageError("--out and --plot need --seconds S of at most " + FormatNumber(kMaxHeldCaptureSeconds) +
                         " s: the capture is held in memory (640 kB per second)");

    std::unique_ptr<ORVORhyStrip, StripFree> strip(ORVORhyStripCreate());
    if (ORVORhyAppendRhythm(strip.get(), row.index, &settings, seconds) != ORVORHY_OK)
        throw UsageError(ORVORhyLastError());
    Session session(options);
    session.Connect();
    std::unique_ptr<ORVORecCapture, CaptureFree> capture;
    if (capturing) {
        capture.reset(ORVORecCaptureStart(seconds + kCaptureMarginS));
        if (!capture)
            throw DeviceError(std::string("cannot capture: ") + ORVORecLastError());
    }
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
        throw;
    }
    StopStreaming();
    if (capture)
        ORVORecCaptureStop(capture.get());
    PrintPlayed(row.name, session, end);
    if (capture) {
        const Written written(capture.get(), strip.get());
        if (parsed.has("--out")) {
            written.Recording(parsed.text("--out"));
            std::printf("wrote %lld samples (%.3f s) with %zu annotations to %s\n",
                        static_cast<long long>(ORVORecCaptureLength(capture.get())),
                        ORVORecCaptureLength(capture.get()) / kRate,
                        written.Annotations(ORVORecCaptureLength(capture.get())).size(), parsed.text("--out").c_str());
        }
        if (parsed.has("--plot")) {
            written.Plot(parsed.text("--plot"), row.name);
            std::printf("drew %s\n", parsed.text("--plot").c_str());
        }
    }
    session.Release();
    return PlayExitCode(end);
}

}  // namespace orvoctl
