/*
 * Keeps one row per output-function code in a constexpr array indexed by the code, so each row's
 * position must match its FUNC_ constant; the static_assert checks only the count. FindFunctionRow
 * bounds-checks a code and returns a pointer into the array. FrequencyCap reads the row's
 * frequency limit and falls back to the top of the frequency range for a code without a row.
 */
#include "engine/function_table.h"
#include "engine/parameter_table.h"
#include "orvo.h"
#include "waveforms/standard_tables.h"

namespace {

// A row with these values is limited only by the parameter ranges themselves.
constexpr double ANY_HZ = FREQUENCY_HZ.high;
constexpr double ANY_MV = AMPLITUDE_MV.high;
constexpr double PULSE_HZ = PULSE_MAX_FREQUENCY_HZ;
constexpr double ECG_HZ = ECG_MAX_FREQUENCY_HZ;
constexpr double ECG_MV = ECG_MAX_AMPLITUDE_MV;

// By code, from FUNC_OFF (0) to FUNC_FILE_WITH_DC (18).
constexpr FunctionRow ROWS[] = {
    {"off", 0.0, 0.0, false, 0, false},
    {"sine", ANY_HZ, ANY_MV, false, 0, true},
    {"triangle", ANY_HZ, ANY_MV, false, 0, true},
    {"square", ANY_HZ, ANY_MV, false, 0, true},
    {"pulse", PULSE_HZ, ANY_MV, false, 0, true},
    {"triangle-pulse", PULSE_HZ, ANY_MV, false, 0, true},
    {"exp-decay", PULSE_HZ, ANY_MV, false, 0, true},
    {"ecg-no-p", ECG_HZ, ECG_MV, true, 0, true},
    {"ecg", ECG_HZ, ECG_MV, true, 0, true},
    {"iec227", ANY_HZ, 0.0, false, IEC227_WAVEFORM_COUNT, false},
    {"iec251", ANY_HZ, 0.0, false, IEC251_WAVEFORM_COUNT, false},
    {"qrs-notched", ANY_HZ, 0.0, false, 0, false},
    {"qrs-single", ANY_HZ, 0.0, false, 0, false},
    {"bipolar-exp", BIPOLAR_EXP_HZ, ANY_MV, false, 0, false},
    {"file", ANY_HZ, 0.0, false, 0, false},
    {"dc-sweep", ANY_HZ, 0.0, false, 0, false},
    {"iec247", ANY_HZ, 0.0, false, IEC247_PATTERN_COUNT, false},
    {"ane20000", ANY_HZ, 0.0, false, ANE20000_LEAD_COUNT, false},
    {"file-with-dc", ANY_HZ, 0.0, false, 0, false},
};
static_assert(sizeof ROWS / sizeof ROWS[0] == FUNC_FILE_WITH_DC + 1, "one row per output function");

}  // namespace

const FunctionRow* FindFunctionRow(int64_t code)
{
    // The test is on a signed 64-bit code, so negative or too-large codes give null instead of
    // indexing past ROWS.
    if (code < FUNC_OFF || code > FUNC_FILE_WITH_DC)
        return nullptr;
    return &ROWS[code];
}

double FrequencyCap(uint32_t function)
{
    const FunctionRow* row = FindFunctionRow(function);
    return row != nullptr ? row->maxFrequencyHz : ANY_HZ;
}
