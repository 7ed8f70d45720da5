// orvoctl record-info, play-record and record: what they print and refuse
// before connecting, what the simulator plays, and the files record writes,
// read back through liborvo_recordings and compared with what the simulator
// played and, for a recording, with the source and its beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>

#include <sys/stat.h>

#include "orvoctl_fixture.h"
#include "recording_files.h"
#include "test_helpers.h"

namespace orvo::test {
namespace {

using orvo::sim::PlayedSample;

// The rate at which samples reach the simulator; every time in these tests becomes a sample index
// by multiplying by it, so a 5 s section is 5 x 40000 = 200000 samples, the "samples a pass" that
// play-record prints.
constexpr double kStreamRate = 40000.0;
// ExpectWrittenIsPlayed allows the written ECG to differ from the played one by this step plus
// 1e-6 mV for floating-point rounding.
constexpr double kMainStepMv = 1.0 / 6400;    // one DAC unit of the main channel
// About 0.0305 mV, the allowed DC difference for EDF+ and CSV output.
constexpr double kDcStepMv = 2000.0 / 65535;  // one DC code
// 1/32 = 0.03125 mV, a little coarser than a DC code, so WFDB outputs are checked with this step
// instead of kDcStepMv.
constexpr double kWfdbDcStepMv = 1.0 / 32;    // the WFDB export keeps 32 units/mV of DC
// Added to the EDF+ beat tolerance in ARecordingIsWrittenWithThePlayedBeats, on top of half a
// stream sample.
constexpr double kEdfAnnotationStepS = 1e-4;  // EDFlib writes onsets in 100 us
// ExpectReleased requires the third output-stage byte to hold this value once orvoctl has ended.
constexpr uint8_t kModeOff = 0x08;

// Shorthand for the path of a file in the shared test data, such as record 100s.
std::string Data(const std::string& name)
{
    return DataPath(name);
}

// Each argument is followed by a space, so the result ends in one; it is used only to label
// SCOPED_TRACE output.
std::string Joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& arg : args)
        line += arg + " ";
    return line;
}

// One orvoctl invocation, the exit code it must end with, and substrings that must each appear in
// its output.
struct CommandCase {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> expected;  // on stdout for exit code 0, else on stderr; "{dir}": the test's directory
};

// ---------------------------------------------------------------------------
// record-info: no device needed

class OrvoctlRecordInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The time column steps by 0.002 s, which record-info reports as 500 samples/s; three rows
        // make 0.006 s.
        WriteText(dir_.file("trace.csv"), "time_s,II (uV),Resp (Ohm)\n0,100,500\n0.002,-250,501\n0.004,75,502\n");
        // Has no header and no time column, so record-info refuses it unless --rate is given;
        // three rows at 250/s make 0.012 s.
        WriteText(dir_.file("plain.csv"), "1.5,2\n-0.5,3\n0.25,4\n");
        // Two segments of two 1-s records each, 10 s apart.
        EdfFileLayout layout;
        // With onsets 0, 1, 12 and 13 and 1-s records, the first two records form segment 0 (0..2
        // s) and the last two segment 1, onset 12 s but at position 2 s when read back to back.
        layout.discontinuous = true;
        // The second signal is the EDF+ annotation channel, which record-info does not count, so
        // it reports 1 signal.
        layout.signals = {EdfSignalLayout{}, EdfSignalLayout{"EDF Annotations", "", -1, 1, -32768, 32767, 30, true}};
        layout.onsets = {0.0, 1.0, 12.0, 13.0};
        // One empty extra TAL per record, so the file holds no annotations beyond the record
        // onsets.
        layout.extraTals = {"", "", "", ""};
        // Sample k of each data record gets the digital value 10 k.
        layout.digital = [](size_t, int64_t k) { return k * 10; };
        WriteBytes(dir_.file("gaps.edf"), BuildEdf(layout));
        // 100s with its signal file cut short.
        WriteText(dir_.file("cut.hea"), "cut 2 360 21600\ncut.dat 212 200 11 1024 995 21537 0 MLII\n"
                                        "cut.dat 212 200 11 1024 1011 -3962 0 V5\n");
        // Format 212 packs the two 12-bit signals of a frame into 3 bytes, so keeping 1000 bytes
        // leaves 333 whole frames of the 21600 the header promises; the refusal test expects
        // exactly that count.
        Bytes data = ReadBytes(Data("100s.dat"));
        data.resize(1000);
        WriteBytes(dir_.file("cut.dat"), data);
    }

    // Runs each case in turn, checks its exit code, and searches stdout for a success and stderr
    // for a failure.
    void Check(const std::vector<CommandCase>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE("orvoctl " + Joined(c.args));
            const ProcessResult result = RunOrvoctl(c.args);
            EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
            const std::string& text = c.exitCode == 0 ? result.out : result.err;
            // Taken by value so that the {dir} substitution below changes a copy, not the case.
            for (std::string expected : c.expected) {
                // Searches again from the start after each replacement, so every {dir} in the
                // string is replaced.
                for (size_t at = expected.find("{dir}"); at != std::string::npos; at = expected.find("{dir}"))
                    expected.replace(at, 5, dir_.path());
                // A substring test: the expected lines may sit anywhere in the output, among lines
                // not listed.
                EXPECT_TRUE(Contains(text, expected))
                    << "expected: " << expected << "\nstdout: " << result.out << "\nstderr: " << result.err;
            }
        }
    }

    // A fresh directory for each test, holding the files SetUp writes.
    TempDir dir_;
};

