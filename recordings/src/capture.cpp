/*
 * Captures liborvo's raw output into two preallocated buffers and writes it out as a recording.
 * The constructor sizes the main and DC buffers to whole batches, fills main with NaN and hands
 * both to EnableRecordRaw. Stop calls DisableRecordRaw and takes the captured length as the prefix
 * that is not NaN. Write, which needs Stop first, converts the samples in chunks, appends them to
 * a signal writer and adds the beats PlayedBeats places.
 */
#include "recordings/capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "orvo.h"
#include "recordings/error.h"
#include "recordings/record.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

namespace {

constexpr size_t kChunk = 4096;  // samples converted at a time for the writers

}  // namespace

// Uses std::free because both buffers come from malloc and calloc.
void Capture::FreeDeleter::operator()(double* p) const
{
    std::free(p);
}

Capture::Capture(double seconds)
{
    constexpr double kMaxSeconds = 53000.0;  // the buffer length is a 32-bit count
    if (!(seconds > 0.0) || seconds > kMaxSeconds)
        Fail(ORVOREC_E_ARGUMENT, "a capture lasts more than 0 and at most 53000 s");
    // Seconds times ORVOREC_CAPTURE_RATE, rounded up to whole CAPTURE_BATCH_SAMPLES batches, so
    // the buffers hold at least the requested span.
    const auto batches = static_cast<int64_t>(std::ceil(seconds * ORVOREC_CAPTURE_RATE / CAPTURE_BATCH_SAMPLES));
    capacity_ = batches * CAPTURE_BATCH_SAMPLES;
    const auto bytes = static_cast<size_t>(capacity_) * sizeof(double);
    // The main buffer is filled with NaN, which no streamed sample is: the
    // samples captured are the prefix that is not NaN. The DC buffer's pages
    // stay untouched until the pump writes them.
    main_.reset(static_cast<double*>(std::malloc(bytes)));
    dc_.reset(static_cast<double*>(std::calloc(static_cast<size_t>(capacity_), sizeof(double))));
    if (!main_ || !dc_)
        Fail(ORVOREC_E_MEMORY, "out of memory for " + std::to_string(capacity_) + " capture samples");
    std::fill(main_.get(), main_.get() + capacity_, std::numeric_limits<double>::quiet_NaN());
    // The int cast stays in range because of the 53000 s limit. If liborvo refuses, the unique_ptr
    // members free both buffers.
    if (!EnableRecordRaw(main_.get(), dc_.get(), static_cast<int>(capacity_)))
        Fail(ORVOREC_E_DEVICE, "liborvo is already recording (DisableRecordRaw ends that)");
    running_ = true;
    // Wall-clock start, which Write passes to OpenSignalWriter.
    start_ = std::time(nullptr);
}

Capture::~Capture()
{
    Stop();
}

// A second call returns the stored length. partition_point is a binary search that relies on the
// captured samples forming the prefix that is not NaN.
int64_t Capture::Stop()
{
    if (running_) {
        // Once DisableRecordRaw returns the pump no longer writes the buffers.
        DisableRecordRaw();
        running_ = false;
        const double* end =
            std::partition_point(main_.get(), main_.get() + capacity_, [](double value) { return !std::isnan(value); });
        length_ = end - main_.get();
    }
    return length_;
}

int64_t Capture::length() const
{
    // length_ is set only by Stop, so asking for it earlier is a state error.
    if (running_)
        Fail(ORVOREC_E_STATE, "the capture is still running: stop it first");
    return length_;
}

double Capture::Millivolts(int channel, int64_t index) const
{
    // The main channel holds codes, divided here by CAPTURE_CODES_PER_MV; DC is already in
    // millivolts. index must be below the captured length.
    return channel == ORVOREC_CAPTURE_MAIN ? main_.get()[index] / CAPTURE_CODES_PER_MV : dc_.get()[index];
}

void Capture::Write(const std::string& path, const Record* source, const ORVORecPlayInfo* played) const
{
    const int64_t count = length();
    if (count == 0)
        Fail(ORVOREC_E_STATE, path + ": nothing was captured (did the output run?)");
    const auto writer = OpenSignalWriter(path, start_);
    double main[kChunk];
    double dc[kChunk];
    // Chunks of kChunk on the stack: 10000 samples go out as 4096, 4096 and 1808.
    for (int64_t first = 0; first < count; first += static_cast<int64_t>(kChunk)) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), count - first));
        for (size_t k = 0; k < n; ++k) {
            main[k] = Millivolts(ORVOREC_CAPTURE_MAIN, first + static_cast<int64_t>(k));
            dc[k] = Millivolts(ORVOREC_CAPTURE_DC, first + static_cast<int64_t>(k));
        }
        writer->Append(main, dc, n);
    }
    if (source != nullptr && played != nullptr)
        for (const auto& beat : PlayedBeats(*source, *played, count, ORVOREC_CAPTURE_RATE))
            writer->Annotate(WrittenAnnotation{beat.sample, beat.code, 0, ""});
    writer->Close();
}

// Places each source beat whose onset lies in the played window [start, start + seconds) at (pass
// start + offset) × rate. The passes repeat every count / rate seconds while looping, and only
// samples below end are kept. Example: count 5000 at rate 250 gives a 20 s period; looping at
// capture rate 1000 with end 50000, passes start at 0, 20 and 40 s, the pass at 60 s ends the
// loop, and a beat 1.5 s into the window lands at 1500, 21500 and 41500.
std::vector<PlayedBeat> PlayedBeats(const Record& source, const ORVORecPlayInfo& played, int64_t end, double rate)
{
    std::vector<PlayedBeat> beats;
    if (!(played.rate > 0.0) || played.count <= 0)
        return beats;
    const double period = static_cast<double>(played.count) / played.rate;
    for (int pass = 0;; ++pass) {
        const double passStart = pass * period;
        if (pass > 0 && (played.loop == 0 || passStart * rate >= static_cast<double>(end)))
            break;
        for (const size_t index : source.beats()) {
            const Annotation& beat = source.annotations()[index];
            const double within = beat.onset - played.start;
            if (within < 0.0 || within >= played.seconds)
                continue;
            const int64_t sample = std::llround((passStart + within) * rate);
            if (sample < end)
                beats.push_back(PlayedBeat{sample, beat.code});
        }
        if (played.loop == 0)
            break;
    }
    return beats;
}

}  // namespace orvo::rec
