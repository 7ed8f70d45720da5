// orvoctl plot: the ECG-paper strip drawn from a recording, and its PNG
// through the renderer found on PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "orvoctl_runner.h"
#include "sim_fixture.h"
#include "test_helpers.h"

namespace orvo::test {
namespace {

constexpr double kRate = 40000.0;
constexpr double kSpikeStart = 1.25;  // s: a 0.1 ms, 2 mV pulse on the main channel
constexpr double kSpikeMv = 2.0;
constexpr double kPacingMv = 5.0;
const double kPacingAt[] = {0.5, 1.5};  // s: 0.5 ms pulses on the DC channel

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Two seconds: a 1 mV, 1 Hz sine with one short spike; two pacing pulses.
void WriteFixture(const std::string& path)
{
    std::ofstream out(path);
    out << "time_s,main_mV,dc_mV\n";
    char line[96];
    for (int i = 0; i < static_cast<int>(2 * kRate); ++i) {
        const double t = i / kRate;
        double main = 0.5 * std::sin(2 * M_PI * t);
        if (t >= kSpikeStart && t < kSpikeStart + 0.0001)
            main = kSpikeMv;
        double dc = 0.0;
        for (double at : kPacingAt)
            if (t >= at && t < at + 0.0005)
                dc = kPacingMv;
        std::snprintf(line, sizeof line, "%.6f,%.6f,%.6f\n", t, main, dc);
        out << line;
    }
}

// The y values of the nth path of a class (the first by default).
std::vector<double> PathYs(const std::string& svg, const std::string& cls, size_t nth = 0)
{
    size_t at = svg.find("class='" + cls + "'");
    for (size_t i = 0; i < nth && at != std::string::npos; ++i)
        at = svg.find("class='" + cls + "'", at + 1);
    if (at == std::string::npos)
        return {};
    const size_t d = svg.find(" d='", at);
    const std::string path = svg.substr(d + 4, svg.find('\'', d + 4) - d - 4);
    std::vector<double> ys;
    const std::regex point("[ML]\\s*(-?[0-9.]+)[ ,]+(-?[0-9.]+)");
    for (auto it = std::sregex_iterator(path.begin(), path.end(), point); it != std::sregex_iterator(); ++it)
        ys.push_back(std::stod((*it)[2]));
    return ys;
}

// The renderers the picture tests run: scripts/install-deps.sh installs them,
// and a missing one fails the test ("" then).
std::string ToolPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');)
        if (access((directory + "/" + name).c_str(), X_OK) == 0)
            return directory + "/" + name;
    ADD_FAILURE() << name << " is not on PATH: run scripts/install-deps.sh";
    return "";
}

// What the tool writes on standard output.
std::string RunTool(const std::string& tool, const std::vector<std::string>& args)
{
    const std::string program = ToolPath(tool);
    if (program.empty())
        return "";
    const ProcessResult result = ChildProcess(program, args).Wait();
    EXPECT_EQ(result.exitCode, 0) << tool << ": " << result.err;
    return result.out;
}

constexpr double kDotsPerMm = 200.0 / 25.4;  // the pictures are rendered at 200 dpi

// A picture as pdftoppm and pngtopnm write it: binary PPM, 8 bits a channel.
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;

    // Ink: the traces and text are near black; the grid is pink, the paper white.
    bool Inked(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return std::max({static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                         static_cast<unsigned char>(rgb[at + 2])}) < 100;
    }
    // The mean height (mm) of the ink in the pixel column at xMm, between fromMm and toMm; NAN for none.
    double InkMm(double xMm, double fromMm, double toMm) const
    {
        const int x = static_cast<int>(xMm * kDotsPerMm);
        double sum = 0.0;
        int count = 0;
        for (int y = std::max(0, static_cast<int>(fromMm * kDotsPerMm));
             y < std::min(height, static_cast<int>(toMm * kDotsPerMm)); ++y)
            if (x >= 0 && x < width && Inked(x, y)) {
                sum += (y + 0.5) / kDotsPerMm;
                ++count;
            }
        return count > 0 ? sum / count : NAN;
    }
};

