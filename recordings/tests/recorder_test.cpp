// The recorder: what liborvo streams, written as it streams into every format
// at the stream rate and decimated, read back by this library's reader as the
// simulator received it; annotations given while it runs are in the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recording_files.h"
#include "sim_fixture.h"
#include "temp_dir.h"

namespace {

using namespace orvo::test;

constexpr double kStreamRate = 40000.0;
constexpr double kSeconds = 1.0;                 // kept by the recorder: whole batches of 700
constexpr int64_t kKept = 40600;                 // 58 batches
constexpr double kDacStepMv = 1.0 / 6400.0;      // the device's main-channel step
constexpr size_t kFilterEdge = 40;               // decimated samples the filter's ends may bend
constexpr double kDecimatedToleranceMv = 0.005;  // a 5 Hz sine through the band-limiting filter

// At the device's pace: a simulator asking as fast as it can outruns the
// band-limiting of a decimating recorder, which then drops samples (and says so).
class RecorderTest : public RealTimeConnectedTest {};

TEST_F(RecorderTest, EveryFormatAtEveryRateReadsBackAsTheSimulatorReceivedIt)
{
    const struct {
        const char* name;
        double rate;
    } cases[] = {{"full.edf", 0.0},   {"full.hea", 0.0},   {"full.csv", 0.0},
                 {"low.edf", 1000.0}, {"low.hea", 1000.0}, {"low.csv", 1000.0}};
    ORVOSetAmplitude(2.0);
    ORVOSetFrequency(5.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        sim().clearSamples();
        ORVORecRecordOptions options{c.rate, 0.0, kSeconds};
        ORVORecRecorder* recorder = ORVORecRecordStart(dir.file(c.name).c_str(), &options);
        ASSERT_NE(recorder, nullptr) << ORVORecLastError();
        ORVORecAnnotation mark{};
        mark.onset = 0.5;
        mark.code = 1;  // N
        ASSERT_EQ(ORVORecRecordAnnotate(recorder, &mark), ORVOREC_OK);
        const std::vector<orvo::sim::PlayedSample> received = Play(FUNC_SINE, static_cast<size_t>(kKept));
        ORVORecRecordStatus status{};
        ASSERT_EQ(ORVORecRecordStop(recorder, nullptr, nullptr, &status), ORVOREC_OK) << ORVORecLastError();
        EXPECT_EQ(status.dropped, 0);

        const double rate = c.rate > 0.0 ? c.rate : kStreamRate;
        const auto step = static_cast<size_t>(kStreamRate / rate);
        EXPECT_EQ(status.written, kKept / static_cast<int64_t>(step));
        RecordPtr written = Open(dir.file(c.name));
        ASSERT_TRUE(written) << ORVORecLastError();
        EXPECT_NEAR(SignalInfo(written.get(), 0).rate, rate, 1e-6);  // EDF: 700 samples in 0.0175 s
        std::vector<double> ecg = ReadAllMillivolts(written.get(), 0);
        // EDF holds whole data records: the last one is filled up with its last value.
        ASSERT_GE(static_cast<int64_t>(ecg.size()), status.written);
        ecg.resize(static_cast<size_t>(status.written));
        const size_t edge = step == 1 ? 0 : kFilterEdge;
        const double tolerance = step == 1 ? 2 * kDacStepMv : kDecimatedToleranceMv;
        double worst = 0.0;
        for (size_t k = edge; k + edge < ecg.size(); ++k)
            worst = std::fmax(worst, std::fabs(ecg[k] - orvo::sim::mainCodeToMillivolts(received[k * step].main)));
        EXPECT_LE(worst, tolerance);
        if (std::string(c.name).find(".csv") == std::string::npos) {
            double onset = 0.0;
            EXPECT_EQ(ORVORecGetBeats(written.get(), 0, 1, &onset, nullptr), 1);
            EXPECT_NEAR(onset, 0.5, 1.0 / rate);
        }
    }
}

}  // namespace
