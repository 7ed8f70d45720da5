// A WFDB record: the header, the signal files it names and, when present, the
// annotation file of the chosen annotator.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/mit_annotations.h"
#include "recordings/record.h"
#include "recordings/text.h"
#include "recordings/wfdb_formats.h"
#include "recordings/wfdb_header.h"

namespace orvo::rec {

namespace {

// Opens a WFDB record and serves its samples in physical units. The constructor parses the header,
// opens the signal files, describes every signal, optionally checks stored checksums, then reads
// the chosen annotator's file, in that order because each step uses what the one before filled in.
// Signals are found through two tables: files_ holds one entry per run of adjacent signals naming
// the same file, and places_ holds each signal's file and its offset within a frame.
// ForEachStoredSample is the one decoding path, shared by ReadPhysical and the checksum check. The
// limits below cap whole-file reads and the frames decoded per chunk.
constexpr int64_t kMaxHeaderBytes = 1 << 20;
constexpr int64_t kMaxAnnotationBytes = int64_t(256) << 20;
constexpr int64_t kChunkFrames = 1 << 16;  // frames decoded at a time

// The signals stored in one file, interleaved frame by frame.
struct SignalFile {
    // Owned by the record and kept open after construction, so later sample reads go to the same
    // file.
    std::unique_ptr<InputFile> file;
    int format = 0;
    int64_t byteOffset = 0;
    // Sum of samplesPerFrame over the adjacent signals sharing this file; signals of 2 and 1
    // samples per frame give 3.
    int frameSamples = 0;      // stored samples of all its signals in one frame
    // Samples after byteOffset divided by frameSamples, rounded down: 10 stored samples at 3 per
    // frame give 3 frames.
    int64_t storedFrames = 0;  // whole frames the file holds
};

struct SignalPlace {
    size_t file = 0;
    // Sum of samplesPerFrame of the earlier signals in the same file; in the 2-and-1 example the
    // second signal starts at 2.
    int offsetInFrame = 0;  // where the signal's samples start within a frame
};

class WfdbRecord : public Record {
public:
    WfdbRecord(const std::string& headerPath, const ORVORecOpenOptions& options)
    {
        // The header is read whole, up to kMaxHeaderBytes.
        const Bytes text = ReadWholeFile(headerPath, kMaxHeaderBytes);
        header_ =
            ParseWfdbHeader(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), headerPath);
        // Must come before DescribeSignals, which reads files_, places_ and each file's
        // storedFrames.
        OpenSignalFiles(DirectoryOf(headerPath), headerPath);
        DescribeSignals();
        // The check decodes every frame the header declares for each checksummed signal, so
        // skipping it saves a full pass over the data.
        if (!options.skipChecksums)
            VerifyChecksums();
        // An empty annotator name reads no annotations. Otherwise header "dir/100.hea" with
        // annotator "atr" gives the path dir/100.atr.
        if (options.annotator[0] != '\0')
            ReadAnnotations(ConfinedPath(DirectoryOf(headerPath),
                                         BaseName(WithoutSuffix(headerPath)) + "." + options.annotator, headerPath));
        // Runs last, once signals_, warnings_ and annotations_ are filled.
        FinishOpening();
    }

    std::string format() const override { return "WFDB"; }

    // Decodes samples [first, first + count) of one signal into out and maps each to (value -
    // baseline) / gain; stored 1224 with baseline 1024 and gain 200 gives 1.0. The format's
    // invalid-sample marker becomes NaN. out must hold count values.
    void ReadPhysical(int signal, int64_t first, int64_t count, double* out) const override
    {
        const WfdbSignalLine& layout = header_.signals[static_cast<size_t>(signal)];
        const int64_t invalid = InvalidSampleMarker(files_[places_[static_cast<size_t>(signal)].file].format);
        const double baseline = layout.baseline;
        const double gain = layout.gain;
        ForEachStoredSample(signal, first, first + count, [&](int64_t index, int64_t value) {
            out[index - first] =
                value == invalid ? std::numeric_limits<double>::quiet_NaN() : (value - baseline) / gain;
        });
    }

private:
    // Labels a signal in messages by its file and index, as "100.dat (signal 1)".
    std::string Where(size_t signal) const
    {
        return header_.signals[signal].fileName + " (signal " + std::to_string(signal) + ")";
    }

