// Writing streamed samples piece by piece with the caller's annotations: each
// format reads back (EDF+ also through EDFlib) with the samples, codes,
// subtypes and texts given, and the refusals say why.
#include <gtest/gtest.h>

#include <edflib.h>

#include <cmath>
#include <memory>

#include "recording_files.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

constexpr int64_t kSamples = 2 * 700 + 123;  // EDF+ records of 700: the last one partial

double MainAt(int64_t i)
{
    // Values are whole multiples of 1/6400, at most 1.5 in size. The WFDB read-back can therefore
    // be compared within 1e-9, and EDF's within half a step, 0.5/6400.
    return std::round(std::sin(i * 0.01) * 6400.0 * 1.5) / 6400.0;  // whole DAC codes
}

double DcAt(int64_t i)
{
    // A pulse of 5.0 for the first 40 of every 500 samples, and 0 otherwise.
    return i % 500 < 40 ? 5.0 : 0.0;
}

ORVORecAnnotation Annotation(double onset, int code, const char* text = "", int subtype = 0)
{
    ORVORecAnnotation annotation{};
    annotation.onset = onset;
    annotation.code = code;
    annotation.subtype = subtype;
    // snprintf cuts a text longer than the field and always ends it with a null.
    std::snprintf(annotation.text, sizeof annotation.text, "%s", text);
    return annotation;
}

// Writes the samples in pieces of 1, 699, 700, ... and the annotations out of
// order, one of them past the end.
void WriteExample(const std::string& path)
{
    // The path's extension picks the format: these tests write .hea, .edf and .csv, and .txt is
    // refused.
    ORVORecWriter* writer = ORVORecWriterOpen(path.c_str());
    ASSERT_NE(writer, nullptr) << ORVORecLastError();
    // The writer puts these in onset order. The one at 1.0 s lies past the 1523 samples, which
    // last about 0.038 s at the 40000 Hz the CSV test reads back.
    const ORVORecAnnotation annotations[] = {
        Annotation(0.02, 5),                   // V
        Annotation(0.0, 28, "(AFIB"),          // rhythm change
        Annotation(0.01, 1),                   // N
        Annotation(0.03, 14, "lead off", -1),  // noise, every signal unreadable
        Annotation(1.0, 1),                    // beyond the samples: dropped
    };
    for (const auto& annotation : annotations)
        ASSERT_EQ(ORVORecWriterAnnotate(writer, &annotation), ORVOREC_OK);
    // The pieces make 1 + 699 + 700 + 123 = 1523 samples and cross the boundaries of the
    // 700-sample EDF+ records.
    const int64_t pieces[] = {1, 699, 700, kSamples - 1400};
    int64_t first = 0;
    for (int64_t piece : pieces) {
        std::vector<double> main, dc;
        for (int64_t i = first; i < first + piece; ++i) {
            main.push_back(MainAt(i));
            dc.push_back(DcAt(i));
        }
        ASSERT_EQ(ORVORecWriterAppend(writer, main.data(), dc.data(), piece), ORVOREC_OK) << ORVORecLastError();
        first += piece;
    }
    ASSERT_EQ(ORVORecWriterClose(writer), ORVOREC_OK) << ORVORecLastError();
}

TEST(Writer, WfdbRecordHoldsTheSamplesAndTheAnnotationsInTimeOrder)
{
    TempDir dir;
    WriteExample(dir.file("written.hea"));
    auto record = Open(dir.file("written.hea"));  // checksums verified on opening
    ASSERT_TRUE(record) << ORVORecLastError();
    const std::vector<double> main = ReadAllMillivolts(record.get(), 0);
    const std::vector<double> dc = ReadAllMillivolts(record.get(), 1);
    ASSERT_EQ(main.size(), static_cast<size_t>(kSamples));
    for (int64_t i = 0; i < kSamples; ++i) {
        ASSERT_NEAR(main[static_cast<size_t>(i)], MainAt(i), 1e-9) << i;
        ASSERT_NEAR(dc[static_cast<size_t>(i)], DcAt(i), 1e-9) << i;
    }
    // Texts read back start with the code's mnemonic: + for the rhythm change and ~ for noise,
    // while beat codes 1 and 5 read as N and V.
    const struct {
        double onset;
        int code;
        const char* text;
        int subtype;
    } expected[] = {{0.0, 28, "+ (AFIB", 0}, {0.01, 1, "N", 0}, {0.02, 5, "V", 0}, {0.03, 14, "~ lead off", -1}};
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record.get(), &info), ORVOREC_OK);
    ASSERT_EQ(info.annotationCount, 4);
    // Only N and V count as beats; the rhythm and noise annotations do not, and the one at 1.0 s
    // was dropped.
    EXPECT_EQ(info.beatCount, 2);
    for (int i = 0; i < 4; ++i) {
        ORVORecAnnotation read{};
        ASSERT_EQ(ORVORecGetAnnotation(record.get(), i, &read), ORVOREC_OK);
        EXPECT_NEAR(read.onset, expected[i].onset, 1e-9) << i;
        EXPECT_EQ(read.code, expected[i].code) << i;
        EXPECT_STREQ(read.text, expected[i].text) << i;
        EXPECT_EQ(read.subtype, expected[i].subtype) << i;
    }
}

