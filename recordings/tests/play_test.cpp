// Choosing the play rate and handing a signal to liborvo, without a device:
// what is refused and what the load reports. (Playing through the virtual
// simulator is in capture_test.cpp.)
#include <gtest/gtest.h>

#include "recording_files.h"

namespace {

using namespace orvo::test;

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
    options.rate = 1000.0;
    ASSERT_EQ(ORVORecPlay(record.get(), 0, &options, &info), ORVOREC_OK) << ORVORecLastError();
    EXPECT_EQ(info.seconds, 2.0);
    EXPECT_EQ(info.count, 2000);
}

TEST(Play, CountsTheSamplesLiborvoWillLimit)
{
    std::vector<double> samples(1000, 1.0);
    samples[10] = 7.0;
    samples[11] = -5.5;
    ORVORecPlayOptions options = Options();
    options.rate = 1000.0;  // the source rate: the samples go over as they are
    ORVORecPlayInfo info{};
    ASSERT_EQ(ORVORecPlaySamples(samples.data(), 1000, 1000.0, &options, &info), ORVOREC_OK) << ORVORecLastError();
    EXPECT_EQ(info.clipped, 2);
    EXPECT_EQ(info.count, 1000);
    EXPECT_EQ(info.signal, -1);
}

TEST(Play, RefusesWhatCannotPlayFaithfully)
{
    auto ecg = Open(DataPath("100s.hea"));
    auto generator = Open(DataPath("test_generator_2.edf"));
    ASSERT_TRUE(ecg && generator);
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
        {"more samples than the budget", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.maxSamples = 50000; },
         ORVOREC_E_TOO_LONG},
        {"a given rate over the budget", ecg.get(), 0,
         [](ORVORecPlayOptions& o) {
             o.rate = 40000;
             o.maxSamples = 1000000;
         },
         ORVOREC_E_TOO_LONG},
        {"no such signal", ecg.get(), 2, [](ORVORecPlayOptions&) {}, ORVOREC_E_ARGUMENT},
        {"starting output without a device", ecg.get(), 0, [](ORVORecPlayOptions& o) { o.startOutput = 1; },
         ORVOREC_E_DEVICE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ORVORecPlayOptions options = Options();
        c.set(options);
        EXPECT_EQ(ORVORecPlay(c.record, c.signal, &options, nullptr), c.code) << ORVORecLastError();
        EXPECT_STRNE(ORVORecLastError(), "");
    }
    ORVORecPlayOptions forced = Options();
    forced.force = 1;
    forced.seconds = 1.0;
    EXPECT_EQ(ORVORecPlay(generator.get(), degrees, &forced, nullptr), ORVOREC_OK) << ORVORecLastError();
}

}  // namespace
