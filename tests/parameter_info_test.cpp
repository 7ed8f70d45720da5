// The tables clients read (ORVOGetParameterInfo, ORVOGetFunctionInfo) against
// what the library does: each parameter's setter, found by the name the table
// gives, takes the argument it names, accepts both ends of the range and
// returns the named result beyond them, its getter reads the value back, and
// a change applies at once or at the period end as the table says. Each
// function's caps are those the engine applies and its waveform count is the
// size of its table.
#include "engine_fixture.h"
#include "sim_fixture.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parameters.h"
#include "platform/globals.h"

namespace {

using orvo::test::ConnectedTest;
using orvo::test::EngineTest;

// Reads rows at index 0, 1, 2 and so on, each index being the number of rows read so far. It stops
// at the first index where ORVOGetParameterInfo does not return ORVO_OK, so the table size is that
// index.
std::vector<ORVOParameterInfo> ParameterTable()
{
    std::vector<ORVOParameterInfo> rows;
    ORVOParameterInfo info;
    while (ORVOGetParameterInfo(static_cast<int>(rows.size()), &info) == ORVO_OK)
        rows.push_back(info);
    return rows;
}

// Looks a row up by its exact name with a linear search. It throws when no row matches, so a name
// missing from the table ends the calling test instead of yielding a reference to nothing.
const ORVOParameterInfo& Row(const std::vector<ORVOParameterInfo>& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (name == row.name)
            return row;
    throw std::runtime_error("no parameter " + name);
}

// A value the setter takes: the one at load, or the lowest when that lies
// outside the range (the ST-segment weight).
double ValidValue(const ORVOParameterInfo& row)
{
    // Both range ends are inclusive. A row whose initial value is below its minimum gets the
    // minimum instead.
    return row.initial >= row.minimum && row.initial <= row.maximum ? row.initial : row.minimum;
}

// Calls the setter the row names, with value as the argument it names and the
// other arguments at the valid values of their own rows.
int CallSetter(const std::vector<ORVOParameterInfo>& rows, const ORVOParameterInfo& row, double value)
{
    // Copied into a std::string so that the comparisons below and the map lookup match by content.
    const std::string setter = row.setter;
    auto other = [&](const char* name) { return ValidValue(Row(rows, name)); };
    // The remaining setters take a single argument. The two-argument ones start at {0, 0}. The
    // four-argument ones get 1 for their first one or two arguments and take the rest from the
    // valid values of the rows named here.
    std::vector<double> args;
    if (setter == "ORVOSetDCOffset" || setter == "ORVOSetInputImpedanceMode" || setter == "SetECG2_27_Noise")
        args = {0.0, 0.0};
    else if (setter == "ORVOSetDynamicRangeTest")
        args = {1.0, 1.0, other("dynamic_range_mv"), other("dynamic_range_hz")};
    else if (setter == "ORVOSetFrequencyScan")
        args = {1.0, other("scan_duration_s"), other("scan_start_hz"), other("scan_stop_hz")};
    else
        args = {0.0};
    // row.argument counts from 1. A row with argument 2 on ORVOSetDCOffset calls it with {0,
    // value}. These EXPECTs do not stop the test, but at() still throws on an index outside args.
    EXPECT_GE(row.argument, 1);
    EXPECT_LE(row.argument, static_cast<int>(args.size()));
    args.at(static_cast<size_t>(row.argument - 1)) = value;

    // Built once, on the first call. Each entry converts the doubles to the setter's own parameter
    // types. Integer casts truncate, so 70.9 reaches ORVOSetPacingRate as 70. The bool arguments
    // are true for any nonzero value.
    static const std::map<std::string, std::function<int(const std::vector<double>&)>> kSetters = {
        {"ORVOSetAmplitude", [](auto& a) { return ORVOSetAmplitude(a[0]); }},
        {"ORVOSetFrequency", [](auto& a) { return ORVOSetFrequency(a[0]); }},
        {"ORVOSetPulseWidth", [](auto& a) { return ORVOSetPulseWidth(a[0]); }},
        {"ORVOSetQRSDuration", [](auto& a) { return ORVOSetQRSDuration(a[0]); }},
        {"ORVOSetTWave", [](auto& a) { return ORVOSetTWave(a[0]); }},
        {"ORVOSetPWave", [](auto& a) { return ORVOSetPWave(a[0]); }},
        {"ORVOSetPDuration", [](auto& a) { return ORVOSetPDuration(a[0]); }},
        {"ORVOSetPRInterval", [](auto& a) { return ORVOSetPRInterval(a[0]); }},
        {"ORVOSetQTInterval", [](auto& a) { return ORVOSetQTInterval(a[0]); }},
        {"ORVOSetSTDeviation", [](auto& a) { return ORVOSetSTDeviation(a[0]); }},
        {"ORVOSetSTSegment", [](auto& a) { return ORVOSetSTSegment(a[0]); }},
        {"ORVOSetTDuration", [](auto& a) { return ORVOSetTDuration(a[0]); }},
        {"ORVOSetPacingAmplitude", [](auto& a) { return ORVOSetPacingAmplitude(a[0]); }},
        {"ORVOSetPacingDuration", [](auto& a) { return ORVOSetPacingDuration(a[0]); }},
        {"ORVOSetPacingRate", [](auto& a) { return ORVOSetPacingRate(static_cast<unsigned>(a[0])); }},
        {"ORVOSetOvershootTimeConstant",
         [](auto& a) { return ORVOSetOvershootTimeConstant(static_cast<unsigned>(a[0])); }},
        {"ORVOSetOvershootAmplitude", [](auto& a) { return ORVOSetOvershootAmplitude(a[0]); }},
        {"ORVOSetDCOffset", [](auto& a) { return ORVOSetDCOffset(static_cast<int>(a[0]), static_cast<int>(a[1])); }},
        {"ORVOSetInputImpedanceMode",
         [](auto& a) { return ORVOSetInputImpedanceMode(static_cast<int>(a[0]), static_cast<int>(a[1])); }},
        {"SetANE20000Lead", [](auto& a) { return SetANE20000Lead(static_cast<int>(a[0])); }},
        {"SetECG2_27_Noise", [](auto& a) { return SetECG2_27_Noise(static_cast<int>(a[0]), a[1]); }},
        {"SetECG2_27_AAMIDriftTestAmp", [](auto& a) { return SetECG2_27_AAMIDriftTestAmp(a[0]); }},
        {"SetECG2_27_AAMIDriftTestFreq", [](auto& a) { return SetECG2_27_AAMIDriftTestFreq(a[0]); }},
        {"ORVOSetDynamicRangeTest", [](auto& a) { return ORVOSetDynamicRangeTest(a[0] != 0, a[1] != 0, a[2], a[3]); }},
        {"ORVOSetFrequencyScan",
         [](auto& a) { return ORVOSetFrequencyScan(a[0] != 0, static_cast<int>(a[1]), a[2], a[3]); }},
    };
    const auto found = kSetters.find(setter);
    // An unknown setter name is recorded as a failure and reported as ORVO_OK. The caller's
    // ORVO_OK checks then pass, so the ADD_FAILURE is the only sign of the problem.
    if (found == kSetters.end()) {
        ADD_FAILURE() << "the test knows no setter " << setter;
        return ORVO_OK;
    }
    return found->second(args);
}

double CallGetter(const ORVOParameterInfo& row)
{
    // Getters that return integers are wrapped so that every entry returns a double. The impedance
    // mode is always read with argument 0.
    static const std::map<std::string, std::function<double()>> kGetters = {
        {"ORVOGetAmplitude", ORVOGetAmplitude},
        {"ORVOGetFrequency", ORVOGetFrequency},
        {"ORVOGetPulseWidth", ORVOGetPulseWidth},
        {"ORVOGetQRSDuration", ORVOGetQRSDuration},
        {"ORVOGetTWave", ORVOGetTWave},
        {"ORVOGetPWave", ORVOGetPWave},
        {"ORVOGetPDuration", ORVOGetPDuration},
        {"ORVOGetPRInterval", ORVOGetPRInterval},
        {"ORVOGetQTInterval", ORVOGetQTInterval},
        {"ORVOGetSTDeviation", ORVOGetSTDeviation},
        {"ORVOGetSTSegment", ORVOGetSTSegment},
        {"ORVOGetTDuration", ORVOGetTDuration},
        {"ORVOGetPacingAmplitude", ORVOGetPacingAmplitude},
        {"ORVOGetPacingDuration", ORVOGetPacingDuration},
        {"ORVOGetPacingRate", [] { return static_cast<double>(ORVOGetPacingRate()); }},
        {"ORVOGetOvershootTimeConstant", [] { return static_cast<double>(ORVOGetOvershootTimeConstant()); }},
        {"ORVOGetOvershootAmplitude", ORVOGetOvershootAmplitude},
        {"ORVOGetDCOffset", [] { return static_cast<double>(ORVOGetDCOffset()); }},
        {"ORVOGetInputImpedanceMode", [] { return static_cast<double>(ORVOGetInputImpedanceMode(0)); }},
        {"GetANE20000Lead", [] { return static_cast<double>(GetANE20000Lead()); }},
        {"GetECG2_27_NoiseAmp", GetECG2_27_NoiseAmp},
        {"GetECG2_27_AAMIDriftTestAmp", GetECG2_27_AAMIDriftTestAmp},
        {"GetECG2_27_AAMIDriftTestFreq", GetECG2_27_AAMIDriftTestFreq},
        {"GetDynamicRangeTestAmp", GetDynamicRangeTestAmp},
        {"GetDynamicRangeTestFreq", GetDynamicRangeTestFreq},
        {"GetFreqScanSineStartFreq", GetFreqScanSineStartFreq},
        {"GetFreqScanSineStopFreq", GetFreqScanSineStopFreq},
        {"GetFreqScanSineDuration", [] { return static_cast<double>(GetFreqScanSineDuration()); }},
    };
    const auto found = kGetters.find(row.getter);
    if (found == kGetters.end()) {
        ADD_FAILURE() << "the test knows no getter " << row.getter;
        // NAN compares unequal to every value, so each read-back check on this row fails as well.
        return NAN;
    }
    return found->second();
}

TEST(ParameterTable, EveryRowHasANameOfItsOwnAndARangeAroundItsValues)
{
    const auto rows = ParameterTable();
    ASSERT_GT(rows.size(), 20u);
    std::map<std::string, int> names;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Counts each name in the map. A second row with the same name raises its count to 2 and
        // fails here.
        EXPECT_EQ(++names[row.name], 1);
        EXPECT_LT(row.minimum, row.maximum);
        EXPECT_NE(row.setter[0], '\0');
        EXPECT_NE(row.getter[0], '\0');
        // Every out-of-range result must be negative, which keeps it apart from ORVO_OK in the
        // setter checks.
        EXPECT_LT(row.rangeResult, 0);
        if (row.whole != 0) {
            EXPECT_EQ(row.minimum, std::floor(row.minimum));
        }
    }
    ORVOParameterInfo info;
    // Index -1, index one past the last row, and a null output pointer must all be refused with
    // ORVO_ERR_RANGE.
    EXPECT_EQ(ORVOGetParameterInfo(-1, &info), ORVO_ERR_RANGE);
    EXPECT_EQ(ORVOGetParameterInfo(static_cast<int>(rows.size()), &info), ORVO_ERR_RANGE);
    EXPECT_EQ(ORVOGetParameterInfo(0, nullptr), ORVO_ERR_RANGE);
}

