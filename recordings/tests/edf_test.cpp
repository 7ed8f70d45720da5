// EDF, EDF+ (continuous and discontinuous) and BDF files: the two real EDF+
// files of the test data against EDFlib's reading of them, files EDFlib writes,
// files built byte by byte (EDF+D, BDF, still-being-written EDF), and the
// errors of damaged headers and data.
#include <gtest/gtest.h>

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "recording_files.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

// EDFlib's own reading of a file, as the reference.
class EdflibReader {
public:
    // The header struct is allocated on the heap and owned by the reader. EDFlib writes into it,
    // and its handle is used for every later read.
    explicit EdflibReader(const std::string& path) : header_(std::make_unique<edf_hdr_struct>())
    {
        // edfopen_file_readonly returns 0 on success. EDFLIB_READ_ALL_ANNOTATIONS makes EDFlib
        // collect every annotation, which the annotation test compares against.
        opened_ = edfopen_file_readonly(path.c_str(), header_.get(), EDFLIB_READ_ALL_ANNOTATIONS) == 0;
    }
    ~EdflibReader()
    {
        // A handle is closed only if the open succeeded, because a failed open leaves no handle to
        // close.
        if (opened_)
            edfclose_file(header_->handle);
    }
    bool opened() const { return opened_; }
    const edf_hdr_struct& header() const { return *header_; }
    // Reads the whole signal, smp_in_file samples, in one call. EDFlib advances a read position
    // per signal, so the reference reads each signal once.
    std::vector<double> Physical(int signal) const
    {
        std::vector<double> samples(static_cast<size_t>(header_->signalparam[signal].smp_in_file));
        edfread_physical_samples(header_->handle, signal, static_cast<int>(samples.size()), samples.data());
        return samples;
    }

private:
    std::unique_ptr<edf_hdr_struct> header_;
    bool opened_ = false;
};

TEST(EdfRecord, SignalGeneratorFileMatchesEdflibSampleForSample)
{
    // EDFlib refuses the file for its non-ASCII units ("°"); with those two
    // fields made ASCII it reads it, and serves as the reference.
    TempDir dir;
    // The file is read from the test data path, patched in memory and written to a temporary copy,
    // leaving the original file untouched.
    Bytes bytes = ReadBytes(DataPath("test_generator_2.edf"));
    for (const size_t s : {size_t(8), size_t(9)})
        PatchField(bytes, EdfSignalFieldOffset(12, 2, s), 8, "deg");
    WriteBytes(dir.file("ascii.edf"), bytes);
    EdflibReader reference(dir.file("ascii.edf"));
    ASSERT_TRUE(reference.opened());

    auto record = Open(DataPath("test_generator_2.edf"));
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    EXPECT_STREQ(info.format, "EDF+C");
    ASSERT_EQ(info.signalCount, reference.header().edfsignals);
    EXPECT_DOUBLE_EQ(info.duration, 600.0);
    for (int s = 0; s < info.signalCount; ++s) {
        const ORVORecSignalInfo signal = SignalInfo(record.get(), s);
        SCOPED_TRACE(signal.name);
        std::string label = reference.header().signalparam[s].label;
        // The find_last_not_of result plus 1 is where the padding starts. For an all-space label
        // that result is npos, and npos + 1 wraps to 0, which erases the whole label.
        label.erase(label.find_last_not_of(' ') + 1);  // EDFlib keeps the padding
        EXPECT_EQ(signal.name, label);
        EXPECT_EQ(signal.rate, 200.0);
        EXPECT_EQ(signal.length, reference.header().signalparam[s].smp_in_file);
        EXPECT_STREQ(signal.storage, "EDF 16-bit");
        const std::vector<double> expected = reference.Physical(s);
        const std::vector<double> physical = ReadAllPhysical(record.get(), s);
        ASSERT_EQ(physical.size(), expected.size());
        for (size_t i = 0; i < physical.size(); ++i)
            ASSERT_NEAR(physical[i], expected[i], 1e-9) << i;
    }
    const ORVORecSignalInfo degrees = SignalInfo(record.get(), 8);
    EXPECT_STREQ(degrees.units, "\xC2\xB0");  // Latin-1 degree sign, as UTF-8
    EXPECT_EQ(degrees.isVoltage, 0);
    // Signal 3 is in uV and counts as a voltage, while signal 8's degree unit does not.
    EXPECT_EQ(SignalInfo(record.get(), 3).isVoltage, 1);  // "ECG" in uV
}

