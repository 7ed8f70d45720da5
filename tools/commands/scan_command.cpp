// scan sine|ecg: the frequency scans, printing the frequency as they go.
#include <cmath>
#include <cstdio>
#include <memory>

#include "orvo.h"
#include "orvo_support/core_tables.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/progress.h"
#include "orvoctl/record_options.h"
#include "orvoctl/stream_capture.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

using K = ValueKind;
using orvo::support::CoreParameter;
using orvo::support::FindCoreFunction;

// The sine scan's ranges and defaults are the library's; the ECG scan's
// figures are fixed.
constexpr double kEcgFromHz = 0.05;
// As frequencies these are 3 and 30 beats per minute (Hz × 60); CheckFixed's message repeats the
// same three figures.
constexpr double kEcgToHz = 0.5;
constexpr int kEcgSeconds = 30;

double SineDefault(const char* parameter)
{
    return CoreParameter(parameter).initial;
}

// The kind, unit and bounds come from the library's parameter, so an option's range follows the
// library; a whole-number parameter makes an integer option.
OptionRule FromLibrary(const char* option, const char* parameter, const char* placeholder, const std::string& help)
{
    const ORVOParameterInfo& p = CoreParameter(parameter);
    return {option, p.whole != 0 ? K::Integer : K::Real, placeholder, p.unit, p.minimum, p.maximum, {}, help};
}

// Built once, on the first call to ScanOptionRules. The amplitude rule holds the library's general
// range; the ECG scan's narrower limit is checked in ParseScan.
std::vector<OptionRule> MakeScanOptions()
{
    const std::string ecgMaxMv = FormatNumber(FindCoreFunction("ecg-no-p")->maxAmplitudeMv);
    return {
        FromLibrary("--from", "scan_start_hz", "HZ",
                    "start frequency (sine; default " + FormatNumber(SineDefault("scan_start_hz")) + ")"),
        FromLibrary("--to", "scan_stop_hz", "HZ",
                    "end frequency, above the start (sine; default " + FormatNumber(SineDefault("scan_stop_hz")) + ")"),
        FromLibrary("--seconds", "scan_duration_s", "S",
                    "duration of the scan (sine; default " + FormatNumber(SineDefault("scan_duration_s")) + ")"),
        FromLibrary("--amplitude", "amplitude_mv", "MV", "amplitude (ecg: -" + ecgMaxMv + ".." + ecgMaxMv + " mV)"),
        RecordToRule(),
        CaptureRateRule(),
    };
}

// Keeps the parsed options so that StartScan and RecordPath can read them after parsing.
struct Scan {
    bool ecg = false;
    double fromHz = 0.0;
    double toHz = 0.0;
    int seconds = 0;
    ParsedOptions options;
};

// An option is accepted only when it equals the fixed figure: --seconds 30 passes, --seconds 20 is
// refused.
void CheckFixed(const ParsedOptions& options, const char* name, double fixed)
{
    if (options.has(name) && options.number(name) != fixed)
        throw UsageError("the ECG scan runs from 0.05 Hz (3 beats/min) to 0.5 Hz (30 beats/min) over 30 s; " +
                         std::string(name) + " cannot change that");
}