TEST_F(OrvoctlRecordInfo, ListsFormatSignalsSegmentsAndBeats)
{
    // For gaps.edf the second segment keeps its onset of 12 s but is read at position 2 s, right
    // after the first segment's 2 s.
    Check({
        {{"record-info", Data("100s.hea")},
         0,
         {Data("100s.hea") + ": WFDB, 2 signals, 60.000 s\n", "annotations 75, beats 74\n",
          "signal  name  units  rate/s  samples  seconds  storage  gain  baseline  voltage\n",
          "0       MLII  mV     360     21600    60.000   212      200   1024      yes\n",
          "1       V5    mV     360     21600    60.000   212      200   1024      yes\n"}},
        {{"record-info", Data("100s.hea"), "--annotator", "none"}, 0, {"annotations 0, beats 0\n"}},
        {{"record-info", Data("100s.hea"), "--json"},
         0,
         {"{\n  \"path\": \"" + Data("100s.hea") + "\",\n  \"format\": \"WFDB\",\n  \"seconds\": 60.0,\n",
          "\"annotations\": 75,\n  \"beats\": 74,",
          "\"index\": 1,\n      \"name\": \"V5\",\n      \"units\": \"mV\",\n      \"rate_hz\": 360.0,\n"
          "      \"samples\": 21600,\n      \"seconds\": 60.0,\n      \"storage\": \"212\",\n      \"gain\": 200.0,\n"
          "      \"baseline\": 1024.0,\n      \"voltage\": true\n",
          "\"segments\": [\n    {\n      \"onset_s\": 0.0,\n      \"position_s\": 0.0,\n      \"duration_s\": 60.0\n"}},
        {{"record-info", Data("binformats.hea")},
         0,
         {": WFDB, 10 signals, 2.495 s\n", "0       sig 0, fmt 8    mV     200     499      2.495    8 ",
          "7       sig 7, fmt 311  mV     200     499      2.495    311 ",
          "9       sig 9, fmt 32   mV     200     499      2.495    32 "}},
        {{"record-info", Data("test_edfann.edf")},
         0,
         {": EDF+C, 0 signals, 0.000 s\n", "annotations 856, beats 0\n", "no signals (annotations only)\n"}},
        {{"record-info", Data("test_generator_2.edf")},
         0,
         {": EDF+C, 11 signals, 600.000 s\n", "annotations 2, beats 0\n",
          "3       ECG          uV     200     120000   600.000  EDF 16-bit  32.7675  -0.5      yes\n",
          "8       sine 15 Hz   °      200     120000   600.000  EDF 16-bit  32.7675  -0.5      no\n"}},
        {{"record-info", dir_.file("trace.csv")},
         0,
         {": CSV, 2 signals, 0.006 s\n",
          "0       II    uV     500     3        0.006    CSV      1     0         yes\n",
          "1       Resp  Ohm    500     3        0.006    CSV      1     0         no\n"}},
        {{"record-info", dir_.file("plain.csv"), "--rate", "250", "--units", "V"},
         0,
         {": CSV, 2 signals, 0.012 s\n", "0       signal 0  V      250 "}},
        {{"record-info", dir_.file("gaps.edf")},
         0,
         {": EDF+D, 1 signal, 4.000 s\n", "2 segments, read back to back (--start counts from the position):\n",
          "segment  onset s  position s  duration s\n", "0        0.000    0.000       2.000\n",
          "1        12.000   2.000       2.000\n"}},
    });
}

