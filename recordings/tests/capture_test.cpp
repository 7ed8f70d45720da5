// Playing a recording through liborvo to the virtual simulator, capturing what
// was streamed, and exporting the capture: the capture resampled back matches
// the source, and the exported files read back (EDF+ also through EDFlib).
#include <gtest/gtest.h>

#include <edflib.h>

#include <cmath>
#include <memory>

#include "recording_files.h"
#include "recordings/capture.h"
#include "recordings/record.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

// Plays 10 s of record 100s through liborvo to the simulator while capturing the stream. It checks
// that the capture matches what the device received and, resampled back to 360/s, the source. It
// also checks that WFDB, EDF+ and CSV exports of the capture read back with the same samples and
// beats, and that capture calls out of order are refused. Finally it checks that PlayedBeats
// repeats a section's beats on each loop pass. PlayedRecordingTest's SetUp plays once per test, so
// every test of that fixture starts from a finished capture.
constexpr double kStart = 20.0;      // s into record 100s
constexpr double kSeconds = 10.0;    // played once
// 10 s × 40000 samples/s = 400000.
constexpr int64_t kPlayed = 400000;  // samples at 40000/s
constexpr double kSourceRate = 360.0;

// Lets CapturePtr free a capture through ORVORecCaptureFree.
struct CaptureFree {
    void operator()(ORVORecCapture* capture) const { ORVORecCaptureFree(capture); }
};
using CapturePtr = std::unique_ptr<ORVORecCapture, CaptureFree>;

// Reads count samples of a channel from its start. A short read fails the expectation but still
// returns a vector of count values.
std::vector<double> CaptureChannel(const ORVORecCapture* capture, int channel, int64_t count)
{
    std::vector<double> samples(static_cast<size_t>(count));
    EXPECT_EQ(ORVORecCaptureRead(capture, channel, 0, count, samples.data()), count);
    return samples;
}

// Plays 10 s of MLII from 20 s on, once, while capturing it.
// At the device's pace: the feeder resamples about four million samples a
// second, fewer than a fast simulator takes.
class PlayedRecordingTest : public ConnectedTest {
protected:
    // Set before SetUp so the simulator runs at the device's pace.
    PlayedRecordingTest() { fast_ = false; }
    void SetUp() override
    {
        ConnectedTest::SetUp();
        record_ = Open(DataPath("100s.hea"));
        ASSERT_TRUE(record_);
        capture_.reset(ORVORecCaptureStart(kSeconds));
        ASSERT_TRUE(capture_) << ORVORecLastError();
        ORVORecPlayOptions options;
        ORVORecDefaultPlayOptions(&options);
        options.start = kStart;
        options.seconds = kSeconds;
        options.startOutput = 1;
        ASSERT_EQ(ORVORecPlay(record_.get(), 0, &options, &played_), ORVOREC_OK) << ORVORecLastError();
        // Playback is over once the simulator stops streaming; the wait gives up after 120000.
        ASSERT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 120000)) << "the playback never ended";
        captured_ = ORVORecCaptureStop(capture_.get());
        // The capture holds at least every played sample and may hold more.
        ASSERT_GE(captured_, kPlayed);
    }

    RecordPtr record_;
    CapturePtr capture_;
    ORVORecPlayInfo played_{};
    int64_t captured_ = 0;
};

TEST_F(PlayedRecordingTest, CaptureResampledBackMatchesTheSourceWithinOnePercentOfItsRange)
{
    EXPECT_EQ(played_.rate, 40000.0);
    // The capture is what the device was sent (which truncates to whole codes).
    const std::vector<double> main = CaptureChannel(capture_.get(), ORVOREC_CAPTURE_MAIN, kPlayed);
    const auto device = sim().samples();
    ASSERT_GE(device.size(), static_cast<size_t>(kPlayed));
    for (size_t i = 0; i < static_cast<size_t>(kPlayed); ++i)
        ASSERT_NEAR(main[i], orvo::sim::mainCodeToMillivolts(device[i].main), 1.0 / 6400) << i;

    // 10 s × 360/s = 3600 source samples.
    const auto count = static_cast<size_t>(kSeconds * kSourceRate);
    std::vector<double> back(count);
    ASSERT_EQ(ORVORecResample(main.data(), kPlayed, 40000.0, back.data(), static_cast<int64_t>(count), kSourceRate),
              ORVOREC_OK);
    std::vector<double> source(count);
    ASSERT_EQ(ORVORecReadMillivolts(record_.get(), 0, static_cast<int64_t>(kStart * kSourceRate),
                                    static_cast<int64_t>(count), source.data(), 0),
              static_cast<int64_t>(count));
    const auto [low, high] = std::minmax_element(source.begin(), source.end());
    // The peak-to-peak range of the source scales the 1% tolerance below.
    const double range = *high - *low;

    // Align by the lag of least error; the capture has nothing before its
    // start or after its end, so one filter reach at each end is left out.
    const Alignment best = BestAlignment(back, source, 5, 20);
    EXPECT_EQ(best.lag, 0) << "the playback is shifted";
    EXPECT_LT(best.maxError, 0.01 * range) << "range " << range << " mV";
}

