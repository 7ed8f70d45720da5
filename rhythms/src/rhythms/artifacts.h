// Artifacts laid over a strip: muscle noise, electrode motion, baseline
// wander, mains, and a lead coming off.
#pragma once

#include "rhythms/canvas.h"
#include "rhythms/strip.h"

namespace orvo::rhy {

// "muscle", ...; NULL for an unknown kind.
const char* ArtifactName(int kind);
// ORVORHY_ARTIFACT_..., or -1.
int FindArtifactKind(const char* name);
// The frequency a kind uses when none is given (0 when it takes none).
double DefaultArtifactFrequency(int kind);

// Throws ORVORHY_E_RANGE for an amplitude outside 0..5 mV or a frequency
// (after the default) outside the kind's range; returns the frequency.
double CheckedArtifactFrequency(int kind, double amplitude, double frequency);

void RenderArtifact(const Canvas& canvas, const Artifact& artifact);
// Lead off: both channels flat at 0 mV.
void SilenceLeadOff(const Canvas& canvas, const Artifact& artifact);

}  // namespace orvo::rhy
