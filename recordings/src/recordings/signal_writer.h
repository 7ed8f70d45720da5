// Writing the two channels liborvo streams (main and DC, mV, 40000 samples/s)
// with annotations, piece by piece, as EDF+, WFDB or CSV: the capture export
// and ORVORecWriter both go through here, so a long recording never has to be
// held in memory whole.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "orvo.h"

namespace orvo::rec {

constexpr double WRITER_RATE = ORVO_STREAM_SAMPLES_PER_S;  // samples/s written unless a capture is decimated
constexpr int WRITER_EDF_RECORD = 700;                     // EDF+ data record at WRITER_RATE: one streamed batch
constexpr double WRITER_MIN_RATE = 100.0;                  // the lowest rate a capture is decimated to
constexpr double WRITER_MAIN_CODES_PER_MV = 6400.0;
constexpr double WRITER_DC_UNITS_PER_MV = 32.0;  // WFDB: +-1000 mV within 16 bits
constexpr double WRITER_DC_LIMIT_MV = 1000.0;

struct WrittenAnnotation {
    int64_t sample = 0;
    int code = 0;  // WFDB annotation code
    int subtype = 0;
    std::string aux;  // WFDB auxiliary text
};

// The EDF+ text of an annotation: the aux of a rhythm change or a note, else
// the code's mnemonic (followed by the aux when there is one).
std::string EdfAnnotationText(const WrittenAnnotation& annotation);

// Whether a capture may be written at rate: a multiple of 10 samples/s from
// WRITER_MIN_RATE to WRITER_RATE that divides WRITER_RATE (EDF+ data records
// of 0.1 s below WRITER_RATE hold whole samples).
bool IsWriterRate(double rate);
// Samples of one EDF+ data record at rate.
int EdfRecordSamples(double rate);

class SignalWriter {
public:
    explicit SignalWriter(double rate) : rate_(rate) {}
    virtual ~SignalWriter() = default;
    double rate() const { return rate_; }
    // count samples of each channel, in mV. ORVOREC_E_WRITE on failure.
    virtual void Append(const double* main, const double* dc, size_t count) = 0;
    // Kept until Close; any order.
    void Annotate(const WrittenAnnotation& annotation) { annotations_.push_back(annotation); }
    // Writes what remains (the last EDF record, the WFDB header and
    // annotations) with the annotations before the end of the samples, in
    // time order. ORVOREC_E_STATE when no sample was written.
    virtual void Close() = 0;

protected:
    // The annotations within the written samples, sorted by time (stable).
    std::vector<WrittenAnnotation> AnnotationsBefore(int64_t end) const;

private:
    double rate_;
    std::vector<WrittenAnnotation> annotations_;
};

// By the file name: "NAME.edf", "NAME.hea" (also NAME.dat and NAME.atr) or
// "NAME.csv"; the files are created here. ORVOREC_E_FORMAT for another
// suffix, ORVOREC_E_ARGUMENT for a WFDB record name WFDB does not take or a
// rate IsWriterRate refuses, ORVOREC_E_WRITE when a file cannot be created.
// start: the EDF+ start time; rate: samples/s of the file.
std::unique_ptr<SignalWriter> OpenSignalWriter(const std::string& path, std::time_t start, double rate = WRITER_RATE);
// Whether OpenSignalWriter takes the name (by its suffix).
bool IsSignalWriterName(const std::string& path);

std::unique_ptr<SignalWriter> OpenEdfWriter(const std::string& path, std::time_t start, double rate);
std::unique_ptr<SignalWriter> OpenWfdbWriter(const std::string& headerPath, double rate);
std::unique_ptr<SignalWriter> OpenCsvWriter(const std::string& path, double rate);

}  // namespace orvo::rec
