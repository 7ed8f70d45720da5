// The report a score writes, as its reader sees it: strips of the played
// recording around the first disagreements with both files' labels at their
// times, what the page says when it has none, and the line that links the
// score from a sequence report's page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "orvo_recordings.h"
#include "orvo_scoring.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

// Deleter for ScorePtr, so a score is freed through ORVOScoreFree even when an ASSERT leaves the
// test early.
struct ScoreFree {
    void operator()(ORVOScore* score) const { ORVOScoreFree(score); }
};
using ScorePtr = std::unique_ptr<ORVOScore, ScoreFree>;

// One beat as a time in seconds and a label. Test beats in the fixtures carry a "t:" prefix, as
// the strips label them.
struct Beat {
    double seconds;
    std::string label;
};

// The beats of a record, read through liborvo_recordings.
std::vector<Beat> BeatsOf(const std::string& header)
{
    ORVORecord* record = ORVORecOpen(header.c_str(), nullptr);
    EXPECT_NE(record, nullptr) << ORVORecLastError();
    ORVORecInfo info{};
    ORVORecGetInfo(record, &info);
    // Both arrays are sized from beatCount, and the beats are read whole from beat 0 in one call.
    std::vector<double> times(static_cast<size_t>(info.beatCount));
    std::vector<int32_t> codes(times.size());
    ORVORecGetBeats(record, 0, info.beatCount, times.data(), codes.data());
    ORVORecClose(record);
    std::vector<Beat> beats;
    for (size_t i = 0; i < times.size(); ++i)
        beats.push_back({times[i], ORVORecAnnotationCodeName(codes[i])});
    return beats;
}

// Nine decimals keep nanosecond times exact through the file: a beat at 1.25 s labelled N becomes
// "1.250000000,N".
void WriteBeatsCsv(const std::string& path, const std::vector<Beat>& beats)
{
    std::string csv = "time_s,label\n";
    char row[64];
    for (const Beat& beat : beats) {
        std::snprintf(row, sizeof row, "%.9f,%s\n", beat.seconds, beat.label.c_str());
        csv += row;
    }
    WriteText(path, csv);
}

// Starts from the library's default options but sets the start to 0 s, so scoring covers the
// record from its beginning. On failure the library's last error is printed with the expectation.
ScorePtr ScoreFromStart(const std::string& reference, const std::string& test)
{
    ORVOScoreOptions options;
    ORVOScoreDefaultOptions(&options);
    options.fromSeconds = 0.0;
    ScorePtr score(ORVOScoreFiles(reference.c_str(), test.c_str(), &options));
    EXPECT_TRUE(score) << ORVOScoreLastError();
    return score;
}

// Strips are numbered from 1, padded to two digits: 3 gives "score-strip-03.svg".
std::string StripName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "score-strip-%02d.svg", number);
    return name;
}

// lstat rather than stat, so a symbolic link counts as present even when it points nowhere. The
// leftover-strip and planted-link checks rely on this.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Millimetres across a strip as seconds of the record, through the strip's
// own time marks.
class StripClock {
public:
    explicit StripClock(const std::string& svg)
    {
        // A time mark matches only when its label text sits on the line right after the mark's
        // line. Group 1 is the x in mm and group 2 is the labelled seconds.
        const std::regex timeMark("<line class='time-mark' x1='([0-9.]+)'[^\n]*\n<text[^>]*>([0-9.]+) s</text>");
        for (std::sregex_iterator m(svg.begin(), svg.end(), timeMark), end; m != end; ++m)
            ticks_.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
        EXPECT_GE(ticks_.size(), 2u);
    }
    // Linear through the first two ticks only. With ticks (10 mm, 1.0 s) and (35 mm, 2.0 s), 60 mm
    // gives 1.0 + 50 × 1/25 = 3.0 s. With fewer than two ticks it returns NaN, so every 1 ms
    // comparison against it fails.
    double Seconds(double mm) const
    {
        if (ticks_.size() < 2)
            return std::nan("");
        const auto& [mm0, s0] = ticks_[0];
        const auto& [mm1, s1] = ticks_[1];
        return s0 + (mm - mm0) * (s1 - s0) / (mm1 - mm0);
    }

private:
    // Kept in document order, each pair as (x in mm, seconds).
    std::vector<std::pair<double, double>> ticks_;  // mm, s
};

