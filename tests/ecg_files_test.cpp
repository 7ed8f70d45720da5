// Loading of recordings: multi-channel and single-channel text files, binary
// files and host arrays, with their result codes, limiting, and what a failed
// load leaves behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/parameters.h"
#include "orvo.h"
#include "platform/globals.h"
#include "waveforms/loaded_recording.h"

namespace {

// Holds the global recording state: the main samples and their size, the rate, and the DC samples
// and their size.
struct RecordingSnapshot {
    const double* main;
    int size;
    double rate;
    const double* dc;
    int dcSize;
};

RecordingSnapshot Snapshot()
{
    return {ECGFile, ECGFileSize, ECGFileFreq, g_DcRawData, g_DcRawDataSize};
}

// Compares the pointers and sizes themselves, so a call that reallocated an array fails this check
// even if the values stayed the same.
void ExpectUnchanged(const RecordingSnapshot& before)
{
    EXPECT_EQ(ECGFile, before.main);
    EXPECT_EQ(ECGFileSize, before.size);
    EXPECT_EQ(ECGFileFreq, before.rate);
    EXPECT_EQ(g_DcRawData, before.dc);
    EXPECT_EQ(g_DcRawDataSize, before.dcSize);
}

class EcgFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvo_ecg_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Writes in binary so the contents reach disk byte for byte, including the NUL bytes of binary
    // headers.
    std::string Write(const std::string& name, const std::string& contents) const
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }
    // LoadECGtxt takes a non-const char*, so the path is copied into a mutable string. The
    // two-argument form is the multi-channel reader and the one-argument form is the
    // single-channel reader.
    static int LoadText(const std::string& path, int channel)
    {
        std::string copy = path;
        return LoadECGtxt(&copy[0], channel);
    }
    static int LoadSingle(const std::string& path)
    {
        std::string copy = path;
        return LoadECGtxt(&copy[0]);
    }
    static int LoadBin(const std::string& path) { return LoadECGBin(Wide(path).c_str()); }

    // A recording with a known rate and one sample, to see what a failed load keeps.
    void LoadKnownRecording(double rate = 250.0)
    {
        // std::to_string(250.0) gives "250.000000", so the rate line has a fractional part that
        // the header parser must accept.
        const std::string path = Write("known.txt", std::to_string(rate) + "\n1\n1\nK\n0.5\n");
        ASSERT_EQ(LoadText(path, 0), 1);
        ASSERT_EQ(ECGFileFreq, rate);
    }

    // Rate 500, 1000 samples, 3 channels; sample i of channel c is (c + 1) * i / 1000.
    std::string ThreeChannelFile() const
    {
        // Comma-separated channel names follow the three header numbers. Each data line holds one
        // comma-separated value per channel.
        std::string text = "500\n1000\n3\nI,II,III\n";
        for (int i = 0; i < 1000; ++i) {
            for (int c = 0; c < 3; ++c)
                text += std::to_string((c + 1) * i / 1000.0) + (c < 2 ? "," : "\n");
        }
        return Write("three.txt", text);
    }

    // Six bytes: the rate as a big-endian 16-bit value, then the count as a big-endian 32-bit
    // value. For example, rate 500 (0x01F4) gives 0x01 then 0xF4.
    static std::string BinaryHeader(uint16_t rate, uint32_t count)
    {
        const char bytes[] = {static_cast<char>(rate >> 8),           static_cast<char>(rate & 0xFF),
                              static_cast<char>(count >> 24),         static_cast<char>((count >> 16) & 0xFF),
                              static_cast<char>((count >> 8) & 0xFF), static_cast<char>(count & 0xFF)};
        return std::string(bytes, sizeof bytes);
    }

    std::string dir_;
};

