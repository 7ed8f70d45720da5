#include "edf_writer.h"

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "error.h"

namespace orvo::rec {

namespace {

// EDFlib keeps its open files in one table without a lock of its own.
std::mutex s_edflibMutex;

constexpr double kDurationUnitsPerSecond = 100000.0;    // edf_set_datarecord_duration: 10 us
constexpr double kAnnotationUnitsPerSecond = 10000.0;   // edfwrite_annotation_utf8: 100 us

class EdfWriter {
public:
    EdfWriter(const std::string& path, int signals) : path_(path)
    {
        handle_ = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, signals);
        if (handle_ < 0) Fail(ORVOREC_E_WRITE, path + ": EDFlib cannot create the file (" + std::to_string(handle_) + ")");
    }
    ~EdfWriter()
    {
        if (handle_ >= 0) edfclose_file(handle_);
    }
    void Check(int result, const char* what) const
    {
        if (result != 0) Fail(ORVOREC_E_WRITE, path_ + ": EDFlib refused the " + what);
    }
    void Close()
    {
        const int result = edfclose_file(handle_);
        handle_ = -1;
        Check(result, "closing of the file");
    }
    int handle() const { return handle_; }

private:
    std::string path_;
    int handle_ = -1;
};

void DescribeSignals(const EdfWriter& writer, double rate, int recordSamples, const std::vector<EdfOutputSignal>& signals)
{
    const int h = writer.handle();
    writer.Check(edf_set_datarecord_duration(h, static_cast<int>(std::lround(recordSamples / rate * kDurationUnitsPerSecond))),
                 "data record duration");
    for (size_t i = 0; i < signals.size(); ++i) {
        const int s = static_cast<int>(i);
        writer.Check(edf_set_samplefrequency(h, s, recordSamples), "samples per record");
        writer.Check(edf_set_physical_maximum(h, s, signals[i].physicalMax), "physical maximum");
        writer.Check(edf_set_physical_minimum(h, s, signals[i].physicalMin), "physical minimum");
        writer.Check(edf_set_digital_maximum(h, s, signals[i].digitalMax), "digital maximum");
        writer.Check(edf_set_digital_minimum(h, s, signals[i].digitalMin), "digital minimum");
        writer.Check(edf_set_label(h, s, signals[i].label.c_str()), "label");
        writer.Check(edf_set_physical_dimension(h, s, signals[i].units.c_str()), "units");
    }
}

// Rounded to the nearest step (EDFlib's own conversion truncates).
int Digital(const EdfOutputSignal& signal, double physical)
{
    const double steps = static_cast<double>(signal.digitalMax - signal.digitalMin);
    const double digital = (physical - signal.physicalMin) * steps / (signal.physicalMax - signal.physicalMin) + signal.digitalMin;
    return static_cast<int>(std::lround(std::clamp(digital, static_cast<double>(signal.digitalMin),
                                                   static_cast<double>(signal.digitalMax))));
}

void SetStart(const EdfWriter& writer, std::time_t start)
{
    std::tm local {};
    localtime_r(&start, &local);
    writer.Check(edf_set_startdatetime(writer.handle(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                       local.tm_hour, local.tm_min, local.tm_sec),
                 "start time");
}

}  // namespace

void WriteEdfPlus(const std::string& path, double rate, int recordSamples, int64_t count,
                  const std::vector<EdfOutputSignal>& signals, const std::vector<EdfOutputAnnotation>& annotations,
                  std::time_t start)
{
    std::lock_guard<std::mutex> lock(s_edflibMutex);
    EdfWriter writer(path, static_cast<int>(signals.size()));
    DescribeSignals(writer, rate, recordSamples, signals);
    SetStart(writer, start);
    std::vector<int> record(static_cast<size_t>(recordSamples));
    for (int64_t first = 0; first < count; first += recordSamples) {
        for (const auto& signal : signals) {
            for (size_t k = 0; k < record.size(); ++k)
                record[k] = Digital(signal, signal.sample(std::min(first + static_cast<int64_t>(k), count - 1)));
            writer.Check(edfwrite_digital_samples(writer.handle(), record.data()), "samples");
        }
    }
    for (const auto& annotation : annotations)
        writer.Check(edfwrite_annotation_utf8(writer.handle(), std::llround(annotation.onset * kAnnotationUnitsPerSecond),
                                              -1, annotation.text.c_str()),
                     "annotation");
    writer.Close();
}

}  // namespace orvo::rec
