// WFDB records: the storage formats against known values, record 100s with
// its beat annotations, header variants (multi-frequency frames, skew, byte
// offset), and the errors of damaged or inconsistent records.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

#include "recording_files.h"
#include "recordings/mit_annotations.h"
#include "recordings/wfdb_formats.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

// One row per signal of binformats.hea, in the header's signal order, so the test pairs row s with
// signal s.
struct KnownSignal {
    int format;
    int firstStored;  // the header's initial value
    int checksum;     // the header's checksum: 16-bit sum of all 499 stored samples
};

// From binformats.hea, written by the WFDB tools that made the files.
const KnownSignal kBinformats[] = {
    {8, -2047, -31143},  {16, -32766, -750}, {61, -32765, -251}, {80, -124, -517},      {160, -32763, 747},
    {212, -2042, -6824}, {310, -505, -1621}, {311, -504, -2145}, {24, -8388599, 11715}, {32, -2147483638, 19035},
};

// Each of the ten signals must report its format number as its storage text, 499 samples at 200 Hz
// and a gain of 200. Its physical values are then turned back into stored integers and checked
// against the header's initial value and checksum.
TEST(WfdbFormats, EveryStorageFormatDecodesToTheValuesItsHeaderRecords)
{
    auto record = Open(DataPath("binformats.hea"));
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    ASSERT_EQ(info.signalCount, 10);
    for (int s = 0; s < 10; ++s) {
        SCOPED_TRACE("format " + std::to_string(kBinformats[s].format));
        const ORVORecSignalInfo signal = SignalInfo(record.get(), s);
        EXPECT_EQ(std::string(signal.storage), std::to_string(kBinformats[s].format));
        EXPECT_EQ(signal.length, 499);
        EXPECT_EQ(signal.rate, 200.0);
        EXPECT_EQ(signal.gain, 200.0);
        // Back to stored values: physical x gain + baseline (0).
        const std::vector<double> physical = ReadAllPhysical(record.get(), s);
        // The sum runs in uint32_t so that wraparound is defined. A negative value goes through
        // int64_t and converts modulo 2^32, which keeps its low 16 bits. Masking with 0xFFFF then
        // gives the 16-bit sum, and the int16_t cast reads it as signed, so 0xFFFF becomes -1, as
        // the header writes it.
        uint32_t sum = 0;
        for (const double value : physical)
            sum += static_cast<uint32_t>(static_cast<int64_t>(std::llround(value * 200.0)));
        // Physical values here are stored/200, so multiplying by the gain and rounding gives back
        // the stored integer: -2047/200 = -10.235 returns to -2047.
        EXPECT_EQ(std::llround(physical[0] * 200.0), kBinformats[s].firstStored);
        EXPECT_EQ(static_cast<int16_t>(sum & 0xFFFF), kBinformats[s].checksum);
    }
}

// Raw bytes of one format and the stored values they must decode to, in order.
struct DecodeCase {
    int format;
    orvo::test::Bytes bytes;
    std::vector<int32_t> samples;
};

