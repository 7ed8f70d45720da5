// record NAME|PATH [OPTIONS] --out FILE.edf|FILE.hea|FILE.csv: plays an output
// function (with the options of play) or a recording (with those of
// play-record) and writes what the library streamed, with the played beats of
// a recording that has them.
#include <cstdio>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/function_table.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/record_options.h"
#include "orvoctl/recording_source.h"
#include "orvoctl/stream_capture.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

constexpr double kBatchSeconds = 700.0 / kStreamSampleRate;  // the library streams whole batches

bool NamesFunction(const std::string& word)
{
    long code = 0;
    if (ParseWholeNumber(word, code))
        return true;
    for (const auto& function : OutputFunctions())
        if (word == function.name)
            return true;
    return false;
}

std::string TooLong(const std::string& what, double seconds)
{
    return what + " of " + FormatNumber(seconds) + " s is longer than a capture may be: at most " +
           FormatNumber(kMaxCaptureSeconds) + " s, held in memory (640 kB per second)";
}

// --seconds, or what plays once and ends by itself; checked against the
// capture's limit.
double FunctionCaptureSeconds(const PlaySettings& settings)
{
    if (settings.has("--seconds")) {
        CheckValue(RecordSecondsRule(), settings.options.text("--seconds"));
        return settings.options.number("--seconds");
    }
    const double once = MayEndByItself(settings) ? settings.periodSeconds : PlaySeconds(settings);
    if (once <= 0.0)
        throw UsageError("record needs --seconds S (" + DescribeRange(RecordSecondsRule()) +
                         "): the capture is held in memory; play --record FILE.csv streams to a file without limit");
    if (once > kMaxCaptureSeconds)
        throw UsageError(TooLong("one pass of " + DescribeSettings(settings), once) + "; give --seconds");
    return once + kBatchSeconds;
}

PlaySettings ParseFunction(std::vector<std::string> args, std::string& out)
{
    out = TakeOutOption(args);
    PlaySettings settings = ParsePlaySettings(args, "record", ~0u, true);
    if (settings.has("--record"))
        throw UsageError("record writes --out FILE; --record does not go with it");
    if (settings.has("--resp-rate"))
        throw UsageError("record does not take respiration: the library scales the captured main channel by the "
                         "network's attenuation; play --record FILE.csv records respiration");
    return settings;
}

int RecordFunction(const GlobalOptions& options)
{
    std::string out;
    const PlaySettings settings = ParseFunction(options.args, out);
    if (out.empty())
        throw UsageError("record needs --out FILE.edf, FILE.hea or FILE.csv");
    CheckCaptureFileName(out);
    StreamCapture capture(out, FunctionCaptureSeconds(settings));
    Session session(options);
    session.Connect();
    ApplySettings(settings);

    const PlayEnd end = CaptureAndWait(
        session, capture, [&] { StartFunction(settings); }, SettingsWait(settings, "recording"), nullptr, nullptr);
    PrintPlayed(DescribeSettings(settings), session, end);
    if (capture.samples() > 0)
        ReportCapture(capture, false);
    return PlayExitCode(end);
}

double RecordingCaptureSeconds(const RecordingSource& source, const ParsedOptions& parsed)
{
    if (parsed.has("--capture"))
        return parsed.number("--capture");
    if (source.loops())
        throw UsageError("record with --loop needs --capture S (" + DescribeRange(RecordCaptureRule()) +
                         "): how long to capture");
    if (source.sectionSeconds() > kMaxCaptureSeconds)
        throw UsageError(TooLong("the section", source.sectionSeconds()) + "; give --seconds or --capture");
    return source.sectionSeconds() + kBatchSeconds;
}

int RecordRecording(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, RecordFromFileOptionRules(), "record");
    if (parsed.words().size() != 1)
        throw UsageError("record needs one recording: orvoctl record PATH [OPTIONS] --out FILE");
    if (!parsed.has("--out"))
        throw UsageError("record needs --out FILE.edf, FILE.hea or FILE.csv");
    const std::string out = parsed.text("--out");
    CheckCaptureFileName(out);
    RecordingSource source(parsed.words()[0], parsed);
    source.ChooseSection(parsed);
    StreamCapture capture(out, RecordingCaptureSeconds(source, parsed));
    Session session(options);
    session.Connect();

    PlayWait wait = RecordingWait(source);
    wait.seconds = parsed.numberOr("--capture", 0.0);
    wait.label = "recording " + source.DescribeSection();
    ORVORecPlayInfo played{};
    const PlayEnd end = CaptureAndWait(
        session, capture, [&] { played = source.Play(); }, wait, source.handle(), &played);
    PrintPlayed(source.DescribeSection(), session, end);
    PrintResampling(played);
    if (capture.samples() > 0)
        ReportCapture(capture, source.info().beatCount > 0);
    return PlayExitCode(end);
}

}  // namespace

int RunRecord(const GlobalOptions& options)
{
    if (options.args.empty() || options.args[0].rfind("--", 0) == 0)
        throw UsageError("record needs the function or the recording first: "
                         "orvoctl record NAME|PATH [OPTIONS] --out FILE.edf|FILE.hea|FILE.csv");
    return NamesFunction(options.args[0]) ? RecordFunction(options) : RecordRecording(options);
}

}  // namespace orvoctl