TEST(EdfRecord, MicrovoltsReadAsMillivoltsAndOtherUnitsOnlyWhenForced)
{
    auto record = Open(DataPath("test_generator_2.edf"));
    ASSERT_TRUE(record);
    std::vector<double> microvolts(50), millivolts(50);
    // Signal 3 is read from sample 100 twice, once physical and once in millivolts, so the two
    // reads can be compared sample by sample.
    ASSERT_EQ(ORVORecReadPhysical(record.get(), 3, 100, 50, microvolts.data()), 50);
    ASSERT_EQ(ORVORecReadMillivolts(record.get(), 3, 100, 50, millivolts.data(), 0), 50);
    for (size_t i = 0; i < 50; ++i)
        EXPECT_DOUBLE_EQ(millivolts[i], microvolts[i] / 1000.0);
    EXPECT_EQ(ORVORecReadMillivolts(record.get(), 8, 0, 50, millivolts.data(), 0), ORVOREC_E_NOT_VOLTAGE);
    // The refusal names the offending signal in the last error, here by its label.
    EXPECT_NE(std::string(ORVORecLastError()).find("sine 15 Hz"), std::string::npos) << ORVORecLastError();
    // ORVOREC_FORCE skips the unit check and returns all 50 samples of a non-voltage signal.
    EXPECT_EQ(ORVORecReadMillivolts(record.get(), 8, 0, 50, millivolts.data(), ORVOREC_FORCE), 50);
}

TEST(EdfRecord, AnnotationOnlyFileListsItsAnnotationsLikeEdflib)
{
    EdflibReader reference(DataPath("test_edfann.edf"));
    ASSERT_TRUE(reference.opened());
    auto record = Open(DataPath("test_edfann.edf"));
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    EXPECT_EQ(info.signalCount, 0);
    ASSERT_EQ(info.annotationCount, reference.header().annotations_in_file);
    for (int64_t i = 0; i < info.annotationCount; ++i) {
        edf_annotation_struct expected{};
        ASSERT_EQ(edf_get_annotation(reference.header().handle, static_cast<int>(i), &expected), 0);
        ORVORecAnnotation annotation{};
        ASSERT_EQ(ORVORecGetAnnotation(record.get(), i, &annotation), ORVOREC_OK);
        // EDFlib gives onsets in units of 100 ns, so dividing by 1e7 converts them to seconds.
        EXPECT_NEAR(annotation.onset, expected.onset / 1e7, 1e-7) << i;
        EXPECT_STREQ(annotation.text, expected.annotation) << i;
    }
}

// Writes two sines with EDFlib: 250 samples/s and 100 samples/s, 3 s.
void WriteSinesWithEdflib(const std::string& path, int type, double amplitude,
                          std::vector<std::vector<double>>& written)
{
    const int rates[2] = {250, 100};
    // Opens a file with two signals. A negative handle means EDFlib refused it.
    const int handle = edfopen_file_writeonly(path.c_str(), type, 2);
    ASSERT_GE(handle, 0);
    // The digital limits span 24 bits for BDF and 16 bits for EDF, with the minimum set one below
    // the negative maximum.
    const int digital = type == EDFLIB_FILETYPE_BDFPLUS ? 8388607 : 32767;
    for (int s = 0; s < 2; ++s) {
        edf_set_samplefrequency(handle, s, rates[s]);
        // A physical range of plus or minus twice the amplitude keeps the sine inside the range.
        // With amplitude 1000 uV, that is a span of 4000 uV.
        edf_set_physical_maximum(handle, s, 2 * amplitude);
        edf_set_physical_minimum(handle, s, -2 * amplitude);
        edf_set_digital_maximum(handle, s, digital);
        edf_set_digital_minimum(handle, s, -digital - 1);
        edf_set_label(handle, s, s == 0 ? "II" : "V1");
        edf_set_physical_dimension(handle, s, "uV");
    }
    written.assign(2, {});
    // EDFlib expects one second of each signal in turn, signal 0 then signal 1, for each second.
    // Reordering these loops would put samples in the wrong signal.
    for (int second = 0; second < 3; ++second)
        for (int s = 0; s < 2; ++s) {
            std::vector<double> block(static_cast<size_t>(rates[s]));
            for (int k = 0; k < rates[s]; ++k) {
                // Signal s carries a sine of s+1 Hz at time second + k/rate. The exact values are
                // also kept in written for later comparison.
                block[static_cast<size_t>(k)] =
                    amplitude * std::sin(2 * M_PI * (s + 1) * (second + k / double(rates[s])));
                written[static_cast<size_t>(s)].push_back(block[static_cast<size_t>(k)]);
            }
            ASSERT_EQ(edfwrite_physical_samples(handle, block.data()), 0);
        }
    // The onset is in units of 0.0001 s, so 15000 is 1.5 s. A duration of -1 leaves the duration
    // unset.
    edfwrite_annotation_utf8(handle, 15000, -1, "marker");
    ASSERT_EQ(edfclose_file(handle), 0);
}