Picture ReadPpm(const std::string& data)
{
    Picture picture;
    std::istringstream in(data);
    std::string magic;
    int depth = 0;
    in >> magic >> picture.width >> picture.height >> depth;
    in.get();
    const size_t size = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3;
    if (magic != "P6" || depth != 255 || data.size() - static_cast<size_t>(in.tellg()) < size) {
        ADD_FAILURE() << "not a binary PPM of 8-bit channels: " << data.substr(0, 16);
        return Picture{};
    }
    picture.rgb = data.substr(static_cast<size_t>(in.tellg()), size);
    return picture;
}

// Twenty-five seconds at 1000/s: a 1 Hz sine whose crest is 0.5 mV in the
// first ten seconds, 0.3 mV in the next ten and 0.4 mV in the last five; a
// pacing pulse at every whole second from 1 s.
const double kRowCrestMv[] = {0.5, 0.3, 0.4};

void WriteLongFixture(const std::string& path)
{
    std::ofstream out(path);
    out << "time_s,main_mV,dc_mV\n";
    char line[96];
    for (int i = 0; i < 25000; ++i) {
        const double main = kRowCrestMv[i / 10000] * std::sin(2 * M_PI * i / 1000.0);
        const double dc = i >= 1000 && i % 1000 == 0 ? kPacingMv : 0.0;
        std::snprintf(line, sizeof line, "%.3f,%.6f,%.1f\n", i / 1000.0, main, dc);
        out << line;
    }
}

class OrvoctlPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (OrvoctlPath().empty())
            GTEST_SKIP() << "this build has no orvoctl";
        if (!ORVOCTL_WITH_RECORDINGS)
            GTEST_SKIP() << "plot reads through liborvo_recordings, which this build lacks";
        WriteFixture(csv_);
    }
    std::string Plot(std::vector<std::string> options, const std::string& name = "strip.svg")
    {
        std::vector<std::string> args = {"plot", csv_, "--out", dir_.file(name)};
        args.insert(args.end(), options.begin(), options.end());
        const ProcessResult result = RunOrvoctl(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return ReadFile(dir_.file(name));
    }
    TempDir dir_;
    std::string csv_ = dir_.file("fixture.csv");
};

TEST_F(OrvoctlPlot, StripHasTheGridScalesCalibrationTimeAndPacingMarks)
{
    const std::string svg = Plot({});
    EXPECT_TRUE(Contains(svg, "<pattern id='grid-1mm' width='1' height='1'"));
    EXPECT_TRUE(Contains(svg, "<pattern id='grid-5mm' width='5' height='5'"));
    EXPECT_TRUE(Contains(svg, "25 mm/s, main 10 mm/mV, DC 5 mm/mV"));
    EXPECT_TRUE(Contains(svg, "main channel  10 mm/mV"));
    EXPECT_TRUE(Contains(svg, "DC channel  5 mm/mV"));
    EXPECT_EQ(Count(svg, "class='calibration'"), 2u);
    EXPECT_EQ(Count(svg, "class='time-mark'"), 3u);  // 0, 1 and 2 s
    EXPECT_TRUE(Contains(svg, ">1 s</text>"));
    EXPECT_EQ(Count(svg, "class='pacing-mark'"), 2u);
    // 25 mm/s: the first pacing mark 12.5 mm into the trace, which starts at 15 mm.
    EXPECT_TRUE(Contains(svg, "class='pacing-mark' d='M 27.50 "));
    // 25 mm/s: the 2 s mark 15 mm + 2 s x 25 mm/s from the left.
    EXPECT_TRUE(Contains(svg, "class='time-mark' x1='65.00'"));
}

// The calibration pulse is 1 mV high on the trace's scale, and the 0.1 ms
// spike reaches its full height although 160 samples share a column.
TEST_F(OrvoctlPlot, CalibrationPulseAndAShortSpikeShowAtTheirHeight)
{
    for (int gain : {10, 20}) {
        SCOPED_TRACE(gain);
        const std::string svg = Plot({"--gain", std::to_string(gain)});
        const auto calibration = PathYs(svg, "calibration");
        ASSERT_EQ(calibration.size(), 4u);
        const double zero = calibration[0];
        EXPECT_NEAR(zero - calibration[1], 1.0 * gain, 0.01);
        const auto trace = PathYs(svg, "trace");
        ASSERT_FALSE(trace.empty());
        const double top = *std::min_element(trace.begin(), trace.end());
        EXPECT_NEAR(zero - top, kSpikeMv * gain, 0.01);
        EXPECT_TRUE(Contains(svg, "main channel  " + std::to_string(gain) + " mm/mV"));
    }
}

