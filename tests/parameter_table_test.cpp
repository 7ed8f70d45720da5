// The table of parameters (engine/parameter_table.h) against the exports:
// every parameter starts at its table value, its setter accepts both ends of
// the table range and refuses beyond them, and ORVOReset brings it back. The
// documented numbers themselves are checked literally in setters_test.cpp.
#include "sim_fixture.h"

#include <functional>
#include <vector>

#include "engine/parameter_table.h"

namespace {

using orvo::test::ConnectedTest;

struct TableCase {
    const char* name;
    Parameter<double> parameter;
    std::function<int(double)> set;
    std::function<double()> get;
    double below;  // a value just beyond each end
    double above;
    int refused;  // the result for them
    bool reset;   // ORVOReset restores it
};

template <typename T>
Parameter<double> AsDouble(const Parameter<T>& p)
{
    return {static_cast<double>(p.initial), static_cast<double>(p.low), static_cast<double>(p.high)};
}

std::vector<TableCase> Cases()
{
    const int range = ORVO_ERR_RANGE;
    return {
        {"amplitude", AMPLITUDE_MV, ORVOSetAmplitude, ORVOGetAmplitude, -10.01, 10.01, range, true},
        {"frequency", FREQUENCY_HZ, ORVOSetFrequency, ORVOGetFrequency, 0.0169, 500.1, range, true},
        {"pulse width", PULSE_WIDTH_MS, ORVOSetPulseWidth, ORVOGetPulseWidth, 0.99, 300.1, range, true},
        {"QRS duration", QRS_DURATION_MS, ORVOSetQRSDuration, ORVOGetQRSDuration, 4.99, 200.1, range, true},
        {"T wave", T_WAVE_MV, ORVOSetTWave, ORVOGetTWave, -0.01, 5.01, range, true},
        {"P duration", P_DURATION_MS, ORVOSetPDuration, ORVOGetPDuration, 49.9, 100.1, range, true},
        {"PR interval", PR_INTERVAL_MS, ORVOSetPRInterval, ORVOGetPRInterval, -0.1, 200.1, range, true},
        {"QT interval", QT_INTERVAL_MS, ORVOSetQTInterval, ORVOGetQTInterval, 99.9, 900.1, range, true},
        {"P wave", P_WAVE_MV, ORVOSetPWave, ORVOGetPWave, -0.01, 2.01, range, true},
        {"ST deviation", ST_DEVIATION_MV, ORVOSetSTDeviation, ORVOGetSTDeviation, -2.01, 2.01, range, true},
        {"ST segment", ST_SEGMENT_MS, ORVOSetSTSegment, ORVOGetSTSegment, 99.9, 900.1, range, false},
        {"T duration", T_DURATION_MS, ORVOSetTDuration, ORVOGetTDuration, 99.9, 900.1, range, false},
        {"pacing amplitude", PACING_AMPLITUDE_MV, ORVOSetPacingAmplitude, ORVOGetPacingAmplitude, -700.5, 700.5, range,
         true},
        {"pacing duration", PACING_DURATION_MS, ORVOSetPacingDuration, ORVOGetPacingDuration, 0.09, 3.01, range, true},
        {"pacing rate", AsDouble(PACING_RATE), [](double v) { return ORVOSetPacingRate(static_cast<unsigned>(v)); },
         [] { return static_cast<double>(ORVOGetPacingRate()); }, 9, 361, range, true},
        {"overshoot time constant", AsDouble(OVERSHOOT_TIME_CONSTANT_MS),
         [](double v) { return ORVOSetOvershootTimeConstant(static_cast<unsigned>(v)); },
         [] { return static_cast<double>(ORVOGetOvershootTimeConstant()); }, 101, 101, range, true},
        {"overshoot amplitude", OVERSHOOT_AMPLITUDE_MV, ORVOSetOvershootAmplitude, ORVOGetOvershootAmplitude, -5.01,
         5.01, range, false},
        {"DC offset", AsDouble(DC_OFFSET_MV), [](double v) { return ORVOSetDCOffset(0, static_cast<int>(v)); },
         [] { return static_cast<double>(ORVOGetDCOffset()); }, -1001, 1001, range, true},
        {"input impedance mode", AsDouble(INPUT_IMPEDANCE_MODE),
         [](double v) { return ORVOSetInputImpedanceMode(0, static_cast<int>(v)); },
         [] { return static_cast<double>(ORVOGetInputImpedanceMode(0)); }, -1, 4, range, true},
        {"ANE20000 lead", AsDouble(ANE20000_LEAD), [](double v) { return SetANE20000Lead(static_cast<int>(v)); },
         [] { return static_cast<double>(GetANE20000Lead()); }, -1, 9, ORVO_ERR_LEAD_RANGE, false},
        {"mains noise", MAINS_NOISE_MV, [](double v) { return SetECG2_27_Noise(0, v); }, GetECG2_27_NoiseAmp, 0.0099,
         5.01, range, true},
        {"drift amplitude", DRIFT_AMPLITUDE_MV, SetECG2_27_AAMIDriftTestAmp, GetECG2_27_AAMIDriftTestAmp, 0.99, 8.01,
         range, true},
        {"drift frequency", DRIFT_FREQUENCY_HZ, SetECG2_27_AAMIDriftTestFreq, GetECG2_27_AAMIDriftTestFreq, 0.049, 2.01,
         range, true},
        {"dynamic-range amplitude", DYNAMIC_RANGE_MV,
         [](double v) { return ORVOSetDynamicRangeTest(false, true, v, DYNAMIC_RANGE_HZ.initial); },
         GetDynamicRangeTestAmp, -0.01, 10.01, range, true},
        {"dynamic-range frequency", DYNAMIC_RANGE_HZ,
         [](double v) { return ORVOSetDynamicRangeTest(false, true, DYNAMIC_RANGE_MV.initial, v); },
         GetDynamicRangeTestFreq, 0.99, 60.01, ORVO_ERR_TEST_FREQUENCY_RANGE, true},
        {"scan start", SCAN_START_HZ,
         [](double v) { return ORVOSetFrequencyScan(false, SCAN_DURATION_S.initial, v, SCAN_STOP_HZ.initial); },
         GetFreqScanSineStartFreq, 0.66, 500.1, ORVO_ERR_SCAN_START_RANGE, true},
        {"scan stop", SCAN_STOP_HZ,
         [](double v) { return ORVOSetFrequencyScan(false, SCAN_DURATION_S.initial, SCAN_START_HZ.initial, v); },
         GetFreqScanSineStopFreq, 0.66, 500.1, ORVO_ERR_SCAN_STOP_RANGE, true},
        {"scan duration", AsDouble(SCAN_DURATION_S),
         [](double v) {
             return ORVOSetFrequencyScan(false, static_cast<int>(v), SCAN_START_HZ.initial, SCAN_STOP_HZ.initial);
         },
         [] { return static_cast<double>(GetFreqScanSineDuration()); }, 9, 181, ORVO_ERR_SCAN_DURATION_RANGE, true},
    };
}

// A value of the range other than the initial one.
double Other(const Parameter<double>& p)
{
    return p.high != p.initial ? p.high : p.low;
}

TEST(ParameterTable, EveryParameterStartsAtItsTableValue)
{
    for (const TableCase& c : Cases()) {
        if (c.name == std::string("input impedance mode"))
            continue;  // the device's state: no device here
        EXPECT_EQ(c.get(), c.parameter.initial) << c.name;
    }
}

TEST_F(ConnectedTest, EverySetterAcceptsItsTableRangeAndRefusesBeyondIt)
{
    for (const TableCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.set(c.parameter.low), ORVO_OK);
        EXPECT_EQ(c.get(), c.parameter.low);
        EXPECT_EQ(c.set(c.parameter.high), ORVO_OK);
        EXPECT_EQ(c.get(), c.parameter.high);
        EXPECT_EQ(c.set(c.below), c.refused);
        EXPECT_EQ(c.set(c.above), c.refused);
        EXPECT_EQ(c.get(), c.parameter.high) << "a refused value was stored";
    }
}

TEST_F(ConnectedTest, ResetBringsEveryParameterBackToItsTableValue)
{
    const auto cases = Cases();
    for (const TableCase& c : cases)
        ASSERT_EQ(c.set(Other(c.parameter)), ORVO_OK) << c.name;
    ORVOReset();
    for (const TableCase& c : cases) {
        // The impedance mode is read back from the device. The scan setters
        // before the reset start and stop the sine within one call, which can
        // leave a device request unread and the link out of step (a fault of
        // the link that the reliability work mends); the library's own values
        // are not touched by that.
        if (c.name == std::string("input impedance mode"))
            continue;
        EXPECT_EQ(c.get(), c.reset ? c.parameter.initial : Other(c.parameter)) << c.name;
    }
}

}  // namespace
