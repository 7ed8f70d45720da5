// Running sequences on the virtual simulator: what liborvo streamed is in
// the report's recording (read back through liborvo_recordings) with every
// annotation, the rhythm steps as their strips and the function steps as
// liborvo's own functions, the beats found by the tests' detector in that
// recording; a run stopped or without a device says so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "beat_scoring.h"
#include "qrs_detector.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

// The rate of the device stream and of the report's recording: 27 s of steps give 27 × 40000 =
// 1,080,000 samples, and the literal 40000 in the sample windows below is this rate, so `12 *
// 40000` is the 12 s point.
constexpr double kStreamRate = 40000.0;

// Lets a unique_ptr release a parsed or loaded sequence through ORVORhySequenceFree.
struct SequenceFree {
    void operator()(ORVORhySequence* sequence) const { ORVORhySequenceFree(sequence); }
};
using SequencePtr = std::unique_ptr<ORVORhySequence, SequenceFree>;

// Lets a unique_ptr close an opened recording through ORVORecClose.
struct RecordClose {
    void operator()(ORVORecord* record) const { ORVORecClose(record); }
};
using RecordPtr = std::unique_ptr<ORVORecord, RecordClose>;

// On a parse failure the check fails with the library's last error but the test goes on; the
// returned pointer is then null.
SequencePtr Parse(const std::string& json)
{
    SequencePtr sequence(ORVORhySequenceParse(json.c_str(), "test"));
    EXPECT_TRUE(sequence) << ORVORhyLastError();
    return sequence;
}

// Reads the whole file into a string; if the file cannot be opened the string is empty, so the
// `find` checks on it fail instead of crashing.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sizes the vector from the signal's length and reads it from sample 0, expecting the call to
// return exactly that many samples.
std::vector<double> ReadSignal(ORVORecord* record, int signal)
{
    ORVORecSignalInfo info{};
    EXPECT_EQ(ORVORecGetSignalInfo(record, signal, &info), ORVOREC_OK);
    std::vector<double> samples(static_cast<size_t>(info.length));
    EXPECT_EQ(ORVORecReadMillivolts(record, signal, 0, info.length, samples.data(), 0), info.length);
    return samples;
}

// Fetches annotations by index 0 to annotationCount - 1, in the recording's order.
std::vector<ORVORecAnnotation> ReadAnnotations(ORVORecord* record)
{
    ORVORecInfo info{};
    EXPECT_EQ(ORVORecGetInfo(record, &info), ORVOREC_OK);
    std::vector<ORVORecAnnotation> annotations(static_cast<size_t>(info.annotationCount));
    for (size_t i = 0; i < annotations.size(); ++i)
        EXPECT_EQ(ORVORecGetAnnotation(record, static_cast<int64_t>(i), &annotations[i]), ORVOREC_OK);
    return annotations;
}

// The played steps last 6 + 6 + 2 + 2 × 4 + 5 = 27 s. The sine lies at 12–14 s, the paced repeats
// at 14–22 s and the function ECG at 22–27 s. The mark plays no time, so six steps count as
// played.
const char* const kSequence = R"({
  "name": "mixed",
  "description": "rhythms and functions",
  "steps": [
    {"mark": "start"},
    {"rhythm": "sinus", "bpm": 90, "seconds": 6},
    {"rhythm": "afib_coarse", "bpm": 110, "seconds": 6},
    {"function": "sine", "frequency_hz": 10, "amplitude_mv": 2, "seconds": 2},
    {"repeat": 2, "steps": [
      {"rhythm": "paced_ventricular", "bpm": 75, "seconds": 4, "label": "paced"}
    ]},
    {"function": "ecg", "bpm": 120, "seconds": 5}
  ]
})";

// Each test starts from a connected simulator that ORVOReset has put back to its reset state; dir_
// is a temporary folder that holds the reports.
class SequenceRun : public ConnectedTest {
protected:
    void SetUp() override
    {
        ConnectedTest::SetUp();
        ORVOReset();
    }
    TempDir dir_;
};