TEST_F(OrvoctlPlot, SpeedFiftyDoublesTheLengthAndAWindowCutsIt)
{
    // The 2 s mark 20 mm + 2 s x 50 mm/s from the left.
    EXPECT_TRUE(Contains(Plot({"--speed", "50"}), "class='time-mark' x1='120.00'"));
    const std::string part = Plot({"--start", "1", "--length", "0.5"});
    EXPECT_TRUE(Contains(part, "class='time-mark' x1='15.00'"));  // 1 s, where the part begins
    EXPECT_EQ(Count(part, "class='pacing-mark'"), 0u);
    EXPECT_TRUE(Contains(part, ">1 s</text>")) << "time marks count from the start of the recording";
}

double Number(const std::string& svg, const std::string& pattern)
{
    std::smatch found;
    return std::regex_search(svg, found, std::regex(pattern)) ? std::stod(found[1]) : NAN;
}

// What the eye met: a band's label over the calibration pulse (a trace that
// stays below 1 mV), the last time label cut off at the right edge, and the
// title of a short strip cut off.
TEST_F(OrvoctlPlot, LabelsStayClearOfThePulseAndInsideThePaper)
{
    const std::string svg = Plot({"--start", "1.5", "--length", "0.5"});
    const auto calibration = PathYs(svg, "calibration");
    ASSERT_EQ(calibration.size(), 4u);
    const double label = Number(svg, "class='scale' x='[0-9.]+' y='([0-9.]+)'[^>]*>main channel");
    EXPECT_GT(calibration[1], label + 1.0) << "the pulse's top below the label's baseline";
    const double width = Number(svg, "width='([0-9.]+)mm'");
    const size_t titleStart = svg.find('>', svg.find("class='title'")) + 1;
    const size_t titleLength = svg.find('<', titleStart) - titleStart;
    EXPECT_GE(width, 10.0 + 2.0 * static_cast<double>(titleLength)) << "the title fits";
    for (const std::string& strip : {svg, Plot({"--speed", "50"}, "long.svg")}) {
        const double paper = Number(strip, "width='([0-9.]+)mm'");
        const size_t last = strip.rfind("class='time'");
        ASSERT_NE(last, std::string::npos);
        const std::string text = strip.substr(last, strip.find("</text>", last) - last);
        const double x = Number(text, "x='([0-9.]+)'");
        const double ends = Contains(text, "text-anchor='end'") ? x : x + 1.6 * 3;  // "2 s"
        EXPECT_LE(ends, paper) << "the last time label ends inside the paper: " << text;
    }
}

TEST_F(OrvoctlPlot, PictureWithoutARendererSaysWhatToInstall)
{
    const std::string empty = dir_.file("empty-bin");
    std::filesystem::create_directories(empty);
    for (const std::string kind : {"PNG", "PDF"}) {
        const std::string out = dir_.file("strip." + std::string(kind == "PNG" ? "png" : "pdf"));
        const ProcessResult result = RunOrvoctl({"plot", csv_, "--out", out}, {{"PATH", empty}});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(Contains(result.err, "a " + kind + " needs rsvg-convert (Debian package librsvg2-bin)"))
            << result.err;
        EXPECT_FALSE(FileExists(out));
    }
}

