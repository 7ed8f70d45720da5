// The parameters that the host sets: the value each has at load (which
// ORVOReset restores, where it resets the parameter) and the range that its
// setter accepts, inclusive at both ends. The engine's initial values, the
// setters, ORVOReset and the tests all read them from here.
#pragma once

#include <cstdint>

template <typename T>
struct Parameter {
    T initial;  // at load
    T low;      // lowest value the setter accepts
    T high;     // highest value the setter accepts
};

template <typename T>
constexpr bool InRange(T value, const Parameter<T>& parameter)
{
    return value >= parameter.low && value <= parameter.high;
}

// Waveform
constexpr Parameter<double> AMPLITUDE_MV = {1.0, -10.0, 10.0};
constexpr Parameter<double> FREQUENCY_HZ = {1.0, 0.017, 500.0};
constexpr Parameter<double> PULSE_WIDTH_MS = {100.0, 1.0, 300.0};

// ECG shape
constexpr Parameter<double> QRS_DURATION_MS = {100.0, 5.0, 200.0};
constexpr Parameter<double> T_WAVE_MV = {0.2, 0.0, 5.0};
constexpr Parameter<double> P_DURATION_MS = {100.0, 50.0, 100.0};
constexpr Parameter<double> PR_INTERVAL_MS = {160.0, 0.0, 200.0};
constexpr Parameter<double> QT_INTERVAL_MS = {350.0, 100.0, 900.0};
constexpr Parameter<double> P_WAVE_MV = {0.2, 0.0, 2.0};
constexpr Parameter<double> ST_DEVIATION_MV = {0.0, -2.0, 2.0};
// The ST-segment weight starts below the lowest value its setter accepts.
constexpr Parameter<double> ST_SEGMENT_MS = {70.0, 100.0, 900.0};
constexpr Parameter<double> T_DURATION_MS = {180.0, 100.0, 900.0};

// Pacing (a synchronised rate must also lie within PACING_RATE)
constexpr Parameter<double> PACING_AMPLITUDE_MV = {0.0, -700.0, 700.0};
constexpr Parameter<double> PACING_DURATION_MS = {2.0, 0.1, 3.0};
constexpr Parameter<uint32_t> PACING_RATE = {60, 10, 360};  // pulses/min
constexpr Parameter<uint32_t> OVERSHOOT_TIME_CONSTANT_MS = {0, 0, 100};
constexpr Parameter<double> OVERSHOOT_AMPLITUDE_MV = {0.0, 0.0, 5.0};  // magnitude

// Output stage
constexpr Parameter<int32_t> DC_OFFSET_MV = {0, -1000, 1000};
constexpr Parameter<int> INPUT_IMPEDANCE_MODE = {0, 0, 3};

// Standard waveforms
constexpr Parameter<int32_t> ANE20000_LEAD = {0, 0, 8};

// Test overlays
constexpr Parameter<double> MAINS_NOISE_MV = {0.1, 0.01, 5.0};     // peak-to-peak
constexpr Parameter<double> DRIFT_AMPLITUDE_MV = {4.0, 1.0, 8.0};  // peak-to-peak
constexpr Parameter<double> DRIFT_FREQUENCY_HZ = {0.1, 0.05, 2.0};
constexpr Parameter<double> DYNAMIC_RANGE_MV = {1.0, 0.0, 10.0};  // peak-to-peak
constexpr Parameter<double> DYNAMIC_RANGE_HZ = {40.0, 1.0, 60.0};
constexpr Parameter<double> SCAN_START_HZ = {0.67, 0.67, 500.0};
constexpr Parameter<double> SCAN_STOP_HZ = {150.0, 0.67, 500.0};
constexpr Parameter<int32_t> SCAN_DURATION_S = {30, 10, 180};

// Highest frequency of the pulse functions (4, 5, 6) and of the ECG functions
// (7, 8): ORVOSetFrequency refuses more for the pulses, the engine caps both.
constexpr double PULSE_MAX_FREQUENCY_HZ = 5.0;
constexpr double ECG_MAX_FREQUENCY_HZ = 6.0;