    // Opens one SignalFile per run of adjacent lines naming the same file, so a file named again
    // after a different one is opened a second time. It records each signal's place, then measures
    // whole frames per file. It fails with ORVOREC_E_TRUNCATED when the data is shorter than the
    // byte offset or than the declared frame count.
    void OpenSignalFiles(const std::string& directory, const std::string& headerPath)
    {
        for (size_t i = 0; i < header_.signals.size(); ++i) {
            const WfdbSignalLine& layout = header_.signals[i];
            if (i == 0 || layout.fileName != header_.signals[i - 1].fileName) {
                SignalFile file;
                file.file = std::make_unique<InputFile>(ConfinedPath(directory, layout.fileName, headerPath));
                file.format = layout.format;
                file.byteOffset = layout.byteOffset;
                files_.push_back(std::move(file));
            }
            SignalFile& file = files_.back();
            // The offset is the file's frame width before this signal's own samples are added.
            places_.push_back(SignalPlace{files_.size() - 1, file.frameSamples});
            file.frameSamples += layout.samplesPerFrame;
        }
        for (auto& file : files_) {
            // The bytes after the header-declared offset hold the samples.
            const int64_t dataBytes = file.file->size() - file.byteOffset;
            if (dataBytes < 0)
                Fail(ORVOREC_E_TRUNCATED,
                     file.file->path() + ": shorter than its byte offset " + std::to_string(file.byteOffset));
            file.storedFrames = SamplesInBytes(file.format, dataBytes) / file.frameSamples;
            if (header_.hasFrameCount && file.storedFrames < header_.frameCount)
                Fail(ORVOREC_E_TRUNCATED, file.file->path() + ": holds " + std::to_string(file.storedFrames) +
                                              " of the " + std::to_string(header_.frameCount) +
                                              " frames the header declares");
        }
    }

    // Builds each signal's public description from its header line and the frames its file holds.
    void DescribeSignals()
    {
        for (size_t i = 0; i < header_.signals.size(); ++i) {
            const WfdbSignalLine& layout = header_.signals[i];
            const SignalFile& file = files_[places_[i].file];
            // A skew of s drops the first s stored frames, and the header's frame count caps the
            // rest: 650000 stored frames with skew 2 give 649998.
            int64_t frames = file.storedFrames - layout.skew;
            if (header_.hasFrameCount && frames > header_.frameCount)
                frames = header_.frameCount;
            SignalDescription signal;
            signal.name = layout.description.empty() ? "signal " + std::to_string(i) : layout.description;
            signal.units = layout.units;
            signal.storage = std::to_string(layout.format);
            // Frame rate times samples per frame: 360 × 2 = 720 samples/s.
            signal.rate = header_.frameRate * layout.samplesPerFrame;
            if (!IsRecordingRate(signal.rate))
                Fail(ORVOREC_E_HEADER, Where(i) + ": " + std::to_string(signal.rate) +
                                           " samples/s (sampling frequency x samples per frame) is outside 1..100000");
            // A skew beyond the stored frames makes frames negative, giving length 0.
            signal.length = frames > 0 ? frames * layout.samplesPerFrame : 0;
            signal.gain = layout.gain;
            signal.baseline = layout.baseline;
            signals_.push_back(signal);
        }
    }

    // Calls visit(index, stored value) for samples [begin, end) of a signal,
    // decoding its file a chunk of frames at a time. The skew makes sample k
    // the one stored in frame k / perFrame + skew; asStored counts from the
    // first stored frame instead. Format 8 stores differences, so it is
    // always decoded from the first frame on.
    template <typename Visit>
    void ForEachStoredSample(int signal, int64_t begin, int64_t end, Visit visit, bool asStored = false) const
    {
        const auto s = static_cast<size_t>(signal);
        const WfdbSignalLine& layout = header_.signals[s];
        const SignalFile& file = files_[places_[s].file];
        const int perFrame = layout.samplesPerFrame;
        const int64_t skew = asStored ? 0 : layout.skew;
        const bool differences = file.format == 8;
        // With perFrame 2 and skew 1, samples [5, 9) need frames 5/2+1 = 3 up to (9+1)/2+1 = 6.
        // Frames 3..5 hold indices 4..9, and the index check below keeps 5..8.
        const int64_t firstFrame = differences ? 0 : begin / perFrame + skew;
        const int64_t endFrame = (end + perFrame - 1) / perFrame + skew;
        const SampleGroup group = GroupOf(file.format);
        std::vector<int32_t> stored;
        // Carried across chunks. For format 8 it is the running sum starting at the header's
        // initial value; other formats overwrite it with each stored sample.
        int64_t value = layout.initialValue;
        for (int64_t chunk = firstFrame; chunk < endFrame; chunk += kChunkFrames) {
            const int64_t chunkEnd = std::min(endFrame, chunk + kChunkFrames);
            // The stream from the group holding the chunk's first sample on.
            const int64_t streamBegin = chunk * file.frameSamples;
            // Decoding starts at the group boundary at or before the chunk's first sample. With
            // 2-sample groups in 3 bytes and 3 samples per frame, chunk frame 1 starts at stream
            // sample 3, group start 2, byte 3.
            const int64_t groupBegin = streamBegin / group.samples * group.samples;
            const int64_t samples = chunkEnd * file.frameSamples - groupBegin;
            const int64_t byteBegin = groupBegin / group.samples * group.bytes;
            // Covers the samples from groupBegin through the chunk's last frame, in the file's own
            // byte layout.
            const Bytes bytes = file.file->Read(file.byteOffset + byteBegin, BytesForSamples(file.format, samples));
            stored.resize(static_cast<size_t>(samples));
            DecodeSamples(file.format, bytes.data(), bytes.size(), samples, stored.data());
            for (int64_t frame = chunk; frame < chunkEnd; ++frame) {
                // Position of this signal's first sample of the frame in the decoded buffer, which
                // begins at groupBegin rather than at the chunk.
                const int64_t at = frame * file.frameSamples + places_[s].offsetInFrame - groupBegin;
                for (int k = 0; k < perFrame; ++k) {
                    const int64_t sample = stored[static_cast<size_t>(at + k)];
                    value = differences ? value + sample : sample;
                    // Inverts the skew mapping: frame f holds samples (f - skew) × perFrame
                    // onward.
                    const int64_t index = (frame - skew) * perFrame + k;
                    if (index >= begin && index < end)
                        visit(index, value);
                }
            }
        }
    }