TEST_F(OrvoctlPlot, PictureIsRenderedByTheConverterOnPath)
{
    const std::string bin = dir_.file("bin");
    std::filesystem::create_directories(bin);
    const std::string script = bin + "/rsvg-convert";
    // Copies its last argument (the SVG) to the one before it (the picture).
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo \"$@\" > \""
                          << dir_.file("arguments")
                          << "\"\n"
                             "for word; do picture=$svg; svg=$word; done\n"
                             "cp \"$svg\" \"$picture\"\n";
    chmod(script.c_str(), 0755);
    const std::map<std::string, std::string> path = {{"PATH", bin + ":/usr/bin:/bin"}};
    const std::string png = dir_.file("strip.png");
    const ProcessResult result = RunOrvoctl({"plot", csv_, "--out", png}, path);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The renderer writes a file of orvoctl's own beside the picture, renamed into place.
    EXPECT_TRUE(std::regex_match(ReadFile(dir_.file("arguments")),
                                 std::regex("--format png --dpi-x 200 --dpi-y 200 --output " + png +
                                            "\\.[A-Za-z0-9]{6} " + png + "\\.svg\\.tmp\n")))
        << ReadFile(dir_.file("arguments"));
    EXPECT_TRUE(Contains(ReadFile(png), "<svg")) << "the renderer got the strip";
    EXPECT_FALSE(FileExists(png + ".svg.tmp")) << "the intermediate SVG is removed";

    const std::string pdf = dir_.file("strip.pdf");
    ASSERT_EQ(RunOrvoctl({"plot", csv_, "--out", pdf}, path).exitCode, 0);
    EXPECT_TRUE(
        std::regex_match(ReadFile(dir_.file("arguments")),
                         std::regex("--format pdf --output " + pdf + "\\.[A-Za-z0-9]{6} " + pdf + "\\.svg\\.tmp\n")))
        << "a PDF keeps the millimetres of the SVG: " << ReadFile(dir_.file("arguments"));
    EXPECT_FALSE(FileExists(pdf + ".svg.tmp"));

    // A link planted where the picture goes is replaced, not written through.
    std::ofstream(dir_.file("victim")) << "keep";
    std::filesystem::remove(png);
    std::filesystem::create_symlink(dir_.file("victim"), png);
    ASSERT_EQ(RunOrvoctl({"plot", csv_, "--out", png}, path).exitCode, 0);
    EXPECT_EQ(ReadFile(dir_.file("victim")), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(png));
    EXPECT_TRUE(Contains(ReadFile(png), "<svg"));

    std::ofstream(script) << "#!/bin/sh\nexit 3\n";
    for (const std::string& out : {png, pdf}) {
        const ProcessResult failed = RunOrvoctl({"plot", csv_, "--out", out}, path);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(Contains(failed.err, "could not render " + out)) << failed.err;
        EXPECT_FALSE(FileExists(out + ".svg.tmp"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_FALSE(std::regex_match(entry.path().string(), std::regex(".*\\.(png|pdf)\\.[A-Za-z0-9]{6}")))
            << "the renderer's file is removed when it fails: " << entry.path();
}

// The real renderer's PDF, turned into pixels by poppler: the sine is inked
// where the paper says, 5 mm above the zero line at its crest (0.25 s) and
// 5 mm below it at its trough (0.75 s).
TEST_F(OrvoctlPlot, PdfPageShowsTheTrace)
{
    ASSERT_FALSE(ToolPath("rsvg-convert").empty());
    const std::string svg = Plot({});
    const std::string pdf = dir_.file("strip.pdf");
    const ProcessResult made = RunOrvoctl({"plot", csv_, "--out", pdf});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);
    const Picture page = ReadPpm(RunTool("pdftoppm", {"-r", "200", "-singlefile", pdf}));
    const double width = Number(svg, "width='([0-9.]+)mm'");
    ASSERT_NEAR(page.width, width * kDotsPerMm, 2.0) << "one page, the strip's size";
    const double zero = PathYs(svg, "calibration")[0];
    const double traceX = 15.0;
    EXPECT_NEAR(page.InkMm(traceX + 0.25 * 25, zero - 7, zero + 7), zero - 5.0, 0.5);
    EXPECT_NEAR(page.InkMm(traceX + 0.75 * 25, zero - 7, zero + 7), zero + 5.0, 0.5);
}

TEST_F(OrvoctlPlot, UnreadableRecordingsFailWithTheFileAndLine)
{
    struct Case {
        std::string content;
        std::string expected;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"", "bad.csv: no rows", 1},
        {"a,b,c\n0,1,2\n", "no time column; give the sample rate with --rate R", 2},
        {"time_s,main_mV,dc_mV\n0,0,0\n0.000025,x,0\n", "line 3: 'x' in column 2 is not a number", 1},
        {"time_s,main_mV,dc_mV\n0,0,0\n0.000025,0\n", "line 3: 2 fields where the first row has 3", 1},
        {"time_s,main_mV,dc_mV\n0,0,0\n", "the time column does not advance", 1},
        {"time_s,main_mV,dc_mV\n0,0,0\n0.1,0,0\n0.5,0,0\n", "not evenly spaced", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string path = dir_.file("bad.csv");
        std::ofstream(path) << c.content;
        const ProcessResult result = RunOrvoctl({"plot", path, "--out", dir_.file("bad.svg")});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(Contains(result.err, c.expected)) << result.err;
    }
}

// Any recording record-info reads is drawn, with its beats: a WFDB record and
// its annotations, only the window asked for.
TEST_F(OrvoctlPlot, DrawsAWfdbRecordWithItsBeats)
{
    const std::string svg = dir_.file("100s.svg");
    const ProcessResult result = RunOrvoctl(
        {"plot", std::string(ORVOREC_TEST_DATA) + "/100s.hea", "--start", "20", "--length", "5", "--out", svg});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Count(text, ">N<"), 6u) << "the six normal beats of 20..25 s are marked";
    EXPECT_TRUE(Contains(text, "100s.hea: 5.000 s from 20.000 s, 360 samples/s"));
}

double LastX(const std::string& svg, size_t nthTrace)
{
    size_t at = svg.find("class='trace'");
    for (size_t i = 0; i < nthTrace; ++i)
        at = svg.find("class='trace'", at + 1);
    const size_t end = svg.find("'/>", at);
    const size_t last = svg.rfind('L', end);
    return std::stod(svg.substr(last + 1));
}

// 25 s on 10 s rows: three rows stacked, each with its own paper, bands,
// calibration pulses and time marks; the last row holds 5 s.
TEST_F(OrvoctlPlot, LongRecordingIsLaidOutInRowsOfTenSeconds)
{
    WriteLongFixture(csv_);
    const std::string svg = Plot({});
    EXPECT_EQ(Count(svg, "class='grid'"), 3u);
    EXPECT_EQ(Count(svg, "main channel  10 mm/mV"), 3u);
    EXPECT_EQ(Count(svg, "DC channel  5 mm/mV"), 3u);
    EXPECT_EQ(Count(svg, "class='calibration'"), 6u);
    EXPECT_EQ(Count(svg, "class='time-mark'"), 11u + 11u + 6u) << "0..10, 10..20 and 20..25 s";
    EXPECT_EQ(Count(svg, ">10 s</text>"), 2u) << "a row's end and the next row's start";
    EXPECT_EQ(Count(svg, ">25 s</text>"), 1u);
    EXPECT_EQ(Count(svg, "class='pacing-mark'"), 24u) << "every pulse once";
    EXPECT_EQ(Count(svg, "class='pacing-mark' d='M 15.00 "), 2u) << "10 s and 20 s begin their rows";
    // Main, DC, main, DC, ...: the main traces' zero lines one row's pitch apart.
    const double pitch = PathYs(svg, "calibration", 2)[0] - PathYs(svg, "calibration", 0)[0];
    EXPECT_GT(pitch, 50.0);
    EXPECT_NEAR(PathYs(svg, "calibration", 4)[0] - PathYs(svg, "calibration", 2)[0], pitch, 0.01);
    EXPECT_NEAR(LastX(svg, 0), 15.0 + 10 * 25, 0.3);
    EXPECT_NEAR(LastX(svg, 4), 15.0 + 5 * 25, 0.3) << "the last row is shorter";
    EXPECT_NEAR(Number(svg, "width='([0-9.]+)mm'"), 15.0 + 10 * 25 + 5, 0.01);
}

// Rendered by the real renderer: the sine's crest 0.25 s into each row is
// inked over that row's zero line at that row's own height (10 mm/mV); 7.25 s
// into the rows, only the first two rows carry ink.
TEST_F(OrvoctlPlot, PngOfAPageShowsThreeTracesAtThreeHeights)
{
    WriteLongFixture(csv_);
    ASSERT_FALSE(ToolPath("rsvg-convert").empty());
    const std::string svg = Plot({});
    const std::string png = dir_.file("page.png");
    const ProcessResult made = RunOrvoctl({"plot", csv_, "--out", png});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Picture page = ReadPpm(RunTool("pngtopnm", {png}));
    ASSERT_NEAR(page.height, Number(svg, "height='([0-9.]+)mm'") * kDotsPerMm, 2.0);
    for (size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const double zero = PathYs(svg, "calibration", 2 * row)[0];
        const double crest = zero - kRowCrestMv[row] * 10.0;
        EXPECT_NEAR(page.InkMm(15.0 + 0.25 * 25, zero - 7, zero + 7), crest, 0.5);
        const double late = page.InkMm(15.0 + 7.25 * 25, zero - 7, zero + 7);
        if (row < 2)
            EXPECT_NEAR(late, crest, 0.5);
        else
            EXPECT_TRUE(std::isnan(late)) << "ink at " << late << " mm past the last row's end";
    }
}

// The row length and the page's bound: 250 mm of paper a row unless --row
// says otherwise, and at most 30 rows, refused before anything is read.
TEST_F(OrvoctlPlot, RowsFollowTheSpeedAndThePageIsBounded)
{
    const std::string record = std::string(ORVOREC_TEST_DATA) + "/100s.hea";
    struct Case {
        std::vector<std::string> options;
        size_t rows;
    };
    const std::vector<Case> cases = {
        {{"--length", "10"}, 1}, {{"--length", "10.01"}, 2}, {{"--length", "12", "--speed", "50"}, 3},
        {{"--row", "60"}, 1},    {{"--row", "7"}, 9},        {{"--row", "1", "--start", "20", "--length", "30"}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = {"plot", record, "--out", dir_.file("rows.svg")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult result = RunOrvoctl(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string svg = ReadFile(dir_.file("rows.svg"));
        EXPECT_EQ(Count(svg, "class='grid'"), c.rows);
        EXPECT_EQ(Count(svg, "class='calibration'"), c.rows) << "a record without a DC channel draws none";
    }
    const ProcessResult tooMany = RunOrvoctl({"plot", record, "--out", dir_.file("many.svg"), "--row", "1"});
    EXPECT_EQ(tooMany.exitCode, 2);
    EXPECT_TRUE(Contains(tooMany.err, "60 s from 0 s takes 60 rows of 1 s, and a page holds 30: draw part of it "
                                      "with --length S (at most 30 s)"))
        << tooMany.err;
    EXPECT_FALSE(FileExists(dir_.file("many.svg")));
    const ProcessResult oneMore =
        RunOrvoctl({"plot", record, "--out", dir_.file("many.svg"), "--row", "1", "--length", "30.5"});
    EXPECT_EQ(oneMore.exitCode, 2);
    EXPECT_TRUE(Contains(oneMore.err, "takes 31 rows")) << oneMore.err;
    EXPECT_TRUE(Contains(RunOrvoctl({"plot", record, "--out", dir_.file("x.svg"), "--row", "61"}).err,
                         "--row must be 1..60 s"));
}

// A drawing reads its window into memory: one of more samples than that holds
// is refused before anything is read (the signal file here is sparse).
TEST_F(OrvoctlPlot, AWindowOfTooManySamplesIsRefusedBeforeReading)
{
    std::ofstream(dir_.file("big.hea")) << "big 1 100000 30000000\nbig.dat 16 200/mV 16 0 0\n";
    std::ofstream(dir_.file("big.dat"));
    std::filesystem::resize_file(dir_.file("big.dat"), 60000000);
    const ProcessResult result =
        RunOrvoctl({"plot", dir_.file("big.hea"), "--row", "60", "--out", dir_.file("big.svg")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(Contains(result.err, "300 s at 100000 samples/s are 30000000 samples, and a drawing reads at most "
                                     "24000000: draw part of it with --length S (at most 240 s)"))
        << result.err;
    EXPECT_FALSE(FileExists(dir_.file("big.svg")));
    EXPECT_EQ(RunOrvoctl({"plot", dir_.file("big.hea"), "--length", "1", "--out", dir_.file("big.svg")}).exitCode, 0);
}

// Every beat on the row of its time, none lost or drawn twice where rows meet.
TEST_F(OrvoctlPlot, BeatsAreLabelledOnEveryRow)
{
    const std::string record = std::string(ORVOREC_TEST_DATA) + "/100s.hea";
    const auto draw = [&](const std::string& row) {
        EXPECT_EQ(
            RunOrvoctl({"plot", record, "--length", "25", "--row", row, "--out", dir_.file("beats.svg")}).exitCode, 0);
        return ReadFile(dir_.file("beats.svg"));
    };
    const std::string strip = draw("60");
    const std::string page = draw("10");
    EXPECT_EQ(Count(page, "class='annotation'"), Count(strip, "class='annotation'"));
    std::map<double, int> beatsPerRow;  // by the labels' baseline, top row first
    const std::regex beat("class='annotation' x='[0-9.]+' y='([0-9.]+)'[^>]*>N<");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), beat); it != std::sregex_iterator(); ++it)
        ++beatsPerRow[std::stod((*it)[1])];
    ASSERT_EQ(beatsPerRow.size(), 3u);
    EXPECT_EQ(beatsPerRow.rbegin()->second, 6) << "the six normal beats of 20..25 s on the last row";
}

}  // namespace
}  // namespace orvo::test
