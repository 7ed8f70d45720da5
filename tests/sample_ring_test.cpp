// Sample rings: a recording streamed to the pump by a host thread, and the
// stream handed to a host thread as it is built. The ring's own accounting
// first, then what the virtual simulator plays from a ring, what a captured
// ring receives, and how a dry ring, an ended ring and a load behave.
#include "sim_fixture.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "waveforms/sample_ring.h"

namespace {

using orvo::sim::PlayedSample;
using orvo::test::ConnectedTest;

// Samples per batch that the simulator plays, so an output ends on a multiple of 700.
constexpr size_t kBatch = 700;

int16_t MainCode(double millivolts)
{
    // Millivolts to the main channel code: 6400 per mV, clamped to the int16 range, then truncated
    // toward zero by the cast. For example, 0.5 mV gives 3200.
    return static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, millivolts * 6400.0)));
}

uint16_t DcCode(double millivolts)
{
    // Maps -1000 to +1000 mV onto 0 to 65535, rounded by the + 0.5. For example, 0 mV gives
    // 32767.5 + 0.5, which is 32768.
    return static_cast<uint16_t>((millivolts + 1000.0) / 2000.0 * 65535.0 + 0.5);
}

struct RingFree {
    // Frees through ORVOSampleRingFree on every exit from a test, including an early return from a
    // failed ASSERT.
    void operator()(ORVOSampleRing* ring) const { ORVOSampleRingFree(ring); }
};
using RingPtr = std::unique_ptr<ORVOSampleRing, RingFree>;

ORVOSampleRingStatus Status(const ORVOSampleRing* ring)
{
    // Zero-initialized, so a failed status call yields all zeros on top of the reported failure.
    ORVOSampleRingStatus status{};
    EXPECT_EQ(ORVOSampleRingGetStatus(ring, &status), ORVO_OK);
    return status;
}

// Main: a ramp that repeats every 1000 samples; DC: a staircase.
struct Samples {
    std::vector<double> main;
    std::vector<double> dc;
    // from offsets the index, so Samples(1000, 2000) continues exactly where Samples(2000) ends.
    // The ramp runs from -1.0 to 0.998 in steps of 1/500, and DC climbs 10 every 4000 samples.
    explicit Samples(size_t count, size_t from = 0)
    {
        for (size_t i = from; i < from + count; ++i) {
            main.push_back(-1.0 + static_cast<double>(i % 1000) / 500.0);
            dc.push_back(10.0 * static_cast<double>(i / 4000));
        }
    }
};

TEST(SampleRing, CarriesSamplesInOrderAcrossItsWrapAndCountsWhatGoesThrough)
{
    ORVOSampleRing ring(5);
    const Samples in(12);
    std::vector<double> main(12), dc(12);
    // Capacity 5: put 4 and take 3 leaves 1 inside, so only 4 of the next 8 fit. The take of 12
    // then returns 1 + 4 = 5 across the wrap, and a further take returns 0.
    EXPECT_EQ(PutSamples(ring, in.main.data(), in.dc.data(), 4), 4);
    EXPECT_EQ(TakeSamples(ring, main.data(), dc.data(), 3), 3);
    EXPECT_EQ(PutSamples(ring, in.main.data() + 4, in.dc.data() + 4, 8), 4) << "room for 4 only";
    EXPECT_EQ(TakeSamples(ring, main.data() + 3, dc.data() + 3, 12), 5);
    EXPECT_EQ(TakeSamples(ring, main.data(), dc.data(), 12), 0);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(main[i], in.main[i]) << i;
        EXPECT_EQ(dc[i], in.dc[i]) << i;
    }
    // Both counters count only samples actually moved: 4 + 4 written and 3 + 5 taken.
    EXPECT_EQ(ring.written.load(), 8);
    EXPECT_EQ(ring.taken.load(), 8);
}

