// The player's reads of a loaded recording, for the core's file loaders.
#include "engine/engine.h"
#include "fuzz_input.h"
#include "orvo.h"
#include "waveforms/loaded_recording.h"

void PlayLoadedRecording()
{
    if (ECGFile == nullptr || !(ECGFileFreq > 0.0))
        return;
    const double period = ECGFileSize / ECGFileFreq;
    const double times[] = {0.0, period / 2, (ECGFileSize - 1) / ECGFileFreq, period, period * 2, -period};
    volatile double sink = 0.0;
    for (double t : times) {
        sink = sink + DataFunctionVoltage(FUNC_FILE, t);
        sink = sink + FileDcVoltage(t);
    }
}
