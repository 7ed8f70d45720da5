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

constexpr double WRITER_RATE = ORVO_STREAM_SAMPLES_PER_S;  // samples/s of every written file
constexpr int WRITER_EDF_RECORD = 700;                     // EDF+ data record: one streamed batch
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

class SignalWriter {
public:
    virtual ~SignalWriter() = default;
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
    std::vector<WrittenAnnotation> annotations_;
};

// By the file name: "NAME.edf", "NAME.hea" (also NAME.dat and NAME.atr) or
// "NAME.csv"; the files are created here. ORVOREC_E_FORMAT for another
// suffix, ORVOREC_E_ARGUMENT for a WFDB record name WFDB does not take,
// ORVOREC_E_WRITE when a file cannot be created. start: the EDF+ start time.
std::unique_ptr<SignalWriter> OpenSignalWriter(const std::string& path, std::time_t start);

std::unique_ptr<SignalWriter> OpenEdfWriter(const std::string& path, std::time_t start);
std::unique_ptr<SignalWriter> OpenWfdbWriter(const std::string& headerPath);
std::unique_ptr<SignalWriter> OpenCsvWriter(const std::string& path);

}  // namespace orvo::rec