class ParameterTableSetters : public ConnectedTest {
protected:
    // Stops output and resets the library, so that the extreme values these tests set do not carry
    // over into later tests.
    void TearDown() override
    {
        ORVOSetOutputFunction(FUNC_OFF);
        ORVOReset();
        ConnectedTest::TearDown();
    }
};

// The value just beyond each end: the next whole number, or a small step.
double Beyond(const ORVOParameterInfo& row, double end, double direction)
{
    // Whole-number rows step by 1. Other rows step by 0.1% of the end's magnitude, but never less
    // than 0.001. For example, an end of 200 gives 200.2 above it, and an end of 0 gives ±0.001.
    const double step = row.whole != 0 ? 1.0 : std::fmax(1e-3, std::fabs(end) * 1e-3);
    return end + direction * step;
}

TEST_F(ParameterTableSetters, EachSetterTakesBothEndsAndRefusesBeyondThemWithTheNamedResult)
{
    const auto rows = ParameterTable();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const double value : {row.minimum, row.maximum}) {
            EXPECT_EQ(CallSetter(rows, row, value), ORVO_OK) << value;
            EXPECT_EQ(CallGetter(row), value) << value;
        }
        // Magnitude rows accept a negative value and store its absolute value: -maximum must read
        // back as +maximum.
        if (row.magnitude != 0) {
            EXPECT_EQ(CallSetter(rows, row, -row.maximum), ORVO_OK);
            EXPECT_EQ(CallGetter(row), row.maximum);
        }
        // For magnitude rows the value below the range is the negative of the value just past the
        // maximum. With maximum 5 on a non-whole row this is -5.005, which the setter sees as
        // 5.005.
        const double below = row.magnitude != 0 ? -Beyond(row, row.maximum, 1.0) : Beyond(row, row.minimum, -1.0);
        const bool unsignedBelow = row.minimum == 0.0 && row.whole != 0;  // would wrap to a valid value
        if (!unsignedBelow) {
            EXPECT_EQ(CallSetter(rows, row, below), row.rangeResult) << below;
        }
        EXPECT_EQ(CallSetter(rows, row, Beyond(row, row.maximum, 1.0)), row.rangeResult);
        // Leaves the parameter at an accepted value before the next row is tested.
        EXPECT_EQ(CallSetter(rows, row, ValidValue(row)), ORVO_OK);
    }
}

