// scan sine|ecg: the frequency scans, printing the frequency as they go.
#include <cmath>
#include <cstdio>
#include <memory>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/csv_recorder.h"
#include "orvoctl/errors.h"
#include "orvo.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/progress.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

using K = ValueKind;

// The sine scan's defaults are the library's; the ECG scan's figures are fixed.
constexpr double kSineFromHz = 0.67;
constexpr double kSineToHz = 150.0;
constexpr int kSineSeconds = 30;
constexpr double kEcgFromHz = 0.05;
constexpr double kEcgToHz = 0.5;
constexpr int kEcgSeconds = 30;
constexpr double kMaxEcgAmplitudeMv = 5.0;

const std::vector<OptionRule> kScanOptions = {
    {"--from", K::Real, "HZ", "Hz", 0.67, 500.0, {}, "start frequency (sine; default 0.67)"},
    {"--to", K::Real, "HZ", "Hz", 0.67, 500.0, {}, "end frequency, above the start (sine; default 150)"},
    {"--seconds", K::Integer, "S", "s", 10, 180, {}, "duration of the scan (sine; default 30)"},
    {"--amplitude", K::Real, "MV", "mV", -10.0, 10.0, {}, "amplitude (ecg: -5..5 mV)"},
    {"--record", K::Text, "FILE.csv", "", 0, 0, {}, "write the streamed samples as time_s,main_mV,dc_mV"},
};

struct Scan {
    bool ecg = false;
    double fromHz = kSineFromHz;
    double toHz = kSineToHz;
    int seconds = kSineSeconds;
    ParsedOptions options;
};

void CheckFixed(const ParsedOptions& options, const char* name, double fixed)
{
    if (options.has(name) && options.number(name) != fixed)
        throw UsageError("the ECG scan runs from 0.05 Hz (3 beats/min) to 0.5 Hz (30 beats/min) over 30 s; " +
                         std::string(name) + " cannot change that");
}

Scan ParseScan(const std::vector<std::string>& args)
{
    Scan scan;
    scan.options = ParseOptions(args, kScanOptions, "scan");
    const auto& words = scan.options.words();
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
        if (std::fabs(o.numberOr("--amplitude", 1.0)) > kMaxEcgAmplitudeMv)
            throw UsageError("--amplitude must be -5..5 mV for the ECG scan");
        return scan;
    }
    scan.fromHz = o.numberOr("--from", kSineFromHz);
    scan.toHz = o.numberOr("--to", kSineToHz);
    scan.seconds = o.integerOr("--seconds", kSineSeconds);
    if (!(scan.toHz > scan.fromHz))
        throw UsageError("--to must lie above --from: the scan only rises (from " + FormatNumber(scan.fromHz) +
                         " Hz to " + FormatNumber(scan.toHz) + " Hz)");
    return scan;
}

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

void StartScan(const Scan& scan)
{
    if (scan.options.has("--amplitude"))
        CheckSetter(ORVOSetAmplitude(scan.options.number("--amplitude")), "--amplitude");
    if (scan.ecg) {
        CheckSetter(SetFreqScanECG(true), "the ECG scan");
        return;
    }
    const int result = ORVOSetFrequencyScan(true, scan.seconds, scan.fromHz, scan.toHz);
    if (result == -1)
        throw DeviceError(DeviceName() + " did not answer when the scan started");
    if (result != 0)
        throw UsageError("the library refused the scan (result " + std::to_string(result) + ")");
}

}  // namespace

const std::vector<OptionRule>& ScanOptionRules()
{
    return kScanOptions;
}

int RunScan(const GlobalOptions& options)
{
    const Scan scan = ParseScan(options.args);
    std::unique_ptr<StreamRecorder> recorder;
    if (scan.options.has("--record"))
        recorder = std::make_unique<StreamRecorder>(scan.options.text("--record"), 1.0);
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
    const PlayEnd end = StreamAndWait(session, recorder.get(), [&] { StartScan(scan); }, wait);
    session.Release();
    if (end == PlayEnd::Interrupted) {
        std::printf("scan interrupted after %.1f s\n", StreamedSeconds());
        return StopCode();
    }
    std::printf("scan ended after %.1f s\n", StreamedSeconds());
    if (recorder)
        std::printf("recorded %zu samples (%.3f s) to %s\n", recorder->rows(), recorder->rows() / kStreamSampleRate,
                    recorder->path().c_str());
    return kExitOk;
}

}  // namespace orvoctl
