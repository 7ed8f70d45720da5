// CSV recordings: header row or none, time column or a given rate, the three
// delimiters, units from the header, and malformed files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "recording_files.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

// Returns the library's default open options, which each test then changes field by field so that
// only the tested option differs from the defaults.
ORVORecOpenOptions Defaults()
{
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    return options;
}

// One CSV layout together with what the library must make of it. Names, units and millivolts are
// listed per signal, in column order, with the time column left out.
struct CsvCase {
    const char* what;
    const char* text;
    // A rate of 0 makes the library take the sampling rate from the time column. Any other value
    // is given through csvRate.
    double rate;  // option; 0 = from the time column
    std::vector<std::string> names;
    std::vector<std::string> units;
    // Compared within a relative tolerance of 1e-9, so a rate derived from decimal time stamps,
    // such as 1000/3, still matches.
    double expectedRate;
    // Each inner vector holds one signal's samples in row order. Values in uV are listed already
    // divided by 1000, so 100 uV appears as 0.1.
    std::vector<std::vector<double>> millivolts;  // per signal
};

TEST(CsvRecord, LayoutsUsersWriteReadAsTheSameSignals)
{
    // The expected rates follow from the time steps. A step of 0.002 s gives 500/s, and 4 ms gives
    // 250/s. The clock times '0:00.003' apart give 1000/3. Rounded stamps 0, 0.003, 0.006 and
    // 0.008 are expected at three intervals over 0.008 s, which is 375/s, rather than at the first
    // step of 0.003 s. Headerless columns are named "signal 0" and onward, and a header without
    // units gives mV with the values unchanged.
    const CsvCase cases[] = {
        {"comma, time in s, units in parentheses",
         "time (s),ECG (mV),resp (uV)\n0,0.1,100\n0.002,0.2,-50\n0.004,-0.3,0\n",
         0,
         {"ECG", "resp"},
         {"mV", "uV"},
         500,
         {{0.1, 0.2, -0.3}, {0.1, -0.05, 0}}},
        {"semicolon and decimal comma, time in ms",
         "Time [ms];II [mV]\n0;0,1\n4;0,2\n8;-0,3\n",
         0,
         {"II"},
         {"mV"},
         250,
         {{0.1, 0.2, -0.3}}},
        {"tab, no header, rate given",
         "0.1\t1\n0.2\t2\n-0.3\t3\n",
         360,
         {"signal 0", "signal 1"},
         {"mV", "mV"},
         360,
         {{0.1, 0.2, -0.3}, {1, 2, 3}}},
        {"header without time, rate given, volts",
         "V1,V2\n0.0001,1e-3\n0.0002,2e-3\n-0.0003,3e-3\n",
         1000,
         {"V1", "V2"},
         {"mV", "mV"},
         1000,
         {{0.0001, 0.0002, -0.0003}, {0.001, 0.002, 0.003}}},
        {"exported by PhysioBank: quoted names, a units row, clock times",
         "'Elapsed "
         "time','MLII','V5'\n'hh:mm:ss.mmm','mV','mV'\n'0:00.000',0.1,1\n'0:00.003',0.2,2\n'0:00.006',-0.3,3\n",
         0,
         {"MLII", "V5"},
         {"mV", "mV"},
         1000 / 3.0,
         {{0.1, 0.2, -0.3}, {1, 2, 3}}},
        {"comments, blank lines, CRLF, trailing delimiter, index column",
         "# exported\r\nsample,ECG_lead,\r\n\r\n0,0.1,\r\n1,0.2,\r\n2,-0.3,\r\n",
         200,
         {"ECG_lead"},
         {"mV"},
         200,
         {{0.1, 0.2, -0.3}}},
        {"rounded time stamps still on a 360/s grid",
         "t,ECG\n0.000,0.1\n0.003,0.2\n0.006,-0.3\n0.008,0.4\n",
         0,
         {"ECG"},
         {"mV"},
         3 / 0.008,
         {{0.1, 0.2, -0.3, 0.4}}},
    };
    // Each case writes its text to a fresh temporary directory, so no case sees another case's
    // file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.file("r.csv"), c.text);
        ORVORecOpenOptions options = Defaults();
        // Setting csvRate to 0 here keeps a rate from the defaults from overriding detection from
        // the time column.
        options.csvRate = c.rate;
        auto record = Open(dir.file("r.csv"), &options);
        ASSERT_TRUE(record);
        ORVORecInfo info{};
        ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
        EXPECT_STREQ(info.format, "CSV");
        // ASSERT rather than EXPECT, because the per-signal loop below indexes the expected
        // vectors by the reported signal count.
        ASSERT_EQ(info.signalCount, static_cast<int>(c.names.size()));
        for (int s = 0; s < info.signalCount; ++s) {
            const ORVORecSignalInfo signal = SignalInfo(record.get(), s);
            EXPECT_EQ(signal.name, c.names[static_cast<size_t>(s)]);
            EXPECT_EQ(signal.units, c.units[static_cast<size_t>(s)]);
            EXPECT_NEAR(signal.rate, c.expectedRate, 1e-9 * c.expectedRate);
            const std::vector<double> millivolts = ReadAllMillivolts(record.get(), s);
            const auto& expected = c.millivolts[static_cast<size_t>(s)];
            // Checking the size first keeps the loop below from indexing past either vector.
            ASSERT_EQ(millivolts.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(millivolts[i], expected[i], 1e-12) << i;
        }
    }
}