TEST(SampleRing, PumpSideHoldsTheLastSampleWhenDryAndCountsEachRunOnce)
{
    ORVOSampleRing ring(4);
    const double main[2] = {0.5, 0.25};
    const double dc[2] = {5.0, 6.0};
    ASSERT_EQ(PutSamples(ring, main, dc, 2), 2);
    // The second take returns 0.25 / 6.0. The three dry takes repeat it, so the held sample keeps
    // both channels of the last one.
    EXPECT_EQ(TakeRingSample(ring).main, 0.5);
    EXPECT_EQ(TakeRingSample(ring).dc, 6.0);
    for (int i = 0; i < 3; ++i) {
        const RingSample held = TakeRingSample(ring);
        EXPECT_EQ(held.main, 0.25);
        EXPECT_EQ(held.dc, 6.0);
    }
    ASSERT_EQ(PutSamples(ring, main, dc, 1), 1);
    EXPECT_EQ(TakeRingSample(ring).main, 0.5);
    TakeRingSample(ring);
    // Missed is 3 + 1 = 4 samples. The dry stretches count as 2 runs, because the refill between
    // them starts a new run.
    EXPECT_EQ(ring.missed.load(), 4);
    EXPECT_EQ(ring.missedRuns.load(), 2);
    ring.ended.store(true);
    // Once ended, a dry take returns 0.0 and marks the ring exhausted instead of counting a miss.
    EXPECT_EQ(TakeRingSample(ring).main, 0.0) << "an ended ring plays silence after its last sample";
    EXPECT_TRUE(ring.exhausted.load());
    EXPECT_EQ(ring.missed.load(), 4) << "the end is no miss";
}

TEST(SampleRing, CapturedRingDropsWhatFindsItFullAndCountsIt)
{
    ORVOSampleRing ring(3);
    // Capacity 3: samples 0 to 2 are kept and 3 and 4 are dropped, so the newest kept one is i = 2
    // (2.0 / -2.0). The two drops in a row make one run.
    for (int i = 0; i < 5; ++i)
        PutRingSample(ring, i, -i);
    double main[3], dc[3];
    ASSERT_EQ(TakeSamples(ring, main, dc, 3), 3);
    EXPECT_EQ(main[2], 2.0);
    EXPECT_EQ(dc[2], -2.0);
    EXPECT_EQ(ring.missed.load(), 2);
    EXPECT_EQ(ring.missedRuns.load(), 1);
}

TEST(SampleRing, ExportsRefuseWhatTheyCannotTake)
{
    // Capacity 0 and anything above SAMPLE_RING_MAX_CAPACITY yield no ring.
    EXPECT_EQ(ORVOSampleRingCreate(0), nullptr);
    EXPECT_EQ(ORVOSampleRingCreate(SAMPLE_RING_MAX_CAPACITY + 1), nullptr);
    RingPtr ring(ORVOSampleRingCreate(16));
    ASSERT_NE(ring, nullptr);
    const double good[2] = {1.0, 2.0};
    const double bad[2] = {1.0, std::numeric_limits<double>::quiet_NaN()};
    const double infinite[2] = {HUGE_VAL, 0.0};
    // A NaN or an infinity in either array, a negative count or a null ring is each refused with
    // ORVO_ERR_RANGE.
    EXPECT_EQ(ORVOSampleRingWrite(ring.get(), good, bad, 2), ORVO_ERR_RANGE);
    EXPECT_EQ(ORVOSampleRingWrite(ring.get(), infinite, good, 2), ORVO_ERR_RANGE);
    EXPECT_EQ(ORVOSampleRingWrite(ring.get(), good, good, -1), ORVO_ERR_RANGE);
    EXPECT_EQ(ORVOSampleRingWrite(nullptr, good, good, 2), ORVO_ERR_RANGE);
    EXPECT_EQ(Status(ring.get()).written, 0) << "a refused write takes nothing";
    EXPECT_EQ(ORVOSampleRingGetStatus(ring.get(), nullptr), ORVO_ERR_RANGE);

    ASSERT_EQ(ORVOCaptureToRing(ring.get()), ORVO_OK);
    // attached reads 2 while the ring is captured. A captured ring cannot also be played, and
    // capture to nullptr detaches it, after which attached reads 0.
    EXPECT_EQ(Status(ring.get()).attached, 2);
    EXPECT_EQ(ORVOPlayFromRing(ring.get()), ORVO_ERR_RANGE) << "one ring cannot be played and captured";
    ASSERT_EQ(ORVOCaptureToRing(nullptr), ORVO_OK);
    EXPECT_EQ(Status(ring.get()).attached, 0);
}

