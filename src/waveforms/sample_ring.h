// Rings of samples between a host thread and the pump: a recording of any
// length streamed in by a feeder thread ahead of the pump, or the stream
// handed out to a writer thread as it is built. One thread puts samples in,
// one takes them out; neither waits for the other, and the pump's side never
// allocates, locks or blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "orvo.h"

struct ORVOSampleRing {
    explicit ORVOSampleRing(int32_t capacity);

    const int32_t capacity;
    const std::unique_ptr<double[]> main;
    const std::unique_ptr<double[]> dc;
    std::atomic<int64_t> written{0};  // samples put in, ever (only the producer writes it)
    std::atomic<int64_t> taken{0};    // samples taken out, ever (only the consumer writes it)
    std::atomic<bool> ended{false};   // the producer of a played ring put in its last sample
    std::atomic<bool> exhausted{false};
    std::atomic<int64_t> missed{0};
    std::atomic<int64_t> missedRuns{0};
    std::atomic<int32_t> attached{0};  // RING_PLAYED, RING_CAPTURED or 0

    // Touched by the pump only, with the library lock held.
    bool missing = false;  // the last sample was missed too (a run goes on)
    double heldMain = 0.0;
    double heldDc = 0.0;
};

constexpr int32_t RING_PLAYED = 1;
constexpr int32_t RING_CAPTURED = 2;

// Rings of at most this many samples: 2^24, seven minutes of stream in 256 MB.
constexpr int32_t SAMPLE_RING_MAX_CAPACITY = 1 << 24;

// Host side: copies up to count samples in / out; returns how many.
int32_t PutSamples(ORVOSampleRing& ring, const double* main, const double* dc, int32_t count);
int32_t TakeSamples(ORVOSampleRing& ring, double* main, double* dc, int32_t count);

// Pump side, with the library lock held.
struct RingSample {
    double main;
    double dc;
};
// The next sample of a played ring. A ring that ran dry gives its last sample
// again and counts it missed; a ring whose producer ended gives 0 and is
// exhausted from then on.
RingSample TakeRingSample(ORVOSampleRing& ring);
// A streamed sample into a captured ring; a full ring drops it, counted.
void PutRingSample(ORVOSampleRing& ring, double main, double dc);