TEST(CsvRecord, OptionsOverrideDetection)
{
    // With detection, a row such as "5;0.5;7" splits on ';' into three numbers, so the file is
    // found to have no header.
    TempDir dir;
    // Numbers only: detected as having no header. Column 1 is named as time.
    WriteText(dir.file("r.csv"), "5;0.5;7\n6;0.6;8\n");
    ORVORecOpenOptions options = Defaults();
    options.csvDelimiter = ',';  // given: one column per line, "5;0.5;7" is not a number
    options.csvHeader = ORVOREC_CSV_HEADER_NO;
    // With no rate and no time column, the open fails as a bad argument before any field is parsed
    // as data.
    EXPECT_EQ(OpenError(dir.file("r.csv"), &options).code, ORVOREC_E_ARGUMENT);  // no time column, no rate
    options.csvRate = 100;
    // Once a rate is given, the open gets as far as the data and fails on the field that does not
    // parse.
    EXPECT_EQ(OpenError(dir.file("r.csv"), &options).code, ORVOREC_E_DATA);
    options = Defaults();
    // The time column is counted from 0. Column 1 steps by 0.1 s (0.5 to 0.6), which gives 10
    // samples/s, and columns 0 and 2 become signals 0 and 1.
    options.csvTimeColumn = 1;  // 0.5, 0.6: 10 samples/s
    // The unit is written with snprintf bounded by the array's size, so a longer unit would be cut
    // and still terminated.
    std::snprintf(options.csvUnits, sizeof options.csvUnits, "uV");
    auto record = Open(dir.file("r.csv"), &options);
    ASSERT_TRUE(record);
    EXPECT_NEAR(SignalInfo(record.get(), 0).rate, 10.0, 1e-9);
    EXPECT_STREQ(SignalInfo(record.get(), 1).units, "uV");
    // Signal 1 is column 2, holding 7 and 8. Read as uV, these are 0.007 and 0.008 mV.
    EXPECT_EQ(ReadAllMillivolts(record.get(), 1), (std::vector<double>{0.007, 0.008}));
    options = Defaults();
    options.csvHeader = ORVOREC_CSV_HEADER_YES;  // the first row is taken as names
    options.csvRate = 50;
    record = Open(dir.file("r.csv"), &options);
    ASSERT_TRUE(record);
    EXPECT_STREQ(SignalInfo(record.get(), 0).name, "5");
    // The first row is used up as names, so only the second row is left as data.
    EXPECT_EQ(SignalInfo(record.get(), 0).length, 1);
}

TEST(CsvRecord, MissingValuesReadAsNaNAndNonVoltagesAreMarked)
{
    TempDir dir;
    // Row 3 leaves the ECG field empty and row 4 spells "nan". HR carries a unit that is not a
    // voltage.
    WriteText(dir.file("r.csv"), "time,ECG,HR (bpm)\n0,0.1,60\n0.01,,61\n0.02,nan,62\n");
    auto record = Open(dir.file("r.csv"));
    ASSERT_TRUE(record);
    // Physical values are read because millivolt reads are only for voltage signals.
    const std::vector<double> ecg = ReadAllPhysical(record.get(), 0);
    EXPECT_EQ(ecg[0], 0.1);
    EXPECT_TRUE(std::isnan(ecg[1]) && std::isnan(ecg[2]));
    EXPECT_EQ(SignalInfo(record.get(), 1).isVoltage, 0);
    double heartRate[3];
    // The last argument is 0 rather than ORVOREC_FORCE, so the unit check applies and the read is
    // refused.
    EXPECT_EQ(ORVORecReadMillivolts(record.get(), 1, 0, 3, heartRate, 0), ORVOREC_E_NOT_VOLTAGE);
}