TEST(EdfRecord, FilesWrittenByEdflibReadBackAtTheirRatesAndResolution)
{
    const struct {
        int type;
        const char* format;
        const char* storage;
        // This is the physical span divided by the number of digital steps. For EDF that is 4000
        // uV / 65535, about 0.061 uV, and the read-back may differ from the written sine by at
        // most one step.
        double resolution;  // physical units per digital step
    } cases[] = {{EDFLIB_FILETYPE_EDFPLUS, "EDF+C", "EDF 16-bit", 4000.0 / 65535},
                 {EDFLIB_FILETYPE_BDFPLUS, "BDF+C", "BDF 24-bit", 4000.0 / 16777215}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        std::vector<std::vector<double>> written;
        WriteSinesWithEdflib(dir.file("sines.edf"), c.type, 1000.0, written);
        auto record = Open(dir.file("sines.edf"));
        ASSERT_TRUE(record);
        ORVORecInfo info{};
        ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
        EXPECT_STREQ(info.format, c.format);
        ASSERT_EQ(info.signalCount, 2);
        ASSERT_EQ(info.annotationCount, 1);
        ORVORecAnnotation marker{};
        ASSERT_EQ(ORVORecGetAnnotation(record.get(), 0, &marker), ORVOREC_OK);
        EXPECT_DOUBLE_EQ(marker.onset, 1.5);
        EXPECT_STREQ(marker.text, "marker");
        for (int s = 0; s < 2; ++s) {
            const ORVORecSignalInfo signal = SignalInfo(record.get(), s);
            EXPECT_STREQ(signal.storage, c.storage);
            EXPECT_EQ(signal.rate, s == 0 ? 250.0 : 100.0);
            const std::vector<double> millivolts = ReadAllMillivolts(record.get(), s);
            ASSERT_EQ(millivolts.size(), written[static_cast<size_t>(s)].size());
            for (size_t i = 0; i < millivolts.size(); ++i)
                ASSERT_NEAR(millivolts[i] * 1000.0, written[static_cast<size_t>(s)][i], c.resolution) << i;
        }
    }
}

// A discontinuous EDF+ file: records at 0, 1 and 5 s; ECG of 10 samples per
// record (stored value 7 x sample number) and an annotation signal.
EdfFileLayout DiscontinuousLayout()
{
    EdfFileLayout layout;
    layout.discontinuous = true;
    // The first signal uses the layout defaults. The annotation signal reserves 30 samples per
    // record, 60 bytes, for its TALs.
    layout.signals = {EdfSignalLayout{}, EdfSignalLayout{"EDF Annotations", "", -1, 1, -32768, 32767, 30, true}};
    layout.onsets = {0.0, 1.0, 5.0};
    // Only record 2 carries an extra TAL: an annotation "beat" at 5.5 s, with the 0x14 separators
    // and the terminating NUL of EDF+.
    layout.extraTals = {"", "", std::string("+5.5\x14") + "beat\x14" + '\0'};
    // Each sample stores 7 times its index within the signal, so a skipped or repeated record
    // shows up as a break in that sequence.
    layout.digital = [](size_t, int64_t sample) { return 7 * sample; };
    return layout;
}

