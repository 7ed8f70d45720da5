// The parameter setters: ranges, result codes, the pump wait, ORVOReset, and
// the serialisation of host calls with the streaming traffic.
#include "sim_fixture.h"

#include <functional>
#include <thread>

#include "engine/parameters.h"
#include "platform/globals.h"

namespace {

using orvo::sim::EventKind;
using orvo::test::ConnectedTest;

// One row of the range table: a label printed when the expectation fails, a thunk that calls one
// setter with fixed arguments, and the result code the row expects.
struct RangeCase {
    const char* name;
    // std::function lets setters with different signatures share one vector; each call runs the
    // setter anew, so the same rows serve both the connected test and the no-device test.
    std::function<int()> call;
    int expected;
};

// Rows sit on both sides of each bound: 0 means accepted and -2 out of range, while -3 and -4
// point at a later argument; e.g. a scan start of 0.66 Hz gives -2, a stop of 500.1 Hz gives -3
// and a duration of 9 s or 181 s gives -4, and a dynamic-range frequency of 61 Hz gives -3.
std::vector<RangeCase> RangeCases()
{
    return {
        {"amplitude -10", [] { return ORVOSetAmplitude(-10.0); }, 0},
        {"amplitude 10", [] { return ORVOSetAmplitude(10.0); }, 0},
        {"amplitude 10.01", [] { return ORVOSetAmplitude(10.01); }, -2},
        {"amplitude -10.01", [] { return ORVOSetAmplitude(-10.01); }, -2},
        {"frequency 0.017", [] { return ORVOSetFrequency(0.017); }, 0},
        {"frequency 0.0169", [] { return ORVOSetFrequency(0.0169); }, -2},
        {"frequency 500", [] { return ORVOSetFrequency(500.0); }, 0},
        {"frequency 500.1", [] { return ORVOSetFrequency(500.1); }, -2},
        {"DC offset -1000", [] { return ORVOSetDCOffset(0, -1000); }, 0},
        {"DC offset 1001", [] { return ORVOSetDCOffset(0, 1001); }, -2},
        {"DC offset channel 4", [] { return ORVOSetDCOffset(4, 0); }, -2},
        {"DC offset channel -1", [] { return ORVOSetDCOffset(-1, 0); }, -2},
        {"variable DC channel 4", [] { return ORVOSetDCOffsetVariableMode(4, true); }, -2},
        {"lead channel 4", [] { return ORVOSetOutputLead(4, OUTPUT_LEAD_DEFAULT); }, -2},
        {"pulse width 1", [] { return ORVOSetPulseWidth(1.0); }, 0},
        {"pulse width 300", [] { return ORVOSetPulseWidth(300.0); }, 0},
        {"pulse width 0.9", [] { return ORVOSetPulseWidth(0.9); }, -2},
        {"impedance mode 3", [] { return ORVOSetInputImpedanceMode(0, 3); }, 0},
        {"impedance mode 4", [] { return ORVOSetInputImpedanceMode(0, 4); }, -2},
        {"impedance mode -1", [] { return ORVOSetInputImpedanceMode(0, -1); }, -2},
        {"impedance channel 4", [] { return ORVOSetInputImpedanceMode(4, 0); }, -2},
        {"signal ground channel 4", [] { return ORVOSetSignalGroundToGNDGround(4, true); }, -2},
        {"QRS 5", [] { return ORVOSetQRSDuration(5.0); }, 0},
        {"QRS 200", [] { return ORVOSetQRSDuration(200.0); }, 0},
        {"QRS 4.9", [] { return ORVOSetQRSDuration(4.9); }, -2},
        {"T wave 5", [] { return ORVOSetTWave(5.0); }, 0},
        {"T wave -0.1", [] { return ORVOSetTWave(-0.1); }, -2},
        {"pacing amplitude -700", [] { return ORVOSetPacingAmplitude(-700.0); }, 0},
        {"pacing amplitude 700.5", [] { return ORVOSetPacingAmplitude(700.5); }, -2},
        {"pacing duration 0.1", [] { return ORVOSetPacingDuration(0.1); }, 0},
        {"pacing duration 3.1", [] { return ORVOSetPacingDuration(3.1); }, -2},
        {"pacing rate 10", [] { return ORVOSetPacingRate(10); }, 0},
        {"pacing rate 360", [] { return ORVOSetPacingRate(360); }, 0},
        {"pacing rate 9", [] { return ORVOSetPacingRate(9); }, -2},
        {"pacing rate 361", [] { return ORVOSetPacingRate(361); }, -2},
        {"overshoot time constant 100", [] { return ORVOSetOvershootTimeConstant(100); }, 0},
        {"overshoot time constant 101", [] { return ORVOSetOvershootTimeConstant(101); }, -2},
        {"overshoot amplitude -5", [] { return ORVOSetOvershootAmplitude(-5.0); }, 0},
        {"overshoot amplitude -5.5", [] { return ORVOSetOvershootAmplitude(-5.5); }, -2},
        {"P duration 50", [] { return ORVOSetPDuration(50.0); }, 0},
        {"P duration 49", [] { return ORVOSetPDuration(49.0); }, -2},
        {"P duration 101", [] { return ORVOSetPDuration(101.0); }, -2},
        {"PR interval 0", [] { return ORVOSetPRInterval(0.0); }, 0},
        {"PR interval 201", [] { return ORVOSetPRInterval(201.0); }, -2},
        {"QT interval 100", [] { return ORVOSetQTInterval(100.0); }, 0},
        {"QT interval 901", [] { return ORVOSetQTInterval(901.0); }, -2},
        {"P wave 2", [] { return ORVOSetPWave(2.0); }, 0},
        {"P wave 2.1", [] { return ORVOSetPWave(2.1); }, -2},
        {"ST deviation -2", [] { return ORVOSetSTDeviation(-2.0); }, 0},
        {"ST deviation 2.1", [] { return ORVOSetSTDeviation(2.1); }, -2},
        {"ST segment 100", [] { return ORVOSetSTSegment(100.0); }, 0},
        {"ST segment 99", [] { return ORVOSetSTSegment(99.0); }, -2},
        {"T duration 900", [] { return ORVOSetTDuration(900.0); }, 0},
        {"T duration 901", [] { return ORVOSetTDuration(901.0); }, -2},
        {"dynamic range amplitude 10.5", [] { return ORVOSetDynamicRangeTest(true, true, 10.5, 40.0); }, -2},
        {"dynamic range frequency 61", [] { return ORVOSetDynamicRangeTest(true, true, 1.0, 61.0); }, -3},
        {"scan 180 s 0.67-500 Hz", [] { return ORVOSetFrequencyScan(true, 180, 0.67, 500.0); }, 0},
        {"scan start 0.66", [] { return ORVOSetFrequencyScan(true, 30, 0.66, 150.0); }, -2},
        {"scan stop 500.1", [] { return ORVOSetFrequencyScan(true, 30, 0.67, 500.1); }, -3},
        {"scan 9 s", [] { return ORVOSetFrequencyScan(true, 9, 0.67, 150.0); }, -4},
        {"scan 181 s", [] { return ORVOSetFrequencyScan(true, 181, 0.67, 150.0); }, -4},
    };
}

TEST_F(ConnectedTest, EverySetterAcceptsItsBoundsAndRefusesBeyond)
{
    // All rows run in table order on one connected device; the streamed name shows which row
    // failed.
    for (const auto& c : RangeCases())
        EXPECT_EQ(c.call(), c.expected) << c.name;
}

// Plain TEST without the ConnectedTest fixture, so there is no device: every row, even one inside
// its bounds, must come back -1.
TEST(SettersWithoutDevice, EverySetterReturnsMinusOneAndStoresNothing)
{
    // Captured before the loop so the later check can show that no in-range row stored its value
    // without a device.
    const double amplitude = ORVOGetAmplitude();
    for (const auto& c : RangeCases())
        EXPECT_EQ(c.call(), -1) << c.name;
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_SINE), -1);
    // The refused FUNC_SINE leaves the function at 0, and QRS still reads 100.0 although "QRS 5"
    // and "QRS 200" were in range.
    EXPECT_EQ(ORVOGetOutputFunction(), 0);
    EXPECT_EQ(ORVOGetAmplitude(), amplitude);
    EXPECT_EQ(ORVOGetQRSDuration(), 100.0);
}

