// Activity that is not made of beats: atrial fibrillation's f waves, atrial
// flutter's F waves and ventricular fibrillation.
#pragma once

#include "rhythms/canvas.h"
#include "rhythms/strip.h"

namespace orvo::rhy {

void RenderBackground(const Canvas& canvas, const Background& background);

// Flutter: the time at which the j-th F wave starts its downstroke.
inline double FlutterWaveStart(const Background& flutter, int j)
{
    return flutter.start + j / flutter.frequency;
}

}  // namespace orvo::rhy
