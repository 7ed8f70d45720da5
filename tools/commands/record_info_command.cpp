// record-info PATH: what a WFDB, EDF/EDF+/BDF or CSV recording holds.
#include <cstdio>
#include <string>
#include <vector>

#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/json_output.h"
#include "orvoctl/record_options.h"
#include "orvoctl/recording_source.h"
#include "orvoctl/text_table.h"

namespace orvoctl {

namespace {

using Row = TableRow;

// Builds one table row per signal after a header row; every row keeps the header's ten columns in
// the same order.
void PrintSignals(const RecordingSource& source)
{
    // A recording that holds only annotations prints this line in place of the table.
    if (source.info().signalCount == 0) {
        std::printf("no signals (annotations only)\n");
        return;
    }
    std::vector<Row> rows = {
        {"signal", "name", "units", "rate/s", "samples", "seconds", "storage", "gain", "baseline", "voltage"}};
    for (int i = 0; i < source.info().signalCount; ++i) {
        const ORVORecSignalInfo s = source.Signal(i);
        // The seconds column is samples divided by rate, e.g. 650000 samples at 360/s gives
        // 1805.556; a rate of 0 shows 0 rather than dividing by zero.
        rows.push_back({std::to_string(i), s.name, s.units, FormatNumber(s.rate), std::to_string(s.length),
                        Fixed(s.rate > 0.0 ? static_cast<double>(s.length) / s.rate : 0.0, 3), s.storage,
                        FormatNumber(s.gain), FormatNumber(s.baseline), s.isVoltage != 0 ? "yes" : "no"});
    }
    PrintTable(rows);
}

// Called only when a recording has more than one segment; onset and position are shown side by
// side because --start counts from the position, not the onset.
void PrintSegments(const RecordingSource& source)
{
    std::printf("\n%d segments, read back to back (--start counts from the position):\n", source.info().segmentCount);
    std::vector<Row> rows = {{"segment", "onset s", "position s", "duration s"}};
    for (int i = 0; i < source.info().segmentCount; ++i) {
        const ORVORecSegment segment = source.Segment(i);
        rows.push_back(
            {std::to_string(i), Fixed(segment.onset, 3), Fixed(segment.position, 3), Fixed(segment.duration, 3)});
    }
    PrintTable(rows);
}

// Holds the same figures as the text output, but numbers are left unformatted, voltage is a
// boolean, the segments are listed even when there is only one, and no warnings are printed.
void PrintJsonInfo(const RecordingSource& source)
{
    const ORVORecInfo& info = source.info();
    Json signals = Json::array();
    for (int i = 0; i < info.signalCount; ++i) {
        const ORVORecSignalInfo s = source.Signal(i);
        signals.push_back({{"index", i},
                           {"name", std::string(s.name)},
                           {"units", std::string(s.units)},
                           {"rate_hz", s.rate},
                           {"samples", s.length},
                           {"seconds", s.rate > 0.0 ? static_cast<double>(s.length) / s.rate : 0.0},
                           {"storage", std::string(s.storage)},
                           {"gain", s.gain},
                           {"baseline", s.baseline},
                           {"voltage", s.isVoltage != 0}});
    }
    Json segments = Json::array();
    for (int i = 0; i < info.segmentCount; ++i) {
        const ORVORecSegment segment = source.Segment(i);
        segments.push_back(
            {{"onset_s", segment.onset}, {"position_s", segment.position}, {"duration_s", segment.duration}});
    }
    PrintJson({{"path", source.path()},
               {"format", std::string(info.format)},
               {"seconds", info.duration},
               {"annotations", info.annotationCount},
               {"beats", info.beatCount},
               {"signals", signals},
               {"segments", segments}});
}

}  // namespace

// Exactly one word, the recording's path, is accepted; the parsed options go to the source along
// with it.
int RunRecordInfo(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, RecordInfoOptionRules(), "record-info");
    if (parsed.words().size() != 1)
        throw UsageError("record-info needs one recording: orvoctl record-info PATH (.hea, .edf, .bdf, .csv, ...)");
    const RecordingSource source(parsed.words()[0], parsed);
    // JSON mode returns before the text header and the warnings, so standard output holds only the
    // JSON.
    if (parsed.has("--json")) {
        PrintJsonInfo(source);
        return kExitOk;
    }
    const ORVORecInfo& info = source.info();
    // The plural is chosen by count: "1 signal" but "0 signals" and "2 signals".
    std::printf("%s: %s, %d signal%s, %.3f s\n", source.path().c_str(), info.format, info.signalCount,
                info.signalCount == 1 ? "" : "s", info.duration);
    // Both counts are cast to long long so they match %lld whatever their integer type.
    std::printf("annotations %lld, beats %lld\n\n", static_cast<long long>(info.annotationCount),
                static_cast<long long>(info.beatCount));
    PrintSignals(source);
    if (info.segmentCount > 1)
        PrintSegments(source);
    // Warnings come last, after the tables; the count is read from the open handle on each pass.
    for (int i = 0; i < ORVORecGetWarningCount(source.handle()); ++i)
        std::printf("warning: %s\n", ORVORecGetWarning(source.handle(), i));
    return kExitOk;
}

}  // namespace orvoctl
