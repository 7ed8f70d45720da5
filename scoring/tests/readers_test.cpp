// Reading the reference and the test from every kind of file: WFDB records
// and annotation files, EDF+, a report folder, annotations.csv, time_s,label
// and heart rates; and refusing what is malformed, not a file, or too large,
// with the file and the line named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "orvo_recordings.h"
#include "scoring/annotation_source.h"
#include "scoring/beat_classes.h"
#include "scoring/csv_annotations.h"
#include "scoring/record_annotations.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

using score::Annotations;
using score::ReadAnnotations;

// The same annotations as any reader gives them: "time mnemonic" for beats,
// "time (LABEL" for rhythm changes, "time [" and "time ]".
std::vector<std::string> Listed(const Annotations& a)
{
    // Lists beats, then rhythm changes, then VF marks, each kind in its own order rather than
    // merged by time. That is why kWritten has "0ms (N" after the beats.
    std::vector<std::string> listed;
    // Integer division truncates nanoseconds to whole milliseconds.
    const auto at = [](score::Nanos time) { return std::to_string(time / 1000000) + "ms "; };
    for (const auto& beat : a.beats)
        listed.push_back(at(beat.time) + ORVORecAnnotationCodeName(beat.code));
    for (const auto& change : a.rhythms)
        listed.push_back(at(change.time) + change.label);
    for (const auto& mark : a.vfMarks)
        listed.push_back(at(mark.time) + (mark.start ? "[" : "]"));
    return listed;
}

// The note at 1.0 s is missing because Listed shows only beats, rhythm changes and VF marks. The
// "+" annotations appear as their text labels.
const std::vector<std::string> kWritten = {"500ms N",      "1500ms V", "2250ms /", "0ms (N",
                                           "2000ms (AFIB", "2600ms [", "2900ms ]"};

// A 3-s record written by liborvo_recordings (WFDB or EDF+, by the name) with
// the annotations of kWritten.
void WriteRecord(const std::string& path)
{
    // The writer picks WFDB or EDF+ from the path's extension.
    ORVORecWriter* writer = ORVORecWriterOpen(path.c_str());
    ASSERT_NE(writer, nullptr) << ORVORecLastError();
    // At the 40000 samples per second shown by the CSV rows (sample 20000 at 0.5 s), 120000
    // samples make the 3-s record.
    const std::vector<double> zeros(120000, 0.0);
    ASSERT_EQ(ORVORecWriterAppend(writer, zeros.data(), zeros.data(), 120000), ORVOREC_OK);
    const struct {
        double onset;
        const char* mnemonic;
        const char* text;
    } annotations[] = {{0.5, "N", ""},      {1.5, "V", ""}, {2.25, "/", ""}, {0.0, "+", "(N"},
                       {2.0, "+", "(AFIB"}, {2.6, "[", ""}, {2.9, "]", ""},  {1.0, "\"", "a note"}};
    for (const auto& a : annotations) {
        // Value-initialised, so every field not set below is zero.
        ORVORecAnnotation annotation{};
        annotation.onset = a.onset;
        annotation.code = score::CodeOfMnemonic(a.mnemonic);
        // snprintf cuts a longer text to the buffer and always terminates it.
        std::snprintf(annotation.text, sizeof annotation.text, "%s", a.text);
        ASSERT_EQ(ORVORecWriterAnnotate(writer, &annotation), ORVOREC_OK);
    }
    ASSERT_EQ(ORVORecWriterClose(writer), ORVOREC_OK) << ORVORecLastError();
}

