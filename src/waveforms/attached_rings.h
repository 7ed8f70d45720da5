// The rings the pump works with: one played as the loaded recording, one
// receiving every streamed sample. Attached and detached with the library
// lock held, which the pump holds while it builds a batch.
#pragma once

#include "waveforms/sample_ring.h"

// The ring played by the file functions instead of the loaded arrays, or null.
ORVOSampleRing* PlayedRing();
ORVOSampleRing* CapturedRing();

// With g_CriticalSection held. Attaching replaces the ring attached before;
// a ring is attached in one place at most (the exports see to it).
void AttachPlayedRing(ORVOSampleRing* ring);
void AttachCapturedRing(ORVOSampleRing* ring);
// Detaches the ring wherever it is attached.
void DetachRing(const ORVOSampleRing* ring);

// The sample the played ring gave for the sample being built (pump only).
RingSample& CurrentRingSample();