Scan ParseScan(const std::vector<std::string>& args)
{
    Scan scan;
    scan.options = ParseOptions(args, ScanOptionRules(), "scan");
    const auto& words = scan.options.words();
    // Exactly one word, sine or ecg.
    if (words.size() != 1 || (words[0] != "sine" && words[0] != "ecg"))
        throw UsageError("scan needs sine or ecg (see orvoctl scan --help)");
    const ParsedOptions& o = scan.options;
    scan.ecg = words[0] == "ecg";
    if (scan.ecg) {
        CheckFixed(o, "--from", kEcgFromHz);
        CheckFixed(o, "--to", kEcgToHz);
        CheckFixed(o, "--seconds", kEcgSeconds);
        scan.fromHz = kEcgFromHz;
        scan.toHz = kEcgToHz;
        scan.seconds = kEcgSeconds;
        const double maxMv = FindCoreFunction("ecg-no-p")->maxAmplitudeMv;
        // Without --amplitude, the library's initial amplitude is checked; fabs lets a negative
        // amplitude through, e.g. with a maximum of 5, any value from -5 to 5.
        if (std::fabs(o.numberOr("--amplitude", CoreParameter("amplitude_mv").initial)) > maxMv)
            throw UsageError("--amplitude must be -" + FormatNumber(maxMv) + ".." + FormatNumber(maxMv) +
                             " mV for the ECG scan");
        return scan;
    }
    // Options not given take the library's initial values.
    scan.fromHz = o.numberOr("--from", SineDefault("scan_start_hz"));
    scan.toHz = o.numberOr("--to", SineDefault("scan_stop_hz"));
    scan.seconds = o.integerOr("--seconds", static_cast<int>(SineDefault("scan_duration_s")));
    // Equal values are refused too: --from 10 --to 10 fails.
    if (!(scan.toHz > scan.fromHz))
        throw UsageError("--to must lie above --from: the scan only rises (from " + FormatNumber(scan.fromHz) +
                         " Hz to " + FormatNumber(scan.toHz) + " Hz)");
    return scan;
}

// Drains the frequency reports gathered since the last tick; the ECG scan also prints beats/min,
// e.g. 0.25 Hz gives 15.00. The flush makes the lines show at once when the output is piped.
void PrintReports(bool ecg)
{
    for (const auto& report : TakeFrequencyReports()) {
        if (ecg)
            std::printf("%6.0f s  %9.4f Hz  %7.2f beats/min\n", report.second, report.hz, report.hz * 60.0);
        else
            std::printf("%6.0f s  %9.4f Hz\n", report.second, report.hz);
    }
    std::fflush(stdout);
}

// The amplitude is set first, only when given. The ECG scan takes no figures, while the sine scan
// passes its duration and frequencies.
void StartScan(const Scan& scan)
{
    if (scan.options.has("--amplitude"))
        CheckSetter(ORVOSetAmplitude(scan.options.number("--amplitude")), "--amplitude");
    if (scan.ecg) {
        CheckSetter(SetFreqScanECG(true), "the ECG scan");
        return;
    }
    const int result = ORVOSetFrequencyScan(true, scan.seconds, scan.fromHz, scan.toHz);
    // A result of -1 means the device did not answer; any other nonzero result means the library
    // refused the settings.
    if (result == -1)
        throw DeviceError(DeviceName() + " did not answer when the scan started");
    if (result != 0)
        throw UsageError("the library refused the scan (result " + std::to_string(result) + ")");
}

}  // namespace

const std::vector<OptionRule>& ScanOptionRules()
{
    static const std::vector<OptionRule> rules = MakeScanOptions();
    return rules;
}

// Everything is parsed and the record path is read before connecting. StartScan runs as
// StreamAndRecord's start callback, onTick prints the reports as they come, and mayEnd lets the
// scan finish on its own; without --capture-rate, 0 is passed.
int RunScan(const GlobalOptions& options)
{
    const Scan scan = ParseScan(options.args);
    const std::string record = RecordPath(scan.options);
    Session session(options);
    session.Connect();
    std::printf("scanning %s from %s Hz to %s Hz over %d s on %s\n", scan.ecg ? "the ECG" : "a sine",
                FormatNumber(scan.fromHz).c_str(), FormatNumber(scan.toHz).c_str(), scan.seconds,
                session.devicePath().c_str());
    std::fflush(stdout);
    PlayWait wait;
    wait.mayEnd = true;
    wait.label = scan.ecg ? "ECG scan" : "sine scan";
    wait.onTick = [&] { PrintReports(scan.ecg); };
    const PlayEnd end = StreamAndRecord(
        session, record, scan.options.numberOr("--capture-rate", 0.0), 1.0, [&] { StartScan(scan); }, wait);
    session.Release();
    // On an interrupt, the exit code is the stop code.
    if (end == PlayEnd::Interrupted) {
        std::printf("scan interrupted after %.1f s\n", StreamedSeconds());
        return StopCode();
    }
    std::printf("scan ended after %.1f s\n", StreamedSeconds());
    return kExitOk;
}

}  // namespace orvoctl
