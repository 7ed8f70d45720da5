// orvoctl against the virtual simulator: identity, streaming with every kind
// of option, the recorded CSV against what the device played, recordings,
// scans and standalone playback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "orvo.h"
#include "orvoctl_fixture.h"
#include "test_helpers.h"

namespace orvo::test {
namespace {

using orvo::sim::PlayedSample;
using orvo::sim::RawAckFault;

// Runs the orvoctl executable against the fixture's virtual simulator and checks both what it
// prints and what the simulator saw: played samples, output-stage mode, ROM slots and command
// counters. Most tests end with ExpectReleased, because each command must leave the device with no
// function selected and its lock file removed. The real-time fixtures clear fast_ so that the
// simulator asks for samples at the device's pace, and the timing, late-request and
// whole-recording checks depend on that. kSampleRate turns sample counts into seconds, for example
// 20000 samples are 0.5 s.
constexpr double kSampleRate = 40000.0;
constexpr uint8_t kModeOff = 0x08;  // output-stage mode while no function is selected

class OrvoctlPlay : public OrvoctlDeviceTest {
protected:
    // The device is back to no function and the lock file is gone.
    void ExpectReleased()
    {
        EXPECT_FALSE(sim().streaming());
        EXPECT_EQ(sim().outputStage()[2], kModeOff);
        EXPECT_FALSE(FileExists(LockFile())) << "the lock file stays after orvoctl ended";
    }

