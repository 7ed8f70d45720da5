// A WFDB record in format 16: NAME.dat written as the samples come, then the
// header (first values and checksums) and the annotations in NAME.atr.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/mit_annotations.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

namespace {

// Writes a two-signal WFDB record in format 16. Append encodes each frame of main and DC samples
// as little-endian 16-bit words straight into NAME.dat, keeping each signal's first value and
// running sum. Close must follow at least one appended frame: it closes the data file, then writes
// NAME.hea from those values, and NAME.atr from annotations that fall before the last frame. The
// table below fixes signal order, names and gains for both steps. The record name comes from the
// header path and is checked when the writer is built.
struct WfdbSignal {
    const char* description;
    double gain;  // stored units per mV
};

const WfdbSignal kSignals[] = {
    {"ECG", WRITER_MAIN_CODES_PER_MV},
    {"DC", WRITER_DC_UNITS_PER_MV},
};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Accepts only non-empty names made of letters, digits and underscores.
bool IsRecordName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

int16_t Stored(const WfdbSignal& signal, double millivolts)
{
    // Scales by the gain, clamps to the 16-bit range, then rounds. With a gain of 200, 1.234 mV
    // stores 247 and 200 mV stores 32767.
    return static_cast<int16_t>(std::lround(std::clamp(millivolts * signal.gain, -32768.0, 32767.0)));
}

std::string CheckedName(const std::string& headerPath)
{
    const std::string name = BaseName(WithoutSuffix(headerPath));
    if (!IsRecordName(name))
        Fail(ORVOREC_E_ARGUMENT, headerPath + ": a WFDB record name has only letters, digits and underscores");
    return name;
}

class WfdbSignalWriter : public SignalWriter {
public:
    WfdbSignalWriter(const std::string& headerPath, double rate)
        : SignalWriter(rate), headerPath_(headerPath), name_(CheckedName(headerPath)), base_(WithoutSuffix(headerPath)),
          data_(base_ + ".dat")
    {}

    void Append(const double* main, const double* dc, size_t count) override
    {
        const double* channels[kSignalCount] = {main, dc};
        Bytes bytes;
        bytes.reserve(count * kSignalCount * 2);
        for (size_t i = 0; i < count; ++i) {
            for (size_t s = 0; s < kSignalCount; ++s) {
                const int16_t value = Stored(kSignals[s], channels[s][i]);
                if (frames_ == 0)
                    first_[s] = value;
                // Sign-extended before adding, so the low 16 bits equal the sum of the signed
                // samples that the header's checksum holds.
                sums_[s] += static_cast<uint32_t>(static_cast<int32_t>(value));
                const auto word = static_cast<uint16_t>(value);
                bytes.push_back(static_cast<uint8_t>(word & 0xFF));
                bytes.push_back(static_cast<uint8_t>(word >> 8));
            }
            ++frames_;
        }
        // One write per call, holding count frames of both signals.
        data_.Write(bytes.data(), bytes.size());
    }

    void Close() override
    {
        // An empty record is refused before any file is finished.
        if (frames_ == 0)
            Fail(ORVOREC_E_STATE, headerPath_ + ": no samples to write");
        data_.Close();
        WriteFileBytes(headerPath_, Header());
        std::vector<MitAnnotation> annotations;
        // Only annotations before the last written frame are kept, so none points past the data.
        for (const auto& written : AnnotationsBefore(frames_)) {
            MitAnnotation annotation;
            annotation.time = written.sample;
            annotation.code = written.code;
            annotation.subtype = written.subtype;
            annotation.aux = written.aux;
            annotations.push_back(annotation);
        }
        if (!annotations.empty())
            WriteFileBytes(base_ + ".atr", EncodeMitAnnotations(annotations));
    }

private:
    Bytes Header() const
    {
        std::ostringstream text;
        text.precision(12);
        text << name_ << ' ' << kSignalCount << ' ' << rate() << ' ' << frames_ << '\n';
        for (size_t s = 0; s < kSignalCount; ++s) {
            const auto checksum = static_cast<int16_t>(sums_[s] & 0xFFFF);
            // Fields in WFDB order: file, format 16, gain with baseline 0 in mV, ADC resolution
            // 16, ADC zero 0, initial value, checksum, block size 0, description.
            text << name_ << ".dat 16 " << kSignals[s].gain << "(0)/mV 16 0 " << first_[s] << ' ' << checksum << " 0 "
                 << kSignals[s].description << '\n';
        }
        const std::string header = text.str();
        return Bytes(header.begin(), header.end());
    }

    std::string headerPath_;
    std::string name_;
    std::string base_;
    OutputFile data_;
    int64_t frames_ = 0;
    int16_t first_[kSignalCount] = {};
    uint32_t sums_[kSignalCount] = {};
};

}  // namespace

std::unique_ptr<SignalWriter> OpenWfdbWriter(const std::string& headerPath, double rate)
{
    return std::make_unique<WfdbSignalWriter>(headerPath, rate);
}

}  // namespace orvo::rec