// A recording of 100 s plays while each setter runs, so no period ends in
// between: a change that waits for the period end is still waiting. A scan is
// left out: it glides the frequency from its first sample on, so the period it
// waits for ends soon (the frequency-scan tests follow it).
TEST_F(ParameterTableSetters, EachChangeAppliesAtOnceOrAtThePeriodEndAsTheTableSays)
{
    std::vector<double> main(10000, 0.0), dc(10000, 0.0);
    RAW_ECG_DATA recording{100.0, 10000, main.data(), dc.data()};
    // ORVOLoadRawData returns the number of samples it took, here all 10000 zeros. Waiting for
    // 4000 played samples makes sure the stream is running before any setter is called.
    ASSERT_EQ(ORVOLoadRawData(&recording), 10000);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_FILE), ORVO_OK);
    WaitForSamples(4000);
    // The drift values ask for a change only while the drift test is on.
    ASSERT_EQ(SetECG2_27_AAMIDriftTest(true), ORVO_OK);
    const auto rows = ParameterTable();
    for (const auto& row : rows) {
        if (std::string(row.setter) == "ORVOSetFrequencyScan")
            continue;
        SCOPED_TRACE(row.name);
        {
            // The flag is cleared under the lock before each call, so the value read afterwards
            // reflects that one setter alone.
            CAutoCriticalSection lock(g_CriticalSection);
            s_ChangeOnNextCycle = false;
        }
        ASSERT_EQ(CallSetter(rows, row, ValidValue(row)), ORVO_OK);
        CAutoCriticalSection lock(g_CriticalSection);
        // Rows with immediate 0 must raise the flag. All other rows must leave it false.
        EXPECT_EQ(s_ChangeOnNextCycle, row.immediate == 0);
        // Confirms the recording is still playing at the moment the flag is read.
        ASSERT_TRUE(g_bECGGoing);
    }
}