// A labelled mark of a strip at its time.
struct Mark {
    double seconds;
    std::string text;
    // True when the mark's attribute text contains "#c62828".
    bool highlighted;
};

std::vector<Mark> MarksOf(const std::string& svg)
{
    const StripClock clock(svg);
    // Group 1 is the x position, group 2 the remaining attributes, searched for the highlight, and
    // group 3 the label.
    const std::regex mark("<text class='annotation' x='([0-9.]+)' y='[0-9.]+' ([^>]*)>([^<]*)</text>");
    std::vector<Mark> marks;
    for (std::sregex_iterator m(svg.begin(), svg.end(), mark), end; m != end; ++m)
        marks.push_back(
            {clock.Seconds(std::stod((*m)[1])), (*m)[3], (*m)[2].str().find("#c62828") != std::string::npos});
    return marks;
}

// Where the first trace (the main channel) rises more than `rise` mm above
// its first point: the times its pulses start.
std::vector<double> PulseStartsOf(const std::string& svg, double rise)
{
    const StripClock clock(svg);
    // Only the first trace path is read; the d attribute's value runs from after " d='" to the
    // next quote.
    const size_t trace = svg.find("<path class='trace'");
    const size_t from = svg.find(" d='", trace) + 4;
    std::istringstream points(svg.substr(from, svg.find('\'', from) - from));
    std::vector<double> starts;
    std::string command;
    double x = 0.0, y = 0.0, baseline = std::nan("");
    bool high = false;
    // The path data is read as pairs of tokens: a command letter fused with x, such as "M12.5" or
    // "L13.0", then y. substr(1) drops the letter. The loop ends at the first pair that does not
    // read.
    while (points >> command >> y) {
        x = std::stod(command.substr(1));
        // The baseline is the first point's y. SVG y grows downward, so a rise is a smaller y:
        // with a baseline of 40 and a rise of 5, y 34 is high and y 36 is not.
        if (std::isnan(baseline))
            baseline = y;
        // Only a change from low to high is counted, so a pulse drawn over many points gives one
        // start.
        if (!high && y < baseline - rise)
            starts.push_back(clock.Seconds(x));
        high = y < baseline - rise;
    }
    return starts;
}

// 100s's beats for the reference; the test misses every third (25 of 74)
// and reports the others 40 ms late.
class DisagreementStrips : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 100s record has 74 beats. Indices 0, 3, …, 72 (25 beats) are missed, and the other
        // 49 are shifted 40 ms later.
        reference_ = BeatsOf(DataPath("100s.hea"));
        ASSERT_EQ(reference_.size(), 74u);
        for (size_t i = 0; i < reference_.size(); ++i) {
            if (i % 3 == 0)
                missed_.push_back(reference_[i]);
            else
                test_.push_back({reference_[i].seconds + kLate, "t:" + reference_[i].label});
        }
        // The monitor file holds plain mnemonics, so the "t:" prefix is stripped again before
        // writing.
        std::vector<Beat> csv;
        for (const Beat& beat : test_)
            csv.push_back({beat.seconds, beat.label.substr(2)});
        WriteBeatsCsv(dir_.file("monitor.csv"), csv);
    }

    static constexpr double kLate = 0.040;
    // Folder for the monitor file, the report and any planted files of each test.
    TempDir dir_;
    std::vector<Beat> reference_;
    std::vector<Beat> test_;    // as the strips label them
    std::vector<Beat> missed_;  // the disagreements, in time order
};