TEST(Readers, WfdbRecordsAnnotationFilesEdfAndReportFoldersReadAlike)
{
    TempDir dir;
    WriteRecord(dir.file("rec.hea"));
    WriteRecord(dir.file("rec.edf"));
    // Writing rec.hea also writes rec.atr. The copy checks that an annotation file with another
    // extension reads the same when named directly.
    std::filesystem::copy_file(dir.file("rec.atr"), dir.file("rec.mon"));
    std::filesystem::create_directory(dir.file("report"));
    WriteRecord(dir.file("report/recording.hea"));
    const struct {
        const char* path;
        const char* recording;  // that shows what was played
    } rows[] = {{"rec.hea", "rec.hea"},
                {"rec.atr", "rec.hea"},
                {"rec.mon", "rec.hea"},
                {"rec.edf", "rec.edf"},
                {"report", "report/recording.hea"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const Annotations read = ReadAnnotations(dir.file(row.path));
        EXPECT_EQ(Listed(read), kWritten);
        EXPECT_EQ(read.recording, dir.file(row.recording));
        // The record's end must be known for every kind of file.
        ASSERT_TRUE(read.recordEnd.has_value());
        // EDF+ fills its last data record of 17.5 ms up.
        EXPECT_GE(*read.recordEnd, 3000000000);
        EXPECT_LT(*read.recordEnd, 3017500000);
    }
    // The source is the annotation file actually read: the named file itself, or for a header, the
    // .atr beside it.
    EXPECT_EQ(ReadAnnotations(dir.file("rec.mon")).source, dir.file("rec.mon"));
    EXPECT_EQ(ReadAnnotations(dir.file("rec.hea")).source, dir.file("rec.atr"));
}

TEST(Readers, AReportsAnnotationsCsvNamesItsRecordingAndOtherCsvFilesNone)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("report"));
    WriteRecord(dir.file("report/recording.edf"));
    WriteText(dir.file("report/annotations.csv"), "time_s,sample,code,mnemonic,subtype,text\n0.5,20000,1,N,0,\"\"\n");
    WriteText(dir.file("monitor.csv"), "time_s,label\n0.5,N\n");
    // An annotations.csv inside a report folder names the folder's recording, whether the folder
    // or the CSV is given. A loose CSV names no recording.
    EXPECT_EQ(ReadAnnotations(dir.file("report")).recording, dir.file("report/recording.edf"));
    EXPECT_EQ(ReadAnnotations(dir.file("report/annotations.csv")).recording, dir.file("report/recording.edf"));
    EXPECT_EQ(ReadAnnotations(dir.file("monitor.csv")).recording, "");
}

TEST(Readers, MitBihRecord100HasItsBeatsAndRhythm)
{
    // Checked against an independent decoding of the file: 73 N, one A at
    // sample 2044, the rhythm "(N" at sample 18.
    const Annotations read = ReadAnnotations(DataPath("100s.atr"));
    ASSERT_EQ(read.beats.size(), 74u);
    EXPECT_EQ(std::count_if(read.beats.begin(), read.beats.end(),
                            [](const score::Beat& b) { return b.beatClass == ORVOSCORE_CLASS_S; }),
              1);
    ASSERT_EQ(read.rhythms.size(), 1u);
    EXPECT_EQ(read.rhythms[0].label, "(N");
    // The rhythm change at sample 18 comes out at 50 ms, which implies 360 samples per second.
    EXPECT_EQ(read.rhythms[0].time, 50000000);
    // The record ends at 60 s.
    EXPECT_EQ(*read.recordEnd, 60000000000);
}

// In each row, the "+" rhythm changes become their labels. The '"' note and the "~" row drop out,
// and rows are sorted by time, as the tab-separated row shows.
TEST(Readers, CsvFilesOfEveryDialect)
{
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> listed;
    } rows[] = {
        {"a report's annotations.csv",
         "time_s,sample,code,mnemonic,subtype,text\n0.000000,0,28,+,0,\"(AFIB\"\n0.500000,20000,1,N,0,\"\"\n"
         "1.000000,40000,22,\",0,\"a note, with a comma\"\n1.500000,60000,5,V,0,\"\"\n2.0,80000,32,[,0,\"\"\n",
         {"500ms N", "1500ms V", "0ms (AFIB", "2000ms ["}},
        {"time_s,label",
         "time_s,label\n0.5,N\n1.5,V\n2.0,(VT\n2.5,+(N\n3,[\n3.5,]\n4,~\n",
         {"500ms N", "1500ms V", "2000ms (VT", "2500ms (N", "3000ms [", "3500ms ]"}},
        {"times alone are N beats", "0.5\n1.25\n", {"500ms N", "1250ms N"}},
        {"times alone under a header", "time_s\n0.5\n", {"500ms N"}},
        {"an empty label is an N beat", "time_s,label\n0.5,\n", {"500ms N"}},
        {"CRLF, comments, blanks and quotes",
         "# from the monitor\r\ntime_s,label\r\n\r\n\"0.5\",\"V\"\r\n",
         {"500ms V"}},
        {"tab-separated, out of order", "time\tmnemonic\n2\tN\n1\tA\n", {"1000ms A", "2000ms N"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Listed(score::ParseCsvAnnotations(row.text, "x.csv")), row.listed);
    }
}