    // The checksum is the 16-bit sum of the samples as stored, from the first
    // frame of the file on (a skew does not shift it), as WFDB writes it; a
    // sum that differs is a warning, as WFDB's tools give it.
    void VerifyChecksums()
    {
        for (size_t i = 0; i < header_.signals.size(); ++i) {
            // The sum covers exactly frameCount frames, so a signal lacking either value is not
            // checked.
            if (!header_.signals[i].hasChecksum || !header_.hasFrameCount)
                continue;
            // Wrapping of the 32-bit sum leaves its low 16 bits correct.
            uint32_t sum = 0;
            const int64_t stored = header_.frameCount * header_.signals[i].samplesPerFrame;
            // asStored counts from stored frame 0, ignoring skew.
            ForEachStoredSample(
                static_cast<int>(i), 0, stored, [&sum](int64_t, int64_t value) { sum += static_cast<uint32_t>(value); },
                true);
            // Both sides are compared as signed 16 bits, so a header checksum written as 65535 or
            // as -1 matches the same sum.
            const auto found = static_cast<int16_t>(sum & 0xFFFF);
            const auto declared = static_cast<int16_t>(header_.signals[i].checksum & 0xFFFF);
            if (found != declared)
                warnings_.push_back(Where(i) + ": checksum " + std::to_string(found) + " where the header declares " +
                                    std::to_string(declared) + " (wrong format, or damaged data)");
        }
    }

    // A missing annotation file is not an error: the record just has no annotations.
    void ReadAnnotations(const std::string& path)
    {
        if (!FileExists(path))
            return;
        const MitAnnotations parsed = ParseMitAnnotations(ReadWholeFile(path, kMaxAnnotationBytes), path);
        // Times are in ticks: the file's own resolution when it sets one, else the frame rate.
        // Tick 720 at 360 frames/s is onset 2.0 s.
        const double ticksPerSecond = parsed.timeResolution != 0.0 ? parsed.timeResolution : header_.frameRate;
        for (const auto& mit : parsed.annotations) {
            Annotation annotation;
            annotation.onset = static_cast<double>(mit.time) / ticksPerSecond;
            annotation.code = mit.code;
            annotation.isBeat = IsBeatCode(mit.code);
            annotation.subtype = mit.subtype;
            annotation.text =
                mit.aux.empty() ? MitCodeName(mit.code) : std::string(MitCodeName(mit.code)) + " " + mit.aux;
            annotations_.push_back(annotation);
        }
    }

    WfdbHeader header_;
    // One entry per run of adjacent signals sharing a file, in header order.
    std::vector<SignalFile> files_;
    // One entry per signal, parallel to header_.signals.
    std::vector<SignalPlace> places_;
};

}  // namespace

std::unique_ptr<Record> OpenWfdbRecord(const std::string& headerPath, const ORVORecOpenOptions& options)
{
    // All opening work, and any failure it reports, happens inside the constructor.
    return std::make_unique<WfdbRecord>(headerPath, options);
}

}  // namespace orvo::rec