// The expected values follow each layout. Format 8 gives each byte as a signed value with no
// running sum; the difference-format test shows the reader adding that sum. Formats 80 and 160
// subtract 128 or 32768. Format 16 is little-endian and 61 big-endian. In 212, the bytes 0x01 0x23
// 0x45 give 0x301 (low nibble 3 above 0x01) and 0x245 (high nibble 2 above 0x45), and 0x800
// sign-extends to -2048.
TEST(WfdbFormats, PackedBitsDecodeAsLaidOut)
{
    const DecodeCase cases[] = {
        {8, {0x00, 0x7F, 0x80, 0xFF}, {0, 127, -128, -1}},
        {80, {0x00, 0x80, 0xFF}, {-128, 0, 127}},
        {16, {0x34, 0x12, 0x00, 0x80}, {0x1234, -32768}},
        {61, {0x12, 0x34, 0xFF, 0xFE}, {0x1234, -2}},
        {160, {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}, {0, -32768, 32767}},
        {212, {0x01, 0x23, 0x45, 0x00, 0x08, 0x00}, {0x301, 0x245, -2048, 0}},
        {212, {0xFF, 0xFF, 0xFF, 0x07, 0x07}, {-1, -1, 0x707}},  // a last, odd sample in two bytes
        {310, {0x0A, 0xA8, 0xFE, 0x57}, {5, -1, 341}},
        {311, {0x00, 0xFE, 0x17, 0x00, 0xFF, 0x03}, {-512, 511, 1, -1}},
        {24, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}, {8388607, -8388608}},
        {32, {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}, {0x12345678, INT32_MIN}},
    };
    // In 310, the word 0xA80A gives 5 from bits 1 to 10 and 0x57FE gives 0x3FF, which is -1; their
    // top five bits, 21 and 10, join as 21 + 10 x 32 = 341. In 311, the word 0x0017FE00 splits
    // into 0x200 (-512), 0x1FF (511) and 1, and two more bytes hold a fourth sample, 0x3FF (-1).
    for (const auto& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        // An exact-size copy, so that a read past the end shows under the sanitizer.
        const orvo::test::Bytes exact = c.bytes;
        // The count worked out from the byte length is checked first, so the decode below asks for
        // exactly the samples those bytes hold.
        ASSERT_EQ(orvo::rec::SamplesInBytes(c.format, static_cast<int64_t>(exact.size())),
                  static_cast<int64_t>(c.samples.size()));
        std::vector<int32_t> decoded(c.samples.size());
        orvo::rec::DecodeSamples(c.format, exact.data(), exact.size(), static_cast<int64_t>(decoded.size()),
                                 decoded.data());
        EXPECT_EQ(decoded, c.samples);
    }
}

