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

namespace orvoctl {

namespace {

// Any whole number, or an exact function name, counts as a function. Every other word is treated
// as a recording path.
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

// The args are taken by value so that TakeOutOption can remove --out before the play parser sees
// them.
PlaySettings ParseFunction(std::vector<std::string> args, std::string& out)
{
    out = TakeOutOption(args);
    PlaySettings settings = ParsePlaySettings(args, "record", ~0u, true);
    if (settings.has("--record"))
        throw UsageError("record writes --out FILE; --record does not go with it");
    // --resp-rate is refused here, since the message points to play --record for respiration.
    if (settings.has("--resp-rate"))
        throw UsageError("record does not take respiration: the library scales the captured main channel by the "
                         "network's attenuation; play --record FILE records respiration");
    return settings;
}

// The output name and duration are checked before the capture file is created or the device is
// connected.
int RecordFunction(const GlobalOptions& options)
{
    std::string out;
    const PlaySettings settings = ParseFunction(options.args, out);
    if (out.empty())
        throw UsageError("record needs --out FILE.edf, FILE.hea or FILE.csv");
    CheckCaptureFileName(out);
    RecordPath(settings.options);
    // Refused only when there is no --seconds, the function does not end by itself, and
    // PlaySeconds is not positive.
    if (!settings.has("--seconds") && !MayEndByItself(settings) && PlaySeconds(settings) <= 0.0)
        throw UsageError("record needs --seconds S (" + DescribeRange(RecordSecondsRule()) +
                         ") or Ctrl-C to end: the output does not end by itself");
    // The capture is set up before connecting, using --capture-rate and --seconds (0 when absent).
    StreamCapture capture(out, settings.options.numberOr("--capture-rate", 0.0),
                          settings.options.numberOr("--seconds", 0.0));
    Session session(options);
    session.Connect();
    ApplySettings(settings);

    // A function has no recording handle or play info, so both are null.
    const PlayEnd end = CaptureAndWait(
        session, capture, [&] { StartFunction(settings); }, SettingsWait(settings, "recording"), nullptr, nullptr);
    PrintPlayed(DescribeSettings(settings), session, end);
    ReportCapture(capture, false);
    return PlayExitCode(end);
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
    RecordPath(parsed);
    RecordingSource source(parsed.words()[0], parsed);
    source.ChooseSection(parsed);
    // A looped recording never ends by itself, so --capture must bound it.
    if (source.loops() && !parsed.has("--capture"))
        throw UsageError("record with --loop needs --capture S (" + DescribeRange(RecordCaptureRule()) +
                         ") or Ctrl-C to end");
    StreamCapture capture(out, parsed.numberOr("--capture-rate", 0.0), parsed.numberOr("--capture", 0.0));
    Session session(options);
    session.Connect();

    PlayWait wait = RecordingWait(source);
    // The wait's length is replaced by --capture, which is 0 when it is absent.
    wait.seconds = parsed.numberOr("--capture", 0.0);
    wait.label = "recording " + source.DescribeSection();
    ORVORecPlayInfo played{};
    // The handle and the play info go to the capture, so the played beats of the recording can be
    // written with it.
    const PlayEnd end = CaptureAndWait(
        session, capture, [&] { played = source.Play(); }, wait, source.handle(), &played);
    PrintPlayed(source.DescribeSection(), session, end);
    PrintResampling(played);
    source.PrintPlayback();
    // The second argument is true only when the recording holds beats.
    ReportCapture(capture, source.info().beatCount > 0);
    return PlayExitCode(end);
}

}  // namespace

int RunRecord(const GlobalOptions& options)
{
    // The first argument must not start with "--", because it decides between a function and a
    // recording.
    if (options.args.empty() || options.args[0].rfind("--", 0) == 0)
        throw UsageError("record needs the function or the recording first: "
                         "orvoctl record NAME|PATH [OPTIONS] --out FILE.edf|FILE.hea|FILE.csv");
    // Dispatches on NamesFunction, so a file named like a number or a function is taken as that
    // function.
    return NamesFunction(options.args[0]) ? RecordFunction(options) : RecordRecording(options);
}

}  // namespace orvoctl
