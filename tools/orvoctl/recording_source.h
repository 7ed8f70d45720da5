// A recording read through liborvo_recordings (WFDB, EDF/EDF+/BDF, CSV) for
// record-info, play-record and record. It is opened, and the signal and the
// section are checked, before connecting: a file fault is a DeviceError (exit
// 1, naming the file and the library's message), a signal or section that
// cannot play is a UsageError (exit 2).
#pragma once

#include <string>
#include <vector>

#include "orvo_recordings.h"
#include "orvoctl/option_parser.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/recording_file.h"

namespace orvoctl {

class RecordingSource {
public:
    // options: those of RecordInfoOptionRules (--rate, --units, --annotator).
    RecordingSource(const std::string& path, const ParsedOptions& options);
    ~RecordingSource();
    RecordingSource(const RecordingSource&) = delete;
    RecordingSource& operator=(const RecordingSource&) = delete;

    const std::string& path() const { return path_; }
    const ORVORecord* handle() const { return record_; }
    const ORVORecInfo& info() const { return info_; }
    ORVORecSignalInfo Signal(int index) const;
    ORVORecSegment Segment(int index) const;

    // The signal and the section from --signal, --start, --seconds, --loop
    // and --force, checked against the file and the play budget.
    void ChooseSection(const ParsedOptions& options);
    double sectionSeconds() const { return seconds_; }
    bool loops() const { return loop_; }
    // "MLII of 100s.hea, 60..80 s"
    std::string DescribeSection() const;

    // Looks at the section's range (and says what lies outside), starts
    // streaming it into liborvo and starts the output.
    ORVORecPlayInfo Play();
    // After the output: how often the feeder fell behind, when it did.
    void PrintPlayback() const;

private:
    int FindSignal(const std::string& nameOrIndex) const;
    // The first signal that is a voltage, else 0.
    int FirstVoltage() const;
    std::string SignalList() const;

    std::string path_;
    ORVORecord* record_ = nullptr;
    ORVORecInfo info_{};
    int signal_ = 0;
    double start_ = 0.0;
    double seconds_ = 0.0;
    bool loop_ = false;
    bool force_ = false;
    int range_ = ORVOREC_RANGE_CLIP;
};

// The wait of a played section: until Ctrl-C with --loop, else until it ends.
PlayWait RecordingWait(const RecordingSource& source);
// The rates of what ORVORecPlay plays.
void PrintResampling(const ORVORecPlayInfo& played);
// What of the section lies outside the device's range, and a shifted baseline.
void PrintRange(const ORVORecPlayInfo& played);

// Throws the library's last failure as an exception: what names the call or
// the file it concerns.
[[noreturn]] void ThrowRecordingsFailure(const std::string& what);

}  // namespace orvoctl
