/*
 * A single-producer, single-consumer ring of paired main and DC samples, indexed by two
 * ever-growing counters: the fill is written − taken, and the slot is the counter modulo capacity.
 * Host threads copy in bulk, and the pump moves one sample at a time. Each side publishes its
 * counter with a release store after touching the slots, and reads the other's counter with
 * acquire, so data and counts agree.
 */
#include "waveforms/sample_ring.h"

#include <algorithm>

// The capacity must be positive, because Slot divides by it.
ORVOSampleRing::ORVOSampleRing(int32_t size)
    : capacity(size), main(new double[static_cast<size_t>(size)]), dc(new double[static_cast<size_t>(size)])
{}

namespace {

size_t Slot(const ORVOSampleRing& ring, int64_t position)
{
    // Counters are never negative, so with capacity 8, position 13 gives slot 5.
    return static_cast<size_t>(position % ring.capacity);
}

// Copies count samples between the ring's slots from position on and the
// caller's arrays, in at most two pieces (the ring wraps once).
template <typename Copy>
void ForEachPiece(const ORVOSampleRing& ring, int64_t position, int32_t count, Copy copy)
{
    const size_t first = Slot(ring, position);
    // With capacity 8, position 13 and count 5: head is min(5, 3) = 3, so slots 5..7 take items
    // 0..2, then slots 0..1 take items 3..4.
    const size_t head = std::min(static_cast<size_t>(count), static_cast<size_t>(ring.capacity) - first);
    copy(first, 0, head);
    if (head < static_cast<size_t>(count))
        copy(0, head, static_cast<size_t>(count) - head);
}

void CountMissed(ORVOSampleRing& ring)
{
    ring.missed.fetch_add(1, std::memory_order_relaxed);
    // missedRuns grows only on the first miss after a success, so consecutive misses form one run;
    // a successful take or put clears missing.
    if (!ring.missing)
        ring.missedRuns.fetch_add(1, std::memory_order_relaxed);
    ring.missing = true;
}

}  // namespace

int32_t PutSamples(ORVOSampleRing& ring, const double* main, const double* dc, int32_t count)
{
    const int64_t written = ring.written.load(std::memory_order_relaxed);
    // With capacity 8, written 13 and taken 7, room is 2, so a larger count is cut to 2.
    const int64_t room = ring.capacity - (written - ring.taken.load(std::memory_order_acquire));
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, room));
    ForEachPiece(ring, written, n, [&](size_t slot, size_t from, size_t length) {
        std::copy(main + from, main + from + length, ring.main.get() + slot);
        std::copy(dc + from, dc + from + length, ring.dc.get() + slot);
    });
    // This is stored only after the copy, so the consumer's acquire load sees the filled slots.
    ring.written.store(written + n, std::memory_order_release);
    return n;
}

int32_t TakeSamples(ORVOSampleRing& ring, double* main, double* dc, int32_t count)
{
    const int64_t taken = ring.taken.load(std::memory_order_relaxed);
    const int64_t filled = ring.written.load(std::memory_order_acquire) - taken;
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, filled));
    ForEachPiece(ring, taken, n, [&](size_t slot, size_t to, size_t length) {
        std::copy(ring.main.get() + slot, ring.main.get() + slot + length, main + to);
        std::copy(ring.dc.get() + slot, ring.dc.get() + slot + length, dc + to);
    });
    ring.taken.store(taken + n, std::memory_order_release);
    return n;
}

RingSample TakeRingSample(ORVOSampleRing& ring)
{
    // The end is read before the count: a producer that ended put every
    // sample in before it said so.
    const bool ended = ring.ended.load(std::memory_order_acquire);
    const int64_t taken = ring.taken.load(std::memory_order_relaxed);
    if (ring.written.load(std::memory_order_acquire) > taken) {
        const size_t slot = Slot(ring, taken);
        // The held values are what a dry ring repeats; they start at 0.
        ring.heldMain = ring.main[slot];
        ring.heldDc = ring.dc[slot];
        ring.taken.store(taken + 1, std::memory_order_release);
        ring.missing = false;
        return RingSample{ring.heldMain, ring.heldDc};
    }
    // Once the ring is drained after its end, the result is 0 rather than the held sample.
    if (ended) {
        ring.exhausted.store(true, std::memory_order_release);
        return RingSample{0.0, 0.0};
    }
    CountMissed(ring);
    return RingSample{ring.heldMain, ring.heldDc};
}

void PutRingSample(ORVOSampleRing& ring, double main, double dc)
{
    const int64_t written = ring.written.load(std::memory_order_relaxed);
    // A full ring drops the new sample instead of overwriting unread ones.
    if (written - ring.taken.load(std::memory_order_acquire) >= ring.capacity) {
        CountMissed(ring);
        return;
    }
    const size_t slot = Slot(ring, written);
    ring.main[slot] = main;
    ring.dc[slot] = dc;
    ring.written.store(written + 1, std::memory_order_release);
    ring.missing = false;
}