TEST_F(PlayedRecordingTest, WfdbExportReadsBackWithThePlayedBeats)
{
    TempDir dir;
    ASSERT_EQ(ORVORecCaptureWrite(capture_.get(), dir.file("played.hea").c_str(), record_.get(), &played_), ORVOREC_OK)
        << ORVORecLastError();
    auto exported = Open(dir.file("played.hea"));  // checksums verified on opening
    ASSERT_TRUE(exported);
    ASSERT_EQ(SignalInfo(exported.get(), 0).rate, 40000.0);
    EXPECT_STREQ(SignalInfo(exported.get(), 0).name, "ECG");
    EXPECT_STREQ(SignalInfo(exported.get(), 1).name, "DC");
    const std::vector<double> ecg = ReadAllMillivolts(exported.get(), 0);
    const std::vector<double> main = CaptureChannel(capture_.get(), ORVOREC_CAPTURE_MAIN, captured_);
    // The export must hold exactly the captured samples, converted from 16-bit storage.
    ASSERT_EQ(ecg.size(), main.size());
    for (size_t i = 0; i < ecg.size(); ++i)
        ASSERT_NEAR(ecg[i], main[i], 0.5 / 6400 + 1e-12) << i;

    // The beats of 20..30 s in the source, 20 s earlier.
    std::vector<double> sourceBeats(100);
    // Up to 100 beat times of the source, in seconds.
    const int64_t total = ORVORecGetBeats(record_.get(), 0, 100, sourceBeats.data(), nullptr);
    std::vector<double> expected;
    for (int64_t i = 0; i < total; ++i)
        if (sourceBeats[static_cast<size_t>(i)] >= kStart && sourceBeats[static_cast<size_t>(i)] < kStart + kSeconds)
            expected.push_back(sourceBeats[static_cast<size_t>(i)] - kStart);
    ASSERT_GT(expected.size(), 5u);
    std::vector<double> beats(100);
    std::vector<int32_t> codes(100);
    ASSERT_EQ(ORVORecGetBeats(exported.get(), 0, 100, beats.data(), codes.data()),
              static_cast<int64_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        // Within half a sample period at 40000/s.
        EXPECT_NEAR(beats[i], expected[i], 0.5 / 40000) << i;
        EXPECT_EQ(codes[i], 1) << i;
    }
}

TEST_F(PlayedRecordingTest, EdfExportOpensInEdflibWithTheBeatsAsAnnotations)
{
    TempDir dir;
    ASSERT_EQ(ORVORecCaptureWrite(capture_.get(), dir.file("played.edf").c_str(), record_.get(), &played_), ORVOREC_OK)
        << ORVORecLastError();
    auto header = std::make_unique<edf_hdr_struct>();
    ASSERT_EQ(edfopen_file_readonly(dir.file("played.edf").c_str(), header.get(), EDFLIB_READ_ALL_ANNOTATIONS), 0);
    EXPECT_EQ(header->filetype, EDFLIB_FILETYPE_EDFPLUS);
    ASSERT_EQ(header->edfsignals, 2);
    // 17.5 ms at 40000/s is 700 samples per data record.
    EXPECT_EQ(header->datarecord_duration, 175000);  // 17.5 ms in 100 ns units: 700 samples
    EXPECT_EQ(header->signalparam[0].smp_in_datarecord, 700);
    EXPECT_EQ(header->signalparam[0].smp_in_file, captured_);
    // EDF pads the physical dimension with spaces to 8 characters.
    EXPECT_STREQ(header->signalparam[0].physdimension, "mV      ");
    std::vector<double> ecg(static_cast<size_t>(captured_));
    ASSERT_EQ(edfread_physical_samples(header->handle, 0, static_cast<int>(captured_), ecg.data()), captured_);
    const std::vector<double> main = CaptureChannel(capture_.get(), ORVOREC_CAPTURE_MAIN, captured_);
    for (size_t i = 0; i < ecg.size(); ++i)
        ASSERT_NEAR(ecg[i], main[i], 0.5 / 6400 + 1e-6) << i;
    EXPECT_GT(header->annotations_in_file, 5);
    edf_annotation_struct first{};
    ASSERT_EQ(edf_get_annotation(header->handle, 0, &first), 0);
    EXPECT_STREQ(first.annotation, "N");
    edfclose_file(header->handle);

    auto ours = Open(dir.file("played.edf"));  // and our own reader agrees
    ASSERT_TRUE(ours);
    const std::vector<double> read = ReadAllMillivolts(ours.get(), 0);
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_NEAR(read[i], ecg[i], 1e-9) << i;
}