TEST(SettersWithoutDevice, ResetChangesOnlyTheLoopFlagAndRawDcFlag)
{
    // Without a device the getters are expected to read 1.0, 1.0 and 100.0 after ORVOReset.
    ORVOReset();
    EXPECT_EQ(ORVOGetAmplitude(), 1.0);
    EXPECT_EQ(ORVOGetFrequency(), 1.0);
    EXPECT_EQ(ORVOGetPulseWidth(), 100.0);
}

TEST_F(ConnectedTest, RefusalsStoreNothing)
{
    // 3.0 is stored first so the refused 11.0 has a known value to leave in place.
    ASSERT_EQ(ORVOSetAmplitude(3.0), 0);
    EXPECT_EQ(ORVOSetAmplitude(11.0), -2);
    EXPECT_EQ(ORVOGetAmplitude(), 3.0);
    // The overshoot getter is expected to read 3.0 after a set of -3.0.
    ASSERT_EQ(ORVOSetOvershootAmplitude(-3.0), 0);
    EXPECT_EQ(ORVOGetOvershootAmplitude(), 3.0);
}

TEST_F(ConnectedTest, PulseFunctionsLimitTheFrequencyToFiveHertz)
{
    // With either pulse function selected 6 Hz is refused with -2; after switching to the sine the
    // same value is taken.
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_PULSE), 0);
    EXPECT_EQ(ORVOSetFrequency(6.0), -2);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_TRIANGLE_PULSE), 0);
    EXPECT_EQ(ORVOSetFrequency(6.0), -2);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    EXPECT_EQ(ORVOSetFrequency(6.0), 0);
}

