// record-info PATH: what a WFDB, EDF/EDF+/BDF or CSV recording holds.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/record_options.h"
#include "orvoctl/recording_source.h"

namespace orvoctl {

namespace {

using Row = std::vector<std::string>;

std::string Fixed(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Characters of UTF-8 text (names and units come as UTF-8: "°").
size_t Width(const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Columns two spaces apart, each as wide as its widest cell.
void PrintTable(const std::vector<Row>& rows)
{
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size())
                line += std::string(widths[c] - Width(row[c]) + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

void PrintSignals(const RecordingSource& source)
{
    if (source.info().signalCount == 0) {
        std::printf("no signals (annotations only)\n");
        return;
    }
    std::vector<Row> rows = {{"signal", "name", "units", "rate/s", "samples", "seconds", "storage", "gain",
                              "baseline", "voltage"}};
    for (int i = 0; i < source.info().signalCount; ++i) {
        const ORVORecSignalInfo s = source.Signal(i);
        rows.push_back({std::to_string(i), s.name, s.units, FormatNumber(s.rate), std::to_string(s.length),
                        Fixed(s.rate > 0.0 ? static_cast<double>(s.length) / s.rate : 0.0, 3), s.storage,
                        FormatNumber(s.gain), FormatNumber(s.baseline), s.isVoltage != 0 ? "yes" : "no"});
    }
    PrintTable(rows);
}

void PrintSegments(const RecordingSource& source)
{
    std::printf("\n%d segments, read back to back (--start counts from the position):\n", source.info().segmentCount);
    std::vector<Row> rows = {{"segment", "onset s", "position s", "duration s"}};
    for (int i = 0; i < source.info().segmentCount; ++i) {
        const ORVORecSegment segment = source.Segment(i);
        rows.push_back({std::to_string(i), Fixed(segment.onset, 3), Fixed(segment.position, 3),
                        Fixed(segment.duration, 3)});
    }
    PrintTable(rows);
}

}  // namespace

int RunRecordInfo(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, RecordInfoOptionRules(), "record-info");
    if (parsed.words().size() != 1)
        throw UsageError("record-info needs one recording: orvoctl record-info PATH (.hea, .edf, .bdf, .csv, ...)");
    const RecordingSource source(parsed.words()[0], parsed);
    const ORVORecInfo& info = source.info();
    std::printf("%s: %s, %d signal%s, %.3f s\n", source.path().c_str(), info.format, info.signalCount,
                info.signalCount == 1 ? "" : "s", info.duration);
    std::printf("annotations %lld, beats %lld\n\n", static_cast<long long>(info.annotationCount),
                static_cast<long long>(info.beatCount));
    PrintSignals(source);
    if (info.segmentCount > 1)
        PrintSegments(source);
    return kExitOk;
}

}  // namespace orvoctl
