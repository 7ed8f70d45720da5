#include "capture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "edf_writer.h"
#include "error.h"
#include "file_bytes.h"
#include "mit_annotations.h"
#include "orvo.h"
#include "record.h"
#include "wfdb_writer.h"

namespace orvo::rec {

namespace {

constexpr double kDcWfdbGain = 32.0;   // units/mV: +-1000 mV within 16 bits
constexpr double kDcLimitMv = 1000.0;
constexpr int kMainCodeMin = -32768;
constexpr int kMainCodeMax = 32767;

constexpr size_t kCsvBlockBytes = 1 << 16;
constexpr int kCsvDigits = 9;

char* AppendNumber(char* out, char* end, double value, std::chars_format format, int precision)
{
    return std::to_chars(out, end, value, format, precision).ptr;
}

// Rows as "%.6f,%.9g,%.9g" would print them, written block by block.
void WriteCsv(const std::string& path, const Capture& capture, int64_t count)
{
    OutputFile file(path);
    std::string block = "time_s,ECG_mV,DC_mV\n";
    char line[96];
    char* const end = line + sizeof line;
    for (int64_t i = 0; i < count; ++i) {
        char* out = AppendNumber(line, end, static_cast<double>(i) / ORVOREC_CAPTURE_RATE, std::chars_format::fixed, 6);
        *out++ = ',';
        out = AppendNumber(out, end, capture.Millivolts(ORVOREC_CAPTURE_MAIN, i), std::chars_format::general, kCsvDigits);
        *out++ = ',';
        out = AppendNumber(out, end, capture.Millivolts(ORVOREC_CAPTURE_DC, i), std::chars_format::general, kCsvDigits);
        *out++ = '\n';
        block.append(line, static_cast<size_t>(out - line));
        if (block.size() >= kCsvBlockBytes) {
            file.Write(block);
            block.clear();
        }
    }
    file.Write(block);
    file.Close();
}

int16_t Stored(double value, double gain, double low, double high)
{
    return static_cast<int16_t>(std::lround(std::clamp(value * gain, low, high)));
}

void WriteWfdb(const std::string& path, const Capture& capture, int64_t count, const std::vector<PlayedBeat>& beats)
{
    std::vector<WfdbOutputSignal> signals(2);
    signals[0] = WfdbOutputSignal{"ECG", "mV", CAPTURE_CODES_PER_MV, [&capture](int64_t i) {
                                      return Stored(capture.Millivolts(ORVOREC_CAPTURE_MAIN, i), CAPTURE_CODES_PER_MV,
                                                    kMainCodeMin, kMainCodeMax);
                                  }};
    signals[1] = WfdbOutputSignal{"DC", "mV", kDcWfdbGain, [&capture](int64_t i) {
                                      return Stored(capture.Millivolts(ORVOREC_CAPTURE_DC, i), kDcWfdbGain,
                                                    -kDcLimitMv * kDcWfdbGain, kDcLimitMv * kDcWfdbGain);
                                  }};
    std::vector<MitAnnotation> annotations;
    for (const auto& beat : beats) {
        MitAnnotation annotation;
        annotation.time = beat.sample;
        annotation.code = beat.code;
        annotations.push_back(annotation);
    }
    WriteWfdbRecord(path, ORVOREC_CAPTURE_RATE, count, signals, annotations);
}

void WriteEdf(const std::string& path, const Capture& capture, int64_t count, const std::vector<PlayedBeat>& beats,
              std::time_t start)
{
    std::vector<EdfOutputSignal> signals(2);
    signals[0] = EdfOutputSignal{"ECG", "mV", kMainCodeMin / CAPTURE_CODES_PER_MV, kMainCodeMax / CAPTURE_CODES_PER_MV,
                                 kMainCodeMin, kMainCodeMax,
                                 [&capture](int64_t i) { return capture.Millivolts(ORVOREC_CAPTURE_MAIN, i); }};
    signals[1] = EdfOutputSignal{"DC", "mV", -kDcLimitMv, kDcLimitMv, -32767, 32767,
                                 [&capture](int64_t i) { return capture.Millivolts(ORVOREC_CAPTURE_DC, i); }};
    std::vector<EdfOutputAnnotation> annotations;
    for (const auto& beat : beats)
        annotations.push_back(EdfOutputAnnotation{static_cast<double>(beat.sample) / ORVOREC_CAPTURE_RATE, MitCodeName(beat.code)});
    WriteEdfPlus(path, ORVOREC_CAPTURE_RATE, CAPTURE_BATCH_SAMPLES, count, signals, annotations, start);
}

}  // namespace

void Capture::FreeDeleter::operator()(double* p) const
{
    std::free(p);
}

Capture::Capture(double seconds)
{
    constexpr double kMaxSeconds = 53000.0;  // the buffer length is a 32-bit count
    if (!(seconds > 0.0) || seconds > kMaxSeconds) Fail(ORVOREC_E_ARGUMENT, "a capture lasts more than 0 and at most 53000 s");
    const auto batches = static_cast<int64_t>(std::ceil(seconds * ORVOREC_CAPTURE_RATE / CAPTURE_BATCH_SAMPLES));
    capacity_ = batches * CAPTURE_BATCH_SAMPLES;
    const auto bytes = static_cast<size_t>(capacity_) * sizeof(double);
    // The main buffer is filled with NaN, which no streamed sample is: the
    // samples captured are the prefix that is not NaN. The DC buffer's pages
    // stay untouched until the pump writes them.
    main_.reset(static_cast<double*>(std::malloc(bytes)));
    dc_.reset(static_cast<double*>(std::calloc(static_cast<size_t>(capacity_), sizeof(double))));
    if (!main_ || !dc_) Fail(ORVOREC_E_MEMORY, "out of memory for " + std::to_string(capacity_) + " capture samples");
    std::fill(main_.get(), main_.get() + capacity_, std::numeric_limits<double>::quiet_NaN());
    if (!EnableRecordRaw(main_.get(), dc_.get(), static_cast<int>(capacity_)))
        Fail(ORVOREC_E_DEVICE, "liborvo is already recording (DisableRecordRaw ends that)");
    running_ = true;
    start_ = std::time(nullptr);
}

Capture::~Capture()
{
    Stop();
}

int64_t Capture::Stop()
{
    if (running_) {
        // Once DisableRecordRaw returns the pump no longer writes the buffers.
        DisableRecordRaw();
        running_ = false;
        const double* end = std::partition_point(main_.get(), main_.get() + capacity_,
                                                 [](double value) { return !std::isnan(value); });
        length_ = end - main_.get();
    }
    return length_;
}

int64_t Capture::length() const
{
    if (running_) Fail(ORVOREC_E_STATE, "the capture is still running: stop it first");
    return length_;
}

double Capture::Millivolts(int channel, int64_t index) const
{
    return channel == ORVOREC_CAPTURE_MAIN ? main_.get()[index] / CAPTURE_CODES_PER_MV : dc_.get()[index];
}

void Capture::Write(const std::string& path, const Record* source, const ORVORecPlayInfo* played) const
{
    const int64_t count = length();
    if (count == 0) Fail(ORVOREC_E_STATE, path + ": nothing was captured (did the output run?)");
    const std::vector<PlayedBeat> beats =
        source != nullptr && played != nullptr ? PlayedBeats(*source, *played, count) : std::vector<PlayedBeat>{};
    const std::string suffix = Suffix(path);
    if (suffix == "edf")
        WriteEdf(path, *this, count, beats, start_);
    else if (suffix == "hea")
        WriteWfdb(path, *this, count, beats);
    else if (suffix == "csv")
        WriteCsv(path, *this, count);
    else
        Fail(ORVOREC_E_FORMAT, path + ": a capture is written as .edf, .hea or .csv");
}

std::vector<PlayedBeat> PlayedBeats(const Record& source, const ORVORecPlayInfo& played, int64_t end)
{
    std::vector<PlayedBeat> beats;
    if (!(played.rate > 0.0) || played.count <= 0) return beats;
    const double period = played.count / played.rate;
    for (int pass = 0;; ++pass) {
        const double passStart = pass * period;
        if (pass > 0 && (played.loop == 0 || passStart * ORVOREC_CAPTURE_RATE >= static_cast<double>(end))) break;
        for (const size_t index : source.beats()) {
            const Annotation& beat = source.annotations()[index];
            const double within = beat.onset - played.start;
            if (within < 0.0 || within >= played.seconds) continue;
            const int64_t sample = std::llround((passStart + within) * ORVOREC_CAPTURE_RATE);
            if (sample < end) beats.push_back(PlayedBeat{sample, beat.code});
        }
        if (played.loop == 0) break;
    }
    return beats;
}

}  // namespace orvo::rec