class SampleRingPlayback : public ConnectedTest {
protected:
    void TearDown() override
    {
        // Unregisters the graph callback and switches the output off even when the test body
        // failed early.
        ORVORegisterSignalOutputCallback(nullptr);
        ORVOSetOutputFunction(FUNC_OFF);
        ConnectedTest::TearDown();
    }
};

// The flag is shared between the callback and the test thread's polling, so both sides take this
// mutex.
std::mutex s_graphMutex;
bool s_graphEnded = false;
void NoteEnd(double time, double value)
{
    std::lock_guard<std::mutex> guard(s_graphMutex);
    // The pair (-1.0, 0.0) is what counts as the graph being told that the output ended.
    if (time == -1.0 && value == 0.0)
        s_graphEnded = true;
}

TEST_F(SampleRingPlayback, EndedRingPlaysSampleForSampleThenEndsTheOutput)
{
    // The end falls mid-batch: 120123 = 171 x 700 + 423, so 172 batches, 120400 samples, are
    // played, the last 277 of them silence.
    const size_t count = 3 * 40000 + 123;
    const Samples in(count);
    // Capacity equals the count, so the whole recording fits in one write.
    RingPtr ring(ORVOSampleRingCreate(static_cast<int32_t>(count)));
    ASSERT_EQ(ORVOSampleRingWrite(ring.get(), in.main.data(), in.dc.data(), static_cast<int32_t>(count)),
              static_cast<int32_t>(count));
    ORVOSampleRingEnd(ring.get());
    ASSERT_EQ(ORVOPlayFromRing(ring.get()), ORVO_OK);
    ORVOEnableLoop(true);  // looping is the producer's: the ring ends the output anyway
    s_graphEnded = false;
    ORVORegisterSignalOutputCallback(NoteEnd);
    sim().clearSamples();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_FILE_WITH_DC), ORVO_OK);
    ASSERT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 20000)) << "the ring's end did not end the output";
    EXPECT_TRUE(sim().waitUntil(
        [] {
            std::lock_guard<std::mutex> guard(s_graphMutex);
            return s_graphEnded;
        },
        5000))
        << "the graph was not told of the end";
    EXPECT_FALSE(ORVOIsPlaying());
    const std::vector<PlayedSample> played = sim().samples();
    ASSERT_EQ(played.size(), (count / kBatch + 1) * kBatch) << "the batch holding the end is the last";
    for (size_t i = 0; i < played.size(); ++i) {
        // Past the recording, main must be code 0 and dc DcCode(0.0).
        const double main = i < count ? in.main[i] : 0.0;
        const double dc = i < count ? in.dc[i] : 0.0;
        ASSERT_EQ(played[i].main, MainCode(main)) << i;
        ASSERT_EQ(played[i].dc, DcCode(dc)) << i;
    }
    const ORVOSampleRingStatus status = Status(ring.get());
    EXPECT_EQ(status.taken, static_cast<int64_t>(count));
    EXPECT_EQ(status.missed, 0);
    EXPECT_EQ(status.exhausted, 1);
}