TEST_F(EcgFilesTest, MultiChannelFileLoadsTheSelectedColumnAtItsRate)
{
    const std::string path = ThreeChannelFile();
    // Channel 2 holds 3 * i / 1000. Sample 500 is 1.5, and sample 999 would be 2.997 but is
    // limited to 2.5.
    EXPECT_EQ(LoadText(path, 2), 1000);
    ASSERT_NE(ECGFile, nullptr);
    EXPECT_EQ(ECGFileSize, 1000);
    EXPECT_EQ(ECGFileFreq, 500.0);
    EXPECT_TRUE(ECGFileUnitMV);
    EXPECT_DOUBLE_EQ(ECGFile[0], 0.0);
    EXPECT_DOUBLE_EQ(ECGFile[500], 1.5);
    EXPECT_DOUBLE_EQ(ECGFile[999], 2.5);  // 2.997 limited
    // A second load replaces the first, and channel 0's last sample, 0.999, is under the limit.
    EXPECT_EQ(LoadText(path, 0), 1000);
    EXPECT_DOUBLE_EQ(ECGFile[999], 0.999);
}

TEST_F(EcgFilesTest, ChannelOutsideTheFileGivesMinusSevenAndKeepsThePreviousRecording)
{
    const std::string path = ThreeChannelFile();
    LoadKnownRecording();
    const RecordingSnapshot before = Snapshot();
    // Channel 3 is one past the last of three. Negative channels, down to INT_MIN, are refused
    // before the recording is touched.
    for (int channel : {3, 4, -1, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(LoadText(path, channel), -7) << channel;
        ExpectUnchanged(before);
    }
}

TEST_F(EcgFilesTest, DataLineWithTooFewFieldsEndsTheLoadWithNoRecording)
{
    LoadKnownRecording();
    // The header declares three channels, but the second data line has only two fields, so column
    // 2 is missing there.
    const std::string path = Write("short.txt", "500\n3\n3\nI,II,III\n1,2,3\n0.1,0.2\n4,5,6\n");
    // This failure comes after loading began, so the old recording is released (null, size 0),
    // while the rate is still the old one.
    EXPECT_EQ(LoadText(path, 2), -7);
    EXPECT_EQ(ECGFile, nullptr);
    EXPECT_EQ(ECGFileSize, 0);
    EXPECT_EQ(ECGFileFreq, 250.0);  // the rate only changes with a successful load
    // Column 1 exists on every line.
    EXPECT_EQ(LoadText(path, 1), 3);
}

TEST_F(EcgFilesTest, TextSamplesAreLimitedToPlusMinus2Point5Millivolts)
{
    // 3.7 and -9 are limited to ±2.5. "nan" and "abc" both load as 0.
    const std::string multi = Write("multi.txt", "1000\n5\n2\nA,B\n0,3.7\n0,-9\n0,1.25\n0,nan\n0,abc\n");
    // The single-channel format has only the rate and count lines before its samples.
    const std::string single = Write("single.txt", "1000\n5\n3.7\n-9\n1.25\nnan\nabc\n");
    const double expected[] = {2.5, -2.5, 1.25, 0.0, 0.0};
    ASSERT_EQ(LoadText(multi, 1), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ECGFile[i], expected[i]) << "multi " << i;
    ASSERT_EQ(LoadSingle(single), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ECGFile[i], expected[i]) << "single " << i;
}

TEST_F(EcgFilesTest, RateBelow100IsRefusedByTheMultiChannelLoaderOnly)
{
    LoadKnownRecording();
    const std::string path = Write("slow.txt", "50\n2\n1\nA\n0.1\n0.2\n");
    EXPECT_EQ(LoadText(path, 0), -2);
    EXPECT_EQ(ECGFileFreq, 250.0);
    // The single-channel reader accepts rate 50 and reads every line after the count as a sample:
    // "1" gives 1.0 and the non-numeric "A" gives 0.
    EXPECT_EQ(LoadSingle(path), 2);  // reads "1" and "A" as its two samples
    EXPECT_EQ(ECGFileFreq, 50.0);
    EXPECT_EQ(ECGFile[0], 1.0);
    EXPECT_EQ(ECGFile[1], 0.0);
}

// The expected result of one header text under each of the three readers.
struct HeaderCase {
    const char* name;
    const char* contents;
    int check;   // CheckECGTxtChannel
    int multi;   // LoadECGtxt(path, 0)
    int single;  // LoadECGtxt(path)
};

// Every header code of the three text readers; none of them may change the
// rate or, before allocating, the recording.
TEST_F(EcgFilesTest, TextHeaderProblemsGiveTheirResultCodes)
{
    // Codes are -2 for the rate, -3 for the count, -4 for the channels and -5 for the names line.
    // The single reader stops reading the header at the count, so later lines become its samples
    // ("0" and "A" give 2). Rates above 40000 are accepted by the checker and the single reader
    // but refused by the multi-channel loader.
    const HeaderCase cases[] = {
        {"empty file", "", -2, -2, -2},
        {"rate 0", "0\n2\n1\nA\n1\n1\n", -2, -2, -2},
        {"rate not a number", "abc\n2\n1\nA\n1\n1\n", -2, -2, -2},
        {"negative rate", "-500\n2\n1\nA\n1\n1\n", -2, -2, -2},
        {"rate above 40000", "40001\n2\n1\nA\n1\n1\n", 1, -2, 2},
        {"line 2 missing", "500\n", -3, -3, -3},
        {"count 0", "500\n0\n1\nA\n", -3, -3, -3},
        {"negative count", "500\n-4\n1\nA\n", -3, -3, -3},
        {"line 3 missing", "500\n2\n", -4, -4, 0},
        {"channels 0", "500\n2\n0\nA\n", -4, -4, 2},
        {"negative channels", "500\n2\n-2\nA\n", -4, -4, 2},
        {"line 4 missing", "500\n2\n1\n", -5, -5, 1},
        {"rate 100 is inside", "100\n1\n1\nA\n0.5\n", 1, 1, 1},
        {"rate 40000 is inside", "40000\n1\n1\nA\n0.5\n", 1, 1, 1},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("header.txt", c.contents);
        // The known recording is reloaded before each reader, so every case starts from the same
        // pointers.
        LoadKnownRecording();
        const RecordingSnapshot before = Snapshot();
        // The checker must leave the recording untouched even when it succeeds.
        EXPECT_EQ(CheckECGTxtChannel(Wide(path).c_str(), nullptr), c.check);
        ExpectUnchanged(before);
        EXPECT_EQ(LoadText(path, 0), c.multi);
        // A successful load changes the recording, so only failures are compared with the
        // snapshot.
        if (c.multi < 0)
            ExpectUnchanged(before);
        LoadKnownRecording();
        const RecordingSnapshot beforeSingle = Snapshot();
        EXPECT_EQ(LoadSingle(path), c.single);
        if (c.single < 0)
            ExpectUnchanged(beforeSingle);
    }
}

TEST_F(EcgFilesTest, MissingFilesAndOverlongPathsGiveMinusOne)
{
    LoadKnownRecording();
    const RecordingSnapshot before = Snapshot();
    const std::string missing = dir_ + "/missing.txt";
    // A 600-character name is counted like a missing file and gives -1 from every reader.
    const std::string overlong = dir_ + "/" + std::string(600, 'x');
    for (const std::string& path : {missing, overlong, dir_ + "/no-dir/x.txt"}) {
        EXPECT_EQ(CheckECGTxtChannel(Wide(path).c_str(), nullptr), -1);
        EXPECT_EQ(LoadText(path, 0), -1);
        EXPECT_EQ(LoadSingle(path), -1);
        EXPECT_EQ(LoadBin(path), -1);
    }
    // Null paths give -1 from every loader and from the checker.
    EXPECT_EQ(LoadECGtxt(nullptr, 0), -1);
    EXPECT_EQ(LoadECGtxt(nullptr), -1);
    EXPECT_EQ(LoadECGBin(nullptr), -1);
    EXPECT_EQ(CheckECGTxtChannel(nullptr, nullptr), -1);
    ExpectUnchanged(before);
}

TEST_F(EcgFilesTest, FileShorterThanItsHeaderLoadsTheSamplesPresent)
{
    // The header declares 1000 samples but only three follow. The result and the recording's size
    // are the number actually read.
    const std::string multi = Write("m.txt", "500\n1000\n1\nA\n0.1\n0.2\n0.3\n");
    EXPECT_EQ(LoadText(multi, 0), 3);
    EXPECT_EQ(ECGFileSize, 3);
    EXPECT_DOUBLE_EQ(ECGFile[2], 0.3);
    const std::string empty = Write("e.txt", "500\n1000\n1\nA\n");
    // A file with no samples returns 0 and leaves no array, yet it stores the header's rate of
    // 500, unlike a failed load.
    EXPECT_EQ(LoadText(empty, 0), 0);
    EXPECT_EQ(ECGFile, nullptr);
    EXPECT_EQ(ECGFileSize, 0);
    EXPECT_EQ(ECGFileFreq, 500.0);
}

// In a child of a death test: limits the data segment, then exits with 0 when
// check passes and 1 when it fails (_exit: the library's static objects
// belong to the parent).
template <typename Check>
[[noreturn]] void ExitWithDataLimit(rlim_t bytes, Check check)
{
    // Setting the soft and hard limits to the same value keeps the child from raising the limit
    // again.
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_DATA, &limit);
    _exit(check() ? 0 : 1);
}