TEST_F(DisagreementStrips, TheFirstTwentyDisagreementsHaveStripsWithBothFilesLabelsAtTheirTimes)
{
    // The every-third rule of SetUp gives 25 disagreements, five more than the 20 strips expected.
    ASSERT_EQ(missed_.size(), 25u);
    const ScorePtr score = ScoreFromStart(DataPath("100s.atr"), dir_.file("monitor.csv"));
    const std::string report = dir_.file("report");
    ASSERT_EQ(ORVOScoreWriteReport(score.get(), report.c_str()), ORVOSCORE_OK) << ORVOScoreLastError();
    const std::string page = ReadText(report + "/score.html");
    for (int number = 1; number <= 25; ++number) {
        SCOPED_TRACE(number);
        // Numbers 21 to 25 must have no image, no link from the page and no file; 1 to 20 must
        // have all three.
        const bool drawn = number <= 20;
        EXPECT_EQ(page.find("<img src='" + StripName(number) + "'") != std::string::npos, drawn);
        EXPECT_EQ(page.find("<a href='#strip-" + std::to_string(number) + "'>") != std::string::npos, drawn);
        EXPECT_EQ(Exists(report + "/" + StripName(number)), drawn);
        if (!drawn)
            continue;
        // Strip n belongs to the nth missed beat, since missed_ is in time order.
        const Beat& disagreement = missed_[static_cast<size_t>(number - 1)];
        const std::string svg = ReadText(report + "/" + StripName(number));
        EXPECT_NE(svg.find("Disagreement " + std::to_string(number) + " at "), std::string::npos);
        EXPECT_EQ(svg.find("DC channel"), std::string::npos) << "a PhysioNet record has no DC channel";
        const std::vector<Mark> marks = MarksOf(svg);
        // Every mark is a beat of one file at its time; the missed beat alone is highlighted.
        for (const Mark& mark : marks) {
            // A mark starting "t:" is looked up among the test beats and any other among the
            // reference beats, matching label and time within 1 ms.
            const auto& beats = mark.text.rfind("t:", 0) == 0 ? test_ : reference_;
            const bool isBeat = std::any_of(beats.begin(), beats.end(), [&](const Beat& beat) {
                return beat.label == mark.text && std::fabs(beat.seconds - mark.seconds) < 0.001;
            });
            EXPECT_TRUE(isBeat) << mark.text << " at " << mark.seconds;
            // Only the reference mark at the missed beat's time is highlighted. The test mark 40
            // ms later, or any mark starting with 't', must stay plain.
            EXPECT_EQ(mark.highlighted, std::fabs(mark.seconds - disagreement.seconds) < 0.001 && mark.text[0] != 't')
                << mark.text << " at " << mark.seconds;
        }
        // ... and every beat within two seconds of the disagreement has its mark.
        for (const auto* beats : {&reference_, &test_})
            for (const Beat& beat : *beats) {
                // Only beats within 2 s of the disagreement are required; beats farther off may be
                // drawn or not.
                if (std::fabs(beat.seconds - disagreement.seconds) > 2.0)
                    continue;
                const bool marked = std::any_of(marks.begin(), marks.end(), [&](const Mark& mark) {
                    return mark.text == beat.label && std::fabs(beat.seconds - mark.seconds) < 0.001;
                });
                EXPECT_TRUE(marked) << beat.label << " at " << beat.seconds;
            }
    }
}

