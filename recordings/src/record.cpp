/*
 * Opens a recording by picking a reader from the file name or its first bytes. It also holds
 * Record's own bookkeeping: the duration of its longest signal, and the sorting, beat index and
 * default segment set up once a reader has filled it in.
 */
#include "recordings/record.h"

#include <algorithm>

#include "recordings/error.h"
#include "recordings/file_bytes.h"

namespace orvo::rec {

bool IsRecordingRate(double rate)
{
    return rate >= RECORDING_MIN_RATE && rate <= RECORDING_MAX_RATE;
}

double Record::duration() const
{
    // Signals whose rate is 0 or less are left out. With no signals, the duration is 0.
    double longest = 0.0;
    for (const auto& signal : signals_)
        if (signal.rate > 0.0)
            longest = std::max(longest, static_cast<double>(signal.length) / signal.rate);
    return longest;
}

void Record::FinishOpening()
{
    // A stable sort keeps annotations with the same onset in the order they were read.
    std::stable_sort(annotations_.begin(), annotations_.end(),
                     [](const Annotation& a, const Annotation& b) { return a.onset < b.onset; });
    beats_.clear();
    // beats_ holds indices into the sorted list, so it is rebuilt after each sort.
    for (size_t i = 0; i < annotations_.size(); ++i)
        if (annotations_[i].isBeat)
            beats_.push_back(i);
    if (segments_.empty())
        segments_.push_back(Segment{0.0, 0.0, duration()});
}

namespace {

bool HasEdfSignature(const std::string& path)
{
    InputFile file(path);
    if (file.size() < 8)
        return false;
    const Bytes head = file.Read(0, 8);
    static const uint8_t kEdf[8] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static const uint8_t kBdf[8] = {0xFF, 'B', 'I', 'O', 'S', 'E', 'M', 'I'};
    // A file shorter than 8 bytes has no signature. Otherwise its first 8 bytes must equal one of
    // the two fixed headers.
    return std::equal(head.begin(), head.end(), kEdf) || std::equal(head.begin(), head.end(), kBdf);
}

}  // namespace

std::unique_ptr<Record> OpenRecord(const std::string& path, const ORVORecOpenOptions& options)
{
    const std::string suffix = Suffix(path);
    // The suffix is compared lower-cased, so ".HEA" counts too.
    if (suffix == "hea")
        return OpenWfdbRecord(path, options);
    if (suffix == "edf" || suffix == "bdf" || suffix == "rec")
        return OpenEdfRecord(path);
    if (suffix == "csv" || suffix == "tsv" || suffix == "txt")
        return OpenCsvRecord(path, options);
    // A record name without a suffix, such as "100" when only "100.hea" exists, opens as WFDB.
    if (!FileExists(path) && FileExists(path + ".hea"))
        return OpenWfdbRecord(path + ".hea", options);
    if (HasEdfSignature(path))
        return OpenEdfRecord(path);
    Fail(ORVOREC_E_FORMAT, path + ": not a recording this library reads (.hea, .edf, .bdf, .csv)");
}

}  // namespace orvo::rec