TEST_F(OrvoctlRecordInfo, RefusesBadFilesAndOptionsNamingThem)
{
    // Exit code 1 marks a file that cannot be read and 2 a usage or option error, and each message
    // names the file or the option.
    Check({
        {{"record-info", dir_.file("cut.hea")},
         1,
         {"orvoctl: cannot read the recording {dir}/cut.hea: {dir}/cut.dat: holds 333 of the 21600 frames"}},
        {{"record-info", dir_.file("missing.edf")},
         1,
         {"cannot read the recording {dir}/missing.edf: {dir}/missing.edf: No such file or directory"}},
        {{"record-info", dir_.file("plain.csv")}, 2, {"no time column; give the sample rate with --rate R (1..100000"}},
        {{"record-info", dir_.file("plain.csv"), "--rate", "0"}, 2, {"--rate must be 1..100000 samples/s, not 0"}},
        {{"record-info", dir_.file("plain.csv"), "--rate", "5", "--units", "mmHg"},
         2,
         {"--units must be one of mV, uV or V, not 'mmHg'"}},
        {{"record-info", Data("100s.hea"), "--annotator", "../x"}, 2, {"--annotator must be a file suffix of 1..15"}},
        {{"record-info"}, 2, {"record-info needs one recording"}},
        {{"record-info", Data("100s.hea"), Data("100s.hea")}, 2, {"record-info needs one recording"}},
        {{"record-info", Data("100s.hea"), "--signal", "0"}, 2, {"unknown option --signal for record-info"}},
    });
}

// ---------------------------------------------------------------------------
// Against the virtual simulator

// Samples of one signal of a written file, read back through the library.
std::vector<double> ReadBack(const std::string& path, int signal)
{
    // A failed open records a non-fatal failure and yields an empty vector, so the callers' size
    // checks then fail as well.
    auto record = Open(path);
    EXPECT_TRUE(record) << path << ": " << ORVORecLastError();
    return record ? ReadAllMillivolts(record.get(), signal) : std::vector<double>{};
}

// The written ECG and DC against what the simulator played, sample by sample.
// unplayed: samples the library may have streamed that never reached a
// device that went away.
void ExpectWrittenIsPlayed(const std::string& path, const std::vector<PlayedSample>& played, double dcStepMv,
                           size_t unplayed = 0)
{
    // Signal 0 of a written file is the ECG and signal 1 the DC channel.
    const std::vector<double> ecg = ReadBack(path, 0);
    const std::vector<double> dc = ReadBack(path, 1);
    ASSERT_GT(ecg.size(), 0u);
    ASSERT_EQ(dc.size(), ecg.size());
    // unplayed lets the file be longer than what the simulator received by up to that many
    // samples; only the played part is compared below.
    ASSERT_GE(played.size() + unplayed, ecg.size()) << "the file holds more than the simulator played";
    size_t mismatches = 0;
    // Compares index by index with no search for lag, so a file that starts one sample late fails.
    for (size_t i = 0; i < std::min(ecg.size(), played.size()); ++i) {
        const double main = orvo::sim::mainCodeToMillivolts(played[i].main);
        const double direct = orvo::sim::dcCodeToMillivolts(played[i].dc);
        // A sample matches only when both channels lie within one step of their own channel plus
        // 1e-6 mV.
        const bool same =
            std::fabs(ecg[i] - main) <= kMainStepMv + 1e-6 && std::fabs(dc[i] - direct) <= dcStepMv + 1e-6;
        // Only the first five mismatches are reported, but all of them are counted for the check
        // below.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << path << " sample " << i << ": " << ecg[i] << ", " << dc[i] << " mV; played " << main
                          << ", " << direct << " mV";
    }
    EXPECT_EQ(mismatches, 0u);
}