TEST_F(DisagreementStrips, WithoutTheRecordingThePageSaysWhyAndNoStripIsLeftOver)
{
    const std::string report = dir_.file("report");
    std::filesystem::create_directory(report);
    // A strip left by an earlier score; a report with no strips must remove it.
    WriteText(report + "/" + StripName(3), "<svg/>");  // of an earlier score
    // A reference that is only an annotation file, with no recording beside it.
    WriteBeatsCsv(dir_.file("reference.csv"), reference_);
    // A report whose recording is damaged: its annotations read, its samples do not.
    std::filesystem::create_directory(dir_.file("damaged"));
    std::string annotations = "time_s,sample,code,mnemonic,subtype,text\n";
    for (const Beat& beat : reference_)
        annotations += std::to_string(beat.seconds) + ",0,1," + beat.label + ",0,\"\"\n";
    WriteText(dir_.file("damaged/annotations.csv"), annotations);
    // A file that does not read as EDF, so the folder's annotations read but its samples fail.
    WriteText(dir_.file("damaged/recording.edf"), "0       not an EDF header");
    // Each reference paired with text the "No strips" paragraph must contain: the full sentence
    // for the lone file, and only the unreadable file's name for the folder.
    const struct {
        std::string reference;
        std::string says;
    } rows[] = {
        {dir_.file("reference.csv"), "No strips: no recording of what was played lies beside the reference."},
        {dir_.file("damaged"), "recording.edf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reference);
        // Both rows write into the same report folder, so the second row also checks that no strip
        // 3 comes back.
        const ScorePtr score = ScoreFromStart(row.reference, dir_.file("monitor.csv"));
        ASSERT_EQ(ORVOScoreWriteReport(score.get(), report.c_str()), ORVOSCORE_OK) << ORVOScoreLastError();
        const std::string page = ReadText(report + "/score.html");
        EXPECT_NE(page.find("<p>No strips: "), std::string::npos);
        // On failure, the page from the Strips heading on is printed.
        EXPECT_NE(page.find(row.says), std::string::npos) << page.substr(page.find("<h2>Strips"));
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_FALSE(Exists(report + "/" + StripName(3)));
    }
}

TEST_F(DisagreementStrips, AStripIsNeverWrittenThroughAPlantedLink)
{
    const std::string report = dir_.file("report");
    std::filesystem::create_directory(report);
    WriteText(dir_.file("victim"), "keep");
    // A symbolic link stands where strip 5, one of the 20 drawn, will be written.
    ASSERT_EQ(::symlink(dir_.file("victim").c_str(), (report + "/" + StripName(5)).c_str()), 0);
    const ScorePtr score = ScoreFromStart(DataPath("100s.atr"), dir_.file("monitor.csv"));
    // Writing must fail with ORVOSCORE_E_WRITE and leave the link's target as it was.
    EXPECT_EQ(ORVOScoreWriteReport(score.get(), report.c_str()), ORVOSCORE_E_WRITE);
    EXPECT_EQ(ReadText(dir_.file("victim")), "keep");
}

// A sequence report as orvoctl run writes it: 10 s of the simulator's two
// channels with a beat every 0.8 s, its annotations, and its page.
class SequenceReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder());
        ORVORecWriter* writer = ORVORecWriterOpen((folder() + "/recording.hea").c_str());
        ASSERT_NE(writer, nullptr) << ORVORecLastError();
        // 10 s at 40000 samples per second on each channel; the DC channel stays all zeros.
        const size_t count = 10 * 40000;
        std::vector<double> main(count, 0.0), dc(count, 0.0);
        std::string csv = "time_s,sample,code,mnemonic,subtype,text\n";
        // Beats at 0.5, 1.3, …, 9.3 s give 12 beats. lround absorbs the error that builds up in t:
        // 1.3 s gives sample 52000.
        for (double t = 0.5; t < 10.0; t += 0.8) {
            const auto at = static_cast<size_t>(std::lround(t * 40000));
            // Each beat is a 1.0 pulse of 800 samples (20 ms) on the main channel, starting at the
            // beat's sample.
            for (size_t i = at; i < at + 800; ++i)
                main[i] = 1.0;
            ORVORecAnnotation beat{};
            beat.onset = t;
            beat.code = 1;
            ASSERT_EQ(ORVORecWriterAnnotate(writer, &beat), ORVOREC_OK);
            char row[80];
            std::snprintf(row, sizeof row, "%.6f,%zu,1,N,0,\"\"\n", t, at);
            csv += row;
            beats_.push_back(t);
        }
        // Both channels are appended in one call after all the annotations; Close must succeed for
        // the recording to be read later.
        ASSERT_EQ(ORVORecWriterAppend(writer, main.data(), dc.data(), static_cast<int64_t>(count)), ORVOREC_OK);
        ASSERT_EQ(ORVORecWriterClose(writer), ORVOREC_OK) << ORVORecLastError();
        WriteText(folder() + "/annotations.csv", csv);
        // The page has its "steps" paragraph right after h1, where the score's link line is
        // expected to go in.
        WriteText(folder() + "/index.html", kPage);
    }
    // The report folder also serves as the reference that is scored.
    std::string folder() const { return dir_.file("hr"); }

    // The test: every beat but the fourth.
    std::string Monitor(const std::string& name)
    {
        // Beat index 3, at 2.9 s, is the one left out; the others are labelled N at their exact
        // times.
        std::vector<Beat> reported;
        for (size_t i = 0; i < beats_.size(); ++i)
            if (i != 3)
                reported.push_back({beats_[i], "N"});
        WriteBeatsCsv(dir_.file(name), reported);
        return dir_.file(name);
    }

    static constexpr const char* kPage =
        "<!DOCTYPE html>\n<html><head><title>hr</title></head><body>\n<h1>hr</h1>\n<p>steps</p>\n</body></html>\n";
    TempDir dir_;
    std::vector<double> beats_;
};