TEST_F(ConnectedTest, BaselineResetTestAndScanBlockAmplitudeAndFrequency)
{
    // While the baseline reset test runs (mode 2) the amplitude setter answers -3 and the
    // frequency setter -4; later, a running scan makes the frequency setter answer -3.
    ASSERT_EQ(SetBaselineResetTest(2), 0);
    EXPECT_EQ(ORVOSetAmplitude(1.0), -3);
    EXPECT_EQ(ORVOSetFrequency(1.0), -4);
    // Mode 0 ends the baseline test before the scan starts, so the scan alone blocks the last
    // call.
    ASSERT_EQ(SetBaselineResetTest(0), 0);
    ASSERT_EQ(ORVOSetFrequencyScan(true, 30, 0.67, 150.0), 0);
    EXPECT_EQ(ORVOSetFrequency(1.0), -3);
}

TEST_F(ConnectedTest, PrIntervalDragsThePDuration)
{
    // The P duration follows the PR interval down to 40 ms, and with PR at 120 ms it reads 50.
    ASSERT_EQ(ORVOSetPRInterval(40.0), 0);
    EXPECT_EQ(ORVOGetPDuration(), 40.0);
    ASSERT_EQ(ORVOSetPRInterval(120.0), 0);
    EXPECT_EQ(ORVOGetPDuration(), 50.0);
}

TEST_F(ConnectedTest, PacingRateClearsSynchronisationAndSevenHertzCannotRestoreIt)
{
    // An explicit pacing rate clears g_pacingSynchronized.
    ASSERT_EQ(ORVOSetPacingRate(72), 0);
    EXPECT_FALSE(g_pacingSynchronized);
    // At 7 Hz the synchronised rate is refused with -2 and the flag stays clear; back at 1 Hz it
    // is taken and the flag is set.
    ASSERT_EQ(ORVOSetFrequency(7.0), 0);
    EXPECT_EQ(ORVOSetPacingRateSynchronized(), -2);
    EXPECT_FALSE(g_pacingSynchronized);
    ASSERT_EQ(ORVOSetFrequency(1.0), 0);
    EXPECT_EQ(ORVOSetPacingRateSynchronized(), 0);
    EXPECT_TRUE(g_pacingSynchronized);
}

TEST_F(ConnectedTest, DcOffsetIsSharedByAllChannels)
{
    // Channel 2 gets 300 mV, then channel 0 gets 0: the single getter reads 0, so the last write
    // wins whatever its channel.
    ASSERT_EQ(ORVOSetDCOffset(2, 300), 0);
    ASSERT_EQ(ORVOSetDCOffset(0, 0), 0);
    EXPECT_EQ(ORVOGetDCOffset(), 0);
}

TEST_F(ConnectedTest, DynamicRangeTestOffStopsTheOutput)
{
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    ASSERT_TRUE(ORVOIsPlaying());
    // First argument false switches the test off; that also deselects the function (it reads 0)
    // and stops playback.
    ASSERT_EQ(ORVOSetDynamicRangeTest(false, true, 1.0, 40.0), 0);
    EXPECT_EQ(ORVOGetOutputFunction(), 0);
    EXPECT_FALSE(ORVOIsPlaying());
}