TEST(EdfRecord, DiscontinuousFileReadsItsSegmentsBackToBack)
{
    TempDir dir;
    WriteBytes(dir.file("d.edf"), BuildEdf(DiscontinuousLayout()));
    auto record = Open(dir.file("d.edf"));
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    EXPECT_STREQ(info.format, "EDF+D");
    EXPECT_EQ(info.signalCount, 1);
    // Records at 0 s and 1 s touch and form one segment, while the record at 5 s starts a second
    // one.
    ASSERT_EQ(info.segmentCount, 2);
    ORVORecSegment first{}, second{};
    ASSERT_EQ(ORVORecGetSegment(record.get(), 0, &first), ORVOREC_OK);
    ASSERT_EQ(ORVORecGetSegment(record.get(), 1, &second), ORVOREC_OK);
    EXPECT_EQ(first.onset, 0.0);
    EXPECT_EQ(first.duration, 2.0);
    EXPECT_EQ(second.onset, 5.0);
    // position is the segment's start on the back-to-back time line. It is 2 s, after the first
    // segment's 2 s, not at its onset of 5 s.
    EXPECT_EQ(second.position, 2.0);
    EXPECT_EQ(second.duration, 1.0);
    // There are only segments 0 and 1, so index 2 is rejected as an argument.
    EXPECT_EQ(ORVORecGetSegment(record.get(), 2, &second), ORVOREC_E_ARGUMENT);

    const std::vector<double> samples = ReadAllPhysical(record.get(), 0);
    ASSERT_EQ(samples.size(), 30u);
    // This maps the digital range -32768..32767 onto the physical range -5..5. For example, i = 0
    // stores 0 and reads as 32768 * 10/65535 - 5, about 0.00008.
    const double scale = 10.0 / 65535;
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(samples[i], (7.0 * i + 32768) * scale - 5.0, 1e-12) << i;
    // Only the "beat" TAL counts as an annotation. The per-record time stamps do not.
    ASSERT_EQ(info.annotationCount, 1);
    ORVORecAnnotation beat{};
    ASSERT_EQ(ORVORecGetAnnotation(record.get(), 0, &beat), ORVOREC_OK);
    EXPECT_EQ(beat.onset, 5.5);
    EXPECT_STREQ(beat.text, "beat");
}

