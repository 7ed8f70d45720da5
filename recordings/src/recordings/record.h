// A recording open for reading, whatever its format: its signals, annotations
// and contiguous segments, and reading one signal's samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvo_recordings.h"

namespace orvo::rec {

// Sample rates a recording may have, samples/s: a rate outside (a header's
// 1e15, or 1e-300) would make resampling endless or play one sample.
constexpr double RECORDING_MIN_RATE = 1.0;
constexpr double RECORDING_MAX_RATE = 100000.0;
bool IsRecordingRate(double rate);

struct SignalDescription {
    std::string name;
    std::string units = "mV";
    std::string storage;
    double rate = 0.0;      // samples/s
    int64_t length = 0;     // samples
    double gain = 1.0;      // stored units per physical unit
    double baseline = 0.0;  // stored value of physical zero
};

struct Annotation {
    double onset = 0.0;     // s from the start of the record
    double duration = 0.0;  // s
    int code = 0;           // WFDB annotation code; 0 for EDF+
    bool isBeat = false;
    std::string text;
    int subtype = 0;
};

struct Segment {
    double onset = 0.0;     // s from the start of the file
    double position = 0.0;  // s into the signals as read
    double duration = 0.0;  // s
};

class Record {
public:
    virtual ~Record() = default;

    virtual std::string format() const = 0;
    const std::vector<SignalDescription>& signals() const { return signals_; }
    const std::vector<Annotation>& annotations() const { return annotations_; }
    // Indices into annotations() of the beats, in time order.
    const std::vector<size_t>& beats() const { return beats_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // What was found wrong but read all the same (a checksum that differs, a
    // cut last line), one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }
    double duration() const;

    // count samples of signal from first on, in its physical units; the range
    // lies within the signal (the caller checks). Safe from several threads at
    // once: a playback's feeder reads while its caller goes on with the record.
    virtual void ReadPhysical(int signal, int64_t first, int64_t count, double* out) const = 0;

protected:
    // Sorts annotations by onset, lists the beats, and makes one segment of
    // the whole record when the reader gave none.
    void FinishOpening();

    std::vector<SignalDescription> signals_;
    std::vector<Annotation> annotations_;
    std::vector<size_t> beats_;
    std::vector<Segment> segments_;
    std::vector<std::string> warnings_;
};

std::unique_ptr<Record> OpenWfdbRecord(const std::string& headerPath, const ORVORecOpenOptions& options);
std::unique_ptr<Record> OpenEdfRecord(const std::string& path);
std::unique_ptr<Record> OpenCsvRecord(const std::string& path, const ORVORecOpenOptions& options);

// Chooses the reader from the name (or an EDF/BDF signature).
std::unique_ptr<Record> OpenRecord(const std::string& path, const ORVORecOpenOptions& options);

}  // namespace orvo::rec