// A trailing partial group counts only the samples it holds whole. 749 bytes of 212 are 249
// three-byte groups (498 samples) plus two bytes for one more. 666 bytes of 310 are 166 four-byte
// groups plus two bytes for one more.
TEST(WfdbFormats, PartialGroupsHoldOnlyTheirWholeSamples)
{
    const struct {
        int format;
        int64_t bytes;
        int64_t samples;
    } cases[] = {{212, 1, 0}, {212, 2, 1}, {212, 749, 499}, {310, 2, 1}, {310, 3, 1}, {310, 666, 499},
                 {311, 2, 1}, {311, 3, 2}, {24, 5, 1},      {16, 3, 1},  {8, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(orvo::rec::SamplesInBytes(c.format, c.bytes), c.samples) << c.format << " " << c.bytes;
}

TEST(WfdbRecord, Record100sReadsBothLeadsInMillivoltsWithItsBeats)
{
    auto record = Open(DataPath("100s"));  // a record name finds its header
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    EXPECT_STREQ(info.format, "WFDB");
    EXPECT_EQ(info.signalCount, 2);
    EXPECT_DOUBLE_EQ(info.duration, 60.0);
    EXPECT_EQ(info.annotationCount, 75);  // one rhythm label, 73 normal beats, one atrial premature beat
    // The beat count leaves out the rhythm label: 73 normal beats plus one atrial premature beat
    // make 74.
    EXPECT_EQ(info.beatCount, 74);

    const char* names[] = {"MLII", "V5"};
    // Each first value is the stored value less the baseline of 1024, divided by a gain of 200:
    // 995 gives -29/200 = -0.145 mV.
    const double first[] = {(995 - 1024) / 200.0, (1011 - 1024) / 200.0};
    for (int s = 0; s < 2; ++s) {
        const ORVORecSignalInfo signal = SignalInfo(record.get(), s);
        EXPECT_STREQ(signal.name, names[s]);
        EXPECT_STREQ(signal.units, "mV");
        EXPECT_EQ(signal.isVoltage, 1);
        EXPECT_EQ(signal.rate, 360.0);
        EXPECT_EQ(signal.length, 21600);
        EXPECT_EQ(signal.baseline, 1024.0);
        EXPECT_DOUBLE_EQ(ReadAllMillivolts(record.get(), s)[0], first[s]);
    }
    // A name matches regardless of case, a text of digits is taken as a signal number, and an
    // unknown name is an argument error.
    EXPECT_EQ(ORVORecFindSignal(record.get(), "v5"), 1);
    EXPECT_EQ(ORVORecFindSignal(record.get(), "0"), 0);
    EXPECT_EQ(ORVORecFindSignal(record.get(), "aVR"), ORVOREC_E_ARGUMENT);

    double times[4];
    int32_t codes[4];
    // Beats skip the rhythm label that comes first, so beat 0 is at sample 77. Times are sample
    // numbers divided by 360 Hz, and code 1 marks a normal beat.
    ASSERT_EQ(ORVORecGetBeats(record.get(), 0, 4, times, codes), 4);
    const int samples[] = {77, 370, 662, 946};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(times[i], samples[i] / 360.0);
        EXPECT_EQ(codes[i], 1);
    }
    ORVORecAnnotation rhythm{};
    // Annotation 0 is the rhythm label at sample 18, not a beat; its text joins the code's
    // mnemonic + and the auxiliary text with a space.
    ASSERT_EQ(ORVORecGetAnnotation(record.get(), 0, &rhythm), ORVOREC_OK);
    EXPECT_DOUBLE_EQ(rhythm.onset, 18 / 360.0);
    EXPECT_EQ(rhythm.isBeat, 0);
    EXPECT_STREQ(rhythm.text, "+ (N");
    EXPECT_STREQ(ORVORecAnnotationCodeName(8), "A");
}

TEST(WfdbRecord, PartialReadsMatchTheWholeSignal)
{
    auto record = Open(DataPath("100s.hea"));
    ASSERT_TRUE(record);
    const std::vector<double> whole = ReadAllPhysical(record.get(), 1);
    std::vector<double> part(1000);
    // Reads crossing the decoder's chunks and starting inside a 212 group.
    for (const int64_t first : {int64_t(1), int64_t(20999), int64_t(65535)}) {
        const int64_t got = ORVORecReadPhysical(record.get(), 1, first, 1000, part.data());
        // The expected count is what is left from first onward, up to 1000: 1000 from sample 1 and
        // 601 from sample 20999. Sample 65535 lies past the 21600 samples and is refused instead.
        const int64_t expected = std::min<int64_t>(1000, 21600 - std::min<int64_t>(first, 21600));
        if (first > 21600) {
            EXPECT_EQ(got, ORVOREC_E_ARGUMENT);
            continue;
        }
        ASSERT_EQ(got, expected);
        for (int64_t i = 0; i < got; ++i)
            ASSERT_EQ(part[static_cast<size_t>(i)], whole[static_cast<size_t>(first + i)]);
    }
    // A read starting exactly at the end returns 0 without an error, while signal 2 does not exist
    // in this two-signal record.
    EXPECT_EQ(ORVORecReadPhysical(record.get(), 1, 21600, 10, part.data()), 0);
    EXPECT_EQ(ORVORecReadPhysical(record.get(), 2, 0, 10, part.data()), ORVOREC_E_ARGUMENT);
}

void PutLittle16(Bytes& bytes, int value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Frames of three stored samples: signal A twice per frame, signal B once,
// after a 6-byte prologue. Frame f holds A = 10f, 10f + 1 and B = -f.
void WriteMultiFrequencyData(const std::string& path, int frames)
{
    // The six prologue bytes are what the header's +6 byte offset skips.
    Bytes bytes = {'p', 'r', 'o', 'l', 'o', 'g'};
    for (int f = 0; f < frames; ++f) {
        PutLittle16(bytes, 10 * f);
        PutLittle16(bytes, 10 * f + 1);
        PutLittle16(bytes, -f);
    }
    WriteBytes(path, bytes);
}

TEST(WfdbRecord, MultiFrequencyFramesSkewAndByteOffset)
{
    TempDir dir;
    WriteMultiFrequencyData(dir.file("mf.dat"), 8);
    // The record line gives 2 signals, 100 frames a second, a counter at 1000 starting from 0, and
    // 8 frames. Each signal line gives format 16 with 2 samples a frame, or with a skew of 3,
    // after 6 bytes. Then come gain(baseline)/units, ADC resolution, zero, initial value,
    // checksum, block size and a name that may hold spaces and commas.
    WriteText(dir.file("mf.hea"), "# a comment before the record line\n"
                                  "mf 2 100/1000(0) 8\n"
                                  "mf.dat 16x2+6 10(5)/uV 16 0 0 0 0 fast lead\n"
                                  "mf.dat 16:3+6 2/mV 16 0 0 0 0 slow, skewed\n");
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    // The header's checksum fields are 0, not the sums of these samples.
    options.skipChecksums = 1;
    auto record = Open(dir.file("mf.hea"), &options);
    ASSERT_TRUE(record);
    const ORVORecSignalInfo fast = SignalInfo(record.get(), 0);
    EXPECT_STREQ(fast.name, "fast lead");
    // The rate is the frame rate times the samples per frame, 100 x 2, and the length is 8 frames
    // x 2.
    EXPECT_EQ(fast.rate, 200.0);
    EXPECT_EQ(fast.length, 16);
    const ORVORecSignalInfo slow = SignalInfo(record.get(), 1);
    EXPECT_STREQ(slow.name, "slow, skewed");
    EXPECT_EQ(slow.rate, 100.0);
    EXPECT_EQ(slow.length, 5);  // the last three frames would lie past the data

    const std::vector<double> a = ReadAllPhysical(record.get(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(a[static_cast<size_t>(i)], (10 * (i / 2) + i % 2 - 5) / 10.0) << i;
    // The skew of 3 makes slow sample i come from frame i + 3, stored as -(i + 3), divided by the
    // gain 2: sample 0 reads -1.5 mV.
    const std::vector<double> b = ReadAllMillivolts(record.get(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(b[static_cast<size_t>(i)], -(i + 3) / 2.0) << i;  // frame i + 3
    std::vector<double> microvolts(16);
    // Signal 0 is in uV, so its millivolt value is the physical value divided by 1000.
    ASSERT_EQ(ORVORecReadMillivolts(record.get(), 0, 0, 16, microvolts.data(), 0), 16);
    EXPECT_DOUBLE_EQ(microvolts[2], a[2] / 1000.0);
}

TEST(WfdbRecord, DifferenceFormatAccumulatesFromItsInitialValue)
{
    TempDir dir;
    // The bytes are signed differences 5, -5, 5, 10 and -128. Starting from the header's initial
    // value 100, they add up to 105, 100, 105, 115 and -13.
    WriteBytes(dir.file("d8.dat"), Bytes{0x05, 0xFB, 0x05, 0x0A, 0x80});
    WriteText(dir.file("d8.hea"), "d8 1 10 5\nd8.dat 8 1(0)/mV 8 0 100 0 0 diffs\n");  // sum 105+100+105+115-13 = 412
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    // The header's checksum field is 0, not the sum noted above.
    options.skipChecksums = 1;
    auto record = Open(dir.file("d8.hea"), &options);
    ASSERT_TRUE(record);
    EXPECT_EQ(ReadAllPhysical(record.get(), 0), (std::vector<double>{105, 100, 105, 115, -13}));
    std::vector<double> tail(2);
    // A read that starts at sample 3 still gets the accumulated values.
    ASSERT_EQ(ORVORecReadPhysical(record.get(), 0, 3, 2, tail.data()), 2);
    EXPECT_EQ(tail, (std::vector<double>{115, -13}));
}

TEST(WfdbRecord, InvalidSamplesReadAsNaN)
{
    TempDir dir;
    Bytes bytes;
    for (const int value : {1, -32768, 3})
        PutLittle16(bytes, value);
    WriteBytes(dir.file("gap.dat"), bytes);
    WriteText(dir.file("gap.hea"), "gap 1 10 3\ngap.dat 16 1/mV\n");
    auto record = Open(dir.file("gap.hea"));
    ASSERT_TRUE(record);
    const std::vector<double> samples = ReadAllPhysical(record.get(), 0);
    EXPECT_EQ(samples[0], 1.0);
    EXPECT_TRUE(std::isnan(samples[1]));
    EXPECT_EQ(samples[2], 3.0);
}

// One damaged header, the data to place beside it, the error code it must give and a piece of text
// its message must contain; says defaults to r, the record's name.
struct BrokenRecord {
    const char* what;
    std::string header;
    int dataBytes;  // bytes of format-16 data written to r.dat
    int code;
    const char* says = "r";  // in the message
};

TEST(WfdbRecord, DamagedOrInconsistentRecordsFailToOpenWithAClearError)
{
    // Worked numbers for these cases: 10 format-16 samples need 20 bytes but get 18, and an offset
    // of 64 bytes lies past those 18. 60000 Hz x 2 samples a frame is 120000. Stored 257 divided
    // by a gain of 1e-308 overflows to infinity.
    const BrokenRecord cases[] = {
        {"data shorter than declared", "r 1 100 10\nr.dat 16 200/mV\n", 18, ORVOREC_E_TRUNCATED},
        {"byte offset past the end", "r 1 100\nr.dat 16+64 200/mV\n", 18, ORVOREC_E_TRUNCATED},
        {"missing signal line", "r 2 100 5\nr.dat 16 200/mV\n", 20, ORVOREC_E_HEADER},
        {"no record line", "# only a comment\n", 20, ORVOREC_E_HEADER},
        {"signal count not a number", "r two 100 5\n", 20, ORVOREC_E_HEADER},
        {"frequency not a number", "r 1 fast 5\nr.dat 16\n", 20, ORVOREC_E_HEADER},
        {"frequency zero", "r 1 0 5\nr.dat 16\n", 20, ORVOREC_E_HEADER},
        {"gain not a number", "r 1 100 5\nr.dat 16 big/mV\n", 20, ORVOREC_E_HEADER},
        {"baseline without ')'", "r 1 100 5\nr.dat 16 200(3/mV\n", 20, ORVOREC_E_HEADER},
        {"bad samples per frame", "r 1 100 5\nr.dat 16x0\n", 20, ORVOREC_E_HEADER},
        {"unknown storage format", "r 1 100 5\nr.dat 999\n", 20, ORVOREC_E_FORMAT},
        {"null signal format", "r 1 100 5\nr.dat 0\n", 20, ORVOREC_E_FORMAT},
        {"multi-segment record", "r/2 1 100 5\nr_1 5\nr_2 5\n", 20, ORVOREC_E_FORMAT},
        {"one file, two formats", "r 2 100 5\nr.dat 16\nr.dat 212\n", 20, ORVOREC_E_HEADER},
        {"signal file missing", "r 1 100 5\nnone.dat 16\n", 20, ORVOREC_E_OPEN},
        // Hostile headers: files outside the folder, endless or empty rates, infinite samples.
        {"signal file up a folder", "r 1 100 5\n../r.dat 16\n", 20, ORVOREC_E_OPEN,
         "must lie in the header's own folder"},
        {"absolute signal file", "r 1 100 5\n/etc/passwd 16\n", 20, ORVOREC_E_OPEN, "no absolute path"},
        {"frequency 1e15", "r 1 1e15 5\nr.dat 16\n", 20, ORVOREC_E_HEADER, "sampling frequency 1e15 is outside"},
        {"frequency 1e-300", "r 1 1e-300 5\nr.dat 16\n", 20, ORVOREC_E_HEADER, "outside 1..100000"},
        {"frequency inf", "r 1 inf 5\nr.dat 16\n", 20, ORVOREC_E_HEADER, "sampling frequency"},
        {"rate over 100000 by samples per frame", "r 1 60000 5\nr.dat 16x2\n", 40, ORVOREC_E_HEADER,
         "outside 1..100000"},
        {"gain 1e-308", "r 1 100 5\nr.dat 16 1e-308/mV\n", 20, ORVOREC_E_HEADER, "makes the samples infinite"},
        {"gain nan", "r 1 100 5\nr.dat 16 nan/mV\n", 20, ORVOREC_E_HEADER, "gain"},
    };
    // Each case gets a fresh folder holding r.hea and dataBytes bytes of 0x01 in r.dat, so no case
    // sees another's files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.file("r.hea"), c.header);
        WriteBytes(dir.file("r.dat"), Bytes(static_cast<size_t>(c.dataBytes), 0x01));
        const OpenFailure failure = OpenError(dir.file("r.hea"));
        EXPECT_EQ(failure.code, c.code) << failure.message;
        EXPECT_NE(failure.message.find(c.says), std::string::npos) << failure.message;
    }
}

TEST(WfdbRecord, FilesOutsideTheHeadersFolderOrNoRegularFileAreRefusedAtOnce)
{
    TempDir dir;
    TempDir elsewhere;
    WriteBytes(elsewhere.file("secret.dat"), Bytes(20, 0x01));
    // The link sits in the header's folder but points to a file in another folder.
    ASSERT_EQ(symlink(elsewhere.file("secret.dat").c_str(), dir.file("link.dat").c_str()), 0);
    WriteText(dir.file("l.hea"), "l 1 100 5\nlink.dat 16\n");
    EXPECT_EQ(OpenError(dir.file("l.hea")).code, ORVOREC_E_OPEN);
    EXPECT_NE(OpenError(dir.file("l.hea")).message.find("a link leading out of the header's folder"),
              std::string::npos);
    // A link within the folder is the folder's own file.
    WriteBytes(dir.file("inside.dat"), Bytes(20, 0x01));
    // A relative target is resolved beside the link and so stays in the folder.
    ASSERT_EQ(symlink("inside.dat", dir.file("in.dat").c_str()), 0);
    WriteText(dir.file("i.hea"), "i 1 100 5\nin.dat 16\n");
    EXPECT_TRUE(Open(dir.file("i.hea")));
    // A FIFO as the signal file is refused, never waited on.
    ASSERT_EQ(mkfifo(dir.file("f.dat").c_str(), 0600), 0);
    WriteText(dir.file("f.hea"), "f 1 100 5\nf.dat 16\n");
    const OpenFailure fifo = OpenError(dir.file("f.hea"));
    EXPECT_EQ(fifo.code, ORVOREC_E_OPEN);
    EXPECT_NE(fifo.message.find("not a regular file"), std::string::npos) << fifo.message;
    // An annotator reaching out of the folder.
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    // An absolute annotator name that climbs with .. is refused, the same as a signal file outside
    // the folder.
    std::snprintf(options.annotator, sizeof options.annotator, "%s", "/../../x");
    EXPECT_EQ(OpenError(dir.file("i.hea"), &options).code, ORVOREC_E_OPEN);
}

// A checksum is the sum of the samples as stored, skew or not; one that
// differs is a warning, not a refusal. A skewed multi-frequency record (a file
// of our own: "212x4:2") opens, and its signal starts two frames on.
TEST(WfdbRecord, SkewedMultiFrequencyRecordReadsWithItsStoredChecksumAndAMismatchOnlyWarns)
{
    constexpr int kFrames = 12;
    // Two signals in format 212: four samples a frame of A, one of B.
    std::vector<int32_t> stored;
    int sumA = 0, sumB = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int k = 0; k < 4; ++k) {
            stored.push_back(frame * 10 + k);
            sumA += frame * 10 + k;
        }
        stored.push_back(-frame);
        sumB += -frame;
    }
    Bytes data;
    // Each pair is packed into three bytes: the low byte of a, then a's high nibble below b's,
    // then the low byte of b. The 12-bit masks store negative B values as two's complement, so -1
    // becomes 0xFFF.
    for (size_t i = 0; i < stored.size(); i += 2) {
        const auto a = static_cast<uint32_t>(stored[i]) & 0xFFF;
        const auto b = static_cast<uint32_t>(stored[i + 1]) & 0xFFF;
        data.push_back(static_cast<uint8_t>(a & 0xFF));
        data.push_back(static_cast<uint8_t>((a >> 8) | ((b >> 8) << 4)));
        data.push_back(static_cast<uint8_t>(b & 0xFF));
    }
    TempDir dir;
    WriteBytes(dir.file("sk.dat"), data);
    // A's checksum is a parameter so that the same header can also be written with a wrong one.
    // A's format 212x4:2 means four samples a frame and a skew of 2; both signals read sk.dat.
    const auto header = [&](int checksumA) {
        return "sk 2 100 " + std::to_string(kFrames) + "\nsk.dat 212x4:2 200 12 0 0 " + std::to_string(checksumA) +
               " 0 A\nsk.dat 212 200 12 0 0 " + std::to_string(sumB) + " 0 B\n";
    };
    WriteText(dir.file("sk.hea"), header(sumA));
    auto record = Open(dir.file("sk.hea"));
    ASSERT_TRUE(record) << ORVORecLastError();
    EXPECT_EQ(ORVORecGetWarningCount(record.get()), 0) << ORVORecGetWarning(record.get(), 0);
    // Four samples a frame at 100 frames a second give 400 Hz.
    EXPECT_EQ(SignalInfo(record.get(), 0).rate, 400.0);
    const std::vector<double> a = ReadAllPhysical(record.get(), 0);
    // The skew of 2 drops two frames: (12 - 2) x 4 = 40 samples. Sample 5 is sample 1 of frame 3,
    // stored as 31.
    ASSERT_EQ(a.size(), static_cast<size_t>((kFrames - 2) * 4));
    EXPECT_EQ(a[0], 20.0 / 200.0) << "sample 0 of A is the first of frame 2";
    EXPECT_EQ(a[5], 31.0 / 200.0);
    EXPECT_EQ(ReadAllPhysical(record.get(), 1).size(), static_cast<size_t>(kFrames));

    // The checksum is now one off the true sum. The record still opens, with exactly one warning,
    // and asking for a warning past the last one gives null.
    WriteText(dir.file("sk.hea"), header(sumA + 1));
    record = Open(dir.file("sk.hea"));
    ASSERT_TRUE(record) << "a checksum that differs does not refuse the record: " << ORVORecLastError();
    ASSERT_EQ(ORVORecGetWarningCount(record.get()), 1);
    EXPECT_NE(std::string(ORVORecGetWarning(record.get(), 0)).find("checksum"), std::string::npos);
    EXPECT_EQ(ORVORecGetWarning(record.get(), 1), nullptr);
}

// The AUX length field holds up to 1023 bytes; WFDB keeps 255 of them, and so
// does the reader (the writer writes no more either).
TEST(MitAnnotationFile, AuxiliaryTextIsKeptToWfdbsLimit)
{
    // Annotation words are 16 bits, with the code in the top 6 bits and a value in the low 10.
    // First comes a normal beat (code 1) at sample 10, then code 63, whose value 1000 is the
    // length of the text that follows.
    const unsigned normalBeatAt10 = 1u << 10 | 10u;
    const unsigned aux1000 = 63u << 10 | 1000u;
    Bytes bytes = {static_cast<uint8_t>(normalBeatAt10 & 0xFF), static_cast<uint8_t>(normalBeatAt10 >> 8),
                   static_cast<uint8_t>(aux1000 & 0xFF), static_cast<uint8_t>(aux1000 >> 8)};
    bytes.insert(bytes.end(), 1000, 'x');
    bytes.insert(bytes.end(), {0, 0});
    const orvo::rec::MitAnnotations parsed = orvo::rec::ParseMitAnnotations(bytes, "long.atr");
    ASSERT_EQ(parsed.annotations.size(), 1u);
    EXPECT_EQ(parsed.annotations[0].time, 10);
    EXPECT_EQ(parsed.annotations[0].aux, std::string(255, 'x'));
}

TEST(WfdbRecord, DamagedAnnotationFileFailsToOpenUnlessNoAnnotatorIsAsked)
{
    TempDir dir;
    // The record is copied into a temporary folder so that its annotation file can be cut there.
    for (const char* name : {"100s.hea", "100s.dat"})
        WriteBytes(dir.file(name), ReadBytes(DataPath(name)));
    Bytes annotations = ReadBytes(DataPath("100s.atr"));
    annotations.resize(3);  // the auxiliary text of the first annotation is cut
    WriteBytes(dir.file("100s.atr"), annotations);
    // With the default options the annotations in 100s.atr are read, so the open fails with a data
    // error that names the cut file.
    const OpenFailure failure = OpenError(dir.file("100s.hea"));
    EXPECT_EQ(failure.code, ORVOREC_E_DATA) << failure.message;
    EXPECT_NE(failure.message.find("100s.atr"), std::string::npos) << failure.message;

    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    // An empty annotator name reads no annotations, so the record opens and has no beats.
    options.annotator[0] = '\0';
    auto record = Open(dir.file("100s.hea"), &options);
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    EXPECT_EQ(info.beatCount, 0);
}

}  // namespace
