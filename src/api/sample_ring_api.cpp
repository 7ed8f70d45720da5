// The exports of the sample rings: recordings of any length streamed to the
// pump by a host thread, and the stream handed to a host thread as it is
// built. The host's side of a ring takes no lock; attaching, detaching and
// freeing take the library lock, so the pump is never inside a ring that goes.
#include <cmath>
#include <new>

#include "orvo.h"
#include "platform/globals.h"
#include "waveforms/attached_rings.h"
#include "waveforms/sample_ring.h"

namespace {

bool AllFinite(const double* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

}  // namespace

extern "C" {

ORVO_API ORVOSampleRing* ORVOSampleRingCreate(int32_t capacity)
{
    if (capacity < 1 || capacity > SAMPLE_RING_MAX_CAPACITY)
        return nullptr;
    return new (std::nothrow) ORVOSampleRing(capacity);
}

ORVO_API void ORVOSampleRingFree(ORVOSampleRing* ring)
{
    if (ring == nullptr)
        return;
    {
        CAutoCriticalSection lock(g_CriticalSection);
        DetachRing(ring);
    }
    delete ring;
}

ORVO_API int32_t ORVOSampleRingWrite(ORVOSampleRing* ring, const double* mainMv, const double* dcMv, int32_t count)
{
    if (ring == nullptr || count < 0 || (count > 0 && (mainMv == nullptr || dcMv == nullptr)))
        return ORVO_ERR_RANGE;
    if (!AllFinite(mainMv, count) || !AllFinite(dcMv, count))
        return ORVO_ERR_RANGE;
    return PutSamples(*ring, mainMv, dcMv, count);
}

ORVO_API int32_t ORVOSampleRingRead(ORVOSampleRing* ring, double* main, double* dcMv, int32_t count)
{
    if (ring == nullptr || count < 0 || (count > 0 && (main == nullptr || dcMv == nullptr)))
        return ORVO_ERR_RANGE;
    return TakeSamples(*ring, main, dcMv, count);
}

ORVO_API void ORVOSampleRingEnd(ORVOSampleRing* ring)
{
    if (ring != nullptr)
        ring->ended.store(true, std::memory_order_release);
}

ORVO_API int ORVOSampleRingGetStatus(const ORVOSampleRing* ring, ORVOSampleRingStatus* status)
{
    if (ring == nullptr || status == nullptr)
        return ORVO_ERR_RANGE;
    *status = ORVOSampleRingStatus{};
    status->taken = ring->taken.load(std::memory_order_acquire);
    status->written = ring->written.load(std::memory_order_acquire);
    status->missed = ring->missed.load(std::memory_order_relaxed);
    status->missedRuns = ring->missedRuns.load(std::memory_order_relaxed);
    status->capacity = ring->capacity;
    status->ended = ring->ended.load() ? 1 : 0;
    status->exhausted = ring->exhausted.load() ? 1 : 0;
    status->attached = ring->attached.load();
    return ORVO_OK;
}

ORVO_API int ORVOPlayFromRing(ORVOSampleRing* ring)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (ring != nullptr && ring->attached.load() == RING_CAPTURED)
        return ORVO_ERR_RANGE;
    if (ring == nullptr)
        DetachRing(PlayedRing());
    else
        AttachPlayedRing(ring);
    return ORVO_OK;
}

ORVO_API int ORVOCaptureToRing(ORVOSampleRing* ring)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (ring != nullptr && ring->attached.load() == RING_PLAYED)
        return ORVO_ERR_RANGE;
    if (ring == nullptr)
        DetachRing(CapturedRing());
    else
        AttachCapturedRing(ring);
    return ORVO_OK;
}

}  // extern "C"
