// Test support for the recordings library: the test data, opening records,
// reading whole signals, and EDF files built byte by byte (EDF+D, BDF and
// damaged headers, which no writer at hand produces).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvo_recordings.h"

namespace orvo::test {

using Bytes = std::vector<uint8_t>;

std::string DataPath(const std::string& name);
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);

struct RecordCloser {
    void operator()(ORVORecord* record) const { ORVORecClose(record); }
};
using RecordPtr = std::unique_ptr<ORVORecord, RecordCloser>;

// Opens a record (options NULL = defaults); null on failure.
RecordPtr Open(const std::string& path, const ORVORecOpenOptions* options = nullptr);
// The code and text of a failing open: ORVOREC_OK when it opened.
struct OpenFailure {
    int code = ORVOREC_OK;
    std::string message;
};
OpenFailure OpenError(const std::string& path, const ORVORecOpenOptions* options = nullptr);

ORVORecSignalInfo SignalInfo(const ORVORecord* record, int signal);
std::vector<double> ReadAllPhysical(ORVORecord* record, int signal);
std::vector<double> ReadAllMillivolts(ORVORecord* record, int signal);

// The largest difference between a and b shifted by the lag (b[i + lag]) of
// least such difference, within -maxLag..maxLag, leaving edge samples out at
// each end (where a filter lacks neighbours).
struct Alignment {
    int lag = 0;
    double maxError = 0.0;
};
Alignment BestAlignment(const std::vector<double>& a, const std::vector<double>& b, int maxLag, size_t edge);

// EDF, EDF+ and BDF files, field by field.
struct EdfSignalLayout {
    std::string label = "ECG";
    std::string units = "mV";
    double physicalMin = -5.0;
    double physicalMax = 5.0;
    int64_t digitalMin = -32768;
    int64_t digitalMax = 32767;
    int samplesPerRecord = 10;
    bool annotation = false;  // an annotation signal: TALs instead of samples
};

struct EdfFileLayout {
    bool bdf = false;
    bool plus = true;
    bool discontinuous = false;
    double recordDuration = 1.0;
    std::vector<EdfSignalLayout> signals;
    std::vector<double> onsets;          // one per data record (the record count)
    std::vector<std::string> extraTals;  // per record, appended after the onset TAL ("" none)
    std::function<int64_t(size_t signal, int64_t sample)> digital;  // stored value of each sample
};

Bytes BuildEdf(const EdfFileLayout& layout);

// Byte offset of a header field of signal s in a file of n signals (field in
// file order: 0 label, 1 transducer, 2 units, 3 physical min, 4 physical max,
// 5 digital min, 6 digital max, 7 prefilter, 8 samples per record).
size_t EdfSignalFieldOffset(size_t n, int field, size_t s);
// Overwrites width bytes at offset with text, padded with spaces.
void PatchField(Bytes& bytes, size_t offset, size_t width, const std::string& text);

}  // namespace orvo::test