// Beat times of source in [start, start + seconds), from the section's start,
// repeated every seconds for passes passes.
std::vector<double> SourceBeats(double start, double seconds, int passes)
{
    auto source = Open(Data("100s.hea"));
    // 100s has 74 beats according to record-info, so a buffer of 200 holds them all;
    // ORVORecGetBeats returns the count it wrote, and the vector is cut down to it.
    std::vector<double> times(200);
    times.resize(static_cast<size_t>(ORVORecGetBeats(source.get(), 0, 200, times.data(), nullptr)));
    std::vector<double> beats;
    // Times are measured from the section start and shifted by one section length per pass; with
    // start 20, seconds 2 and 3 passes, a beat at 21.3 s gives 1.3, 3.3 and 5.3 s.
    for (int pass = 0; pass < passes; ++pass)
        for (double t : times)
            if (t >= start && t < start + seconds)
                beats.push_back(t - start + pass * seconds);
    return beats;
}

void ExpectBeats(const std::string& path, const std::vector<double>& expected, double tolerance)
{
    auto written = Open(path);
    ASSERT_TRUE(written) << ORVORecLastError();
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(written.get(), &info), ORVOREC_OK);
    // The written file must hold exactly as many annotations as expected, not merely at least that
    // many.
    ASSERT_EQ(info.annotationCount, static_cast<int64_t>(expected.size())) << path;
    for (size_t i = 0; i < expected.size(); ++i) {
        ORVORecAnnotation annotation{};
        ASSERT_EQ(ORVORecGetAnnotation(written.get(), static_cast<int64_t>(i), &annotation), ORVOREC_OK);
        EXPECT_NEAR(annotation.onset, expected[i], tolerance) << path << " beat " << i;
        // Each annotation text must contain "N", the label of the normal beats these files carry.
        EXPECT_TRUE(Contains(annotation.text, "N")) << annotation.text;
    }
}

// The played ECG resampled back to the source's rate matches the source
// within 1 % of its range, at no lag.
void ExpectMatchesSource(const std::vector<double>& ecg, double start, double seconds)
{
    constexpr double kSourceRate = 360.0;
    // For example, 5 s gives 1800 samples at 360/s.
    const auto count = static_cast<size_t>(seconds * kSourceRate);
    std::vector<double> back(count);
    // Reads seconds x 40000 samples from ecg (200000 for 5 s), so the caller must pass at least
    // that many.
    ASSERT_EQ(ORVORecResample(ecg.data(), static_cast<int64_t>(seconds * kStreamRate), kStreamRate, back.data(),
                              static_cast<int64_t>(count), kSourceRate),
              ORVOREC_OK);
    auto source = Open(Data("100s.hea"));
    std::vector<double> expected(count);
    // Starts at sample start x 360 of the source, 7200 for a start of 20 s, and must get all count
    // samples.
    ASSERT_EQ(ORVORecReadMillivolts(source.get(), 0, static_cast<int64_t>(start * kSourceRate),
                                    static_cast<int64_t>(count), expected.data(), 0),
              static_cast<int64_t>(count));
    // The tolerance below is taken relative to this peak-to-peak range of the source section.
    const auto [low, high] = std::minmax_element(expected.begin(), expected.end());
    // One filter reach at each end is left out, where the capture has no neighbours.
    const Alignment best = BestAlignment(back, expected, 3, 20);
    // A nonzero lag means the played ECG is offset in time from the source section.
    EXPECT_EQ(best.lag, 0) << "the playback is shifted";
    EXPECT_LT(best.maxError, 0.01 * (*high - *low)) << "range " << *high - *low << " mV";
    // Printed for information only; it does not change the test result.
    std::printf("[ figures  ] played and written, resampled back: largest error %.4f mV, %.2f %% of the range\n",
                best.maxError, 100.0 * best.maxError / (*high - *low));
}