TEST_F(SequenceRun, ReportHoldsWhatWasStreamedWithEveryAnnotation)
{
    const SequencePtr sequence = Parse(kSequence);
    ORVORhyRunOptions options{};
    const std::string report = dir_.file("report");
    options.reportDirectory = report.c_str();
    ORVORhyRunResult result{};
    ASSERT_EQ(ORVORhyRunSequence(sequence.get(), &options, &result), ORVORHY_OK) << ORVORhyLastError();
    EXPECT_EQ(result.stepsPlayed, 6);
    // 27 s is the sum of the step durations in kSequence.
    EXPECT_DOUBLE_EQ(result.seconds, 27.0);
    EXPECT_EQ(std::string(result.reportPath), report + "/index.html");
    EXPECT_FALSE(ORVOIsPlaying());

    RecordPtr wfdb(ORVORecOpen((report + "/recording.hea").c_str(), nullptr));
    ASSERT_TRUE(wfdb) << ORVORecLastError();
    const std::vector<double> ecg = ReadSignal(wfdb.get(), 0);
    const std::vector<double> dc = ReadSignal(wfdb.get(), 1);
    // Only whole seconds are streamed here, so the recording holds exactly 27 s of samples with no
    // partial sample.
    ASSERT_EQ(ecg.size(), static_cast<size_t>(27 * kStreamRate));
    const auto annotations = ReadAnnotations(wfdb.get());
    EXPECT_EQ(static_cast<int64_t>(annotations.size()), result.annotations);

    // The rhythm steps are their strip: 12 s of sinus then AF, rendered alone.
    const StripPtr strip = RhythmStrip("sinus", {{"bpm", 90}}, 6.0);
    const ORVORhySettings af = RhythmSettings("afib_coarse", {{"bpm", 110}});
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("afib_coarse"), &af, 6.0), ORVORHY_OK);
    // `rendered` covers only the 12 s strip, so only the rhythm steps are compared. A sample may
    // match the rendered one or the one before it (a one-sample lag), within 1/6400 mV plus
    // rounding.
    const std::vector<double> rendered = RenderMain(strip.get(), kStreamRate);
    for (size_t i = 1; i < rendered.size(); ++i)
        ASSERT_TRUE(std::fabs(ecg[i] - rendered[i]) < 1.0 / 6400 + 1e-9 ||
                    std::fabs(ecg[i] - rendered[i - 1]) < 1.0 / 6400 + 1e-9)
            << i;
    const auto stripAnnotations = AnnotationsOf(strip.get());
    // Counts strip annotations that have a recording annotation with the same code within half a
    // sample, so every onset must land on the sample the strip puts it at.
    size_t matched = 0;
    for (const auto& a : stripAnnotations)
        for (const auto& b : annotations)
            matched += a.code == b.code && std::fabs(a.onset - b.onset) < 0.5 / kStreamRate;
    EXPECT_EQ(matched, stripAnnotations.size());

    // The sine step: liborvo's 10 Hz, 2 mV peak-to-peak, from 12 s on.
    const auto [low, high] = std::minmax_element(ecg.begin() + 12 * 40000, ecg.begin() + 14 * 40000);
    EXPECT_NEAR(*high - *low, 2.0, 0.01);
    // 10 Hz for 2 s gives 20 cycles with two sign changes each, hence 40 within one.
    int crossings = 0;
    for (size_t i = 12 * 40000 + 1; i < 14 * 40000; ++i)
        crossings += (ecg[i - 1] < 0) != (ecg[i] < 0);
    EXPECT_NEAR(crossings, 40, 1);

    // Every beat of the recording (rhythm and function steps) is found in it;
    // the sine step has none to find.
    const std::vector<double> detected = DetectQrs(AverageDown(ecg, kStreamRate, kDetectorRate));
    // Each window skips the first second while the detector learns. The second window restarts 1 s
    // after the sine ends at 14 s and stops half a second before the 27 s end, so the sine's steep
    // slopes are never scored.
    for (const auto& [from, to] : {std::pair{1.0, 12.0}, std::pair{15.0, 26.5}}) {
        const Score score = ScoreBeats(BeatTimes(annotations), detected, from, to);
        EXPECT_GE(score.Sensitivity(), 0.99) << score.Describe();
        EXPECT_GE(score.PositivePredictivity(), 0.99) << score.Describe();
    }

    // Pacing pulses only during the paced steps, one per paced beat.
    int pulses = 0;
    // Counts rising crossings of 2.5 on the second signal, one per pacing pulse.
    for (size_t i = 1; i < dc.size(); ++i)
        pulses += dc[i] > 2.5 && dc[i - 1] <= 2.5;
    // Code 12 marks paced beats: 75/min for 4 s is 5 beats, twice over makes 10.
    int paced = 0;
    for (const auto& a : annotations)
        paced += a.code == 12;
    EXPECT_EQ(pulses, paced);
    EXPECT_EQ(paced, 10);

    // Marks, function notes and rhythm labels.
    std::vector<std::string> notes;
    // Codes 22 and 28 carry text; the list fixes their order: the mark, each rhythm's label, each
    // function note, and the function ECG's own rhythm label.
    for (const auto& a : annotations)
        if (a.code == 22 || a.code == 28)
            notes.push_back(a.text);
    const std::vector<std::string> expected = {"\" start",        "+ (N", "+ (AFIB", "\" function sine", "+ (P",
                                               "\" function ecg", "+ (N"};
    EXPECT_EQ(notes, expected);

    // The other files.
    RecordPtr edf(ORVORecOpen((report + "/recording.edf").c_str(), nullptr));
    ASSERT_TRUE(edf) << ORVORecLastError();
    // EDF stores whole records of 700 samples, so the count rounds up: 1,080,000 / 700 = 1542.86,
    // which gives 1543 records and 1,080,100 samples.
    const size_t edfSamples = ReadSignal(edf.get(), 0).size();  // whole data records of 700
    EXPECT_EQ(edfSamples, (ecg.size() + 699) / 700 * 700);
    const std::string csv = ReadText(report + "/annotations.csv");
    // One line per annotation plus one header line.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), result.annotations + 1);
    const std::string html = ReadText(report + "/index.html");
    for (const char* part : {"mixed", "afib_coarse", "frequency_hz=10", "paced", "step-006.svg", "complete"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    // One SVG per played step, step-001 to step-006.
    for (int step = 1; step <= 6; ++step) {
        char name[32];
        std::snprintf(name, sizeof name, "/step-%03d.svg", step);
        EXPECT_NE(ReadText(report + name).find("<svg"), std::string::npos) << name;
    }
}

// A rhythm longer than a minute plays in parts; the recording goes on
// across the break as one strip.
TEST_F(SequenceRun, LongRhythmPlaysInPartsThatJoin)
{
    // 65 s exceeds one minute, so this rhythm is played in parts.
    const SequencePtr sequence = Parse(R"({"name": "long", "steps": [{"rhythm": "sinus", "bpm": 75, "seconds": 65}]})");
    ORVORhyRunOptions options{};
    const std::string report = dir_.file("long");
    options.reportDirectory = report.c_str();
    ASSERT_EQ(ORVORhyRunSequence(sequence.get(), &options, nullptr), ORVORHY_OK) << ORVORhyLastError();
    RecordPtr wfdb(ORVORecOpen((report + "/recording.hea").c_str(), nullptr));
    ASSERT_TRUE(wfdb);
    const std::vector<double> ecg = ReadSignal(wfdb.get(), 0);
    // The parts must join into the one 65 s strip rendered alone, sample for sample up to a
    // one-sample lag.
    const StripPtr strip = RhythmStrip("sinus", {{"bpm", 75}}, 65.0);
    const std::vector<double> rendered = RenderMain(strip.get(), kStreamRate);
    ASSERT_EQ(ecg.size(), rendered.size());
    // Only 59–61 s is compared, the two seconds around the break at 60 s.
    for (size_t i = 59 * 40000; i < 61 * 40000; ++i)
        ASSERT_TRUE(std::fabs(ecg[i] - rendered[i]) < 1.0 / 6400 + 1e-9 ||
                    std::fabs(ecg[i] - rendered[i - 1]) < 1.0 / 6400 + 1e-9)
            << i;
}

// The shipped tall-T-wave sequence: its recording holds the set beats, which
// the tests' detector still separates from T waves up to 0.8 mV.
TEST_F(SequenceRun, ShippedTallTWaveSequenceRecordsItsBeats)
{
    SequencePtr sequence(ORVORhySequenceLoad(ORVORHY_SEQUENCES "/tall-t-wave-rejection.json"));
    ASSERT_TRUE(sequence) << ORVORhyLastError();
    ORVORhyRunOptions options{};
    const std::string report = dir_.file("tall-t");
    options.reportDirectory = report.c_str();
    ORVORhyRunResult result{};
    ASSERT_EQ(ORVORhyRunSequence(sequence.get(), &options, &result), ORVORHY_OK) << ORVORhyLastError();
    // 80/min for 15 s is 20 beats per step, and there are seven steps.
    EXPECT_EQ(result.beats, 7 * 20);  // 80/min, seven steps of 15 s
    RecordPtr wfdb(ORVORecOpen((report + "/recording.hea").c_str(), nullptr));
    ASSERT_TRUE(wfdb) << ORVORecLastError();
    const std::vector<double> detected = DetectQrs(AverageDown(ReadSignal(wfdb.get(), 0), kStreamRate, kDetectorRate));
    // Only the first minute is scored; it starts after the detector's 1 s of learning.
    const Score score = ScoreBeats(BeatTimes(ReadAnnotations(wfdb.get())), detected, 1.0, 60.0);
    EXPECT_GE(score.Sensitivity(), 0.99) << score.Describe();
    EXPECT_GE(score.PositivePredictivity(), 0.99) << score.Describe();
    EXPECT_NEAR(score.detectedRate, 80.0, 1.0);
}

// Counts its calls through `user` and returns 1, which stops the run, once 2 s have played; before
// that it returns 0 to let the run go on.
int StopAfterTwoSeconds(const ORVORhyProgress* progress, void* user)
{
    auto* calls = static_cast<int*>(user);
    ++*calls;
    EXPECT_LE(progress->seconds, progress->totalSeconds);
    EXPECT_EQ(progress->stepCount, 2);
    return progress->seconds >= 2.0 ? 1 : 0;
}

TEST_F(SequenceRun, ProgressCallbackStopsTheRunAndTheReportSaysSo)
{
    // In fast mode the run could finish between callbacks; real time gives more than ten calls
    // before the 2 s stop.
    sim().setFast(false);  // real time, so that the callback sees the run go by
    const SequencePtr sequence = Parse(
        R"({"name": "stopped", "steps": [{"function": "ecg", "seconds": 30}, {"rhythm": "sinus", "seconds": 5}]})");
    ORVORhyRunOptions options{};
    const std::string report = dir_.file("stopped");
    options.reportDirectory = report.c_str();
    int calls = 0;
    options.progress = StopAfterTwoSeconds;
    options.user = &calls;
    ORVORhyRunResult result{};
    EXPECT_EQ(ORVORhyRunSequence(sequence.get(), &options, &result), ORVORHY_E_STOPPED);
    EXPECT_GT(calls, 10);
    // The stop falls inside the 30 s first step, so no step counts as played.
    EXPECT_EQ(result.stepsPlayed, 0);
    EXPECT_GE(result.seconds, 2.0);
    EXPECT_LT(result.seconds, 30.0);
    EXPECT_FALSE(ORVOIsPlaying());
    EXPECT_NE(ReadText(report + "/index.html").find("stopped during step 1"), std::string::npos);
    RecordPtr wfdb(ORVORecOpen((report + "/recording.hea").c_str(), nullptr));
    ASSERT_TRUE(wfdb) << ORVORecLastError();
    // The recording ends where the run stopped: its length is the seconds reached at 40000
    // samples/s, within half a sample.
    EXPECT_NEAR(static_cast<double>(ReadSignal(wfdb.get(), 0).size()), result.seconds * kStreamRate, 0.5);
}

// What a neighbour plants in a report folder while the run plays, in the
// place of a file the report writes at the end.
struct Planted {
    // The report file name to take the place of.
    const char* file;
    // True plants a FIFO, false a symbolic link to the victim file in the folder that holds the
    // report folder.
    bool fifo;  // else a link to a file of the victim's
};

// Called on each progress report. It plants only while nothing exists at the path, so it plants
// once and never replaces a file the report has already written. It returns 0, so the run is never
// stopped.
int PlantOnce(const ORVORhyProgress*, void* user)
{
    const auto* plant = static_cast<std::pair<Planted, std::string>*>(user);
    const std::string path = plant->second + "/" + plant->first.file;
    if (::access(path.c_str(), F_OK) != 0) {
        if (plant->first.fifo)
            EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
        else
            EXPECT_EQ(::symlink((plant->second + "/../victim").c_str(), path.c_str()), 0);
    }
    return 0;
}

// Each case must end in ORVORHY_E_WRITE, with an error that names the planted file and a victim
// file still reading "keep".
TEST_F(SequenceRun, ReportFilesAreNeverWrittenThroughWhatANeighbourPlants)
{
    const Planted cases[] = {{"annotations.csv", false},
                             {"annotations.csv", true},
                             {"index.html", false},
                             {"index.html", true},
                             {"step-001.svg", false}};
    const SequencePtr sequence = Parse(R"({"name": "planted", "steps": [{"rhythm": "sinus", "seconds": 3}]})");
    for (const Planted& planted : cases) {
        SCOPED_TRACE(std::string(planted.file) + (planted.fifo ? " as a FIFO" : " as a link"));
        const std::string report = dir_.file(std::string("report-") + planted.file + (planted.fifo ? "-fifo" : ""));
        // The victim is rewritten before each case, so every case checks its own run.
        std::ofstream(dir_.file("victim")) << "keep";
        std::pair<Planted, std::string> plant{planted, report};
        ORVORhyRunOptions options{};
        options.reportDirectory = report.c_str();
        options.progress = PlantOnce;
        options.user = &plant;
        ORVORhyRunResult result{};
        EXPECT_EQ(ORVORhyRunSequence(sequence.get(), &options, &result), ORVORHY_E_WRITE);
        EXPECT_NE(std::string(ORVORhyLastError()).find(planted.file), std::string::npos) << ORVORhyLastError();
        EXPECT_EQ(ReadText(dir_.file("victim")), "keep");
    }
}

// The rows of a CSV file as RFC 4180 reads them (quoted fields, "" for a quote).
std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    // Starts with one row holding one empty field. Inside quotes, a doubled quote adds one quote
    // character, and a comma or newline does not split. A newline that ends the text adds no empty
    // row. Example: `a,"b""c"` gives the fields `a` and `b"c`.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            rows.back().back() += text[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            rows.back().emplace_back();
        else if (c == '\n' && !quoted && i + 1 < text.size())
            rows.emplace_back(1);
        else if (c != '\n')
            rows.back().back() += c;
    }
    return rows;
}