std::vector<ORVOFunctionInfo> FunctionTable()
{
    std::vector<ORVOFunctionInfo> rows;
    ORVOFunctionInfo info;
    // Reads codes upward from FUNC_OFF until ORVOGetFunctionInfo first fails.
    for (int code = FUNC_OFF; ORVOGetFunctionInfo(code, &info) == ORVO_OK; ++code)
        rows.push_back(info);
    return rows;
}

TEST(FunctionTable, HasEveryCodeOnceUnderItsOwnName)
{
    const auto rows = FunctionTable();
    ASSERT_EQ(rows.size(), static_cast<size_t>(FUNC_FILE_WITH_DC + 1));
    std::map<std::string, int> names;
    for (size_t code = 0; code < rows.size(); ++code) {
        EXPECT_EQ(rows[code].code, static_cast<int32_t>(code));
        EXPECT_EQ(++names[rows[code].name], 1) << rows[code].name;
    }
    ORVOFunctionInfo info;
    EXPECT_EQ(ORVOGetFunctionInfo(-1, &info), ORVO_ERR_RANGE);
    // A valid code with a null output pointer is also refused with ORVO_ERR_RANGE.
    EXPECT_EQ(ORVOGetFunctionInfo(FUNC_SINE, nullptr), ORVO_ERR_RANGE);
}