class OrvoctlRecordings : public OrvoctlDeviceTest {
protected:
    // Checks that, after orvoctl has ended, the simulator no longer streams, its output stage is
    // off, and the lock file is gone.
    void ExpectReleased()
    {
        EXPECT_FALSE(sim().streaming());
        EXPECT_EQ(sim().outputStage()[2], kModeOff);
        EXPECT_FALSE(FileExists(LockFile())) << "the lock file stays after orvoctl ended";
    }

    // Runs orvoctl, expects exit code 0 and returns the output for further checks.
    ProcessResult RunOk(const std::vector<std::string>& args)
    {
        SCOPED_TRACE("orvoctl " + Joined(args));
        const ProcessResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result;
    }
};

// A played section that is resampled: the feeder makes about four million
// samples a second, fewer than a fast simulator takes, so these play at the
// device's pace.
class OrvoctlRecordingsRealTime : public OrvoctlRecordings {
protected:
    // Set in the constructor, which runs before SetUp, so the base fixture starts its simulator at
    // device pace.
    OrvoctlRecordingsRealTime() { fast_ = false; }
};

// Wrong values and files are refused before anything reaches the device.
TEST_F(OrvoctlRecordings, RefusesBeforeConnecting)
{
    const std::string hea = Data("100s.hea");
    // Without a writer, opening a FIFO to read it would wait for ever.
    for (const char* fifo : {"fifo.csv", "fifo.txt"})
        ASSERT_EQ(::mkfifo(dir().file(fifo).c_str(), 0600), 0);
    // Every case here fails, so its message is looked for on stderr.
    const std::vector<CommandCase> cases = {
        {{"play-record", hea, "--signal", "II"}, 2, {"has no signal 'II'; its signals are 0 MLII, 1 V5"}},
        {{"play-record", hea, "--start", "60"},
         2,
         {"--start must lie within signal 'MLII' of " + hea + ": 0 to below 60 s, not 60 s"}},
        {{"play-record", hea, "--seconds", "0"}, 2, {"--seconds must be 0.001..10000000 s, not 0"}},
        {{"play-record", Data("test_generator_2.edf"), "--signal", "sine 15 Hz"},
         2,
         {"signal 'sine 15 Hz' of " + Data("test_generator_2.edf") + " is in '°', not a voltage: --force plays"}},
        {{"play-record"}, 2, {"play-record needs one recording"}},
        {{"play-record", dir().file("none.hea")}, 1, {"cannot read the recording {dir}/none.hea"}},
        {{"play", "file", "--file", dir().file("fifo.csv"), "--seconds", "1"},
         1,
         {"cannot read the recording {dir}/fifo.csv: not a regular file"}},
        {{"play", "file", "--file", dir().file("fifo.txt"), "--seconds", "1"},
         1,
         {"cannot read the recording {dir}/fifo.txt: not a regular file"}},
        {{"play", "file", "--file", "/dev/zero", "--seconds", "1"},
         1,
         {"cannot read the recording /dev/zero: not a regular file"}},
        {{"plot", "/dev/zero", "--out", dir().file("z.svg")}, 1, {"/dev/zero: not a regular file"}},
        {{"record", "ecg", "--bpm", "72", "--out", dir().file("x.edf")},
         2,
         {"record needs --seconds S (0.001..10000000 s) or Ctrl-C to end"}},
        {{"record", "ecg", "--seconds", "1"}, 2, {"record needs --out FILE.edf, FILE.hea or FILE.csv"}},
        {{"record", "ecg", "--seconds", "1", "--out", dir().file("x.wav")},
         2,
         {"--out must end in .edf (EDF+), .hea (WFDB) or .csv, not '{dir}/x.wav'"}},
        {{"record", "ecg", "--seconds", "1", "--out", dir().file("a-b.hea")},
         2,
         {"a WFDB record name has only letters"}},
        {{"record", "ecg", "--seconds", "1", "--out", dir().file("no/x.edf")},
         1,
         {"cannot write {dir}/no/x.edf: {dir}/no:"}},
        {{"record", "ecg", "--seconds", "1", "--resp-rate", "20", "--out", dir().file("x.edf")},
         2,
         {"record does not take respiration"}},
        {{"record", "ecg", "--seconds", "1", "--record", dir().file("x.csv"), "--out", dir().file("x.edf")},
         2,
         {"--record does not go with it"}},
        {{"record", "--out", dir().file("x.edf"), "ecg"}, 2, {"record needs the function or the recording first"}},
        {{"record", hea, "--loop", "--out", dir().file("x.edf")},
         2,
         {"record with --loop needs --capture S (0.001..10000000 s)"}},
        {{"play-record", hea, "--fit-baseline", "--strict"}, 2, {"--fit-baseline and --strict do not go together"}},
        {{"record", "ecg", "--seconds", "1", "--capture-rate", "300", "--out", dir().file("x.edf")},
         2,
         {"--capture-rate must be a multiple of 10 that divides 40000"}},
        {{"play", "ecg", "--seconds", "1", "--record", dir().file("x.wav")},
         2,
         {"--record must end in .edf (EDF+), .hea (WFDB) or .csv, not '{dir}/x.wav'"}},
        {{"record", hea, "--bpm", "60", "--out", dir().file("x.edf")}, 2, {"unknown option --bpm for record"}},
    };
    // Unlike Check, this loop looks only for the first expected string of each case.
    for (const auto& c : cases) {
        SCOPED_TRACE("orvoctl " + Joined(c.args));
        const ProcessResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        std::string expected = c.expected.front();
        for (size_t at = expected.find("{dir}"); at != std::string::npos; at = expected.find("{dir}"))
            expected.replace(at, 5, dir().path());
        EXPECT_TRUE(Contains(result.err, expected)) << "expected: " << expected << "\nstderr: " << result.err;
    }
    // Covers every case above together: not a single command reached the simulator.
    EXPECT_EQ(sim().counters().commands, 0u) << "nothing was sent to the device";
    // None of the refused record commands may leave a partial output file.
    EXPECT_FALSE(FileExists(dir().file("x.edf")));
}

