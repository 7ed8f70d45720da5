// The engine's parameter block with its load-time values (those the host
// sets come from engine/parameter_table.h).
#include "engine/parameters.h"
#include "device/protocol.h"
#include "engine/parameter_table.h"

// Code 0 (FUNC_OFF), so nothing plays at load.
uint32_t g_MainOutput = 0;
double g_F = FREQUENCY_HZ.initial;
double g_Amplitude = AMPLITUDE_MV.initial;
double g_PulseWidth = PULSE_WIDTH_MS.initial;
double g_QRSDuration = QRS_DURATION_MS.initial;
double g_PDuration = P_DURATION_MS.initial;
double g_PRInterval = PR_INTERVAL_MS.initial;
double g_QTInterval = QT_INTERVAL_MS.initial;
// Loads at 70, below the setter's low of 100. Against T's 180 it gives the 70 ms and 180 ms split
// of the default QT minus QRS.
double g_STSegment = ST_SEGMENT_MS.initial;
double g_TDuration = T_DURATION_MS.initial;
double g_CusP = P_WAVE_MV.initial;
double g_CusT = T_WAVE_MV.initial;
double g_CusST = ST_DEVIATION_MV.initial;
double g_PA = PACING_AMPLITUDE_MV.initial;
double g_PacingDuration = PACING_DURATION_MS.initial;
uint32_t g_PacingRate = PACING_RATE.initial;
bool g_pacingSynchronized = true;
uint32_t g_PacingPulse = 0;
uint32_t g_PacingOvershootTC = OVERSHOOT_TIME_CONSTANT_MS.initial;
double g_POA = OVERSHOOT_AMPLITUDE_MV.initial;
const double g_Pacing_leading = 0.03;
uint32_t g_MainNoise = 0;
double g_MainsNoiseAmp = MAINS_NOISE_MV.initial;
bool g_AAMIDriftTest = false;
double g_AAMIDriftTestAmp = DRIFT_AMPLITUDE_MV.initial;
// The four drift values are derived from the default amplitude and frequency: 10 s, 2.5 s, 7.5 s
// and 0.8 mV/s. DriftOffset reads them together, so they must stay consistent.
double g_AAMIDriftTestWaveLen = 1.0 / DRIFT_FREQUENCY_HZ.initial;
double g_AAMIDriftTestWaveLenQuad = 0.25 / DRIFT_FREQUENCY_HZ.initial;
double g_AAMIDriftTestWaveLenQuad3 = 0.75 / DRIFT_FREQUENCY_HZ.initial;
double g_AAMIDriftTestSlope = 2.0 * DRIFT_AMPLITUDE_MV.initial / (1.0 / DRIFT_FREQUENCY_HZ.initial);
bool g_DynamicRangeTest = false;
double g_ADynamicRange = DYNAMIC_RANGE_MV.initial;
double g_FDynamicRange = DYNAMIC_RANGE_HZ.initial;
uint32_t g_BaseLineOverload = 0;
double g_Fstart = SCAN_START_HZ.initial;
double g_Ffinal = SCAN_STOP_HZ.initial;
int32_t g_Fduration = SCAN_DURATION_S.initial;
bool g_FreqScan1 = false;
bool g_FreqScan3 = false;
int32_t g_nSpecialWaveform = 0;
int32_t g_nANE20000ChannelNumber = ANE20000_LEAD.initial;
int32_t g_DCSetting = DC_OFFSET_MV.initial;
int32_t g_nDcDACValue = -1;
bool g_bVariableDC = true;
// One flag per channel, indexed by DcSourceCode.
bool g_bTestVariableDC[4] = {true, true, true, true};
bool g_bCommonMode = false;
std::atomic<int32_t> g_nSampleRate{STREAM_SAMPLES_PER_S};

// Derived values start at zero until _Change sets them. A zero g_fTimePeriod makes InPeriodTime
// return the unwrapped clock.
double s_A = 0.0;
double s_PW = 0.0;
double g_fTimePeriod = 0.0;
double s_MainsNoiseAmplitude = 0.0;
// Equals ECG_MAX_AMPLITUDE_MV, the largest ECG amplitude.
double g_fVoltageRange = 5.0;
bool s_FreqScanOn = false;
double s_Fd = 0.0;

std::atomic<bool> g_bECGGoing{false};
std::atomic<bool> s_pumpReading{false};
double g_fOutputTime = 0.0;
double g_fOutputTimeGraph = 0.0;
uint16_t g_nSequenceCheck = 0;
bool s_ChangeOnNextCycle = false;

extern "C" {
// Declared with C linkage so clients find them by their plain names.
ORVO_API extern const double g_RangeV4Ch2Off = 5.0;
ORVO_API extern const double g_RangeV4Ch2On = 5.0;
}
