// Choosing the play rate and handing a signal to liborvo, without a device:
// what is refused, what the playback reports, the device's range, and the
// numbers a section streams block by block against resampling it whole.
// (Playing through the virtual simulator is in capture_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_files.h"
#include "recordings/resampler.h"
#include "recordings/section_stream.h"

namespace {

using namespace orvo::test;

// With budget 0 the library's default applies: 60 s still fits at 40000/s, 113 s drops to 20000/s,
// and 4500 s fits at 1000/s. 4501 s gets 0 even though 800/s would fit, so no rate below 1000/s is
// chosen. An explicit budget divided by the length gives the ceiling: 600000 / 60 s = 10000/s and
// 7200000 / 1800 s = 4000/s, both divisors of 40000.
TEST(PlayRate, HighestRateDividing40000WhoseSamplesFitTheBudget)
{
    const struct {
        double seconds;
        int64_t budget;
        double rate;
    } cases[] = {
        {10.0, 0, 40000},  {60.0, 0, 40000},  {113.0, 0, 20000}, {600.0, 0, 5000},      {1800.0, 0, 2500},
        {2250.0, 0, 2000}, {4500.0, 0, 1000}, {4501.0, 0, 0},    {60.0, 600000, 10000}, {1800.0, 7200000, 4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ORVORecChoosePlayRate(c.seconds, c.budget), c.rate) << c.seconds << " s, budget " << c.budget;
}

// Starts each case from the library's defaults so that it changes only the field it tests.
ORVORecPlayOptions Options()
{
    ORVORecPlayOptions options;
    ORVORecDefaultPlayOptions(&options);
    return options;
}

TEST(Play, LoadsASectionAtTheChosenRateAndReportsIt)
{
    auto record = Open(DataPath("100s.hea"));
    ASSERT_TRUE(record);
    ORVORecPlayOptions options = Options();
    options.start = 12.5;
    options.seconds = 4.0;
    options.loop = 1;
    ORVORecPlayInfo info{};
    // With no rate set, 4 s gets the chosen 40000/s, hence count 160000 = 4 × 40000; the info
    // echoes the signal, start and loop, and sourceRate is the record's own 360/s.
    ASSERT_EQ(ORVORecPlay(record.get(), 1, &options, &info), ORVOREC_OK) << ORVORecLastError();
    EXPECT_EQ(info.rate, 40000.0);
    EXPECT_EQ(info.count, 160000);
    EXPECT_EQ(info.signal, 1);
    EXPECT_EQ(info.start, 12.5);
    EXPECT_EQ(info.seconds, 4.0);
    EXPECT_EQ(info.sourceRate, 360.0);
    EXPECT_EQ(info.clipped, 0);
    EXPECT_EQ(info.loop, 1);

    // A section running past the end ends there.
    options.start = 58.0;
    options.seconds = 10.0;
    // The record ends at 60 s, so only 2 s of the 10 play: at 1000/s that is 2000 samples.
    options.rate = 1000.0;
    ASSERT_EQ(ORVORecPlay(record.get(), 0, &options, &info), ORVOREC_OK) << ORVORecLastError();
    EXPECT_EQ(info.seconds, 2.0);
    EXPECT_EQ(info.count, 2000);
    ORVORecPlayStatus status{};
    ASSERT_EQ(ORVORecGetPlayStatus(&status), ORVOREC_OK);
    // 80000 is those 2000 samples each held 40000 / 1000 = 40 times at the stream rate, the same
    // holding the section stream test checks.
    EXPECT_EQ(status.fed, 80000) << "the ring is filled before the output starts";
    ORVORecStopPlay();
    // Once stopped there is no playback, so asking for its status is a state error.
    EXPECT_EQ(ORVORecGetPlayStatus(&status), ORVOREC_E_STATE);
}

// FIT shifts the baseline by the midpoint of the extremes: (6.0 + 1.0) / 2 = 3.5 for high, and
// (7.0 − 5.5) / 2 = 0.75 for wide, which still leaves both extremes out and counted. CLIP leaves
// the baseline (shift 0) and counts each sample outside. STRICT refuses high, with its one sample
// out, as E_RANGE, but plays a constant 5.1 mV.
TEST(Play, CountsFitsOrRefusesTheSamplesOutsideTheDevicesRange)
{
    std::vector<double> wide(1000, 1.0);
    wide[10] = 7.0;
    wide[11] = -5.5;  // 12.5 mV from end to end: more than the range holds
    std::vector<double> high(1000, 1.0);
    high[10] = 6.0;  // fits once shifted by 3.5 mV
    const struct {
        const char* what;
        const std::vector<double>& samples;
        int range;
        int result;
        int64_t clipped;
        double shift;
    } cases[] = {
        {"clipped, counted", wide, ORVOREC_RANGE_CLIP, ORVOREC_OK, 2, 0.0},
        {"fitted, still too wide", wide, ORVOREC_RANGE_FIT, ORVOREC_OK, 2, 0.75},
        {"fitted", high, ORVOREC_RANGE_FIT, ORVOREC_OK, 0, 3.5},
        {"clipped", high, ORVOREC_RANGE_CLIP, ORVOREC_OK, 1, 0.0},
        {"strict refuses", high, ORVOREC_RANGE_STRICT, ORVOREC_E_RANGE, 1, 0.0},
        {"strict plays what fits", std::vector<double>(1000, 5.1), ORVOREC_RANGE_STRICT, ORVOREC_OK, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ORVORecPlayOptions options = Options();
        options.rate = 1000.0;  // the source rate: the samples go over as they are
        options.range = c.range;
        ORVORecPlayInfo info{};
        ASSERT_EQ(ORVORecPlaySamples(c.samples.data(), 1000, 1000.0, &options, &info), c.result) << ORVORecLastError();
        // A refused play is checked only by its code.
        if (c.result != ORVOREC_OK)
            continue;
        EXPECT_EQ(info.clipped, c.clipped);
        EXPECT_EQ(info.baselineShift, c.shift);
        EXPECT_EQ(info.count, 1000);
        // Samples handed over directly belong to no record signal, which is reported as -1.
        EXPECT_EQ(info.signal, -1);
    }
    // The successful cases leave a playback loaded; stopping it keeps later tests from inheriting
    // it.
    ORVORecStopPlay();
}

// The section of source that plays, resampled whole as the library did
// before it streamed: the input around the section with invalid samples held,
// resampled at once.
std::vector<double> WholeSection(const std::vector<double>& source, double rate, double start, double seconds,
                                 double playRate)
{
    orvo::rec::PlaySource play;
    play.rate = rate;
    play.length = static_cast<int64_t>(source.size());
    // The plan names the input range [first, end) that the section needs around it, and the output
    // count.
    const auto plan = orvo::rec::PlanSection(play, start, seconds, playRate);
    std::vector<double> input(source.begin() + plan.first, source.begin() + plan.end);
    // Seeding held with the first valid value lets leading invalid samples take it; an all-invalid
    // input stays at 0.
    double held = 0.0;
    for (double value : input)
        if (!std::isnan(value)) {
            held = value;
            break;
        }
    // Each invalid sample takes the last valid value before it.
    for (double& value : input)
        value = std::isnan(value) ? held : (held = value);
    std::vector<double> out(static_cast<size_t>(plan.count));
    const double startInSamples = start * rate;
    // At an unchanged rate from a whole sample, e.g. 40000/s from 0.25 s = sample 10000, the
    // output copies the input and repeats its last value past the end instead of interpolating.
    if (playRate == rate && startInSamples == std::floor(startInSamples)) {
        const auto offset = static_cast<size_t>(startInSamples) - static_cast<size_t>(plan.first);
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = input[std::min(offset + k, input.size() - 1)];
    } else {
        // The start is passed in seconds relative to input[0], which sits at plan.first.
        orvo::rec::Resample(input.data(), input.size(), rate, start - static_cast<double>(plan.first) / rate,
                            out.data(), out.size(), playRate);
    }
    return out;
}

TEST(SectionStream, GivesTheNumbersOfResamplingTheWholeSectionHeldAtTheStreamRate)
{
    const struct {
        double rate;
        double start;
        double seconds;
        double playRate;
        bool invalidStart;
    } cases[] = {
        {360.0, 1.234, 7.0, 40000.0, false},   // the usual: a database record at the stream rate
        {360.0, 0.0, 3.0, 40000.0, true},      // invalid samples first, held from the first valid one
        {250.0, 2.0, 50.0, 2500.0, false},     // a lower play rate, each sample held 16 stream samples
        {1000.0, 3.5, 4.0, 500.0, false},      // down, filtered
        {40000.0, 0.25, 1.0, 40000.0, false},  // the stream rate from a whole sample: as it is
        {500.0, 58.0, 10.0, 40000.0, false},   // running past the end of the source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " -> " + std::to_string(c.playRate) + " from " + std::to_string(c.start));
        // 60 s of a sum of two sines gives every case a non-trivial signal; the 500 invalid
        // samples overwrite its head.
        std::vector<double> source(static_cast<size_t>(60.0 * c.rate));
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = std::sin(0.01 * static_cast<double>(i)) + 0.3 * std::sin(0.37 * static_cast<double>(i));
        if (c.invalidStart)
            for (size_t i = 0; i < 500; ++i)
                source[i] = std::numeric_limits<double>::quiet_NaN();
        orvo::rec::PlaySource play;
        play.rate = c.rate;
        play.length = static_cast<int64_t>(source.size());
        play.read = [&source](int64_t first, int64_t n, double* out) {
            std::copy(source.begin() + first, source.begin() + first + n, out);
        };
        // Clips the length to the 60 s source, as the library does for a section running past the
        // end: 58 s plus 10 s becomes 2 s.
        const double seconds = std::min(c.seconds, 60.0 - c.start);
        const auto plan = orvo::rec::PlanSection(play, c.start, seconds, c.playRate);
        const std::vector<double> whole = WholeSection(source, c.rate, c.start, seconds, c.playRate);
        orvo::rec::SectionStream stream(play, plan);
        std::vector<double> streamed(static_cast<size_t>(plan.streamed) + 10);
        size_t got = 0;
        // Pulls blocks of at most 3000 until Next returns 0; the total must equal plan.streamed,
        // with 10 spare slots after it.
        for (size_t n; (n = stream.Next(streamed.data() + got, 3000)) > 0;)
            got += n;
        ASSERT_EQ(got, static_cast<size_t>(plan.streamed));
        // Each played sample spans hold stream samples: 40000 / 2500 = 16, 40000 / 500 = 80, and 1
        // at 40000/s.
        const double hold = 40000.0 / c.playRate;
        for (size_t i = 0; i < got; ++i)
            ASSERT_EQ(streamed[i], whole[static_cast<size_t>(std::floor(static_cast<double>(i) / hold))]) << i;
    }
}

TEST(Play, RefusesWhatCannotPlayFaithfully)
{
    auto ecg = Open(DataPath("100s.hea"));
    auto generator = Open(DataPath("test_generator_2.edf"));
    ASSERT_TRUE(ecg && generator);
    // The generator's sine signal is looked up by label; the library reports it as not a voltage,
    // so a plain play refuses it.
    const int degrees = ORVORecFindSignal(generator.get(), "sine 15 Hz");
    ASSERT_GE(degrees, 0);
    const struct {
        const char* what;
        ORVORecord* record;
        int signal;
        std::function<void(ORVORecPlayOptions&)> set;
        int code;
    } cases[] = {
        {"a signal that is not a voltage", generator.get(), degrees, [](ORVORecPlayOptions&) {}, ORVOREC_E_NOT_VOLTAGE},
        {"a start past the end", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.start = 60.0; }, ORVOREC_E_ARGUMENT},
        {"a negative start", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.start = -1.0; }, ORVOREC_E_ARGUMENT},
        {"a negative length", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.seconds = -1.0; }, ORVOREC_E_ARGUMENT},
        {"a rate liborvo does not play", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.rate = 50.0; },
         ORVOREC_E_ARGUMENT},
        {"a negative budget", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.maxSamples = -1; }, ORVOREC_E_ARGUMENT},
        {"an unknown range mode", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.range = 3; }, ORVOREC_E_ARGUMENT},
        {"no such signal", ecg.get(), 2, [](ORVORecPlayOptions&) {}, ORVOREC_E_ARGUMENT},
        {"starting output without a device", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.startOutput = 1; },
         ORVOREC_E_DEVICE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ORVORecPlayOptions options = Options();
        c.set(options);
        // No info pointer is passed, so each refusal is checked only by its code and message.
        EXPECT_EQ(ORVORecPlay(c.record, c.signal, &options, nullptr), c.code) << ORVORecLastError();
        // Every refusal also leaves a non-empty error text.
        EXPECT_STRNE(ORVORecLastError(), "");
    }
    ORVORecPlayOptions forced = Options();
    // force overrides the voltage check that refused the same signal above.
    forced.force = 1;
    forced.seconds = 1.0;
    EXPECT_EQ(ORVORecPlay(generator.get(), degrees, &forced, nullptr), ORVOREC_OK) << ORVORecLastError();
    ORVORecStopPlay();
}

}  // namespace