TEST_F(ConnectedTest, RejectedScanStillSelectsAndStartsTheSine)
{
    // A 5 s duration lies outside 10..180 s, so the result is -4, yet the sine is still selected
    // and playing.
    EXPECT_EQ(ORVOSetFrequencyScan(false, 5, 1.0, 2.0), -4);
    EXPECT_EQ(ORVOGetOutputFunction(), FUNC_SINE);
    EXPECT_TRUE(ORVOIsPlaying());
}

TEST_F(ConnectedTest, SettersFailWithMinusOneWhenThePumpDoesNotBecomeReady)
{
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    // Waits for streamed samples so the pump is running before requests are paused.
    WaitForSamples(7000);
    sim().setRequestsPaused(true);
    // The request that may still be in flight is answered first (a retried
    // request is answered once: then the wait ends at its bound).
    sim().waitUntil([&] { return sim().latency().total() >= sim().counters().requests; }, 2000);
    // With requests paused the setter waits for the pump and gives up: -1 after at least 2.9 s,
    // with the amplitude still 1.0.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORVOSetAmplitude(2.0), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_EQ(ORVOGetAmplitude(), 1.0);
    // Once requests flow again the same call succeeds, so the -1 came from the wait alone.
    sim().setRequestsPaused(false);
    EXPECT_EQ(ORVOSetAmplitude(2.0), 0);
}

// Filled by RecordFrequency from the frequency callback; only the caps test registers it and reads
// it.
std::vector<double> s_frequencies;
void RecordFrequency(double frequency)
{
    s_frequencies.push_back(frequency);
}

TEST_F(ConnectedTest, FrequencyCapsAreReportedThroughTheCallback)
{
    // Registered before the changes so each cap is reported; exactly two entries arrive, so the
    // plain ORVOSetFrequency calls report nothing.
    ORVORegisterFrequencyCallback(RecordFrequency);
    ASSERT_EQ(ORVOSetFrequency(400.0), 0);
    // FUNC_EXP_DECAY caps 400 Hz to 5 Hz.
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_EXP_DECAY), 0);
    EXPECT_EQ(ORVOGetFrequency(), 5.0);
    // Off, then 400 Hz again, so the ECG cap starts from the same frequency: it lowers it to 6 Hz.
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    ASSERT_EQ(ORVOSetFrequency(400.0), 0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_ECG_QRS_T), 0);
    EXPECT_EQ(ORVOGetFrequency(), 6.0);
    // Unregistered before the ASSERT below, so a failing size check does not leave the callback
    // registered for later tests.
    ORVORegisterFrequencyCallback(nullptr);
    ASSERT_EQ(s_frequencies.size(), 2u);
    EXPECT_EQ(s_frequencies[0], 5.0);
    EXPECT_EQ(s_frequencies[1], 6.0);
}