    // Plays and records; returns the rows after checking the exit.
    std::vector<CsvRow> PlayAndRecord(std::vector<std::string> args, const std::string& name)
    {
        const std::string csv = dir().file(name);
        args.insert(args.begin(), "play");
        // --record goes after the caller's own options; the rows come back even when the run
        // failed, so callers check their size.
        args.insert(args.end(), {"--record", csv});
        const ProcessResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The "recorded " line on stdout shows that the writer ran before the CSV is read back.
        EXPECT_TRUE(Contains(result.out, "recorded ")) << result.out;
        return ReadRecordingCsv(csv);
    }
};

// Recorded at the device's pace: the writer keeps a few seconds of stream,
// and a fast simulator streams a second's worth many times over before
// orvoctl stops it.
class OrvoctlPlayRealTime : public OrvoctlPlay {
protected:
    OrvoctlPlayRealTime() { fast_ = false; }
};

TEST_F(OrvoctlPlay, InfoPrintsIdentityHardwareAndVersionAndReleasesThePort)
{
    const ProcessResult result = Run({"info"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each expected line includes the padding of orvoctl's aligned columns, so a change in column
    // width fails the match.
    for (const std::string& line :
         {"port             " + dir().file("ttyACM0"), std::string("serial number    ZRN0A3F-070042"),
          std::string("model            RN"), std::string("hex code         0A 3F"),
          std::string("hardware info 0    0 (0x00)  identity page byte 26"),
          std::string("hardware info 2    0 (0x00)  hardware query reply byte 3"),
          std::string("library version  1.0.5.2")})
        EXPECT_TRUE(Contains(result.out, line)) << line << "\n" << result.out;
    ExpectReleased();
}

// A lock file that no process holds (empty, or naming PID 1) is taken over,
// and orvoctl says whose it was.
TEST_F(OrvoctlPlay, AStaleLockFileIsTakenOverAndSaidSo)
{
    const int init = 1;
    // The content is the raw bytes of an int 1 in native byte order, sizeof(int) bytes long, read
    // by orvoctl as a binary PID.
    const std::string pidOne(reinterpret_cast<const char*>(&init), sizeof init);
    for (const auto& [content, note] : {std::pair<std::string, std::string>{"", ", which named no process"},
                                        {pidOne, " of process 1, which did not hold the port"}}) {
        for (const std::string command : {"info", "list"}) {
            SCOPED_TRACE(command + (content.empty() ? ", empty lock file" : ", lock file of PID 1"));
            // The lock file is written again before each command, because the previous run removed
            // it on release.
            std::ofstream(LockFile(), std::ios::binary) << content;
            const ProcessResult result = Run({command});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::string said = "took over the lock file " + LockFile() + note;
            // info reports the takeover on stderr, while list reports it on stdout.
            EXPECT_TRUE(Contains(command == "info" ? result.err : result.out, said)) << result.out << result.err;
            ExpectReleased();
        }
    }
}

TEST_F(OrvoctlPlay, ListShowsWhichPortsAnswerAndTheirSerialNumbers)
{
    orvo::sim::SimulatorConfig silentConfig;
    silentConfig.dir = dir().path();
    silentConfig.port = 5;
    orvo::sim::Simulator silent(silentConfig);  // a port where nothing answers
    ASSERT_TRUE(silent.start());
    // The simulator is started and then silenced, so the port exists but never answers; list
    // reports this as "no simulator answers".
    silent.setSilent(true);
    std::ofstream(dir().file("ttyACM6")) << "";  // a file planted as a port: never written
    const ProcessResult result = Run({"list"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "   0  " + dir().file("ttyACM0"))) << result.out;
    EXPECT_TRUE(Contains(result.out, "simulator ZRN0A3F-070042")) << result.out;
    EXPECT_TRUE(Contains(result.out, "   5  " + dir().file("ttyACM5"))) << result.out;
    EXPECT_TRUE(Contains(result.out, "no simulator answers")) << result.out;
    EXPECT_TRUE(Contains(result.out, "   6  " + dir().file("ttyACM6"))) << result.out;
    EXPECT_TRUE(Contains(result.out, "a regular file, not a terminal")) << result.out;
    // list must not write to a regular file posing as a port: the planted file stays empty.
    EXPECT_EQ(ReadFile(dir().file("ttyACM6")), "");
    ExpectReleased();
}

// Several virtual simulators differ by serial number (orvo-sim --serial);
// --serial picks one, and info --json names it with its fields.
TEST_F(OrvoctlPlay, ASerialNumberPicksTheSimulatorAndInfoJsonNamesIt)
{
    orvo::sim::SimulatorConfig otherConfig;
    otherConfig.dir = dir().path();
    otherConfig.port = 5;
    // Serial 43 yields the serial number ZRN0A3F-070043, one past the fixture simulator's 070042,
    // as the checks below show.
    otherConfig.serialNumber = 43;
    orvo::sim::Simulator other(otherConfig);
    ASSERT_TRUE(other.start());
    const ProcessResult picked = Run({"--serial", "ZRN0A3F-070043", "info", "--json"});
    ASSERT_EQ(picked.exitCode, 0) << picked.err;
    for (const char* field : {"\"port\": 5", "\"serial_number\": \"ZRN0A3F-070043\"", "\"hex_code\": \"0A3F\"",
                              "\"serial\": 43", "\"library_version\": \"1.0.5.2\"",
                              "\"standard_tables_stand_in\": true", "\"source\": \"identity page byte 26\""})
        EXPECT_TRUE(Contains(picked.out, field)) << field << "\n" << picked.out;
    const ProcessResult listed = Run({"list", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, "\"serial_number\": \"ZRN0A3F-070042\"")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "\"serial_number\": \"ZRN0A3F-070043\"")) << listed.out;
    // With a serial number that no simulator has, info exits with 1 and names what each port
    // answered instead.
    const ProcessResult missing = Run({"--serial", "ZRN0A3F-070099", "info"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.err, "no simulator with serial number ZRN0A3F-070099 found (" + dir().file("ttyACM0") +
                                          ": serial number ZRN0A3F-070042, not ZRN0A3F-070099"))
        << missing.err;
    ExpectReleased();
}

// A device that asks in real time, as the hardware does.
class OrvoctlRealTime : public OrvoctlPlay {
protected:
    OrvoctlRealTime() { fast_ = false; }
};

TEST_F(OrvoctlRealTime, PlayStreamsForTheSecondsAskedAndStops)
{
    const ProcessResult result = Run({"play", "sine", "--frequency", "10", "--amplitude", "2", "--seconds", "0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "played sine at 10 Hz on " + dir().file("ttyACM0") + " for 0.5")) << result.out;
    // At 40000 samples/s, 0.5 s needs at least 20000 samples; more may come, since the device asks
    // in batches.
    EXPECT_GE(sim().sampleCount(), static_cast<size_t>(0.5 * kSampleRate));
    // Prints the actual count so that the timing can be read from the test log; it is not an
    // assertion.
    std::printf("[ figures  ] --seconds 0.5 streamed %zu samples (%.4f s)\n", sim().sampleCount(),
                sim().sampleCount() / kSampleRate);
    ExpectReleased();
}

TEST_F(OrvoctlRealTime, LoopOffPlaysATableForOnePeriod)
{
    const ProcessResult result = Run({"play", "iec251", "--index", "2", "--loop", "off"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Table 2 of iec251 has a 1 s period, so one period at 40000 samples/s is at least 40000
    // samples.
    EXPECT_GE(sim().sampleCount(), 40000u);
    std::printf("[ figures  ] iec251 with --loop off streamed %zu samples (%.4f s) for its 1 s period\n",
                sim().sampleCount(), sim().sampleCount() / kSampleRate);
    ExpectReleased();
}

// What plays is said: a cut beat played on request, stand-in table data, a
// recording's DC channel left out; and a short --seconds ends after the
// batch that reaches it (the start itself returns only 100 ms later).
TEST_F(OrvoctlRealTime, WhatPlaysIsSaidAndAShortPlayEndsAfterItsBatch)
{
    if (!ORVOCTL_WITH_RECORDINGS)
        GTEST_SKIP() << "--record and plot need liborvo_recordings, not built here";
    const std::string csv = dir().file("paced.csv");
    // Records a short paced ECG for the two file cases below; the pacing pulses give the recording
    // a DC channel.
    ASSERT_EQ(Run({"play", "ecg", "--pacing-amplitude", "50", "--seconds", "0.1", "--record", csv}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        bool onStdout;
        std::string expected;
        // Counted in batches of 700 samples: 5 × 700 = 3500 samples, about 0.0875 s at 40000
        // samples/s.
        size_t mostSamples;  // what the device may have played
    };
    // For the overlap case, a 510 ms beat fits 60000 / 510 ≈ 117.6 beats/min, while 360 beats/min
    // leaves only about 167 ms per beat. For the short cases, 0.001 s allows three batches (2100
    // samples), and 0.03 s (1200 samples) allows four.
    const Case cases[] = {
        {{"play", "ecg", "--bpm", "360", "--allow-overlap", "--seconds", "0.05"},
         false,
         "orvoctl: warning: ecg at 360 beats/min: its beat (PR 160 ms + QT 350 ms) lasts 510 ms and fits up to 117.6 "
         "beats/min; the rest of each beat is cut (--allow-overlap)",
         5 * 700},
        {{"play", "iec227", "--index", "2", "--seconds", "0.05"},
         false,
         "orvoctl: note: this liborvo's standard tables are stand-ins, not the published waveforms",
         5 * 700},
        {{"play", "file", "--file", csv, "--seconds", "0.05"},
         true,
         "its main channel only: file-with-dc plays the DC channel too",
         5 * 700},
        {{"play", "file-with-dc", "--file", csv, "--seconds", "0.05"}, true, ", with its DC channel)", 5 * 700},
        // The batch that reaches the time, the one already asked for, and one
        // more when a loaded machine wakes the stopping thread late (it played
        // 0.122 s before).
        {{"play", "sine", "--seconds", "0.001"}, true, " for 0.0", 3 * 700},
        {{"play", "sine", "--seconds", "0.03"}, true, " for 0.0", 4 * 700},
    };
    for (const Case& c : cases) {
        // Traced by the command name and first option, for example "ecg --bpm".
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        // Cleared for each case so that each upper bound counts only this run's samples.
        sim().clearSamples();
        const ProcessResult result = Run(c.args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(Contains(c.onStdout ? result.out : result.err, c.expected)) << result.out << result.err;
        EXPECT_LE(sim().sampleCount(), c.mostSamples);
        ExpectReleased();
    }
}

// Device requests that come late are reported, and fail the run with --strict.
TEST_F(OrvoctlRealTime, LateDeviceRequestsAreReportedAndFailWithStrict)
{
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "--strict" : "without --strict");
        sim().clearSamples();
        std::vector<std::string> args = {"play", "sine", "--seconds", "1"};
        if (strict)
            args.insert(args.begin(), "--strict");
        auto child = Start(args);
        // Waits until 8000 samples (0.2 s) have been played, so that the pause falls in mid-stream
        // while the port is held.
        WaitForPlayed(8000);
        sim().setRequestsPaused(true);
        // Holding requests back for 150 ms makes them come later than a batch time, which orvoctl
        // must report.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sim().setRequestsPaused(false);
        const ProcessResult result = child->Wait();
        // Late requests are only reported by default; with --strict the same report turns into
        // exit status 1.
        EXPECT_EQ(result.exitCode, strict ? 1 : 0) << result.err;
        EXPECT_TRUE(Contains(result.out, "device requests came more than a batch time late (longest gap 1"))
            << result.out;
        ExpectReleased();
    }
}

// The CSV holds exactly the samples the library streamed, in millivolts as
// the device puts them out: compared with what the simulator played.
TEST_F(OrvoctlPlayRealTime, RecordedCsvIsWhatTheSimulatorPlayed)
{
    if (!ORVOCTL_WITH_RECORDINGS)
        GTEST_SKIP() << "--record and plot need liborvo_recordings, not built here";
    struct Case {
        std::string name;
        std::vector<std::string> args;
        // The factor between the recorded millivolts and the simulator's played output, handed to
        // the comparison; it is 1.0 for every case but respiration.
        double attenuation;
    };
    const std::vector<Case> cases = {
        {"sine", {"sine", "--frequency", "50", "--amplitude", "2", "--seconds", "0.3"}, 1.0},
        {"paced-ecg",
         {"ecg", "--bpm", "120", "--qt", "300", "--amplitude", "1.5", "--pacing-amplitude", "5", "--pacing-width", "1",
          "--overshoot", "0.5", "--overshoot-tc", "10", "--st", "0.2", "--seconds", "1"},
         1.0},
        {"respiration",
         {"ecg", "--bpm", "72", "--resp-rate", "20", "--resp-impedance", "1000", "--resp-baseline", "10",
          "--resp-amplitude", "10", "--seconds", "1"},
         7.827},
        {"noise-drift", {"ecg-no-p", "--bpm", "90", "--mains", "50", "--drift", "--seconds", "0.5"}, 1.0},
        {"dynamic-range",
         {"square", "--frequency", "2", "--amplitude", "4", "--dynamic-range", "1", "--seconds", "0.5"},
         1.0},
        {"baseline-reset", {"sine", "--baseline-reset", "60", "--seconds", "0.2"}, 1.0},
        {"table", {"iec251", "--index", "5", "--dc-offset", "100", "--seconds", "0.5"}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().clearSamples();
        const auto rows = PlayAndRecord(c.args, c.name + ".csv");
        // The simulator may still be taking samples when orvoctl exits, so this waits up to 5000
        // ms for at least as many samples as CSV rows before comparing.
        ASSERT_TRUE(sim().waitUntil([&] { return sim().sampleCount() >= rows.size(); }, 5000));
        ASSERT_GT(rows.size(), 0u);
        ExpectRecordingMatchesPlayed(rows, sim().samples(), c.attenuation);
        ExpectReleased();
    }
}

// The recording of a paced ECG carries its pulses on the DC channel; replayed
// as file-with-dc it gives the same output again.
TEST_F(OrvoctlPlay, ARecordingPlaysBackWithItsDcChannel)
{
    if (!ORVOCTL_WITH_RECORDINGS)
        GTEST_SKIP() << "--record and plot need liborvo_recordings, not built here";
    const auto first = PlayAndRecord(
        {"ecg", "--bpm", "120", "--qt", "300", "--pacing-amplitude", "20", "--pacing-width", "2", "--seconds", "0.6"},
        "first.csv");
    ASSERT_GT(first.size(), 0u);
    sim().clearSamples();
    const auto again = PlayAndRecord({"file-with-dc", "--file", dir().file("first.csv"), "--loop", "off"}, "again.csv");
    // The replay may run on past the recording, so only the first first.size() rows are compared.
    ASSERT_GE(again.size(), first.size());
    // The player takes the sample at the integer part of rate x t: now and
    // then the neighbour of the one recorded.
    auto same = [](const CsvRow& a, const CsvRow& b) {
        // The main channel may differ by 2/6400 mV (about 0.0003 mV) and the DC channel by 0.001.
        return std::fabs(a.main - b.main) <= 2.0 / 6400 && std::fabs(a.dc - b.dc) <= 1e-3;
    };
    size_t differing = 0;
    // Skips the first and last row so that both neighbours exist; a row counts as differing only
    // if it matches neither the recorded row nor either of its neighbours.
    for (size_t i = 1; i + 1 < first.size(); ++i)
        if (!same(again[i], first[i]) && !same(again[i], first[i - 1]) && !same(again[i], first[i + 1]))
            ++differing;
    EXPECT_EQ(differing, 0u);
    ExpectReleased();
}

// A table written by dump-table plays back through play file, once.
TEST_F(OrvoctlPlay, ADumpedTablePlaysOnceAsAFile)
{
    const std::string table = dir().file("iec251-3.txt");
    // dump-table takes the table family and index as positional arguments, here table 3 of iec251,
    // and writes it to the text file.
    ASSERT_EQ(Run({"dump-table", "251", "3", table}).exitCode, 0);
    const ProcessResult result = Run({"play", "file", "--file", table, "--loop", "off"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The dumped table is read back as 1000 samples at 1000 samples/s, one whole second played
    // once.
    EXPECT_TRUE(Contains(result.out, "1000 samples at 1000 samples/s, 1.000 s")) << result.out;
    int count = 0, rate = 0;
    const int* expected = GetSpecialWave251Array(3, &count, &rate);
    const auto played = sim().samples();
    ASSERT_GE(played.size(), 40000u);
    for (int k = 0; k < count; ++k) {
        // Each table sample is played 40 times (40000 / 1000); the sample at 40k + 20 lies
        // mid-group, away from the steps, so table sample 3 is read at index 140.
        const double mv = orvo::sim::mainCodeToMillivolts(played[static_cast<size_t>(k) * 40 + 20].main);
        // Table values are divided by 1000 to compare them in millivolts.
        ASSERT_NEAR(mv, expected[k] / 1000.0, 2.0 / 6400) << "table sample " << k;
    }
    ExpectReleased();
}

TEST_F(OrvoctlPlay, AMultiChannelTextFilePlaysTheChosenChannel)
{
    const std::string path = dir().file("three.txt");
    {
        std::ofstream out(path);
        // The header gives rate 500, 250 samples, 3 channels and their names; the 80-sample
        // spacing below (40000 / 500) and the channel count in the error message agree with it.
        out << "500\n250\n3\nI,II,III\n";
        for (int i = 0; i < 250; ++i)
            out << 0.001 * i << "," << -0.002 * i << "," << 0.5 << "\n";
    }
    const ProcessResult result = Run({"play", "file", "--file", path, "--channel", "1", "--loop", "off"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "channel 1 II")) << result.out;
    const auto played = sim().samples();
    ASSERT_GE(played.size(), 20000u);
    // Channel 1 ("II") holds -0.002 × i, so sample i is checked at index 80i + 40, the middle of
    // its 80 played samples.
    for (int i = 0; i < 250; ++i)
        ASSERT_NEAR(orvo::sim::mainCodeToMillivolts(played[static_cast<size_t>(i) * 80 + 40].main), -0.002 * i,
                    2.0 / 6400)
            << "sample " << i;

    const ProcessResult wrong = Run({"play", "file", "--file", path, "--channel", "3"});
    // A channel outside 0..2 is rejected with exit status 2 and a message that gives the valid
    // range.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(Contains(wrong.err, "--channel must be 0..2 for " + path + " (it has 3 channels)")) << wrong.err;
}

TEST_F(OrvoctlPlay, ABrokenRecordingFailsBeforeConnecting)
{
    const std::string path = dir().file("broken.txt");
    // A header starting with 0 makes the file fail to load; the run exits with 1 before any
    // command reaches the simulator.
    std::ofstream(path) << "0\n100\n0.1\n";
    const ProcessResult result = Run({"play", "file", "--file", path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, "the recording " + path)) << result.err;
    EXPECT_EQ(sim().counters().commands, 0u) << "nothing was sent to the device";
}

// One whole second of output per line, the frequency rising from start to end.
std::vector<double> PrintedFrequencies(const std::string& out)
{
    std::vector<double> hz;
    for (const auto& line : Lines(out)) {
        double second = 0, frequency = 0;
        // Lines not of the form "<seconds> s <frequency> Hz" are skipped, so header and summary
        // lines are not counted.
        if (std::sscanf(line.c_str(), "%lf s %lf Hz", &second, &frequency) == 2)
            hz.push_back(frequency);
    }
    return hz;
}

TEST_F(OrvoctlPlay, ScansPrintTheFrequencyAsTheyGoAndEndByThemselves)
{
    const ProcessResult sine = Run({"scan", "sine", "--from", "1", "--to", "20", "--seconds", "10"});
    ASSERT_EQ(sine.exitCode, 0) << sine.err;
    auto hz = PrintedFrequencies(sine.out);
    // A 10 s scan prints about one line per second; requiring at least 8 leaves room for the
    // timing of the first and last lines.
    ASSERT_GE(hz.size(), 8u) << sine.out;
    EXPECT_NEAR(hz.front(), 1.0, 0.1);
    EXPECT_LE(hz.back(), 20.0);
    EXPECT_GT(hz.back(), 17.0);
    // The frequency only rises, so the printed values must be sorted in non-decreasing order.
    EXPECT_TRUE(std::is_sorted(hz.begin(), hz.end()));
    EXPECT_TRUE(Contains(sine.out, "scan ended after")) << sine.out;
    ExpectReleased();

    // With its defaults, the ECG scan starts near 0.05 Hz (3 beats/min) and must pass 0.45 Hz (27
    // beats/min) before it ends by itself.
    const ProcessResult ecg = Run({"scan", "ecg"});
    ASSERT_EQ(ecg.exitCode, 0) << ecg.err;
    hz = PrintedFrequencies(ecg.out);
    ASSERT_GE(hz.size(), 25u) << ecg.out;
    EXPECT_NEAR(hz.front(), 0.05, 0.01);
    EXPECT_GT(hz.back(), 0.45);
    EXPECT_TRUE(Contains(ecg.out, "beats/min")) << ecg.out;
    ExpectReleased();
}

TEST_F(OrvoctlPlay, StandaloneStartsAndStopStopsIt)
{
    const ProcessResult start = Run({"standalone", "ecg", "--bpm", "60", "--amplitude", "2"});
    ASSERT_EQ(start.exitCode, 0) << start.err;
    EXPECT_TRUE(Contains(start.out, "standalone playback of ecg at 60 beats/min started")) << start.out;
    EXPECT_TRUE(sim().standalonePlaying());
    // Byte 10 of the waveform info holds the function that standalone playback selected.
    EXPECT_EQ(sim().waveformInfo()[10], FUNC_ECG_PQRST);
    EXPECT_FALSE(sim().uploadedPeriod().empty());

    const ProcessResult stop = Run({"stop"});
    ASSERT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_FALSE(sim().standalonePlaying());
    EXPECT_FALSE(FileExists(LockFile()));
}

TEST_F(OrvoctlPlay, AFailedUploadOrStoreExitsWithOne)
{
    // The fault stays set for both commands, so the standalone upload and the ROM store each go
    // unconfirmed.
    sim().setRawAckFault(RawAckFault::ClearedAckByte);
    const ProcessResult upload = Run({"standalone", "sine", "--frequency", "5"});
    EXPECT_EQ(upload.exitCode, 1);
    EXPECT_TRUE(Contains(upload.err, "the simulator on " + dir().file("ttyACM0") + " refused the standalone upload"))
        << upload.err;
    EXPECT_FALSE(sim().standalonePlaying());

    const ProcessResult store = Run({"store", "sine"});
    EXPECT_EQ(store.exitCode, 1);
    EXPECT_TRUE(Contains(store.err, "did not confirm ROM slot 1")) << store.err;
    EXPECT_TRUE(sim().romSlots().empty());
}

TEST_F(OrvoctlPlay, StoreKeepsThePeriodInRomSlotOne)
{
    const ProcessResult result = Run({"store", "triangle", "--frequency", "2", "--amplitude", "3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "stored triangle at 2 Hz in ROM slot 1")) << result.out;
    const auto slots = sim().romSlots();
    ASSERT_EQ(slots.count(1), 1u);
    EXPECT_FALSE(slots.at(1).period.empty());
}

// Another orvoctl holds the port: the second names it instead of "no simulator".
TEST_F(OrvoctlPlay, APortInUseByAnotherProcessIsNamed)
{
    auto first = Start({"play", "sine"});
    // Waiting for 4000 played samples makes sure that the first orvoctl holds the port before the
    // second one tries it.
    WaitForPlayed(4000);
    const ProcessResult second = Run({"info"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(Contains(second.err, "in use by process " + std::to_string(first->pid()))) << second.err;
    first->Signal(SIGINT);
    // Interrupted by SIGINT, orvoctl exits with 130 (128 + 2) and still frees the port, as the
    // last check shows.
    EXPECT_EQ(first->Wait().exitCode, 130);
    EXPECT_EQ(Run({"info"}).exitCode, 0) << "the port is free again";
}

// The pacing marks of the strip are the pulses the device played (at the
// device's pace, so that the recording holds every sample the simulator took).
TEST_F(OrvoctlPlayRealTime, PlotOfARecordingMarksEveryPacingPulse)
{
    if (!ORVOCTL_WITH_RECORDINGS)
        GTEST_SKIP() << "--record and plot need liborvo_recordings, not built here";
    PlayAndRecord(
        {"ecg", "--bpm", "120", "--qt", "300", "--pacing-amplitude", "5", "--pacing-width", "0.5", "--seconds", "2"},
        "paced.csv");
    size_t pulses = 0;
    const auto played = sim().samples();
    // The first played DC code is taken as the resting level, and each step from rest to another
    // level counts as one pulse.
    const uint16_t rest = played.front().dc;
    for (size_t i = 1; i < played.size(); ++i)
        if (played[i].dc != rest && played[i - 1].dc == rest)
            ++pulses;
    ASSERT_GE(pulses, 3u);
    const ProcessResult plot = Run({"plot", dir().file("paced.csv"), "--out", dir().file("paced.svg")});
    ASSERT_EQ(plot.exitCode, 0) << plot.err;
    const std::string svg = ReadFile(dir().file("paced.svg"));
    size_t marks = 0;
    for (size_t at = svg.find("class='pacing-mark'"); at != std::string::npos;
         at = svg.find("class='pacing-mark'", at + 1))
        ++marks;
    // Each pulse must have exactly one pacing mark, counted by occurrences of the class attribute
    // in the SVG.
    EXPECT_EQ(marks, pulses);
}

}  // namespace
}  // namespace orvo::test