// A section played once ends by itself; resampled back it is the source.
TEST_F(OrvoctlRecordingsRealTime, PlayRecordPlaysTheSectionOnceResampled)
{
    const ProcessResult result =
        RunOk({"play-record", Data("100s.hea"), "--signal", "MLII", "--start", "20", "--seconds", "5"});
    EXPECT_TRUE(Contains(result.out, "played MLII of " + Data("100s.hea") + ", 20..25 s on " + dir().file("ttyACM0")))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "resampled from 360 to 40000 samples/s (200000 samples a pass)")) << result.out;
    const auto played = sim().samples();
    // 5 s at 40000 samples/s is 200000 samples; fewer would mean the section was cut short.
    ASSERT_GE(played.size(), 200000u);
    // Allows two batches of 700 samples beyond the section; more would mean the playback did not
    // stop at its end.
    EXPECT_LT(played.size(), 200000u + 2 * 700) << "it ended with the section";
    std::vector<double> ecg;
    // Only the main channel is converted, and only the section's 200000 samples.
    for (size_t i = 0; i < 200000; ++i)
        ecg.push_back(orvo::sim::mainCodeToMillivolts(played[i].main));
    ExpectMatchesSource(ecg, 20.0, 5.0);
    ExpectReleased();
}

// With --loop the section repeats until Ctrl-C. The player takes the sample
// at the integer part of rate x t, t a running sum: now and then a pass
// plays the neighbour of a sample, or a value one DAC unit off.
TEST_F(OrvoctlRecordings, PlayRecordLoopsUntilInterrupted)
{
    // A 0.5 s section at 40000/s makes passes of 20000 samples.
    auto child = Start({"play-record", Data("100s.hea"), "--start", "30", "--seconds", "0.5", "--loop"});
    // Waits for three passes, 60000 samples, so passes two and three can be compared with the ones
    // before them.
    WaitForPlayed(3 * 20000);
    child->Signal(SIGINT);
    const ProcessResult result = child->Wait();
    // 130 is 128 plus the number of SIGINT, the exit code orvoctl gives when interrupted.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_TRUE(Contains(result.out, "(interrupted)")) << result.out;
    const auto played = sim().samples();
    auto same = [](const PlayedSample& a, const PlayedSample& b) {
        return std::abs(a.main - b.main) <= 1 && a.dc == b.dc;
    };
    size_t differing = 0;
    // Compares samples 20001..59999 with the pass before; starting at 1 keeps i - 1 valid, and i +
    // 1 stays below the 60000 samples played.
    for (size_t i = 1; i < 2 * 20000; ++i) {
        const PlayedSample& again = played[i + 20000];
        // A sample counts as differing only when it matches none of the earlier pass's sample at
        // the same index or its two neighbours, each within one DAC unit and with an equal DC
        // code.
        if (!same(again, played[i]) && !same(again, played[i - 1]) && !same(again, played[i + 1]))
            ++differing;
    }
    EXPECT_EQ(differing, 0u) << "the later passes repeat the first";
    ExpectReleased();
}