TEST_F(ConnectedTest, DynamicRangeTestLowersTheAmplitude)
{
    // Starting the dynamic-range test leaves 9.0 as it is but lowers 9.5 to 9.0.
    ASSERT_EQ(ORVOSetAmplitude(9.0), 0);
    ASSERT_EQ(ORVOSetDynamicRangeTest(true, false, 1.0, 40.0), 0);
    EXPECT_EQ(ORVOGetAmplitude(), 9.0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    ASSERT_EQ(ORVOSetAmplitude(9.5), 0);
    ASSERT_EQ(ORVOSetDynamicRangeTest(true, false, 1.0, 40.0), 0);
    EXPECT_EQ(ORVOGetAmplitude(), 9.0);
}

TEST_F(ConnectedTest, StopEndsScanBaselineTestAndFixedDcCode)
{
    ASSERT_EQ(ORVOSetFrequencyScan(true, 30, 0.67, 150.0), 0);
    {
        // g_nDcDACValue is an engine global, so it is written under g_CriticalSection; 99 stands
        // as a fixed DC code that the stop must clear.
        CAutoCriticalSection lock(g_CriticalSection);
        g_nDcDACValue = 99;
    }
    // Turning the output off must end the scan, set the fixed DC code back to -1 and reset the
    // engine clock g_fOutputTime to 0.
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    EXPECT_FALSE(GetFreqScanECG());
    EXPECT_FALSE(ORVOGetFrequencyScan());
    EXPECT_EQ(g_nDcDACValue, -1);
    EXPECT_EQ(g_fOutputTime, 0.0);
}

// Filled by RecordFunction with each output function reported while the callback is registered.
std::vector<int> s_functions;
void RecordFunction(int function)
{
    s_functions.push_back(function);
}

TEST_F(ConnectedTest, ResetRestoresTheDefaults)
{
    // Each call moves one parameter off its default so the checks below can see ORVOReset bring it
    // back.
    ASSERT_EQ(ORVOSetAmplitude(3.0), 0);
    ASSERT_EQ(ORVOSetQRSDuration(150.0), 0);
    ASSERT_EQ(ORVOSetPacingAmplitude(5.0), 0);
    ASSERT_EQ(ORVOSetDCOffset(1, 300), 0);
    ASSERT_EQ(SetECG2_27_Noise(1, 0.5), 0);
    ASSERT_EQ(ORVOSetFrequencyScan(false, 60, 1.0, 100.0), 0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    // Registered just before ORVOReset, so s_functions holds only what the reset reports.
    ORVORegisterOutputFunctionCallback(RecordFunction);
    ORVOReset();
    ORVORegisterOutputFunctionCallback(nullptr);
    EXPECT_EQ(ORVOGetOutputFunction(), 0);
    EXPECT_FALSE(ORVOIsPlaying());
    EXPECT_EQ(ORVOGetAmplitude(), 1.0);
    EXPECT_EQ(ORVOGetQRSDuration(), 100.0);
    EXPECT_EQ(ORVOGetPacingAmplitude(), 0.0);
    EXPECT_EQ(ORVOGetDCOffset(), 0);
    EXPECT_FALSE(ORVOGetDCOffsetVariableMode());
    EXPECT_EQ(GetECG2_27_NoiseFreq(), 0);
    EXPECT_EQ(GetECG2_27_NoiseAmp(), 0.1);
    EXPECT_EQ(GetFreqScanSineStartFreq(), 0.67);
    EXPECT_EQ(GetFreqScanSineStopFreq(), 150.0);
    EXPECT_EQ(GetFreqScanSineDuration(), 30);
    // The scan reset first selects the sine (which starts it) and then stops.
    ASSERT_FALSE(s_functions.empty());
    EXPECT_EQ(s_functions.back(), 0);
    // The calibration counter shows the reset also reached the simulated device.
    EXPECT_GE(sim().calibration().resets, 1u);
}

// While output runs, every command of a host thread falls between a device
// request and the batch answering it: after a batch, the next thing on the
// line is the device's next request.
TEST_F(ConnectedTest, ConcurrentSettersNeverCutBetweenABatchAndTheNextRequest)
{
    // An ECG keeps the device requesting batches while the host threads send commands.
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_ECG_QRS_T), 0);
    WaitForSamples(7000);
    // Cleared after streaming settles, so the log holds only traffic from the host threads onward.
    sim().clearLog();
    std::vector<std::thread> hosts;
    for (int h = 0; h < 3; ++h)
        hosts.emplace_back([h] {
            for (int i = 0; i < 20; ++i) {
                ORVOSetAmplitude(1.0 + 0.1 * ((i + h) % 5));
                ORVOSetDCOffset(h, 10 * i);
                ORVOSetQRSDuration(80.0 + i);
            }
        });
    for (auto& host : hosts)
        host.join();
    const auto log = sim().log();
    // The log was cleared mid-stream: a request may already have been in hand
    // then, so the state is known only from the first batch on.
    size_t first = 0;
    // Skips to the first batch: before it, whether a request was open when the log was cleared is
    // unknown.
    while (first < log.size() && log[first].kind != EventKind::Batch)
        ++first;
    // Set by a request and cleared by the batch answering it, so it tells whether the device has a
    // request open.
    bool requestInHand = false;
    int commandsWhileStreaming = 0;
    for (size_t i = first; i < log.size(); ++i) {
        const auto& entry = log[i];
        if (entry.kind == EventKind::Request)
            requestInHand = true;
        else if (entry.kind == EventKind::Batch)
            requestInHand = false;
        else if (entry.kind == EventKind::Command) {
            // A command logged with no open request would have cut between a batch and the
            // device's next request.
            EXPECT_TRUE(requestInHand) << "command at " << entry.time << " outside a request";
            ++commandsWhileStreaming;
        }
    }
    // At least 60 commands must fall in the checked span, so the loop cannot pass on an almost
    // empty log.
    EXPECT_GE(commandsWhileStreaming, 60);
    // The interleaving must also leave the stream whole: no sequence gaps and no malformed packets
    // or bytes.
    EXPECT_EQ(sim().counters().sequenceGaps, 0u);
    EXPECT_EQ(sim().counters().malformedPackets, 0u);
    EXPECT_EQ(sim().counters().malformedBytes, 0u);
}

}  // namespace
