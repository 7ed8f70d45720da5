// The parameters that the host sets: the value each has at load (which
// ORVOReset restores, where it resets the parameter), the range that its
// setter accepts, inclusive at both ends, and when a change takes effect. The
// engine's initial values, the setters, ORVOReset, the tests and the table
// that ORVOGetParameterInfo hands to clients all read them from here.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// When a stored value takes effect while output runs.
enum class Applied {
    AtPeriodEnd,  // at the end of the period being played (_ChangeRequested)
    AtOnce,       // at once (_Change, or a device command)
};

template <typename T>
struct Parameter {
    T initial;  // at load
    T low;      // lowest value the setter accepts
    T high;     // highest value the setter accepts
    Applied applied = Applied::AtPeriodEnd;
};

template <typename T>
constexpr bool InRange(T value, const Parameter<T>& parameter)
{
    return value >= parameter.low && value <= parameter.high;
}

// Asks the engine to apply a parameter just stored, when the table says.
template <typename T>
void ApplyChange(const Parameter<T>& parameter)
{
    if (parameter.applied == Applied::AtOnce)
        _Change();
    else
        _ChangeRequested();
}

constexpr Applied AT_ONCE = Applied::AtOnce;
constexpr Applied AT_PERIOD_END = Applied::AtPeriodEnd;

// Waveform
constexpr Parameter<double> AMPLITUDE_MV = {1.0, -10.0, 10.0, AT_PERIOD_END};
constexpr Parameter<double> FREQUENCY_HZ = {1.0, 0.017, 500.0, AT_PERIOD_END};
constexpr Parameter<double> PULSE_WIDTH_MS = {100.0, 1.0, 300.0, AT_PERIOD_END};

// ECG shape
constexpr Parameter<double> QRS_DURATION_MS = {100.0, 5.0, 200.0, AT_ONCE};
constexpr Parameter<double> T_WAVE_MV = {0.2, 0.0, 5.0, AT_ONCE};
constexpr Parameter<double> P_DURATION_MS = {100.0, 50.0, 100.0, AT_ONCE};
constexpr Parameter<double> PR_INTERVAL_MS = {160.0, 0.0, 200.0, AT_ONCE};
constexpr Parameter<double> QT_INTERVAL_MS = {350.0, 100.0, 900.0, AT_ONCE};
constexpr Parameter<double> P_WAVE_MV = {0.2, 0.0, 2.0, AT_ONCE};
constexpr Parameter<double> ST_DEVIATION_MV = {0.0, -2.0, 2.0, AT_ONCE};
// The ST-segment weight starts below the lowest value its setter accepts.
constexpr Parameter<double> ST_SEGMENT_MS = {70.0, 100.0, 900.0, AT_PERIOD_END};
constexpr Parameter<double> T_DURATION_MS = {180.0, 100.0, 900.0, AT_PERIOD_END};

// Pacing (a synchronised rate must also lie within PACING_RATE)
constexpr Parameter<double> PACING_AMPLITUDE_MV = {0.0, -700.0, 700.0, AT_PERIOD_END};
constexpr Parameter<double> PACING_DURATION_MS = {2.0, 0.1, 3.0, AT_PERIOD_END};
constexpr Parameter<uint32_t> PACING_RATE = {60, 10, 360, AT_PERIOD_END};  // pulses/min
constexpr Parameter<uint32_t> OVERSHOOT_TIME_CONSTANT_MS = {0, 0, 100, AT_PERIOD_END};
constexpr Parameter<double> OVERSHOOT_AMPLITUDE_MV = {0.0, 0.0, 5.0, AT_PERIOD_END};  // magnitude

// Output stage: device commands, sent at once
constexpr Parameter<int32_t> DC_OFFSET_MV = {0, -1000, 1000, AT_ONCE};
constexpr Parameter<int> INPUT_IMPEDANCE_MODE = {0, 0, 3, AT_ONCE};

// Standard waveforms
constexpr Parameter<int32_t> ANE20000_LEAD = {0, 0, 8, AT_ONCE};

// Test overlays
constexpr Parameter<double> MAINS_NOISE_MV = {0.1, 0.01, 5.0, AT_PERIOD_END};     // peak-to-peak
constexpr Parameter<double> DRIFT_AMPLITUDE_MV = {4.0, 1.0, 8.0, AT_PERIOD_END};  // peak-to-peak
constexpr Parameter<double> DRIFT_FREQUENCY_HZ = {0.1, 0.05, 2.0, AT_PERIOD_END};
constexpr Parameter<double> DYNAMIC_RANGE_MV = {1.0, 0.0, 10.0, AT_PERIOD_END};  // peak-to-peak
constexpr Parameter<double> DYNAMIC_RANGE_HZ = {40.0, 1.0, 60.0, AT_PERIOD_END};
constexpr Parameter<double> SCAN_START_HZ = {0.67, 0.67, 500.0, AT_PERIOD_END};
constexpr Parameter<double> SCAN_STOP_HZ = {150.0, 0.67, 500.0, AT_PERIOD_END};
constexpr Parameter<int32_t> SCAN_DURATION_S = {30, 10, 180, AT_PERIOD_END};

// Highest frequency of the pulse functions (4, 5, 6) and of the ECG functions
// (7, 8): ORVOSetFrequency refuses more for the pulses, the engine caps both.
constexpr double PULSE_MAX_FREQUENCY_HZ = 5.0;
constexpr double ECG_MAX_FREQUENCY_HZ = 6.0;
// The ECG functions play an amplitude (R to S) of at most this magnitude.
constexpr double ECG_MAX_AMPLITUDE_MV = 5.0;
// The bipolar exponential (13) always plays at this frequency and pulse width.
constexpr double BIPOLAR_EXP_HZ = 1.0;
constexpr double BIPOLAR_EXP_PULSE_WIDTH_MS = 50.0;
