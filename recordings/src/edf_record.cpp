// EDF, EDF+ (continuous and discontinuous), BDF and BDF+ files. Data records
// follow the header; each holds samplesPerRecord samples of every signal in
// turn. EDF+ annotation signals carry the records' onsets and the annotations.
#include <cmath>
#include <memory>

#include "recordings/edf_header.h"
#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/mit_annotations.h"
#include "recordings/record.h"

namespace orvo::rec {

namespace {

constexpr int64_t kChunkBytes = 4 << 20;  // data records read at a time, at most about this size
constexpr double kOnsetTolerance = 1e-6;  // s: records this close follow each other without a gap

// The constructor's order matters. The header is read, then CountRecords fixes recordCount, which
// DescribeSignals uses for signal lengths and ReadAnnotationSignals uses as its loop bound.
class EdfRecord : public Record {
public:
    explicit EdfRecord(const std::string& path) : file_(path)
    {
        // Reads are clamped to the file size, so a short file reaches the header parsers and fails
        // there as truncated.
        const Bytes fixed = file_.Read(0, std::min<int64_t>(file_.size(), EDF_FIXED_HEADER_BYTES));
        const int64_t count = EdfSignalCount(fixed, path);
        header_ =
            ParseEdfHeader(file_.Read(0, std::min<int64_t>(file_.size(), EDF_FIXED_HEADER_BYTES * (count + 1))), path);
        CountRecords();
        DescribeSignals();
        if (header_.plus)
            ReadAnnotationSignals();
        FinishOpening();
    }

    std::string format() const override
    {
        const std::string family = header_.bdf ? "BDF" : "EDF";
        return header_.plus ? family + (header_.discontinuous ? "+D" : "+C") : family;
    }

    // signal counts only ordinary signals and maps to the header through ordinary_. Whole records
    // are read in chunks of about 4 MiB, and only samples in [first, first + count) are kept. With
    // 250 per record, first 300 and count 400, records 1 and 2 are read, indices 250..749 are
    // scanned, and 300..699 are stored.
    void ReadPhysical(int signal, int64_t first, int64_t count, double* out) const override
    {
        const EdfSignalHeader& edf = header_.signals[ordinary_[static_cast<size_t>(signal)]];
        const double scale = (edf.physicalMax - edf.physicalMin) / static_cast<double>(edf.digitalMax - edf.digitalMin);
        const int64_t perRecord = edf.samplesPerRecord;
        // At least one record per read, even when a single record is larger than the chunk size.
        const int64_t chunkRecords = std::max<int64_t>(1, kChunkBytes / header_.recordBytes);
        const int64_t end = first + count;
        for (int64_t record = first / perRecord; record * perRecord < end; record += chunkRecords) {
            const int64_t records = std::min(chunkRecords, (end + perRecord - 1) / perRecord - record);
            const Bytes bytes =
                file_.Read(header_.headerBytes + record * header_.recordBytes, records * header_.recordBytes);
            for (int64_t r = 0; r < records; ++r) {
                const uint8_t* samples = bytes.data() + r * header_.recordBytes + edf.offsetInRecord;
                for (int64_t k = 0; k < perRecord; ++k) {
                    const int64_t index = (record + r) * perRecord + k;
                    if (index < first || index >= end)
                        continue;
                    const int64_t digital = Digital(samples + k * header_.bytesPerSample);
                    // Linear map that sends digitalMin to physicalMin and digitalMax to
                    // physicalMax.
                    out[index - first] = (digital - edf.digitalMin) * scale + edf.physicalMin;
                }
            }
        }
    }

private:
    // Samples are little-endian. For BDF, the xor and subtract sign-extend 24 bits: raw 0xFFFFFF
    // gives 0x7FFFFF − 0x800000 = −1, and raw 0x000001 gives 1. The int16 cast does the same for
    // EDF.
    int64_t Digital(const uint8_t* b) const
    {
        if (header_.bdf) {
            const uint32_t raw = b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16;
            return static_cast<int32_t>((raw ^ 0x800000u) - 0x800000u);
        }
        return static_cast<int16_t>(b[0] | b[1] << 8);
    }

    void CountRecords()
    {
        const int64_t dataBytes = file_.size() - header_.headerBytes;
        // Bytes after the last whole record are ignored, as are records beyond the declared count;
        // with no signals, recordBytes is 0 and nothing is counted.
        const int64_t present = header_.recordBytes > 0 ? dataBytes / header_.recordBytes : 0;
        if (header_.recordCount < 0) {
            header_.recordCount = present;  // still being written: the whole records there are
        } else if (present < header_.recordCount) {
            Fail(ORVOREC_E_TRUNCATED, file_.path() + ": holds " + std::to_string(present) + " of the " +
                                          std::to_string(header_.recordCount) + " data records the header declares");
        }
    }

