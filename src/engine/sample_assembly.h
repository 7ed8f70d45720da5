// One output sample from the engine: the time within the period at the engine
// clock and the two channels of the selected function. The stream
// (api/pump.cpp) and the standalone period (engine/standalone_period.cpp) both
// take their samples from here. With g_CriticalSection held.
#pragma once

#include <atomic>

// Whether a loaded recording repeats (ORVOEnableLoop); set by host threads
// while the pump reads it.
extern std::atomic<bool> s_loopFile;

// A loaded recording that does not repeat has been played to its end.
bool IsEndOfFile();

// Time within the current period at the engine clock, s. A period that is not
// a positive finite number (no file loaded, say) does not wrap.
double InPeriodTime();

enum class SampleUse {
    // Streamed: a recording played to its end gives 0 on both channels,
    // function 18 plays the recording's DC channel, the pacing overshoot joins
    // the main channel and the baseline-reset test moves its sine to the DC
    // channel.
    Stream,
    // One period uploaded for standalone playback: the main channel alone.
    // The period's DC channel is made once the whole period is (WriteRawData),
    // so the pacing state is left alone here.
    StandalonePeriod,
};

struct AssembledSample {
    double t;        // time within the period, s
    double shownMv;  // the main channel as the host's graph shows it
    double mainMv;   // the main channel as played
    double dcMv;     // the DC channel (0 for a standalone period)
};

// The sample at the engine clock, which stays where it is.
AssembledSample AssembleSample(SampleUse use);
