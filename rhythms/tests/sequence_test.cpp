// Reading sequence files: loops expanded, marks placed and carried as
// labels, steps timed, values as given; every kind of mistake refused with
// the file, the step and the key named; the shipped sequences read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "orvo_rhythms.h"
#include "temp_dir.h"

namespace {

// Deleter for SequencePtr: the unique_ptr hands a parsed sequence to ORVORhySequenceFree when it
// leaves scope, so nothing leaks when an ASSERT ends a test early.
struct SequenceFree {
    void operator()(ORVORhySequence* sequence) const { ORVORhySequenceFree(sequence); }
};
using SequencePtr = std::unique_ptr<ORVORhySequence, SequenceFree>;

// Uses EXPECT rather than ASSERT, so a failed read records the library's last error and still
// returns the value-initialised info. The caller's string and number checks then fail instead of
// the test stopping.
ORVORhyStepInfo Step(const ORVORhySequence* sequence, int index)
{
    ORVORhyStepInfo info{};
    EXPECT_EQ(ORVORhySequenceGetStep(sequence, index, &info), ORVORHY_OK) << ORVORhyLastError();
    return info;
}

// A mark adds no step of its own; it labels every later step until the next mark. A step's own
// "label" replaces the mark for that step only. The repeat of two expands its two inner steps
// twice, so the six steps are the sinus step, four steps from the loop and the iec227 step, with
// two marks.
TEST(Sequence, LoopsMarksAndTablesMakeTheTimedSteps)
{
    const char* json = R"({
      "name": "demo", "description": "what it is",
      "steps": [
        {"mark": "warm up"},
        {"rhythm": "sinus", "bpm": 72, "qt_correction": "fridericia", "seconds": 10},
        {"repeat": 2, "steps": [
          {"rhythm": "afib_coarse", "seconds": 5, "label": "AF",
           "artifacts": [{"type": "muscle", "amplitude_mv": 0.05, "start_s": 1, "seconds": 2}]},
          {"function": "sine", "frequency_hz": 10, "amplitude_mv": 1, "seconds": 2}
        ]},
        {"mark": "tables"},
        {"function": "iec227", "special_waveform": 3}
      ]})";
    SequencePtr sequence(ORVORhySequenceParse(json, "demo.json"));
    ASSERT_TRUE(sequence) << ORVORhyLastError();
    ORVORhySequenceInfo info{};
    ASSERT_EQ(ORVORhySequenceGetInfo(sequence.get(), &info), ORVORHY_OK);
    EXPECT_STREQ(info.name, "demo");
    EXPECT_STREQ(info.description, "what it is");
    EXPECT_EQ(info.stepCount, 6);
    EXPECT_EQ(info.markCount, 2);
    // The iec227 step has no "seconds", so its length comes from the table entry it names: 34511 /
    // 720 ≈ 47.93 s.
    const double table = 34511.0 / 720.0;  // IEC227WL[3]
    // The timed steps add up to 10 + 2 × (5 + 2) = 24 s, and the table step follows. Each start
    // below is the running sum: 0, 10, 15, 17, 22 and 24.
    EXPECT_NEAR(info.seconds, 10 + 2 * (5 + 2) + table, 1e-9);

    const struct {
        const char* kind;
        const char* name;
        const char* label;
        const char* parameters;
        double start;
        double seconds;
    } expected[] = {
        {"rhythm", "sinus", "warm up", "bpm=72, qt_correction=fridericia", 0, 10},
        {"rhythm", "afib_coarse", "AF", "muscle 0.05 mV", 10, 5},
        {"function", "sine", "warm up", "frequency_hz=10, amplitude_mv=1", 15, 2},
        {"rhythm", "afib_coarse", "AF", "muscle 0.05 mV", 17, 5},
        {"function", "sine", "warm up", "frequency_hz=10, amplitude_mv=1", 22, 2},
        {"function", "iec227", "tables", "special_waveform=3", 24, table},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ORVORhyStepInfo step = Step(sequence.get(), i);
        EXPECT_STREQ(step.kind, expected[i].kind);
        EXPECT_STREQ(step.name, expected[i].name);
        EXPECT_STREQ(step.label, expected[i].label);
        EXPECT_STREQ(step.parameters, expected[i].parameters);
        EXPECT_NEAR(step.start, expected[i].start, 1e-9);
        EXPECT_NEAR(step.seconds, expected[i].seconds, 1e-9);
    }
    ORVORhyStepInfo none{};
    // Index 6 equals stepCount, one past the last step, so it must be refused.
    EXPECT_EQ(ORVORhySequenceGetStep(sequence.get(), 6, &none), ORVORHY_E_ARGUMENT);
}

