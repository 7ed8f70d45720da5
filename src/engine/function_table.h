// The output functions by code: the name clients know them by, the highest
// frequency and amplitude each plays, and its waveform table. _Change takes
// the caps from here; ORVOGetFunctionInfo hands the rows to clients.
#pragma once

#include <cstdint>

struct FunctionRow {
    const char* name;       // "ecg-no-p"
    double maxFrequencyHz;  // _Change lowers a higher frequency to this; 0: nothing plays
    double maxAmplitudeMv;  // the largest amplitude (magnitude) it plays; 0: it plays no amplitude
    bool heartRate;         // an ECG function: the frequency is the heart rate
    int waveformCount;      // waveforms of its table to choose from; 0: no table
    bool standalone;        // ORVOOutputSignal can upload one period of it
};

// The row of a function code 0..18, or null for any other code.
const FunctionRow* FindFunctionRow(int64_t code);
// The highest frequency _Change lets the function keep (the frequency range's
// top for a code without a row).
double FrequencyCap(uint32_t function);