TEST(Writer, EdfPlusReadsBackInEdflibWithTheAnnotationTexts)
{
    TempDir dir;
    WriteExample(dir.file("written.edf"));
    auto header = std::make_unique<edf_hdr_struct>();
    ASSERT_EQ(edfopen_file_readonly(dir.file("written.edf").c_str(), header.get(), EDFLIB_READ_ALL_ANNOTATIONS), 0);
    ASSERT_EQ(header->edfsignals, 2);
    // The 1523 samples fill three records of 700, so the last record is padded out to 2100.
    EXPECT_EQ(header->signalparam[0].smp_in_file, 3 * 700);  // the last record filled up
    std::vector<double> main(3 * 700);
    ASSERT_EQ(edfread_physical_samples(header->handle, 0, 3 * 700, main.data()), 3 * 700);
    for (int64_t i = 0; i < kSamples; ++i)
        ASSERT_NEAR(main[static_cast<size_t>(i)], MainAt(i), 0.5 / 6400 + 1e-6) << i;
    // The padding after the last sample must read near the last value written.
    EXPECT_NEAR(main.back(), MainAt(kSamples - 1), 0.5 / 6400 + 1e-6);
    // EDF+ texts have no + before the rhythm label, but the noise text keeps its ~.
    const char* texts[] = {"(AFIB", "N", "V", "~ lead off"};
    ASSERT_EQ(header->annotations_in_file, 4);
    for (int i = 0; i < 4; ++i) {
        edf_annotation_struct annotation{};
        ASSERT_EQ(edf_get_annotation(header->handle, i, &annotation), 0);
        EXPECT_STREQ(annotation.annotation, texts[i]) << i;
    }
    edfclose_file(header->handle);
}

TEST(Writer, CsvHoldsTheSamplesWithTheirTimes)
{
    TempDir dir;
    WriteExample(dir.file("written.csv"));
    auto record = Open(dir.file("written.csv"));
    ASSERT_TRUE(record) << ORVORecLastError();
    // The CSV's time column gives back the writer's rate, 40000 Hz.
    EXPECT_NEAR(SignalInfo(record.get(), 0).rate, 40000.0, 1e-6);
    const std::vector<double> dc = ReadAllPhysical(record.get(), 1);
    ASSERT_EQ(dc.size(), static_cast<size_t>(kSamples));
    for (int64_t i = 0; i < kSamples; ++i)
        ASSERT_EQ(dc[static_cast<size_t>(i)], DcAt(i)) << i;
}

TEST(Writer, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const struct {
        const char* name;
        int code;
    } opens[] = {
        {"written.txt", ORVOREC_E_FORMAT},
        {"two words.hea", ORVOREC_E_ARGUMENT},
        {"missing/dir/written.edf", ORVOREC_E_WRITE},
        {"missing/dir/written.hea", ORVOREC_E_WRITE},
    };
    // Each refused open returns null and leaves its reason in the last error: an unknown
    // extension, a space in the record name, or a folder that does not exist.
    for (const auto& c : opens) {
        EXPECT_EQ(ORVORecWriterOpen(dir.file(c.name).c_str()), nullptr) << c.name;
        EXPECT_EQ(ORVORecLastErrorCode(), c.code) << c.name << ": " << ORVORecLastError();
    }

    ORVORecWriter* writer = ORVORecWriterOpen(dir.file("empty.hea").c_str());
    ASSERT_NE(writer, nullptr);
    const ORVORecAnnotation noCode = Annotation(0.0, 0);
    // Codes 0 and 50 are refused, as are null sample arrays. Closing a writer that got no samples
    // is a state error, while closing null returns OK.
    EXPECT_EQ(ORVORecWriterAnnotate(writer, &noCode), ORVOREC_E_ARGUMENT);
    const ORVORecAnnotation tooHigh = Annotation(0.0, 50);
    EXPECT_EQ(ORVORecWriterAnnotate(writer, &tooHigh), ORVOREC_E_ARGUMENT);
    EXPECT_EQ(ORVORecWriterAppend(writer, nullptr, nullptr, 5), ORVOREC_E_ARGUMENT);
    EXPECT_EQ(ORVORecWriterClose(writer), ORVOREC_E_STATE) << "a record of no samples";
    EXPECT_EQ(ORVORecWriterClose(nullptr), ORVOREC_OK);
}

}  // namespace
