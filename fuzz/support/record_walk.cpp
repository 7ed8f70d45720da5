/*
 * Opens a recording through liborvo_recordings and reads it back, aborting at the first result
 * outside the checked bounds. WalkRecordFile checks a refusal's code and message; for an opened
 * record it reads the info, each signal's info and samples through ReadAround, the segments, the
 * annotations and beats through WalkAnnotations and the warnings, then closes it. A failed check
 * aborts before the record is closed.
 */
#include "record_walk.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kReadSamples = 256;  // per place read, enough to cross a block or group

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadAround(ORVORecord* record, int signal, const ORVORecSignalInfo& info)
{
    std::vector<double> samples(kReadSamples);
    // Reads start, middle and end windows: length 1000 gives starts 0, 500 and 744; a length of
    // 256 or less gives 0 for the last.
    for (int64_t first : {int64_t{0}, info.length / 2, info.length > kReadSamples ? info.length - kReadSamples : 0}) {
        const int64_t got = ORVORecReadPhysical(record, signal, first, kReadSamples, samples.data());
        // The count read is bounded by both the request and the samples left: length 100 from 50
        // allows at most 50.
        Require(got >= 0 && got <= kReadSamples && got <= info.length - first);
        for (int64_t i = 0; i < got; ++i)
            Require(!std::isinf(samples[static_cast<size_t>(i)]));
        // The result is not checked; the read only has to stay within bounds.
        ORVORecReadMillivolts(record, signal, first, kReadSamples, samples.data(), ORVOREC_FORCE);
    }
    // A read starting at the end must return zero samples, not an error.
    Require(ORVORecReadPhysical(record, signal, info.length, 1, samples.data()) == 0);
}

void WalkAnnotations(const ORVORecord* record, const ORVORecInfo& info)
{
    for (int64_t i = 0; i < info.annotationCount && i < 1000; ++i) {
        ORVORecAnnotation annotation{};
        Require(ORVORecGetAnnotation(record, i, &annotation) == ORVOREC_OK);
        Require(std::isfinite(annotation.onset) && std::isfinite(annotation.duration));
        // The fixed-size text must hold a terminator somewhere, so it reads as a C string.
        Require(std::memchr(annotation.text, '\0', sizeof annotation.text) != nullptr);
    }
    std::vector<double> times(64);
    std::vector<int32_t> codes(64);
    // Asks for up to 64 beats from index 0; 10 beats must give 10, 500 give 64, none give 0.
    Require(ORVORecGetBeats(record, 0, 64, times.data(), codes.data()) == std::min<int64_t>(info.beatCount, 64));
}

}  // namespace

void WalkRecordFile(const std::string& path, const ORVORecOpenOptions* options)
{
    ORVORecord* record = ORVORecOpen(path.c_str(), options);
    if (record == nullptr) {
        // A refusal must leave a negative code and a non-empty message.
        Require(ORVORecLastErrorCode() < 0 && ORVORecLastError()[0] != '\0');
        return;
    }
    ORVORecInfo info{};
    Require(ORVORecGetInfo(record, &info) == ORVOREC_OK);
    // An annotation-only record (EDF+ or WFDB) has no signal with samples.
    Require(info.signalCount >= 0 && std::isfinite(info.duration) && info.duration >= 0.0);
    for (int signal = 0; signal < info.signalCount; ++signal) {
        ORVORecSignalInfo signalInfo{};
        Require(ORVORecGetSignalInfo(record, signal, &signalInfo) == ORVOREC_OK);
        Require(signalInfo.rate >= 1.0 && signalInfo.rate <= 100000.0 && signalInfo.length >= 0);
        Require(std::isfinite(signalInfo.gain) && std::isfinite(signalInfo.baseline));
        ReadAround(record, signal, signalInfo);
    }
    for (int segment = 0; segment < info.segmentCount; ++segment) {
        ORVORecSegment piece{};
        Require(ORVORecGetSegment(record, segment, &piece) == ORVOREC_OK);
        Require(std::isfinite(piece.onset) && std::isfinite(piece.position) && std::isfinite(piece.duration));
    }
    WalkAnnotations(record, info);
    // Each index below the warning count must give a string.
    for (int i = 0; i < ORVORecGetWarningCount(record); ++i)
        Require(ORVORecGetWarning(record, i) != nullptr);
    ORVORecClose(record);
}
