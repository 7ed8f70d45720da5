#include "recordings/signal_writer.h"

#include <algorithm>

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
    for (const auto& annotation : annotations_)
        if (annotation.sample >= 0 && annotation.sample < end)
            kept.push_back(annotation);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const WrittenAnnotation& a, const WrittenAnnotation& b) { return a.sample < b.sample; });
    return kept;
}

std::unique_ptr<SignalWriter> OpenSignalWriter(const std::string& path, std::time_t start)
{
    const std::string suffix = Suffix(path);
    if (suffix == "edf")
        return OpenEdfWriter(path, start);
    if (suffix == "hea")
        return OpenWfdbWriter(path);
    if (suffix == "csv")
        return OpenCsvWriter(path);
    Fail(ORVOREC_E_FORMAT, path + ": streamed samples are written as .edf, .hea or .csv");
}

}  // namespace orvo::rec
