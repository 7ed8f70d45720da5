/*
 * Keeps the played and captured ring pointers and the pump's current ring sample as file state.
 * Each attach or detach goes through one helper that zeroes the old ring's attached role and
 * stores the new ring's role.
 */
#include "waveforms/attached_rings.h"

namespace {

ORVOSampleRing* s_playedRing = nullptr;
ORVOSampleRing* s_capturedRing = nullptr;
RingSample s_currentRingSample{0.0, 0.0};

void Attach(ORVOSampleRing*& slot, ORVOSampleRing* ring, int32_t role)
{
    // Clearing the old ring first means reattaching the same ring still leaves its role set.
    if (slot != nullptr)
        slot->attached.store(0);
    slot = ring;
    if (ring != nullptr)
        ring->attached.store(role);
}

}  // namespace

ORVOSampleRing* PlayedRing()
{
    return s_playedRing;
}

ORVOSampleRing* CapturedRing()
{
    return s_capturedRing;
}

void AttachPlayedRing(ORVOSampleRing* ring)
{
    Attach(s_playedRing, ring, RING_PLAYED);
}

void AttachCapturedRing(ORVOSampleRing* ring)
{
    Attach(s_capturedRing, ring, RING_CAPTURED);
}

void DetachRing(const ORVOSampleRing* ring)
{
    if (ring == nullptr)
        return;
    if (ring == s_playedRing)
        Attach(s_playedRing, nullptr, 0);
    if (ring == s_capturedRing)
        Attach(s_capturedRing, nullptr, 0);
}

RingSample& CurrentRingSample()
{
    return s_currentRingSample;
}