TEST_F(SampleRingPlayback, DryRingHoldsItsLastSampleCountsTheGapAndGoesOnWhenFed)
{
    // The two parts are contiguous ramps. first.main[1999] is 0.998 and second.main[0] is -1.0, so
    // the hold scan below stops exactly where the second part begins.
    const Samples first(2000), second(1000, 2000);
    RingPtr ring(ORVOSampleRingCreate(4000));
    ASSERT_EQ(ORVOSampleRingWrite(ring.get(), first.main.data(), first.dc.data(), 2000), 2000);
    ASSERT_EQ(ORVOPlayFromRing(ring.get()), ORVO_OK);
    sim().clearSamples();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_FILE), ORVO_OK);
    // Waits until the pump has held at least 5000 samples, so the gap is long and certain.
    ASSERT_TRUE(sim().waitUntil([&] { return Status(ring.get()).missed >= 5000; }, 20000));
    ASSERT_EQ(ORVOSampleRingWrite(ring.get(), second.main.data(), second.dc.data(), 1000), 1000);
    ORVOSampleRingEnd(ring.get());
    ASSERT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 20000));
    const std::vector<PlayedSample> played = sim().samples();
    // The first part, its last sample held through the gap, the second part;
    // then the second's last sample held until the end was marked (when the
    // pump drains the second part before the writer marks the end: a second
    // run), then silence.
    const int16_t firstHeld = MainCode(first.main[1999]);
    size_t gap = 0;
    while (2000 + gap < played.size() && played[2000 + gap].main == firstHeld)
        ++gap;
    ASSERT_GE(played.size(), 3000 + gap);
    for (size_t i = 0; i < 3000 + gap; ++i) {
        const double expected = i < 2000         ? first.main[i]
                                : i < 2000 + gap ? first.main[1999]
                                                 : second.main[i - 2000 - gap];
        ASSERT_EQ(played[i].main, MainCode(expected)) << i;
    }
    size_t trailingHold = 0;
    // second.main[999] (0.998) differs from silence (0.0), so the trailing hold, if any, is
    // measured exactly.
    while (3000 + gap + trailingHold < played.size() &&
           played[3000 + gap + trailingHold].main == MainCode(second.main[999]))
        ++trailingHold;
    for (size_t i = 3000 + gap + trailingHold; i < played.size(); ++i)
        ASSERT_EQ(played[i].main, MainCode(0.0)) << "silence after the end, " << i;
    const ORVOSampleRingStatus status = Status(ring.get());
    EXPECT_GE(gap, 5000u);
    // Every held sample of either hold counts as missed, and each hold counts as one run.
    EXPECT_EQ(static_cast<size_t>(status.missed), gap + trailingHold) << "every held sample counted";
    EXPECT_EQ(status.missedRuns, trailingHold == 0 ? 1 : 2);
}

TEST_F(SampleRingPlayback, LoadingARecordingDetachesThePlayedRing)
{
    RingPtr ring(ORVOSampleRingCreate(100));
    ASSERT_EQ(ORVOPlayFromRing(ring.get()), ORVO_OK);
    std::vector<double> main(200, 1.0), dc(200, 0.0);
    // 200 samples of 1.0 mV main and 0.0 dc.
    RAW_ECG_DATA raw{1000.0, 200, main.data(), dc.data()};
    ASSERT_EQ(ORVOLoadRawData(&raw), 200);
    // Loading the recording detaches the played ring, so its attached status reads 0.
    EXPECT_EQ(Status(ring.get()).attached, 0);
    sim().clearSamples();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_FILE), ORVO_OK);
    WaitForSamples(2 * kBatch);
    // Sample 700 shows 6400, the code of 1.0 mV. Missed staying 0 shows that nothing was drawn
    // from the empty ring.
    EXPECT_EQ(sim().samples()[kBatch].main, MainCode(1.0)) << "the loaded arrays play";
    EXPECT_EQ(Status(ring.get()).missed, 0);
}

TEST_F(ConnectedTest, CapturedRingReceivesEveryStreamedSampleAsRecorded)
{
    const int32_t capacity = 100000;  // the fast simulator fills it before the test detaches it
    RingPtr ring(ORVOSampleRingCreate(capacity));
    ASSERT_EQ(ORVOSetAmplitude(2.0), 0);
    ASSERT_EQ(ORVOSetFrequency(10.0), 0);
    ASSERT_EQ(ORVOCaptureToRing(ring.get()), ORVO_OK);
    sim().clearSamples();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    WaitForSamples(20 * kBatch);
    // Capture is detached before the output stops, so the ring holds only samples that were
    // played.
    ASSERT_EQ(ORVOCaptureToRing(nullptr), ORVO_OK);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    std::vector<double> main(capacity), dc(capacity);
    const int32_t got = ORVOSampleRingRead(ring.get(), main.data(), dc.data(), capacity);
    const std::vector<PlayedSample> played = sim().samples();
    ASSERT_GE(got, static_cast<int32_t>(20 * kBatch));
    ASSERT_GE(played.size(), static_cast<size_t>(got));
    for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
        // Captured main values match the played codes after an int16 cast, while dc values match
        // through DcCode, the conversion playback uses.
        ASSERT_EQ(static_cast<int16_t>(main[i]), played[i].main) << i;
        ASSERT_EQ(DcCode(dc[i]), played[i].dc) << i;
    }
    // written equal to got means the read returned everything the ring stored.
    EXPECT_EQ(Status(ring.get()).written, got);
}

}  // namespace