// Ventricular fibrillation before a function step and at the end of the
// sequence: both episodes are closed in the recording (the last on its last
// sample); annotations.csv is CSV: six fields a row, a note's mnemonic and a
// mark with a comma and quotes among them.
TEST_F(SequenceRun, EveryFibrillationIsClosedAndTheAnnotationsAreCsv)
{
    // vf_coarse plays 0–2 s, the sine 2–3 s and vf_fine 3–5 s, so one episode ends at a function
    // step and one at the end of the sequence.
    const SequencePtr sequence = Parse(R"({"name": "vf", "steps": [{"mark": "a \"quoted\", mark"},
        {"rhythm": "vf_coarse", "seconds": 2}, {"function": "sine", "seconds": 1},
        {"rhythm": "vf_fine", "seconds": 2}]})");
    ORVORhyRunOptions options{};
    const std::string report = dir_.file("vf");
    options.reportDirectory = report.c_str();
    ORVORhyRunResult result{};
    ASSERT_EQ(ORVORhyRunSequence(sequence.get(), &options, &result), ORVORHY_OK) << ORVORhyLastError();
    RecordPtr wfdb(ORVORecOpen((report + "/recording.hea").c_str(), nullptr));
    ASSERT_TRUE(wfdb) << ORVORecLastError();
    std::vector<std::pair<std::string, double>> episodes;
    for (const auto& a : ReadAnnotations(wfdb.get()))
        if (a.code == 32 || a.code == 33)
            episodes.emplace_back(ORVORecAnnotationCodeName(a.code), a.onset);
    // Codes 32 and 33 are named "[" and "]". The last episode closes on the final sample, (5 ×
    // 40000 − 1) / 40000 = 4.999975 s.
    const std::vector<std::pair<std::string, double>> expected = {
        {"[", 0.0}, {"]", 2.0}, {"[", 3.0}, {"]", (5 * kStreamRate - 1) / kStreamRate}};
    EXPECT_EQ(episodes, expected);

    const auto rows = CsvRows(ReadText(report + "/annotations.csv"));
    ASSERT_EQ(static_cast<int64_t>(rows.size()), result.annotations + 1);
    bool noteSeen = false;
    for (const auto& row : rows) {
        // Every row has six fields: field 2 is the code, field 3 its mnemonic and field 5 the
        // text. The mark's row must carry a `"` mnemonic and keep its comma and quotes intact.
        ASSERT_EQ(row.size(), 6u) << row[0];
        if (row[2] == "22" && row[5] == "a \"quoted\", mark")
            noteSeen = row[3] == "\"";
    }
    EXPECT_TRUE(noteSeen);
    // The file ends with the row that closes the last fibrillation.
    EXPECT_EQ(rows.back()[3], "]");
}

// Without the ConnectedTest fixture no simulator is connected, so the run must fail before any
// step plays, with an error that mentions "connected".
TEST(SequenceRunWithoutDevice, FailsBeforePlaying)
{
    const SequencePtr sequence = Parse(R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 1}]})");
    ORVORhyRunResult result{};
    EXPECT_EQ(ORVORhyRunSequence(sequence.get(), nullptr, &result), ORVORHY_E_DEVICE);
    EXPECT_NE(std::string(ORVORhyLastError()).find("connected"), std::string::npos);
    EXPECT_EQ(result.stepsPlayed, 0);
}

}  // namespace