TEST(CsvRecord, MalformedFilesFailToOpenNamingTheLine)
{
    const struct {
        const char* what;
        const char* text;
        int code;
        const char* mentions;
    } cases[] = {
        {"a field that is not a number", "t,ECG\n0,0.1\n0.01,abc\n", ORVOREC_E_DATA, "line 3"},
        {"a row with too few fields", "t,ECG,V5\n0,0.1,0.2\n0.01,0.1\n", ORVOREC_E_DATA, "line 3"},
        {"uneven time steps", "t,ECG\n0,0.1\n0.01,0.2\n0.05,0.3\n0.06,0.4\n", ORVOREC_E_DATA, "evenly"},
        {"time that does not advance", "t,ECG\n1,0.1\n1,0.2\n", ORVOREC_E_DATA, "advance"},
        {"a time that is not a time", "t,ECG\n0,0.1\nsoon,0.2\n", ORVOREC_E_DATA, "line 3"},
        {"no time column and no rate", "ECG\n0.1\n0.2\n", ORVOREC_E_ARGUMENT, "rate"},
        {"no data rows", "t,ECG\n", ORVOREC_E_DATA, "no data"},
        {"only a time column", "t\n0\n1\n", ORVOREC_E_DATA, "no signal"},
        {"empty file", "", ORVOREC_E_DATA, "no rows"},
        {"an infinite value", "t,ECG\n0,0.1\n0.01,inf\n", ORVOREC_E_DATA, "line 3"},
        {"a value beyond a double", "t,ECG\n0,0.1\n0.01,1e400\n", ORVOREC_E_DATA, "line 3"},
        {"a time step of 1e-300 s", "t,ECG\n0,0.1\n1e-300,0.2\n", ORVOREC_E_DATA, "outside 1..100000"},
        {"a time step of a day", "t,ECG\n0,0.1\n86400,0.2\n", ORVOREC_E_DATA, "outside 1..100000"},
        {"a cut row that is not the last", "t,ECG\n0,0.1\n0.01\n0.02,0.3", ORVOREC_E_DATA, "line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.file("bad.csv"), c.text);
        const OpenFailure failure = OpenError(dir.file("bad.csv"));
        // The message is streamed on failure, so a wrong code shows what the library actually
        // reported.
        EXPECT_EQ(failure.code, c.code) << failure.message;
        EXPECT_NE(failure.message.find(c.mentions), std::string::npos) << failure.message;
    }
}

// A recording cut while it was written (its last line without a line end,
// not a whole row) keeps every whole row, with a warning; a last line that is
// whole but lacks its line end is a row like the others.
TEST(CsvRecord, LastLineCutShortIsLeftOutWithAWarning)
{
    const struct {
        const char* what;
        const char* text;
        int64_t rows;
        int warnings;
    } cases[] = {
        {"cut inside a number's row", "time_s,ECG_mV,DC_mV\n0,0.1,0\n0.001,0.2,0\n0.002,0.3,0\n0.003,0.", 3, 1},
        {"cut after a delimiter", "time_s,ECG_mV,DC_mV\n0,0.1,0\n0.001,0.2,0\n0.002,0.3,0\n0.003,", 3, 1},
        {"whole without its line end", "time_s,ECG_mV,DC_mV\n0,0.1,0\n0.001,0.2,0\n0.002,0.3,0", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.file("cut.csv"), c.text);
        auto record = Open(dir.file("cut.csv"));
        ASSERT_TRUE(record) << ORVORecLastError();
        EXPECT_EQ(SignalInfo(record.get(), 0).length, c.rows);
        // Compared exactly, because steps of 0.001 s are expected to give exactly 1000.
        EXPECT_EQ(SignalInfo(record.get(), 0).rate, 1000.0);
        // ASSERT, because the warning read below assumes at least one warning exists whenever
        // warnings are expected.
        ASSERT_EQ(ORVORecGetWarningCount(record.get()), c.warnings);
        if (c.warnings > 0) {
            EXPECT_NE(std::string(ORVORecGetWarning(record.get(), 0)).find("line 5: cut short"), std::string::npos);
        }
    }
}

// A line without an end is refused once it passes 1 MiB, before the file is
// read further; a FIFO given as the file is refused at once.
TEST(CsvRecord, EndlessLinesAndFifosAreRefusedWithoutReadingOn)
{
    TempDir dir;
    // 3 << 20 is 3 MiB of digits with no line end after the header. That is three times the
    // 1048576-byte limit, so the refusal has to come partway through the line.
    WriteText(dir.file("long.csv"), "t,ECG\n" + std::string(3 << 20, '1'));
    const OpenFailure failure = OpenError(dir.file("long.csv"));
    EXPECT_EQ(failure.code, ORVOREC_E_DATA);
    EXPECT_NE(failure.message.find("line 2: longer than 1048576 bytes"), std::string::npos) << failure.message;
    // The FIFO is created with no writer. The open is expected to return ORVOREC_E_OPEN instead of
    // blocking.
    ASSERT_EQ(mkfifo(dir.file("fifo.csv").c_str(), 0600), 0);
    EXPECT_EQ(OpenError(dir.file("fifo.csv")).code, ORVOREC_E_OPEN);
}

}  // namespace
