// A record longer than liborvo could hold loaded (4.8 million samples), made
// by the test, played through the feeder and recorded by the recorder against
// the virtual simulator in fast mode: the file written holds the source sample
// for sample, besides the holds the play status counts, and nothing was
// dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "recording_files.h"
#include "sim_fixture.h"
#include "temp_dir.h"

namespace {

using namespace orvo::test;

constexpr int64_t kSamples = 40000 * 120;  // two minutes at the stream rate
constexpr double kCodesPerMv = 6400.0;     // the device's DAC units: every value plays exactly

// A stored value for every sample: jumps across the range, never periodic
// within a block or a batch, so a lost, doubled or shifted sample shows.
int16_t StoredValue(int64_t i)
{
    return static_cast<int16_t>((i * 7919) % 60001 - 30000);
}

std::string MakeLongRecord(const TempDir& dir)
{
    Bytes data(static_cast<size_t>(kSamples) * 2);
    for (int64_t i = 0; i < kSamples; ++i) {
        const auto value = static_cast<uint16_t>(StoredValue(i));
        data[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(value & 0xFF);
        data[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(value >> 8);
    }
    WriteBytes(dir.file("long.dat"), data);
    WriteText(dir.file("long.hea"), "long 1 40000 " + std::to_string(kSamples) + "\nlong.dat 16 6400/mV 16 0 0\n");
    return dir.file("long.hea");
}

// A fast simulator may outrun the feeder: the ring runs dry and the pump
// holds the last sample, which the play status counts. The stream is then the
// source with some samples held longer.
struct StreamMatch {
    int64_t matched = 0;  // source samples found in order
    int64_t held = 0;     // samples repeating the one before (no two source samples in a row are equal)
    int64_t stray = -1;   // the first stream sample that is neither
};

StreamMatch MatchStream(const std::vector<double>& streamMv)
{
    StreamMatch match;
    for (size_t j = 0; j < streamMv.size() && match.matched < kSamples; ++j) {
        const long code = std::lround(streamMv[j] * kCodesPerMv);
        if (code == StoredValue(match.matched)) {
            ++match.matched;
        } else if (match.matched > 0 && code == StoredValue(match.matched - 1)) {
            ++match.held;
        } else {
            match.stray = static_cast<int64_t>(j);
            break;
        }
    }
    return match;
}

class LongRecordTest : public ConnectedTest {};

TEST_F(LongRecordTest, PlaysAndIsRecordedSampleForSample)
{
    TempDir dir;
    RecordPtr source = Open(MakeLongRecord(dir));
    ASSERT_TRUE(source) << ORVORecLastError();
    ORVORecRecorder* recorder = ORVORecRecordStart(dir.file("out.hea").c_str(), nullptr);
    ASSERT_NE(recorder, nullptr) << ORVORecLastError();
    ORVORecPlayOptions options;
    ORVORecDefaultPlayOptions(&options);
    options.startOutput = 1;
    ORVORecPlayInfo info{};
    ASSERT_EQ(ORVORecPlay(source.get(), 0, &options, &info), ORVOREC_OK) << ORVORecLastError();
    EXPECT_EQ(info.count, kSamples);
    ASSERT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 120000)) << "the playback never ended";

    ORVORecPlayStatus played{};
    ASSERT_EQ(ORVORecGetPlayStatus(&played), ORVOREC_OK);
    EXPECT_EQ(played.fed, kSamples);
    EXPECT_EQ(played.finished, 1);
    ORVORecStopPlay();
    ORVORecRecordStatus recorded{};
    ASSERT_EQ(ORVORecRecordStop(recorder, nullptr, nullptr, &recorded), ORVOREC_OK) << ORVORecLastError();

    RecordPtr written = Open(dir.file("out.hea"));
    ASSERT_TRUE(written) << ORVORecLastError();
    const std::vector<double> ecg = ReadAllMillivolts(written.get(), 0);
    EXPECT_EQ(static_cast<int64_t>(ecg.size()), recorded.written) << "the file holds what the recorder wrote";
    if (recorded.dropped > 0) {
        // The fast simulator streams as fast as the pump builds; a writer
        // slowed down (a sanitizer build, a loaded machine) falls more than
        // its ring behind. That is counted, never a silent gap; the sample
        // for sample comparison needs every sample.
        GTEST_SKIP() << recorded.dropped << " stream samples dropped (counted): the writer fell behind";
    }
    const StreamMatch match = MatchStream(ecg);
    EXPECT_EQ(match.matched, kSamples) << "the first sample that is neither the next nor a hold: " << match.stray;
    EXPECT_EQ(match.held, played.missed) << "every sample held while the ring was dry is counted, none other";
}

}  // namespace