class FunctionTableEngine : public EngineTest {};

// Selecting a function with the frequency and amplitude above everything
// leaves them at the caps the table gives.
TEST_F(FunctionTableEngine, CapsAreWhatApplyingTheFunctionLeaves)
{
    for (const auto& row : FunctionTable()) {
        if (row.code == FUNC_OFF)
            continue;
        SCOPED_TRACE(row.name);
        {
            CAutoCriticalSection lock(g_CriticalSection);
            // Both values are set far above any cap the table lists, so that selecting a function
            // must lower them to its caps.
            g_F = 10000.0;
            g_Amplitude = 100.0;
        }
        Select(static_cast<uint32_t>(row.code));
        CAutoCriticalSection lock(g_CriticalSection);
        // Exact equality is required: the frequency left behind is the cap itself. s_A is compared
        // only for rows whose heartRate is nonzero.
        EXPECT_EQ(g_F, row.maxFrequencyHz);
        if (row.heartRate != 0) {
            EXPECT_EQ(s_A, row.maxAmplitudeMv);
        }
    }
}

TEST(FunctionTable, WaveformCountIsTheSizeOfTheTable)
{
    // Each lookup must succeed. It returns that function's waveform count.
    const auto count = [](int code) {
        ORVOFunctionInfo info;
        EXPECT_EQ(ORVOGetFunctionInfo(code, &info), ORVO_OK);
        return info.waveformCount;
    };
    int samples = 0, rate = 0;
    for (auto table : {GetSpecialWave227Array, GetSpecialWave251Array, GetANE20000Array}) {
        // The function code is picked by comparing the table getter's address.
        const int code = table == GetSpecialWave227Array   ? FUNC_IEC227
                         : table == GetSpecialWave251Array ? FUNC_IEC251
                                                           : FUNC_ANE20000;
        SCOPED_TRACE(code);
        // The last index, count - 1, must return a non-null table with samples. Index count must
        // set samples to 0, which marks the end of the table.
        EXPECT_NE(table(count(code) - 1, &samples, &rate), nullptr);
        EXPECT_GT(samples, 0);
        table(count(code), &samples, &rate);
        EXPECT_EQ(samples, 0);
    }
    // Function FUNC_IEC247 counts its patterns up to IEC247_PATTERN_4, so its count is that value
    // plus one. FUNC_ECG_PQRST has no waveform table, so its count is 0.
    EXPECT_EQ(count(FUNC_IEC247), IEC247_PATTERN_4 + 1);
    EXPECT_EQ(count(FUNC_ECG_PQRST), 0);
}

}  // namespace