TEST(Readers, HeartRateCsvGivesRatesOnly)
{
    // An hr_bpm column makes the file a list of rates with no beats.
    const Annotations read = score::ParseCsvAnnotations("time_s,hr_bpm\n10,60\n20,72.5\n", "hr.csv");
    ASSERT_EQ(read.heartRates.size(), 2u);
    EXPECT_EQ(read.heartRates[1].time, 20000000000);
    EXPECT_EQ(read.heartRates[1].bpm, 72.5);
    EXPECT_TRUE(read.HoldsHeartRatesOnly());
}

TEST(Readers, MalformedCsvRowsAreRefusedNamingTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"time_s,label\n1.0,N\nabc,N\n", "x.csv:3: time 'abc' is not a number of seconds"},
        {"time_s,label\nnan,N\n", "x.csv:2: time 'nan'"},
        {"time_s,label\ninf,N\n", "x.csv:2: time 'inf'"},
        {"time_s,label\n-1,N\n", "x.csv:2: time '-1'"},
        {"time_s,label\n1e300,N\n", "x.csv:2: time '1e300'"},
        {"time_s,label\n1,Z\n", "x.csv:2: 'Z' is no WFDB annotation mnemonic"},
        {"time_s,label\n1,NN\n", "x.csv:2: 'NN' is no WFDB annotation mnemonic"},
        {"label\nN\n", "x.csv:1: a header without a time column"},
        {"time_s,code,text\n1,50,\n", "x.csv:2: code '50' is not a WFDB annotation code"},
        {"time_s,code\n1,N\n", "x.csv:2: code 'N'"},
        {"time_s,hr_bpm\n1,abc\n", "x.csv:2: heart rate 'abc'"},
        {"time_s,hr_bpm\n1,-5\n", "x.csv:2: heart rate '-5'"},
        {"time_s,hr_bpm\n1,nan\n", "x.csv:2: heart rate 'nan'"},
        {"time_s,hr_bpm\n1\n", "x.csv:2: heart rate ''"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const Failure failure = FailureOf([&] { score::ParseCsvAnnotations(row.text, "x.csv"); });
        EXPECT_EQ(failure.code, ORVOSCORE_E_DATA);
        EXPECT_NE(failure.message.find(row.message), std::string::npos) << failure.message;
    }
}

