/*
 * Supports tests that drive orvoctl against a virtual simulator. SetUp starts the simulator in a
 * temporary directory, and Env points orvoctl's device path and lock directory there. Run and
 * Start launch orvoctl with that environment. The CSV helpers read back a recording and compare it
 * row by row with the samples the simulator played.
 */
#include "orvoctl_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvo::test {

namespace {

constexpr double kCodesPerMillivolt = 6400.0;
constexpr double kDcMillivoltsPerCode = 2000.0 / 65535.0;
constexpr double kPrintedDigits = 1e-6;  // the CSV keeps 6 decimals

}  // namespace

std::vector<CsvRow> ReadRecordingCsv(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::vector<CsvRow> rows;
    if (!std::getline(in, line)) {
        ADD_FAILURE() << path << " is empty";
        return rows;
    }
    // EXPECT rather than ASSERT: a wrong header fails the test, but the rows are still parsed.
    EXPECT_EQ(line, "time_s,ECG_mV,DC_mV");
    while (std::getline(in, line)) {
        CsvRow row{};
        char* end = nullptr;
        // Each strtod leaves end on the comma after its field, so end + 1 starts the next field.
        row.time = std::strtod(line.c_str(), &end);
        row.main = std::strtod(end + 1, &end);
        row.dc = std::strtod(end + 1, &end);
        rows.push_back(row);
    }
    return rows;
}

void OrvoctlDeviceTest::SetUp()
{
    if (OrvoctlPath().empty())
        GTEST_SKIP() << "this build has no orvoctl";
    config_.dir = dir_.path();
    // Port 0 matches the ttyACM%d format in Env and the ACM0 name in LockFile.
    config_.port = 0;
    config_.fast = fast_;
    sim_ = std::make_unique<orvo::sim::Simulator>(config_);
    ASSERT_TRUE(sim_->start());
    // The lock directory must exist before any orvoctl run uses it through ORVO_LOCK_DIR.
    std::filesystem::create_directories(dir_.file("lock"));
}

void OrvoctlDeviceTest::TearDown()
{
    if (sim_)
        sim_->stop();
}

std::map<std::string, std::string> OrvoctlDeviceTest::Env() const
{
    return {{"ORVO_PATH_FORMAT", dir_.file("ttyACM%d")}, {"ORVO_LOCK_DIR", dir_.file("lock")}};
}

ProcessResult OrvoctlDeviceTest::Run(const std::vector<std::string>& args, int timeoutMs, const std::string& input)
{
    return RunOrvoctl(args, Env(), timeoutMs, input);
}

std::unique_ptr<ChildProcess> OrvoctlDeviceTest::Start(const std::vector<std::string>& args)
{
    return std::make_unique<ChildProcess>(OrvoctlPath(), args, Env());
}

void OrvoctlDeviceTest::WaitForPlayed(size_t n, int timeoutMs)
{
    ASSERT_TRUE(sim_->waitForSamples(n, timeoutMs)) << "only " << sim_->sampleCount() << " samples played";
}

void ExpectRecordingMatchesPlayed(const std::vector<CsvRow>& rows, const std::vector<orvo::sim::PlayedSample>& played,
                                  double attenuation)
{
    // ASSERT stops here on a count mismatch, so the loop below never indexes past either vector.
    ASSERT_EQ(rows.size(), played.size()) << "every streamed sample is recorded once";
    // One DAC step plus the CSV's rounding: at attenuation 1 the main tolerance is 1/6400 + 1e-6 =
    // 0.00015725 mV, and the DC tolerance is 2000/65535 + 1e-6, about 0.030519 mV.
    const double mainStep = attenuation / kCodesPerMillivolt + kPrintedDigits;
    const double dcStep = kDcMillivoltsPerCode + kPrintedDigits;
    size_t mismatches = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double mainMv = orvo::sim::mainCodeToMillivolts(played[i].main, attenuation);
        const double dcMv = orvo::sim::dcCodeToMillivolts(played[i].dc);
        // Row i must sit at i/40000 s, e.g. row 400 at 0.01 s, within the printed precision.
        const bool ok = std::fabs(rows[i].time - i / 40000.0) < kPrintedDigits &&
                        std::fabs(rows[i].main - mainMv) <= mainStep && std::fabs(rows[i].dc - dcMv) <= dcStep;
        // Every mismatch is counted, but only the first five are reported, which keeps the output
        // short.
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << "row " << i << ": recorded " << rows[i].time << " s, " << rows[i].main << " mV, "
                          << rows[i].dc << " mV; played " << mainMv << " mV, " << dcMv << " mV";
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace orvo::test
