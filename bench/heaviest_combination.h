// The heaviest output the benches stream: function 8 with pacing and
// overshoot, respiration, mains noise and drift.
#pragma once

#include "orvo.h"

inline void StartHeaviestCombination()
{
    ORVOSetOutputFunction(FUNC_ECG_PQRST);
    ORVOSetPacingAmplitude(5.0);
    ORVOSetOvershootTimeConstant(10);
    ORVOSetOvershootAmplitude(0.5);
    SetRespireAlgorithmParam(20, 2, 0, 5, 10, 5);
    EnableRespiration(true);
    SetECG2_27_Noise(1, 0.1);
    SetECG2_27_AAMIDriftTest(true);
}