// What record writes is what the simulator played: every format, from an
// output function and from a recording.
TEST_F(OrvoctlRecordings, WrittenFilesHoldWhatTheSimulatorPlayed)
{
    struct Case {
        std::string out;
        std::vector<std::string> args;
        double dcStepMv;
    };
    // The three paced cases differ only in format, so the same signal is checked through EDF+,
    // WFDB and CSV; WFDB alone keeps the coarser DC step.
    const std::vector<Case> cases = {
        {"paced.edf",
         {"ecg", "--bpm", "120", "--qt", "300", "--pacing-amplitude", "20", "--pacing-width", "2", "--seconds", "1"},
         kDcStepMv},
        {"paced.hea",
         {"ecg", "--bpm", "120", "--qt", "300", "--pacing-amplitude", "20", "--pacing-width", "2", "--seconds", "1"},
         kWfdbDcStepMv},
        {"paced.csv",
         {"ecg", "--bpm", "120", "--qt", "300", "--pacing-amplitude", "20", "--pacing-width", "2", "--seconds", "1"},
         kDcStepMv},
        {"table.edf", {"iec251", "--index", "3", "--loop", "off", "--dc-offset", "100"}, kDcStepMv},
        {"section.csv", {Data("100s.hea"), "--signal", "V5", "--start", "5", "--seconds", "2"}, kDcStepMv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // Cleared before each run so that every file is compared only with the samples played by
        // its own run.
        sim().clearSamples();
        std::vector<std::string> args = {"record"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // --out goes last, after the function or recording that must come first.
        args.insert(args.end(), {"--out", dir().file(c.out)});
        const ProcessResult result = RunOk(args);
        EXPECT_TRUE(Contains(result.out, "samples/s, ECG and DC in mV) to " + dir().file(c.out))) << result.out;
        ExpectWrittenIsPlayed(dir().file(c.out), sim().samples(), c.dcStepMv);
        ExpectReleased();
    }
}

// A played section of record 100, written with its beats: the WFDB export
// and the EDF+ export carry the beats of 20..30 s at their times in the
// output; the ECG resampled back is the source.
TEST_F(OrvoctlRecordingsRealTime, ARecordingIsWrittenWithThePlayedBeats)
{
    // The beats of 20..30 s, measured from 20 s; both outputs must carry exactly these.
    const std::vector<double> beats = SourceBeats(20.0, 10.0, 1);
    ASSERT_GT(beats.size(), 5u);
    for (const std::string out : {"played.hea", "played.edf"}) {
        SCOPED_TRACE(out);
        sim().clearSamples();
        const ProcessResult result = RunOk({"record", Data("100s.hea"), "--signal", "MLII", "--start", "20",
                                            "--seconds", "10", "--out", dir().file(out)});
        // The count orvoctl prints must equal the number of source beats in the section.
        EXPECT_TRUE(Contains(result.out, "with " + std::to_string(beats.size()) + " played beats")) << result.out;
        const bool wfdb = out == "played.hea";
        ExpectWrittenIsPlayed(dir().file(out), sim().samples(), wfdb ? kWfdbDcStepMv : kDcStepMv);
        // WFDB beat times may be off by half a stream sample (12.5 us); EDF+ also allows 100 us
        // for the resolution of its onsets.
        ExpectBeats(dir().file(out), beats, wfdb ? 0.5 / kStreamRate : kEdfAnnotationStepS + 0.5 / kStreamRate);
        ExpectMatchesSource(ReadBack(dir().file(out), 0), 20.0, 10.0);
        ExpectReleased();
    }
    // The WFDB export writes the beats to a .atr file and the samples to a .dat file beside the
    // .hea.
    EXPECT_TRUE(FileExists(dir().file("played.atr")));
    EXPECT_TRUE(FileExists(dir().file("played.dat")));
}

TEST_F(OrvoctlRecordings, ALoopedSectionRepeatsItsBeatsWithEveryPass)
{
    const ProcessResult result = RunOk({"record", Data("100s.hea"), "--start", "20", "--seconds", "2", "--loop",
                                        "--capture", "5", "--out", dir().file("looped.hea")});
    // 5 s is 200000 samples; 200000 / 700 is 285.7, so 286 batches give 200200.
    constexpr int64_t kCaptured = 200200;  // 5 s, rounded up to whole batches of 700
    // Three passes of 2 s cover 6 s, more than the 5 s captured; the beats past the capture are
    // dropped below.
    std::vector<double> beats = SourceBeats(20.0, 2.0, 3);
    // A beat counts as captured only when its time, rounded to a stream sample, falls below
    // kCaptured.
    beats.erase(
        std::remove_if(beats.begin(), beats.end(), [](double t) { return std::llround(t * kStreamRate) >= kCaptured; }),
        beats.end());
    ASSERT_GT(beats.size(), 4u);
    ExpectBeats(dir().file("looped.hea"), beats, 0.5 / kStreamRate);
    // The capture length, not the section or pass length, sets how many samples the file holds.
    EXPECT_EQ(ReadBack(dir().file("looped.hea"), 0).size(), static_cast<size_t>(kCaptured));
    ExpectReleased();
}

// A device that asks in real time, so that a signal or an unplug lands while
// the capture runs.

TEST_F(OrvoctlRecordingsRealTime, CtrlCAndALostDeviceKeepWhatWasCaptured)
{
    // 300 s is far longer than the test waits, so only SIGINT ends this run.
    auto interrupted = Start({"record", "ecg", "--bpm", "90", "--seconds", "300", "--out", dir().file("int.hea")});
    // 8000 samples is 0.2 s of playback, enough for a capture to be under way.
    WaitForPlayed(8000);
    interrupted->Signal(SIGINT);
    const ProcessResult result = interrupted->Wait();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    // orvoctl must write its capture and exit within 5 s of the signal.
    EXPECT_LT(interrupted->SecondsFromSignalToExit(), 5.0);
    std::printf("[ figures  ] SIGINT: record stopped, wrote its capture and exited %.3f s after it\n",
                interrupted->SecondsFromSignalToExit());
    EXPECT_TRUE(Contains(result.out, "(interrupted)")) << result.out;
    const size_t written = ReadBack(dir().file("int.hea"), 0).size();
    // Waits for the simulator's sample count to catch up with the file before comparing the two
    // exactly.
    EXPECT_TRUE(sim().waitUntil([&] { return sim().sampleCount() >= written; }, 5000));
    EXPECT_EQ(written, sim().sampleCount()) << "every sample played is written";
    ExpectWrittenIsPlayed(dir().file("int.hea"), sim().samples(), kWfdbDcStepMv);
    ExpectReleased();

    sim().clearSamples();
    // Gives no --seconds, and record 100s lasts 60 s, so this run is still going when the
    // simulator is unplugged.
    auto lost = Start({"record", Data("100s.hea"), "--out", dir().file("lost.edf")});
    WaitForPlayed(8000);
    sim().unplug();
    const ProcessResult unplugged = lost->Wait();
    // A lost device ends with exit code 1, and the message names the device path and what was
    // kept.
    EXPECT_EQ(unplugged.exitCode, 1);
    EXPECT_TRUE(Contains(unplugged.err, dir().file("ttyACM0"))) << unplugged.err;
    EXPECT_TRUE(Contains(unplugged.err, "kept ")) << unplugged.err;
    EXPECT_FALSE(FileExists(LockFile()));
    // At least the 8000 samples played before the unplug must be in the file.
    EXPECT_GE(ReadBack(dir().file("lost.edf"), 0).size(), 8000u);
    // Up to two batches of 700 samples may have been streamed and written without being played
    // before the device went away.
    ExpectWrittenIsPlayed(dir().file("lost.edf"), sim().samples(), kDcStepMv, 2 * 700);
}

}  // namespace
}  // namespace orvo::test
