// The WFDB storage formats: how stored samples are packed into bytes. Samples
// of all signals of a file form one stream, frame after frame; formats 212,
// 310 and 311 pack that stream in groups of several samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo::rec {

struct SampleGroup {
    int samples;  // samples in one group
    int bytes;    // bytes of one group
};

SampleGroup GroupOf(int format);

// Samples that bytes bytes hold completely (a last, partial group counts
// with the samples it holds whole).
int64_t SamplesInBytes(int format, int64_t bytes);

// Bytes that hold the first samples of a stream (partial last group included).
int64_t BytesForSamples(int format, int64_t samples);

// Decodes the first count samples of data (which starts at a group boundary).
// Format 8 yields the stored differences. Every read is checked against size.
void DecodeSamples(int format, const uint8_t* data, size_t size, int64_t count, int32_t* out);

// The stored value that marks a missing sample; formats without one (8)
// return a value no sample can take.
int64_t InvalidSampleMarker(int format);

}  // namespace orvo::rec