TEST(Readers, EdfTextsAsWfdbCodes)
{
    const struct {
        const char* text;
        const char* mnemonic;  // "" for none
        const char* label;
    } rows[] = {{"N", "N", ""},
                {"V", "V", ""},
                {"(AFIB", "+", "(AFIB"},
                {"~ muscle", "", ""},
                {"[", "[", ""},
                {"]", "]", ""},
                {"function sine", "", ""},
                {"", "", ""},
                {"Sleep stage W", "", ""},
                {"a fast step", "", ""},
                {"N with a note", "", ""},
                {" V ", "V", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        int code = -1;
        std::string label;
        // Text that names no beat, rhythm or VF mark gives code 0. Surrounding spaces are dropped,
        // as " V " shows, but extra words are not allowed, as "N with a note" shows.
        score::ParseEdfText(row.text, code, label);
        EXPECT_EQ(code, row.mnemonic[0] != '\0' ? score::CodeOfMnemonic(row.mnemonic) : 0);
        EXPECT_EQ(label, row.label);
    }
}

TEST(Readers, PathsThatAreNoAnnotationsAreRefused)
{
    TempDir dir;
    // An empty .atr file has no header next to it. The FIFOs stand where a regular file is
    // expected; opening one for reading would wait for a writer.
    WriteText(dir.file("lone.atr"), "");
    std::filesystem::create_directory(dir.file("empty-folder"));
    WriteText(dir.file("plain"), "1,N\n");
    ASSERT_EQ(::mkfifo(dir.file("fifo.csv").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.hea").c_str(), 0600), 0);
    WriteRecord(dir.file("rec.hea"));
    // A FIFO named like an annotation file beside a valid header must still be refused.
    ASSERT_EQ(::mkfifo(dir.file("rec.qrs").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("report"));
    ASSERT_EQ(::mkfifo(dir.file("report/annotations.csv").c_str(), 0600), 0);
    const struct {
        const char* path;
        int code;
        const char* message;
    } rows[] = {
        {"missing.csv", ORVOSCORE_E_OPEN, "missing.csv: No such file"},
        {"missing.atr", ORVOSCORE_E_OPEN, "missing.atr: no such regular file"},
        {"lone.atr", ORVOSCORE_E_FORMAT, "no record header"},
        {"empty-folder", ORVOSCORE_E_FORMAT, "a folder without recording.hea"},
        {"plain", ORVOSCORE_E_FORMAT, "not annotations this library reads"},
        {"fifo.csv", ORVOSCORE_E_OPEN, "not a regular file"},
        {"fifo.hea", ORVOSCORE_E_OPEN, "not a regular file"},
        {"rec.qrs", ORVOSCORE_E_OPEN, "no such regular file"},
        {"report", ORVOSCORE_E_FORMAT, "a folder without"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const Failure failure = FailureOf([&] { ReadAnnotations(dir.file(row.path)); });
        EXPECT_EQ(failure.code, row.code);
        EXPECT_NE(failure.message.find(row.message), std::string::npos) << failure.message;
    }
}

TEST(Readers, ACsvFileLargerThanTheBoundIsRefusedUnread)
{
    TempDir dir;
    const std::string path = dir.file("big.csv");
    WriteText(path, "time_s,label\n");
    // resize_file pads the file with zero bytes to one byte past the bound. The size alone decides
    // the refusal.
    std::filesystem::resize_file(path, score::kMaxCsvBytes + 1);
    const Failure failure = FailureOf([&] { ReadAnnotations(path); });
    EXPECT_EQ(failure.code, ORVOSCORE_E_TOO_LARGE);
    EXPECT_NE(failure.message.find("big.csv"), std::string::npos) << failure.message;
}

TEST(Readers, DamagedCsvFilesReadOrFailCleanly)
{
    // Valid files damaged by cutting and changing bytes: each reads, or fails
    // with ORVOSCORE_E_DATA naming a line. The text lies in a buffer of exactly
    // its size, so the address sanitizer build catches a read past its end.
    const std::string samples[] = {"time_s,sample,code,mnemonic,subtype,text\n0.0,0,28,+,0,\"(AFIB\"\n0.5,20000,1,N,0,"
                                   "\"\"\n1.0,40000,5,V,0,\"\"\n",
                                   "time_s,label\n0.5,N\n1.5,V\n2.0,(VT\n3,[\n3.5,]\n",
                                   "time_s,hr_bpm\n10,60\n20,72.5\n", "0.5\n1.25\n"};
    static const char kInteresting[] = "0123456789+-.eE,;\t\"(\n\r#NVA[] ";
    std::mt19937 random(20250127);
    for (const std::string& valid : samples) {
        for (int m = 0; m < 500; ++m) {
            std::string text = valid;
            // Every third case cuts the text at a random point. The others replace one byte with a
            // character the parser treats specially.
            const size_t at = random() % text.size();
            if (m % 3 == 0)
                text.resize(at);
            else
                text[at] = kInteresting[random() % (sizeof kInteresting - 1)];
            // The copy has no terminator, so the view covers exactly the text.
            const auto exact = std::make_unique<char[]>(text.size());
            std::copy(text.begin(), text.end(), exact.get());
            const Failure failure =
                FailureOf([&] { score::ParseCsvAnnotations(std::string_view(exact.get(), text.size()), "x.csv"); });
            if (failure.code != ORVOSCORE_OK) {
                EXPECT_EQ(failure.code, ORVOSCORE_E_DATA) << text;
                // rfind with a start of 0 finds the prefix only at position 0, so the message must
                // begin with "x.csv:".
                EXPECT_EQ(failure.message.rfind("x.csv:", 0), 0u) << failure.message;
            }
        }
    }
}

}  // namespace
}  // namespace orvo::test