TEST(EdfRecord, PlainBdfAndAnEdfStillBeingWritten)
{
    TempDir dir;
    EdfFileLayout bdf;
    bdf.bdf = true;
    bdf.plus = false;
    // The physical range equals the digital range, so each physical value should equal its stored
    // 24-bit value, including the extremes 8388607 and -8388608.
    bdf.signals = {EdfSignalLayout{"ECG", "uV", -8388608, 8388607, -8388608, 8388607, 4, false}};
    bdf.onsets = {0, 1};
    // Two records of 4 samples give these 8 values, one for each sample index.
    const int64_t values[] = {8388607, -8388608, -1, 0, 1, 123456, -654321, 42};
    bdf.digital = [&](size_t, int64_t sample) { return values[sample]; };
    WriteBytes(dir.file("plain.bdf"), BuildEdf(bdf));
    auto record = Open(dir.file("plain.bdf"));
    ASSERT_TRUE(record);
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    EXPECT_STREQ(info.format, "BDF");
    const std::vector<double> samples = ReadAllPhysical(record.get(), 0);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(samples[i], static_cast<double>(values[i]));

    // A record count of -1: the file is still being written; its whole records count.
    EdfFileLayout growing;
    growing.plus = false;
    growing.signals = {EdfSignalLayout{}};
    growing.onsets = {0, 1, 2};
    growing.digital = [](size_t, int64_t sample) { return sample; };
    Bytes bytes = BuildEdf(growing);
    // Byte 236 holds the 8-byte record count. "-1" marks the count as unknown.
    PatchField(bytes, 236, 8, "-1");
    // Removing 7 bytes breaks the third record, so only two whole records of 10 samples remain,
    // giving 20 samples.
    bytes.resize(bytes.size() - 7);  // the last record is half written
    WriteBytes(dir.file("growing.edf"), bytes);
    auto partial = Open(dir.file("growing.edf"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(SignalInfo(partial.get(), 0).length, 20);
}

struct BrokenEdf {
    const char* what;
    // Damages a copy of a valid file in place before it is written out.
    std::function<void(Bytes&)> damage;
    int code;
};

TEST(EdfRecord, DamagedOrInconsistentFilesFailToOpenWithAClearError)
{
    // With two signals the header is 256 * 3 = 768 bytes. Each record holds 10 two-byte ECG
    // samples followed by 60 annotation bytes, 80 bytes in all.
    const size_t n = 2;  // ECG and annotations
    // Fixed-header offsets: 184 is the header size, 192 the 44-byte reserved field, 236 the record
    // count, 244 the record duration and 252 the signal count. For signal 0, field 3 is the
    // physical minimum, 4 the physical maximum, 6 the digital maximum and 8 the samples per
    // record. Byte 953 is 768 + 2*80 + 20 + 5, which is 5 bytes into record 2's annotation bytes,
    // where the beat's onset is overwritten. A physical span of 2e308 overflows a double.
    const BrokenEdf cases[] = {
        {"one data record cut short", [](Bytes& b) { b.resize(b.size() - 1); }, ORVOREC_E_TRUNCATED},
        {"ends inside the header", [](Bytes& b) { b.resize(600); }, ORVOREC_E_TRUNCATED},
        {"shorter than the fixed header", [](Bytes& b) { b.resize(100); }, ORVOREC_E_TRUNCATED},
        {"not EDF", [](Bytes& b) { PatchField(b, 0, 8, "1"); }, ORVOREC_E_FORMAT},
        {"header size mismatch", [](Bytes& b) { PatchField(b, 184, 8, "512"); }, ORVOREC_E_HEADER},
        {"signal count not a number", [](Bytes& b) { PatchField(b, 252, 4, "two"); }, ORVOREC_E_HEADER},
        {"record count not a number", [](Bytes& b) { PatchField(b, 236, 8, "x"); }, ORVOREC_E_HEADER},
        {"record duration not a number", [](Bytes& b) { PatchField(b, 244, 8, "1s"); }, ORVOREC_E_HEADER},
        {"digital range inverted", [&](Bytes& b) { PatchField(b, EdfSignalFieldOffset(n, 6, 0), 8, "-40000"); },
         ORVOREC_E_HEADER},
        {"digital maximum beyond 16 bits", [&](Bytes& b) { PatchField(b, EdfSignalFieldOffset(n, 6, 0), 8, "40000"); },
         ORVOREC_E_HEADER},
        {"physical range empty", [&](Bytes& b) { PatchField(b, EdfSignalFieldOffset(n, 4, 0), 8, "-5"); },
         ORVOREC_E_HEADER},
        {"no samples per record", [&](Bytes& b) { PatchField(b, EdfSignalFieldOffset(n, 8, 0), 8, "0"); },
         ORVOREC_E_HEADER},
        {"gap in a continuous file", [](Bytes& b) { PatchField(b, 192, 44, "EDF+C"); }, ORVOREC_E_DATA},
        {"onset without its sign", [&](Bytes& b) { b[768 + 20] = '5'; },  // first annotation byte of record 0
         ORVOREC_E_DATA},
        {"records out of order", [&](Bytes& b) { b[768 + 2 * 80 + 20 + 1] = '0'; },  // record 2 onset "+5" becomes "+0"
         ORVOREC_E_DATA},
        // Hostile numbers: endless or empty rates, infinite samples, times that are none.
        {"record duration 1e-15", [](Bytes& b) { PatchField(b, 244, 8, "1e-15"); }, ORVOREC_E_HEADER},
        {"record duration 1e300", [](Bytes& b) { PatchField(b, 244, 8, "1e300"); }, ORVOREC_E_HEADER},
        {"physical range of +-1e308",
         [&](Bytes& b) {
             PatchField(b, EdfSignalFieldOffset(n, 3, 0), 8, "-1e308");
             PatchField(b, EdfSignalFieldOffset(n, 4, 0), 8, "1e308");
         },
         ORVOREC_E_HEADER},
        {"annotation onset nan", [](Bytes& b) { std::copy_n("+nan", 4, b.begin() + 953); }, ORVOREC_E_DATA},
        {"annotation onset inf", [](Bytes& b) { std::copy_n("+inf", 4, b.begin() + 953); }, ORVOREC_E_DATA},
    };
    // Built once, then copied for each case, so each damage applies to an untouched valid file.
    const Bytes valid = BuildEdf(DiscontinuousLayout());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Bytes bytes = valid;
        c.damage(bytes);
        WriteBytes(dir.file("bad.edf"), bytes);
        const OpenFailure failure = OpenError(dir.file("bad.edf"));
        EXPECT_EQ(failure.code, c.code) << failure.message;
        // Each failure message must name the file it came from.
        EXPECT_NE(failure.message.find("bad.edf"), std::string::npos) << failure.message;
    }
}

}  // namespace