TEST_F(SequenceReport, TheScoreLandsBesideTheReportWithItsStripAndThePageLinksIt)
{
    // Scoring twice into the same folder must leave exactly one link line, naming the latest
    // monitor file: the line is replaced, not added.
    for (const char* name : {"monitor.csv", "second-monitor.csv"}) {
        SCOPED_TRACE(name);
        const ScorePtr score = ScoreFromStart(folder(), Monitor(name));
        ASSERT_EQ(ORVOScoreWriteReport(score.get(), folder().c_str()), ORVOSCORE_OK) << ORVOScoreLastError();
        const std::string line =
            "<p class='device-score'><a href='score.html'>Score of the device under test</a>: " + dir_.file(name) +
            "</p>\n";
        EXPECT_EQ(ReadText(folder() + "/index.html"),
                  "<!DOCTYPE html>\n<html><head><title>hr</title></head><body>\n<h1>hr</h1>\n" + line +
                      "<p>steps</p>\n</body></html>\n");
    }
    // The one disagreement at 2.9 s gives strip 1 and no strip 2.
    const std::string svg = ReadText(folder() + "/" + StripName(1));
    EXPECT_NE(svg.find("DC channel"), std::string::npos);
    const std::vector<Mark> marks = MarksOf(svg);
    // The trace's 1 mV pulses start where their beats are marked.
    const std::vector<double> pulses = PulseStartsOf(svg, 5.0);
    // There must be as many pulse starts as reference marks. Test marks sit on the same beats, so
    // they are not counted again.
    ASSERT_EQ(pulses.size(),
              std::count_if(marks.begin(), marks.end(), [](const Mark& m) { return m.text.rfind("t:", 0) != 0; }));
    // Every mark, test marks included since the test beats are not shifted, must fall within 9 ms
    // of a pulse start.
    for (const Mark& mark : marks)
        EXPECT_TRUE(
            std::any_of(pulses.begin(), pulses.end(), [&](double t) { return std::fabs(t - mark.seconds) < 0.009; }))
            << mark.text << " at " << mark.seconds;
    const auto missed = std::find_if(marks.begin(), marks.end(), [](const Mark& m) { return m.highlighted; });
    ASSERT_NE(missed, marks.end());
    EXPECT_EQ(missed->text, "N");
    EXPECT_NEAR(missed->seconds, beats_[3], 0.001);
    EXPECT_FALSE(Exists(folder() + "/" + StripName(2)));
}

TEST_F(SequenceReport, APageThatIsALinkIsLeftAlone)
{
    WriteText(dir_.file("victim.html"), kPage);
    ASSERT_EQ(::unlink((folder() + "/index.html").c_str()), 0);
    ASSERT_EQ(::symlink(dir_.file("victim.html").c_str(), (folder() + "/index.html").c_str()), 0);
    const ScorePtr score = ScoreFromStart(folder(), Monitor("monitor.csv"));
    // Unlike a strip through a link, a linked page is skipped without failing the write: the score
    // is still written and the page's target keeps its content.
    ASSERT_EQ(ORVOScoreWriteReport(score.get(), folder().c_str()), ORVOSCORE_OK) << ORVOScoreLastError();
    EXPECT_EQ(ReadText(dir_.file("victim.html")), kPage);
    EXPECT_TRUE(Exists(folder() + "/score.html"));
}

}  // namespace
}  // namespace orvo::test