    void DescribeSignals()
    {
        for (size_t i = 0; i < header_.signals.size(); ++i) {
            const EdfSignalHeader& edf = header_.signals[i];
            if (edf.isAnnotation)
                continue;
            const double span = static_cast<double>(edf.digitalMax - edf.digitalMin);
            SignalDescription signal;
            signal.name = edf.label;
            signal.units = edf.units;
            signal.storage = header_.bdf ? "BDF 24-bit" : "EDF 16-bit";
            signal.rate = static_cast<double>(edf.samplesPerRecord) / header_.recordDuration;
            signal.length = edf.samplesPerRecord * header_.recordCount;
            // gain is digital steps per physical unit and baseline is the digital value at
            // physical zero. Digital −32768..32767 over physical −3.2768..3.2767 gives gain 10000
            // and baseline −32768 + 32768 = 0.
            signal.gain = span / (edf.physicalMax - edf.physicalMin);
            signal.baseline = static_cast<double>(edf.digitalMin) - edf.physicalMin * signal.gain;
            signals_.push_back(signal);
            ordinary_.push_back(i);
        }
    }

    // The first TAL of the first annotation signal of a record is its onset;
    // every other text is an annotation.
    void ReadAnnotationSignals()
    {
        for (int64_t record = 0; record < header_.recordCount; ++record) {
            // Reset per record: the first list found across the record's annotation signals gives
            // the onset. Its texts still become annotations, and a record with no list at all
            // fails.
            bool timekeeping = true;
            for (const auto& signal : header_.signals) {
                if (!signal.isAnnotation)
                    continue;
                const Bytes bytes =
                    file_.Read(header_.headerBytes + record * header_.recordBytes + signal.offsetInRecord,
                               signal.samplesPerRecord * header_.bytesPerSample);
                const std::string where = file_.path() + " data record " + std::to_string(record);
                for (const EdfTal& tal : ParseEdfTals(bytes.data(), bytes.size(), where)) {
                    // Empty texts are skipped, so a list that holds only an onset adds no
                    // annotation.
                    for (const auto& text : tal.texts)
                        if (!text.empty())
                            annotations_.push_back(EdfAnnotation(tal, text));
                    if (timekeeping)
                        AddRecordOnset(record, tal.onset);
                    timekeeping = false;
                }
            }
            if (timekeeping)
                Fail(ORVOREC_E_DATA, file_.path() + ": data record " + std::to_string(record) + " has no onset");
        }
    }

    // A text that is exactly a beat's mnemonic ("N", "V", as this library
    // writes the beats of a capture) is that beat.
    static Annotation EdfAnnotation(const EdfTal& tal, const std::string& text)
    {
        const int code = MitCodeOf(text);
        const bool beat = IsBeatCode(code);
        // Texts that are not beat mnemonics keep code 0 and are stored as plain text.
        return Annotation{tal.onset, tal.duration, beat ? code : 0, beat, text, 0};
    }

    // Merges records into segments of file time. An onset within 1e-6 s of the previous end
    // extends that segment, an overlap fails, and a gap starts a new segment only in +D files.
    // With 1 s records at onsets 0, 1 and 5 in +D, the segments are {0, 0, 2} and {5, 2, 1}, the
    // middle value being the data time where each begins.
    void AddRecordOnset(int64_t record, double onset)
    {
        const double duration = header_.recordDuration;
        if (!segments_.empty()) {
            Segment& last = segments_.back();
            if (onset < last.onset + last.duration - kOnsetTolerance)
                Fail(ORVOREC_E_DATA,
                     file_.path() + ": data record " + std::to_string(record) + " begins before the previous one ends");
            if (std::fabs(onset - (last.onset + last.duration)) <= kOnsetTolerance) {
                last.duration += duration;
                return;
            }
            if (!header_.discontinuous)
                Fail(ORVOREC_E_DATA, file_.path() + ": data record " + std::to_string(record) +
                                         " leaves a gap in a continuous (+C) file");
        }
        segments_.push_back(Segment{onset, static_cast<double>(record) * duration, duration});
    }

    InputFile file_;
    EdfHeader header_;
    std::vector<size_t> ordinary_;  // header index of each signal with samples
};

}  // namespace

std::unique_ptr<Record> OpenEdfRecord(const std::string& path)
{
    return std::make_unique<EdfRecord>(path);
}

}  // namespace orvo::rec