// A header may declare far more samples than the file holds: the loaders
// allocate no more than the file's bytes can hold (1 per text sample, 2 per
// binary sample). Checked in a child whose data segment is limited to 128 MiB,
// where the declared counts (16 GiB of text samples, 160 MB of binary ones)
// could not be allocated up front.
TEST_F(EcgFilesTest, DeclaredCountsAreCappedByTheFileSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#else
    // The threadsafe style runs the death test in a freshly started copy of the test binary rather
    // than in a fork of this multithreaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the library runs threads
    struct Case {
        const char* name;
        int (*load)(const std::string&);
        std::string contents;
        int result;
    };
    // Single-channel: 2147483647 declared and one sample present. Multi-channel: two samples, the
    // last without a newline. Binary: the largest accepted count, with two bytes forming one
    // sample.
    const Case cases[] = {
        {"single-channel text", LoadSingle, "500\n2147483647\n0.1\n", 1},
        {"multi-channel text", [](const std::string& p) { return LoadText(p, 0); }, "500\n2147483647\n1\nA\n0.1\n0.2",
         2},
        {"binary", LoadBin, BinaryHeader(500, 20000000) + "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("huge", c.contents);
        EXPECT_EXIT(ExitWithDataLimit(128u << 20, [&] { return c.load(path) == c.result && ECGFileSize == c.result; }),
                    ::testing::ExitedWithCode(0), "");
    }
#endif
}

TEST_F(EcgFilesTest, LinesLongerThan127CharactersAreReadWhole)
{
    // The padding makes the data lines longer than 127 characters, and the 200-character name does
    // the same for the names line.
    const std::string padding(300, ' ');
    const std::string longName(200, 'N');
    const std::string path =
        Write("long.txt", "500\n2\n2\n" + longName + ",B\n0.25," + padding + "1\n" + "0.5,2" + padding + "\n");
    EXPECT_EQ(LoadText(path, 1), 2);
    EXPECT_EQ(ECGFile[0], 1.0);
    EXPECT_EQ(ECGFile[1], 2.0);
    // The caller supplies the pointer array, and the checker fills it with strings that are freed
    // here with delete[].
    char* names[2] = {nullptr, nullptr};
    EXPECT_EQ(CheckECGTxtChannel(Wide(path).c_str(), names), 2);
    ASSERT_NE(names[0], nullptr);
    EXPECT_EQ(std::string(names[0]), longName.substr(0, 127));  // cut to its 128-character buffer
    // The last name keeps its line's newline.
    EXPECT_EQ(std::string(names[1]), "B\n");
    delete[] names[0];
    delete[] names[1];
}

TEST_F(EcgFilesTest, CheckEcgTxtChannelReturnsTheChannelsAndTheirNamesUntrimmed)
{
    LoadKnownRecording();
    const std::string path = Write("names.txt", "1000\n10\n3\nI,II,III\n");
    char* names[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(CheckECGTxtChannel(Wide(path).c_str(), names), 3);
    ASSERT_NE(names[2], nullptr);
    EXPECT_STREQ(names[0], "I");
    EXPECT_STREQ(names[1], "II");
    EXPECT_STREQ(names[2], "III\n");
    for (char* name : names)
        delete[] name;
    // Checking a file does not change the loaded recording's rate of 250.
    EXPECT_EQ(ECGFileFreq, 250.0);

    // Fewer names than channels: only those are set.
    const std::string fewer = Write("fewer.txt", "1000\n10\n3\nI,II\n");
    char* some[3] = {nullptr, nullptr, nullptr};
    // The result is still the header's channel count, 3, and the slot without a name stays null.
    EXPECT_EQ(CheckECGTxtChannel(Wide(fewer).c_str(), some), 3);
    EXPECT_STREQ(some[1], "II\n");
    EXPECT_EQ(some[2], nullptr);
    for (char* name : some)
        delete[] name;
}

TEST_F(EcgFilesTest, BinaryFileLoadsBigEndianMicrovoltsAsLimitedMillivolts)
{
    std::string contents = BinaryHeader(500, 1000);
    // Signed 16-bit microvolts: 0xFC18 is -1000 (-1.0 mV) and 0x0001 is 0.001 mV. 0x7FFF, 0x09C4
    // (2500) and 0xF63B (-2501) are limited to ±2.5, as is 0x8000.
    const uint16_t firsts[] = {0xFC18, 0x7FFF, 0x8000, 0x0001, 0x09C4, 0xF63B};
    for (uint16_t v : firsts)
        contents += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    // The other 994 samples are zero bytes.
    contents += std::string(2 * (1000 - 6), '\0');
    EXPECT_EQ(LoadBin(Write("a.bin", contents)), 1000);
    EXPECT_EQ(ECGFileSize, 1000);
    EXPECT_EQ(ECGFileFreq, 500.0);
    EXPECT_TRUE(ECGFileUnitMV);
    const double expected[] = {-1.0, 2.5, -2.5, 0.001, 2.5, -2.5};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(ECGFile[i], expected[i]) << i;
    EXPECT_EQ(ECGFile[999], 0.0);
}

TEST_F(EcgFilesTest, BinaryHeaderProblemsGiveTheirResultCodes)
{
    // Binary rates from 30 to 5000 are accepted, and counts from 1 to 20000000, with 0x80000000
    // read as negative. Ten declared samples with five data bytes give two whole samples; the odd
    // byte is ignored.
    struct Case {
        const char* name;
        std::string contents;
        int result;
    } cases[] = {
        {"empty", "", -2},
        {"one rate byte", std::string(1, '\x01'), -2},
        {"rate 0", BinaryHeader(0, 1) + "ab", -2},
        {"rate 25", BinaryHeader(25, 1) + "ab", -2},
        {"rate 5001", BinaryHeader(5001, 1) + "ab", -2},
        {"count missing", BinaryHeader(500, 0).substr(0, 4), -3},
        {"count 0", BinaryHeader(500, 0), -3},
        {"count negative", BinaryHeader(500, 0x80000000u), -3},
        {"count above 20,000,000", BinaryHeader(500, 20000001), -3},
        {"rate 30 is inside", BinaryHeader(30, 1) + "ab", 1},
        {"rate 5000 is inside", BinaryHeader(5000, 1) + "ab", 1},
        {"short data and an odd byte", BinaryHeader(500, 10) + "abcde", 2},
        {"no data", BinaryHeader(500, 20000000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadKnownRecording();
        const RecordingSnapshot before = Snapshot();
        EXPECT_EQ(LoadBin(Write("h.bin", c.contents)), c.result);
        if (c.result < 0)
            ExpectUnchanged(before);
    }
}

TEST_F(EcgFilesTest, FileLoadsReplaceOnlyTheMainChannel)
{
    std::vector<double> main(4, 0.5);
    std::vector<double> dc(4, 10.0);
    // The fields are, in order: rate, count, main samples and DC samples.
    RAW_ECG_DATA raw{1000.0, 4, main.data(), dc.data()};
    ASSERT_EQ(ORVOLoadRawData(&raw), 4);
    // The DC array's address is kept to show that text and binary file loads leave it, its size
    // and its values alone.
    const double* dcArray = g_DcRawData;
    EXPECT_EQ(LoadText(ThreeChannelFile(), 0), 1000);
    EXPECT_EQ(LoadBin(Write("b.bin", BinaryHeader(500, 2) + "abcd")), 2);
    EXPECT_EQ(g_DcRawData, dcArray);
    EXPECT_EQ(g_DcRawDataSize, 4);
    EXPECT_EQ(g_DcRawData[3], 10.0);
    // The main channel follows the last load: "abcd" is two binary samples.
    EXPECT_EQ(ECGFileSize, 2);
}

TEST_F(EcgFilesTest, RawDataLoadsBothChannelsLimited)
{
    // The main channel is limited to ±5 and the DC channel to ±1000. The NaN main sample becomes
    // 0.
    std::vector<double> main = {0.0, 7.0, -7.0, 1.5, std::nan("")};
    std::vector<double> dc = {0.0, 1500.0, -1500.0, -20.0, 0.0};
    RAW_ECG_DATA raw{2000.0, 5, main.data(), dc.data()};
    EXPECT_EQ(ORVOLoadRawData(&raw), 5);
    EXPECT_EQ(ECGFileSize, 5);
    EXPECT_EQ(g_DcRawDataSize, 5);
    EXPECT_EQ(ECGFileFreq, 2000.0);
    EXPECT_TRUE(ECGFileUnitMV);
    const double mainExpected[] = {0.0, 5.0, -5.0, 1.5, 0.0};
    const double dcExpected[] = {0.0, 1000.0, -1000.0, -20.0, 0.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ECGFile[i], mainExpected[i]) << i;
        EXPECT_EQ(g_DcRawData[i], dcExpected[i]) << i;
    }
    EXPECT_NE(ECGFile, main.data());  // copied, not borrowed
}

TEST_F(EcgFilesTest, RawDataRefusesNullArraysAndEmptyCounts)
{
    LoadKnownRecording();
    const RecordingSnapshot before = Snapshot();
    double samples[2] = {0.1, 0.2};
    // Null main samples, null DC samples, count 0 and a negative count: each is refused with -1
    // before anything changes.
    const RAW_ECG_DATA cases[] = {{1000.0, 2, nullptr, samples},
                                  {1000.0, 2, samples, nullptr},
                                  {1000.0, 0, samples, samples},
                                  {1000.0, -5, samples, samples}};
    for (const RAW_ECG_DATA& raw : cases) {
        EXPECT_EQ(ORVOLoadRawData(&raw), -1);
        ExpectUnchanged(before);
    }
    EXPECT_EQ(ORVOLoadRawData(nullptr), -1);
    ExpectUnchanged(before);
}

TEST_F(EcgFilesTest, RawDataOutsideTheRateRangeStaysLoadedAndGivesMinusTwo)
{
    double samples[3] = {0.1, 0.2, 0.3};
    struct Case {
        double rate;
        int result;
        double stored;
    } cases[] = {{50.0, -2, 50.0}, {40001.0, -2, 40001.0}, {100.0, 3, 100.0},      {40000.0, 3, 40000.0},
                 {0.0, -2, 0.0},   {-500.0, -2, 0.0},      {std::nan(""), -2, 0.0}};
    for (const Case& c : cases) {
        RAW_ECG_DATA raw{c.rate, 3, samples, samples};
        EXPECT_EQ(ORVOLoadRawData(&raw), c.result) << c.rate;
        EXPECT_EQ(ECGFileSize, 3);
        ASSERT_NE(ECGFile, nullptr);
        EXPECT_EQ(ECGFile[2], 0.3);
        EXPECT_EQ(ECGFileFreq, c.stored) << c.rate;
    }
}

TEST_F(EcgFilesTest, AllZeroDcDataClearsVariableDcAndNonZeroDataMarksItVariable)
{
    double main[2] = {0.1, 0.2};
    double zeros[2] = {0.0, 0.0};
    double oneSet[2] = {0.0, 3.0};
    {
        // Starts with raw variable DC off and variable DC on, so the flat load can be seen
        // clearing the latter.
        CAutoCriticalSection lock(g_CriticalSection);
        g_bRawVariableDC = false;
        g_bVariableDC = true;
    }
    RAW_ECG_DATA flat{1000.0, 2, main, zeros};
    EXPECT_EQ(ORVOLoadRawData(&flat), 2);
    EXPECT_FALSE(g_bRawVariableDC);
    EXPECT_FALSE(g_bVariableDC);

    g_bVariableDC = true;
    RAW_ECG_DATA varying{1000.0, 2, main, oneSet};
    EXPECT_EQ(ORVOLoadRawData(&varying), 2);
    EXPECT_TRUE(g_bRawVariableDC);
    EXPECT_TRUE(g_bVariableDC);

    // The flag is only ever set here: later flat data leave it and variable DC alone.
    EXPECT_EQ(ORVOLoadRawData(&flat), 2);
    EXPECT_TRUE(g_bRawVariableDC);
    EXPECT_TRUE(g_bVariableDC);
    // The flag is global, so it is reset here to keep it from reaching later tests.
    g_bRawVariableDC = false;
}

TEST_F(EcgFilesTest, OutputRawFileLoadsBackAsTheSameRecording)
{
    const std::vector<double> values = {0.0, 0.125, -1.5, 2.499, -0.001};
    const std::string path = dir_ + "/roundtrip.txt";
    // Every value has at most three decimals and lies within ±2.5, so the text round trip is exact
    // and nothing is limited.
    ASSERT_EQ(OutputRaw(720, 5, values.data(), "Lead II", Wide(path).c_str()), 0);
    char* names[1] = {nullptr};
    EXPECT_EQ(CheckECGTxtChannel(Wide(path).c_str(), names), 1);
    EXPECT_STREQ(names[0], "Lead II\n");
    delete[] names[0];
    EXPECT_EQ(LoadText(path, 0), 5);
    EXPECT_EQ(ECGFileFreq, 720.0);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(ECGFile[i], values[i]) << i;
}

// UTF-8 paths become wide characters, which are then cut to their low byte.
TEST_F(EcgFilesTest, Utf8TextPathsOpenTheirLowByteNames)
{
    // The file is written under a one-byte name and loaded through its two-byte UTF-8 spelling.
    // Finding it shows the path was narrowed to that single byte.
    Write("\xE9.txt", "500\n1\n1\nA\n0.75\n");
    EXPECT_EQ(LoadText(dir_ + "/\xC3\xA9.txt", 0), 1);
    EXPECT_EQ(ECGFile[0], 0.75);
}

// A reader holding the lock, as the pump does, must never see a freed or
// half-replaced recording while loads replace it.
TEST_F(EcgFilesTest, ReplacingTheRecordingIsSafeForAReaderHoldingTheLock)
{
    std::string lines = "500\n64\n1\nA\n";
    for (int i = 0; i < 64; ++i)
        lines += "1.0\n";
    const std::string path = Write("r.txt", lines);
    std::atomic<bool> done{false};
    // The reader takes the lock on every pass and reads the last sample through the current
    // pointer and size. Every sample is 1.0, so the sum only grows.
    std::thread reader([&] {
        double sum = 0.0;
        while (!done.load()) {
            CAutoCriticalSection lock(g_CriticalSection);
            if (ECGFile != nullptr && ECGFileSize > 0)
                sum += ECGFile[ECGFileSize - 1];
        }
        EXPECT_GE(sum, 0.0);
    });
    double samples[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Each round swaps a 64-sample file load with an 8-sample host-array load, so the pointer and
    // size change on every call.
    for (int round = 0; round < 200; ++round) {
        EXPECT_EQ(LoadText(path, 0), 64);
        RAW_ECG_DATA raw{1000.0, 8, samples, samples};
        EXPECT_EQ(ORVOLoadRawData(&raw), 8);
    }
    // done is atomic, so the reader's loop sees the store and ends before the join.
    done = true;
    reader.join();
}

}  // namespace