// Each case must fail with ORVORHY_E_SEQUENCE and a message that starts with the source name given
// to the parser and contains the listed fragment. Checking only a fragment leaves the wording
// around it free. The loop limits are crossed by multiplication: 1000 × 1000 steps exceeds 10000,
// 25 × 3600 s = 90000 s exceeds a day, and a million marks exceeds the expansion limit even though
// marks add no steps. Nested loops with nothing in them are refused the same way.
TEST(Sequence, MistakesAreRefusedNamingTheStepAndTheKey)
{
    const struct {
        const char* json;
        const char* message;  // a part of the error text
    } cases[] = {
        {R"({"name": "x", "steps": [)", "not valid JSON at line 1, column"},
        {R"([1, 2])", "no JSON object"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 1e400}]})", "a number too large for a double"},
        {R"({"steps": [{"rhythm": "sinus", "seconds": 1}]})", "has no name"},
        {R"({"name": "x"})", "has no steps"},
        {R"({"name": "x", "steps": []})", "nothing to play"},
        {R"({"name": "x", "stepz": []})", "unknown key 'stepz'"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus"}]})", "steps[0]: needs seconds"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 0}]})", "steps[0].seconds: must lie above 0"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": "ten"}]})", "steps[0].seconds: must be a number"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus rhythm", "seconds": 1}]})", "unknown rhythm 'sinus rhythm'"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "bmp": 60, "seconds": 1}]})",
         "unknown setting 'bmp' for rhythm sinus"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "bpm": 400, "seconds": 1}]})", "bpm 400 is outside 10..350"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "qt_correction": "hodges", "seconds": 1}]})",
         "'hodges' is not one of its words"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "function": "sine", "seconds": 1}]})",
         "one of rhythm, function"},
        {R"({"name": "x", "steps": [{"function": "file", "seconds": 1}]})", "unknown function 'file'"},
        {R"({"name": "x", "steps": [{"function": "sine", "bpm": 60, "seconds": 1}]})",
         "steps[0].bpm: bpm is for the ECG"},
        {R"({"name": "x", "steps": [{"function": "ecg", "frequency_hz": 1, "seconds": 1}]})",
         "take bpm, not frequency_hz"},
        {R"({"name": "x", "steps": [{"function": "sine", "amplitude_mv": 11, "seconds": 1}]})",
         "11 is outside -10..10"},
        {R"({"name": "x", "steps": [{"function": "iec227", "special_waveform": 12}]})", "no waveform 12"},
        {R"({"name": "x", "steps": [{"function": "sine"}]})", "needs seconds"},
        {R"({"name": "x", "steps": [{"repeat": 0, "steps": []}]})", "steps[0].repeat: must be a whole number"},
        {R"({"name": "x", "steps": [{"repeat": 2, "steps": [{"mark": "m", "seconds": 1}]}]})",
         "steps[0].steps[0]: a mark takes no 'seconds'"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 2, "artifacts": [{"type": "noise"}]}]})",
         "artifacts[0]: unknown artifact 'noise'"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 2, "artifacts": [{"type": "muscle", "start_s": 1.5, "seconds": 1}]}]})",
         "must lie within the step"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 2, "artifacts": [{"type": "mains", "frequency_hz": 100}]}]})",
         "frequency 100 Hz is outside 40..70"},
        {R"({"name": "x", "steps": [{"repeat": 1000, "steps": [{"repeat": 1000, "steps": [{"rhythm": "sinus", "seconds": 1}]}]}]})",
         "more than 10000 steps"},
        {R"({"name": "x", "steps": [{"repeat": 25, "steps": [{"rhythm": "sinus", "seconds": 3600}]}]})",
         "longer than 24 hours"},
        {R"({"name": "x", "steps": [{"repeat": 1000, "steps": [{"repeat": 1000, "steps": [{"mark": "m"}]}]}]})",
         "expand to more than 100000"},
        {R"({"name": "x", "steps": [{"rhythm": "sinus", "seconds": 1}, {"repeat": 1000, "steps": [{"repeat": 1000, "steps": [
            {"repeat": 1000, "steps": []}]}]}]})",
         "expand to more than 100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ORVORhySequenceParse(c.json, "bad.json"), nullptr);
        EXPECT_EQ(ORVORhyLastErrorCode(), ORVORHY_E_SEQUENCE);
        const std::string message = ORVORhyLastError();
        EXPECT_EQ(message.rfind("bad.json: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // A path that cannot be opened gets its own code, ORVORHY_E_OPEN, not the code for bad
    // content.
    EXPECT_EQ(ORVORhySequenceLoad("/no/such/sequence.json"), nullptr);
    EXPECT_EQ(ORVORhyLastErrorCode(), ORVORHY_E_OPEN);
}

// Hostile files: nested 100000 deep (the JSON library would overflow the
// stack), deeper than a sequence can use, larger than 4 MB, or no regular
// file at all (a FIFO would block the open, /dev/zero would be read for
// ever): each refused at once with what it is.
TEST(Sequence, HostileFilesAreRefusedBeforeTheyAreParsed)
{
    // The object is level 1 and the first '[' sits at column 10 (after the ten characters of
    // {"name": [). The 33rd level is therefore reached at column 10 + 31 = 41, which is where the
    // expected message puts the refusal.
    const std::string deep = R"({"name": [)" + std::string(100000, '[') + std::string(100000, ']') + "]}";
    // One object plus 32 arrays makes 33 levels. This is shallow enough for any parser but one
    // level deeper than the limit, so the limit is checked for itself.
    const std::string nested = R"({"name": "x", "steps": )" + std::string(32, '[') + std::string(32, ']') + "}";
    // Brackets inside a string value are not nesting. This file must parse even though it holds
    // 100 '['.
    const std::string inString =
        R"({"name": ")" + std::string(100, '[') + R"(", "steps": [{"rhythm": "sinus", "seconds": 1}]})";
    EXPECT_NE(SequencePtr(ORVORhySequenceParse(inString.c_str(), "brackets.json")), nullptr) << ORVORhyLastError();

    orvo::test::TempDir dir;
    // Writes the text in binary and returns the file's path, so each case's path can be built by
    // writing its file.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        return dir.file(name);
    };
    const std::string fifo = dir.file("fifo.json");
    // 0600 gives the owner read and write. The assertion makes sure the FIFO case below really
    // tests a FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir.file("large.json");
    // Extends a one-byte "{" to 4 × 1048576 + 1 bytes, filled with zeros. That is one byte past
    // the size limit, so only the size check can refuse it.
    ASSERT_EQ(truncate(write("large.json", "{").c_str(), (4 << 20) + 1), 0);
    const struct {
        std::string path;
        int code;
        const char* message;
    } cases[] = {
        {write("deep.json", deep), ORVORHY_E_SEQUENCE, "nested deeper than 32 arrays and objects at line 1, column 41"},
        {write("nested.json", nested), ORVORHY_E_SEQUENCE, "nested deeper than 32"},
        {large, ORVORHY_E_SEQUENCE, "larger than 4 MB"},
        {fifo, ORVORHY_E_OPEN, "a FIFO, not a sequence file"},
        {dir.path(), ORVORHY_E_OPEN, "a folder, not a sequence file"},
        {"/dev/zero", ORVORHY_E_OPEN, "a device, not a sequence file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ORVORhySequenceLoad(c.path.c_str()), nullptr);
        EXPECT_EQ(ORVORhyLastErrorCode(), c.code);
        const std::string message = ORVORhyLastError();
        // For Load, the message must start with the path exactly as passed in.
        EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Parsing from memory applies the same depth limit and names the source string given in place
    // of a path.
    EXPECT_EQ(ORVORhySequenceParse(deep.c_str(), "deep"), nullptr);
    EXPECT_NE(std::string(ORVORhyLastError()).find("deep: nested deeper than 32"), std::string::npos);
}

// ORVORHY_SEQUENCES is a build-time macro naming the folder of shipped files. Each file must load,
// expand to the listed step count and last the listed time. The IEC file's time is the sum of its
// ten table lengths divided by 720.
TEST(Sequence, ShippedSequencesRead)
{
    const struct {
        const char* file;
        int steps;
        double seconds;
    } shipped[] = {
        {"heart-rate-accuracy.json", 12, 180},
        {"tall-t-wave-rejection.json", 7, 105},
        {"pacemaker-pulse-rejection.json", 12, 180},
        {"iec-60601-2-27-waveforms.json", 10,
         (43081 + 43142 + 43144 + 34511 + 65211 + 65214 + 65207 + 65238 + 65239 + 65237) / 720.0},
        {"frequency-response.json", 12, 144},
        {"arrhythmia-tour.json", 39, 492},
    };
    for (const auto& s : shipped) {
        SCOPED_TRACE(s.file);
        SequencePtr sequence(ORVORhySequenceLoad((std::string(ORVORHY_SEQUENCES) + "/" + s.file).c_str()));
        ASSERT_TRUE(sequence) << ORVORhyLastError();
        ORVORhySequenceInfo info{};
        ASSERT_EQ(ORVORhySequenceGetInfo(sequence.get(), &info), ORVORHY_OK);
        EXPECT_EQ(info.stepCount, s.steps);
        EXPECT_NEAR(info.seconds, s.seconds, 1e-6);
    }
}

}  // namespace
