// EDF+ through EDFlib: signals "ECG" (one DAC step per digital step) and "DC",
// in data records of one streamed batch.
#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "recordings/error.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

namespace {

// EDFlib keeps its open files in one table without a lock of its own.
std::mutex s_edflibMutex;

constexpr double kDurationUnitsPerSecond = 100000.0;   // edf_set_datarecord_duration: 10 us
constexpr double kAnnotationUnitsPerSecond = 10000.0;  // edfwrite_annotation_utf8: 100 us
constexpr int kMainDigitalMin = -32768;
constexpr int kMainDigitalMax = 32767;
// A symmetric DC range puts physical zero at digital zero.
constexpr int kDcDigitalLimit = 32767;
// EDFlib stores one annotation per annotation signal in each data record:
// two signals hold 114 annotations a second, room for a beat, a rhythm change
// and a noise mark at the same moment.
constexpr int kAnnotationSignals = 2;

struct EdfSignal {
    const char* label;
    double physicalMin;
    double physicalMax;
    int digitalMin;
    int digitalMax;
};

// ECG's physical range is its digital range divided by WRITER_MAIN_CODES_PER_MV, so each digital
// step is 1/WRITER_MAIN_CODES_PER_MV mV.
const EdfSignal kSignals[] = {
    {"ECG", kMainDigitalMin / WRITER_MAIN_CODES_PER_MV, kMainDigitalMax / WRITER_MAIN_CODES_PER_MV, kMainDigitalMin,
     kMainDigitalMax},
    {"DC", -WRITER_DC_LIMIT_MV, WRITER_DC_LIMIT_MV, -kDcDigitalLimit, kDcDigitalLimit},
};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Rounded to the nearest step (EDFlib's own conversion truncates).
int Digital(const EdfSignal& signal, double physical)
{
    const double steps = static_cast<double>(signal.digitalMax - signal.digitalMin);
    // For DC with limit L, physical 0 maps to (0 + L)·65534/(2L) − 32767 = 0; values out of range
    // are clamped before rounding.
    const double digital =
        (physical - signal.physicalMin) * steps / (signal.physicalMax - signal.physicalMin) + signal.digitalMin;
    return static_cast<int>(std::lround(
        std::clamp(digital, static_cast<double>(signal.digitalMin), static_cast<double>(signal.digitalMax))));
}

// Buffers each signal's digital samples in records_. When a record is full, all signals are
// written under the EDFlib lock. Annotations go out only in Close, just before the file is closed.
class EdfSignalWriter : public SignalWriter {
public:
    EdfSignalWriter(const std::string& path, std::time_t start, double rate)
        : SignalWriter(rate), path_(path), recordSamples_(EdfRecordSamples(rate))
    {
        // The lock covers opening and every setup call, since each of them touches EDFlib's shared
        // table.
        std::lock_guard<std::mutex> lock(s_edflibMutex);
        handle_ = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(kSignalCount));
        if (handle_ < 0)
            Fail(ORVOREC_E_WRITE, path + ": EDFlib cannot create the file (" + std::to_string(handle_) + ")");
        Check(edf_set_number_of_annotation_signals(handle_, kAnnotationSignals), "number of annotation signals");
        DescribeSignals();
        SetStart(start);
        for (auto& record : records_)
            record.reserve(static_cast<size_t>(recordSamples_));
    }

    ~EdfSignalWriter() override
    {
        std::lock_guard<std::mutex> lock(s_edflibMutex);
        // Close sets handle_ to −1, so this closes only a file whose Close never reached
        // edfclose_file.
        if (handle_ >= 0)
            edfclose_file(handle_);
    }

    void Append(const double* main, const double* dc, size_t count) override
    {
        const double* channels[kSignalCount] = {main, dc};
        for (size_t i = 0; i < count; ++i) {
            for (size_t s = 0; s < kSignalCount; ++s)
                records_[s].push_back(Digital(kSignals[s], channels[s][i]));
            // The boundary is tested per sample, so one batch can fill several records; signals
            // fill in lockstep, so records_[0] stands for all of them.
            if (records_[0].size() == static_cast<size_t>(recordSamples_))
                WriteRecord();
        }
        written_ += static_cast<int64_t>(count);
    }

    void Close() override
    {
        if (written_ == 0)
            Fail(ORVOREC_E_STATE, path_ + ": no samples to write");
        if (!records_[0].empty()) {
            // The last record is filled up with its last value.
            for (auto& record : records_)
                record.resize(static_cast<size_t>(recordSamples_), record.back());
            WriteRecord();
        }
        const std::vector<WrittenAnnotation> annotations = AnnotationsBefore(written_);
        // Each record holds kAnnotationSignals annotations, so 10 records hold at most 20.
        if (static_cast<int64_t>(annotations.size()) > recordsWritten_ * kAnnotationSignals)
            Fail(ORVOREC_E_WRITE, path_ + ": " + std::to_string(annotations.size()) + " annotations are more than " +
                                      std::to_string(recordsWritten_ * kAnnotationSignals) + " EDF+ data records hold");
        std::lock_guard<std::mutex> lock(s_edflibMutex);
        for (const auto& annotation : annotations)
            Check(edfwrite_annotation_utf8(
                      handle_,
                      std::llround(static_cast<double>(annotation.sample) / rate() * kAnnotationUnitsPerSecond), -1,
                      EdfAnnotationText(annotation).c_str()),
                  "annotation");
        const int result = edfclose_file(handle_);
        // Cleared before the check, so a failed close is not attempted again by the destructor.
        handle_ = -1;
        Check(result, "closing of the file");
    }

private:
    void Check(int result, const char* what) const
    {
        if (result != 0)
            Fail(ORVOREC_E_WRITE, path_ + ": EDFlib refused the " + what);
    }

    void DescribeSignals() const
    {
        // Duration in 10 µs units: 250 samples at 250 Hz give 100000. edf_set_samplefrequency
        // receives samples per record.
        Check(edf_set_datarecord_duration(
                  handle_, static_cast<int>(std::lround(recordSamples_ / rate() * kDurationUnitsPerSecond))),
              "data record duration");
        for (size_t i = 0; i < kSignalCount; ++i) {
            const int s = static_cast<int>(i);
            Check(edf_set_samplefrequency(handle_, s, recordSamples_), "samples per record");
            Check(edf_set_physical_maximum(handle_, s, kSignals[i].physicalMax), "physical maximum");
            Check(edf_set_physical_minimum(handle_, s, kSignals[i].physicalMin), "physical minimum");
            Check(edf_set_digital_maximum(handle_, s, kSignals[i].digitalMax), "digital maximum");
            Check(edf_set_digital_minimum(handle_, s, kSignals[i].digitalMin), "digital minimum");
            Check(edf_set_label(handle_, s, kSignals[i].label), "label");
            Check(edf_set_physical_dimension(handle_, s, "mV"), "units");
        }
    }

    void SetStart(std::time_t start) const
    {
        std::tm local{};
        // The start is written as local calendar time, and the tm fields are shifted to a full
        // year and a 1-based month.
        localtime_r(&start, &local);
        Check(edf_set_startdatetime(handle_, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec),
              "start time");
    }

    void WriteRecord()
    {
        std::lock_guard<std::mutex> lock(s_edflibMutex);
        for (auto& record : records_) {
            // One call per signal, in kSignals order: ECG, then DC.
            Check(edfwrite_digital_samples(handle_, record.data()), "samples");
            record.clear();
        }
        ++recordsWritten_;
    }

    std::string path_;
    int recordSamples_;
    int handle_ = -1;
    std::vector<int> records_[kSignalCount];
    int64_t written_ = 0;
    int64_t recordsWritten_ = 0;
};

}  // namespace

std::unique_ptr<SignalWriter> OpenEdfWriter(const std::string& path, std::time_t start, double rate)
{
    return std::make_unique<EdfSignalWriter>(path, start, rate);
}

}  // namespace orvo::rec
