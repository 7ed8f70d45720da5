// Test support: a virtual simulator in a temporary directory, with orvoctl
// pointed at it through ORVO_PATH_FORMAT and ORVO_LOCK_DIR.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvo_sim.h"
#include "orvoctl_runner.h"
#include "sim_fixture.h"

namespace orvo::test {

// One row of a recording written as CSV by orvoctl play --record.
struct CsvRow {
    double time;
    double main;
    double dc;
};
// Reads a "time_s,ECG_mV,DC_mV" file; fails the test on another header.
std::vector<CsvRow> ReadRecordingCsv(const std::string& path);

class OrvoctlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orvo::sim::Simulator& sim() { return *sim_; }
    const TempDir& dir() const { return dir_; }
    std::map<std::string, std::string> Env() const;
    std::string LockFile() const { return dir_.file("lock/korvalin.ACM0.lock"); }
    ProcessResult Run(const std::vector<std::string>& args, int timeoutMs = 120000, const std::string& input = "");
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args);
    // Waits until the simulator has played n samples since the last clear.
    void WaitForPlayed(size_t n, int timeoutMs = 20000);

    bool fast_ = true;  // paced tests set it false in their constructor
    orvo::sim::SimulatorConfig config_;

private:
    TempDir dir_;
    std::unique_ptr<orvo::sim::Simulator> sim_;
};

// Checks every recorded row against the sample the simulator played: the
// main channel within one DAC step at the given attenuation, the DC channel
// within one DC code.
void ExpectRecordingMatchesPlayed(const std::vector<CsvRow>& rows, const std::vector<orvo::sim::PlayedSample>& played,
                                  double attenuation);

}  // namespace orvo::test