TEST_F(PlayedRecordingTest, CsvExportReadsBackAt40000PerSecond)
{
    TempDir dir;
    // Without a record or play info no beats are passed, which CSV does not need.
    ASSERT_EQ(ORVORecCaptureWrite(capture_.get(), dir.file("played.csv").c_str(), nullptr, nullptr), ORVOREC_OK)
        << ORVORecLastError();
    auto exported = Open(dir.file("played.csv"));
    ASSERT_TRUE(exported);
    const ORVORecSignalInfo ecg = SignalInfo(exported.get(), 0);
    // The CSV column carries the unit in its name.
    EXPECT_STREQ(ecg.name, "ECG_mV");
    EXPECT_NEAR(ecg.rate, 40000.0, 1e-6);
    EXPECT_EQ(ecg.length, captured_);
    const std::vector<double> values = ReadAllPhysical(exported.get(), 0);
    const std::vector<double> main = CaptureChannel(capture_.get(), ORVOREC_CAPTURE_MAIN, captured_);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_NEAR(values[i], main[i], 1e-8) << i;
}

TEST(CaptureState, CallsOutOfOrderAreRefused)
{
    CapturePtr capture(ORVORecCaptureStart(0.01));
    ASSERT_TRUE(capture) << ORVORecLastError();
    EXPECT_EQ(ORVORecCaptureStart(1.0), nullptr) << "liborvo records into one pair of buffers at a time";
    EXPECT_EQ(ORVORecLastErrorCode(), ORVOREC_E_DEVICE);
    // The length is refused while the capture is still running.
    EXPECT_EQ(ORVORecCaptureLength(capture.get()), ORVOREC_E_STATE);
    EXPECT_EQ(ORVORecCaptureWrite(capture.get(), "/tmp/never.edf", nullptr, nullptr), ORVOREC_E_STATE);
    EXPECT_EQ(ORVORecCaptureStop(capture.get()), 0);  // nothing streamed
    // A stopped capture with nothing streamed still cannot be written.
    EXPECT_EQ(ORVORecCaptureWrite(capture.get(), "/tmp/never.edf", nullptr, nullptr), ORVOREC_E_STATE);
    // A capture of zero seconds is refused as a bad argument.
    EXPECT_EQ(ORVORecCaptureStart(0.0), nullptr);
    EXPECT_EQ(ORVORecLastErrorCode(), ORVOREC_E_ARGUMENT);
}

// A record with beats at 0.5 and 1.5 s, played from 1 s on for 1 s, looped.
class TwoBeats : public orvo::rec::Record {
public:
    TwoBeats()
    {
        // Only the 1.5 s beat, code 5, lies in the played section from 1 s to 2 s.
        annotations_ = {{0.5, 0, 1, true, "N", 0}, {1.5, 0, 5, true, "V", 0}, {1.6, 0, 28, false, "+", 0}};
        FinishOpening();
    }
    std::string format() const override { return "test"; }
    void ReadPhysical(int, int64_t, int64_t, double*) const override {}
};

TEST(PlayedBeats, BeatsOfTheSectionRepeatWithEachPassOfALoop)
{
    const TwoBeats source;
    ORVORecPlayInfo played{};
    played.rate = 1000;
    played.count = 1000;
    played.start = 1.0;
    played.seconds = 1.0;
    played.loop = 1;
    const auto beats = orvo::rec::PlayedBeats(source, played, 110000, 40000.0);  // 2.75 s of capture
    ASSERT_EQ(beats.size(), 3u);
    for (size_t i = 0; i < beats.size(); ++i) {
        // The beat is 0.5 s into the section, so 0.5 × 40000 = 20000, and each pass adds 40000:
        // 20000, 60000 and 100000 fit in 110000, while 140000 does not.
        EXPECT_EQ(beats[i].sample, 20000 + 40000 * static_cast<int64_t>(i));
        EXPECT_EQ(beats[i].code, 5);
    }
    played.loop = 0;
    // Without looping the section plays once, so its beat appears once.
    EXPECT_EQ(orvo::rec::PlayedBeats(source, played, 110000, 40000.0).size(), 1u);
}

}  // namespace
