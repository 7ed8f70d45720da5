// The engine's calls into the exported API (see engine/upward_calls.h).
#include "engine/upward_calls.h"
#include "engine/parameters.h"
#include "orvo.h"

void EndBaselineResetTest()
{
    SetBaselineResetTest(0);
}

void EndFrequencyScans()
{
    if (g_FreqScan1)
        ORVOSetFrequencyScan(false, g_Fduration, g_Fstart, g_Ffinal);
    if (g_FreqScan3)
        SetFreqScanECG(false);
}
