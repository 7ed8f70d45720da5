/*
 * Holds the rules every signal writer shares: the EDF+ text of an annotation, which annotations
 * Close writes, which rates a capture may take, how many samples an EDF+ record holds, and which
 * writer a file suffix picks.
 */
#include "recordings/signal_writer.h"

#include <algorithm>
#include <cmath>

#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/mit_annotations.h"

namespace orvo::rec {

std::string EdfAnnotationText(const WrittenAnnotation& annotation)
{
    if ((annotation.code == MIT_RHYTHM || annotation.code == MIT_NOTE) && !annotation.aux.empty())
        return annotation.aux;
    const std::string name = MitCodeName(annotation.code);
    return annotation.aux.empty() ? name : name + " " + annotation.aux;
}

std::vector<WrittenAnnotation> SignalWriter::AnnotationsBefore(int64_t end) const
{
    std::vector<WrittenAnnotation> kept;
    // Annotations at a negative sample, or at or past end, are left out; stable_sort keeps those
    // sharing a sample in the order they were annotated.
    for (const auto& annotation : annotations_)
        if (annotation.sample >= 0 && annotation.sample < end)
            kept.push_back(annotation);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const WrittenAnnotation& a, const WrittenAnnotation& b) { return a.sample < b.sample; });
    return kept;
}

bool IsWriterRate(double rate)
{
    // The negated range test also turns NaN away. For example, 400 passes since 40000 % 400 == 0,
    // while 300 fails because 40000 % 300 == 100.
    if (!(rate >= WRITER_MIN_RATE && rate <= WRITER_RATE) || rate != std::floor(rate))
        return false;
    const auto whole = static_cast<int64_t>(rate);
    return whole % 10 == 0 && static_cast<int64_t>(WRITER_RATE) % whole == 0;
}

int EdfRecordSamples(double rate)
{
    // Below the full rate a record lasts 0.1 s, for example 25 samples at 250 samples/s.
    return rate == WRITER_RATE ? WRITER_EDF_RECORD : static_cast<int>(rate / 10.0);
}

bool IsSignalWriterName(const std::string& path)
{
    const std::string suffix = Suffix(path);
    return suffix == "edf" || suffix == "hea" || suffix == "csv";
}

std::unique_ptr<SignalWriter> OpenSignalWriter(const std::string& path, std::time_t start, double rate)
{
    // The rate is checked before the suffix, so a bad rate gives ORVOREC_E_ARGUMENT even when the
    // name is bad too.
    if (!IsWriterRate(rate))
        Fail(ORVOREC_E_ARGUMENT, "a capture is written at a multiple of 10 samples/s from 100 to 40000 that divides "
                                 "40000, not " +
                                     std::to_string(rate));
    const std::string suffix = Suffix(path);
    if (suffix == "edf")
        return OpenEdfWriter(path, start, rate);
    if (suffix == "hea")
        return OpenWfdbWriter(path, rate);
    if (suffix == "csv")
        return OpenCsvWriter(path, rate);
    Fail(ORVOREC_E_FORMAT, path + ": streamed samples are written as .edf, .hea or .csv");
}

}  // namespace orvo::rec
