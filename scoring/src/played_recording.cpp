/*
 * Opens one recording through the ORVORec library and hands out short windows of its samples in
 * millivolts for drawing strips. The constructor picks the main voltage signal, an optional DC
 * signal at the same rate, and the record's segments, and throws through Fail when the file cannot
 * be used. Window finds the segment that holds a given time and turns the requested times into
 * sample numbers kept inside that segment and the signal. It then reads both signals through Read,
 * which fills NaN gaps.
 */
#include "scoring/played_recording.h"

#include <algorithm>
#include <cmath>

#include "orvo_support/number_text.h"
#include "scoring/error.h"

namespace orvo::score {

namespace {

// The report's recording names its channels so; another record's first
// voltage signal is what was played.
const char* const kMainSignal = "ECG";
const char* const kDcSignal = "DC";

ORVORecSignalInfo SignalInfo(const ORVORecord* record, int signal)
{
    ORVORecSignalInfo info{};
    ORVORecGetSignalInfo(record, signal, &info);
    return info;
}

// Prefers the signal named "ECG" when it is in volts; otherwise the lowest-numbered voltage
// signal; -1 when there is none.
int MainSignal(const ORVORecord* record, int signals)
{
    const int named = ORVORecFindSignal(record, kMainSignal);
    if (named >= 0 && SignalInfo(record, named).isVoltage != 0)
        return named;
    for (int s = 0; s < signals; ++s)
        if (SignalInfo(record, s).isVoltage != 0)
            return s;
    return -1;
}

// Gives -1 when there is no "DC" signal, when it is the main signal itself, when it is not in
// volts, or when its rate differs. Window reads both signals with the same sample numbers, so the
// rates must match.
int DcSignal(const ORVORecord* record, int main)
{
    const int dc = ORVORecFindSignal(record, kDcSignal);
    if (dc < 0 || dc == main)
        return -1;
    const ORVORecSignalInfo info = SignalInfo(record, dc);
    return info.isVoltage != 0 && info.rate == SignalInfo(record, main).rate ? dc : -1;
}

}  // namespace

PlayedRecording::PlayedRecording(const std::string& path) : path_(path)
{
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    options.annotator[0] = '\0';  // the beats are read already
    options.skipChecksums = 1;    // a few seconds are drawn, not the whole record checked
    // record_ owns the handle; a null handle means the open failed, and Fail throws with the
    // library's own message.
    record_.reset(ORVORecOpen(path.c_str(), &options));
    if (!record_)
        Fail(ORVOSCORE_E_OPEN, ORVORecLastError());
    ORVORecInfo info{};
    ORVORecGetInfo(record_.get(), &info);
    main_ = MainSignal(record_.get(), info.signalCount);
    if (main_ < 0)
        Fail(ORVOSCORE_E_FORMAT, path + ": no signal in volts to draw");
    const ORVORecSignalInfo mainInfo = SignalInfo(record_.get(), main_);
    rate_ = mainInfo.rate;
    length_ = mainInfo.length;
    // The test is written negated so that a NaN rate fails too, as well as zero, negative or
    // too-high rates.
    if (!(rate_ > 0.0 && rate_ <= kMaxStripRate))
        Fail(ORVOSCORE_E_DATA, path + ": " + support::FormatNumber(rate_) + " samples/s, more than the " +
                                   support::FormatNumber(kMaxStripRate) + " a strip draws");
    dc_ = DcSignal(record_.get(), main_);
    // Segments that cannot be read are left out, so Window finds no samples in the times they
    // cover.
    for (int s = 0; s < info.segmentCount; ++s) {
        ORVORecSegment segment{};
        if (ORVORecGetSegment(record_.get(), s, &segment) == ORVOREC_OK)
            segments_.push_back(segment);
    }
}

// The library may return fewer samples than asked for, so the vector is cut to the count it gives.
// Each NaN then takes the previous value, and a leading NaN becomes 0.0: [NaN, 1.2, NaN, 0.8]
// becomes [0, 1.2, 1.2, 0.8].
std::vector<double> PlayedRecording::Read(int signal, int64_t first, int64_t count)
{
    std::vector<double> values(static_cast<size_t>(count));
    const int64_t got = ORVORecReadMillivolts(record_.get(), signal, first, count, values.data(), 0);
    if (got < 0)
        Fail(ORVOSCORE_E_DATA, ORVORecLastError());
    values.resize(static_cast<size_t>(got));
    double last = 0.0;
    for (double& value : values) {
        if (std::isnan(value))
            value = last;
        last = value;
    }
    return values;
}

support::StripSamples PlayedRecording::Window(Nanos from, Nanos to, Nanos at)
{
    support::StripSamples samples;
    samples.sampleRate = rate_;
    const double atSeconds = ToSeconds(at);
    const auto holds = [&](const ORVORecSegment& s) {
        return atSeconds >= s.onset && atSeconds < s.onset + s.duration;
    };
    // A segment holds times from its onset up to, but not including, onset + duration; when no
    // segment holds `at`, the samples come back empty apart from their rate.
    const auto segment = std::find_if(segments_.begin(), segments_.end(), holds);
    if (segment == segments_.end())
        return samples;
    // Sample k of the signals lies at onset + k / rate - position seconds of
    // the record; a sample number is kept within the signal before it becomes
    // an integer, whatever the file's times.
    const double offset = segment->position - segment->onset;
    // ceil picks the first sample at or after the time. With rate 250 and offset 0, 1.001 s gives
    // 250.25, which becomes sample 251. Negative results become 0 and results past the end become
    // length_.
    const auto sampleAt = [&](double seconds) {
        const double sample = std::ceil((seconds + offset) * rate_);
        return sample > 0.0 ? static_cast<int64_t>(std::min(sample, static_cast<double>(length_))) : 0;
    };
    const int64_t pieceFirst = sampleAt(segment->onset);
    const int64_t pieceEnd = sampleAt(segment->onset + segment->duration);
    // The max keeps clamp's lower bound no higher than its upper bound even if pieceEnd <
    // pieceFirst. end is never below first, so the count passed to Read is never negative.
    const int64_t first = std::clamp(sampleAt(ToSeconds(from)), pieceFirst, std::max(pieceFirst, pieceEnd));
    const int64_t end = std::clamp(sampleAt(ToSeconds(to)), first, std::max(first, pieceEnd));
    // This is the inverse of sampleAt: the time on the file's timeline of the sample actually read
    // first.
    samples.startSeconds = static_cast<double>(first) / rate_ - offset;
    samples.main = Read(main_, first, end - first);
    if (dc_ >= 0) {
        samples.dc = Read(dc_, first, end - first);
        // The DC trace is cut or zero-padded to the main trace's length so the two line up sample
        // for sample.
        samples.dc.resize(samples.main.size());
    }
    return samples;
}

}  // namespace orvo::score
