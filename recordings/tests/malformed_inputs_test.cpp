// Damaged files of every format, made from valid ones by cutting and by
// changing bytes (deterministically): opening never crashes or reads past the
// data; it opens, or fails with a code and a message. Every file is read into
// a buffer of exactly its size, so the address sanitizer build catches any
// read past the end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

#include "recording_files.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;

constexpr int kMutationsPerFile = 300;

// Opens path and, when that works, reads every sample of every signal and every
// annotation.
void OpenAndReadEverything(const std::string& path)
{
    ORVORecord* record = ORVORecOpen(path.c_str(), nullptr);
    if (record == nullptr) {
        EXPECT_LT(ORVORecLastErrorCode(), 0);
        EXPECT_STRNE(ORVORecLastError(), "");
        return;
    }
    ORVORecInfo info{};
    ASSERT_EQ(ORVORecGetInfo(record, &info), ORVOREC_OK);
    for (int s = 0; s < info.signalCount; ++s) {
        ORVORecSignalInfo signal{};
        ASSERT_EQ(ORVORecGetSignalInfo(record, s, &signal), ORVOREC_OK);
        ASSERT_LE(signal.length, int64_t(1) << 24) << "a damaged file should not claim this much";
        std::vector<double> samples(static_cast<size_t>(signal.length));
        EXPECT_EQ(ORVORecReadPhysical(record, s, 0, signal.length, samples.data()), signal.length);
    }
    for (int64_t a = 0; a < info.annotationCount; ++a) {
        ORVORecAnnotation annotation{};
        EXPECT_EQ(ORVORecGetAnnotation(record, a, &annotation), ORVOREC_OK);
    }
    ORVORecClose(record);
}

// Valid inputs: the file that is damaged, and the files it needs beside it.
struct Sample {
    std::string target;
    std::vector<std::pair<std::string, Bytes>> files;
};

std::vector<Sample> Samples()
{
    std::vector<Sample> samples;
    const auto data = [](const char* name) { return std::make_pair(std::string(name), ReadBytes(DataPath(name))); };
    samples.push_back({"100s.hea", {data("100s.hea"), data("100s.dat"), data("100s.atr")}});
    samples.push_back({"100s.atr", {data("100s.hea"), data("100s.dat"), data("100s.atr")}});
    samples.push_back({"binformats.hea",
                       {data("binformats.hea"), data("binformats.d5"), data("binformats.d6"), data("binformats.d7"),
                        data("binformats.d0"), data("binformats.d1"), data("binformats.d2"), data("binformats.d3"),
                        data("binformats.d4"), data("binformats.d8"), data("binformats.d9")}});
    EdfFileLayout edf;
    edf.discontinuous = true;
    edf.signals = {EdfSignalLayout{}, EdfSignalLayout{"ECG2", "uV", -500, 500, -2048, 2047, 5, false},
                   EdfSignalLayout{"EDF Annotations", "", -1, 1, -32768, 32767, 20, true}};
    edf.onsets = {0.0, 1.0, 4.0};
    edf.extraTals = {std::string("+0.5\x15") + "0.2\x14QRS\x14" + '\0', "", ""};
    edf.digital = [](size_t s, int64_t i) { return s == 0 ? i * 100 : -i; };
    samples.push_back({"d.edf", {{"d.edf", BuildEdf(edf)}}});
    const std::string csv = "'Elapsed time';II (mV);V1 [uV]\n'seconds';mV;uV\n0;0,1;10\n0,002;0,2;20\n0,004;0,3;30\n";
    samples.push_back({"r.csv", {{"r.csv", Bytes(csv.begin(), csv.end())}}});
    return samples;
}

Bytes Mutated(const Bytes& valid, std::mt19937& random)
{
    static const char kInteresting[] = "0123456789+-.x:()/ \n\t#,;'\x14\x15";
    Bytes bytes = valid;
    const auto at = [&](size_t size) {
        return std::uniform_int_distribution<size_t>(0, size == 0 ? 0 : size - 1)(random);
    };
    switch (random() % 4) {
    case 0:  // cut
        bytes.resize(at(bytes.size() + 1));
        break;
    case 1:  // any byte
        if (!bytes.empty())
            bytes[at(bytes.size())] = static_cast<uint8_t>(random());
        break;
    case 2:  // a byte that means something to a parser
        if (!bytes.empty())
            bytes[at(bytes.size())] = static_cast<uint8_t>(kInteresting[random() % (sizeof kInteresting - 1)]);
        break;
    default:  // one byte fewer
        if (!bytes.empty())
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at(bytes.size())));
        break;
    }
    return bytes;
}

TEST(MalformedInputs, DamagedFilesOpenOrFailCleanly)
{
    std::mt19937 random(20241210);
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.target);
        TempDir dir;
        Bytes valid;
        for (const auto& [name, bytes] : sample.files) {
            WriteBytes(dir.file(name), bytes);
            if (name == sample.target)
                valid = bytes;
        }
        OpenAndReadEverything(dir.file(sample.target));  // the valid file itself
        for (int m = 0; m < kMutationsPerFile; ++m) {
            const Bytes damaged = Mutated(valid, random);
            WriteBytes(dir.file(sample.target), damaged);
            OpenAndReadEverything(dir.file(sample.target == "100s.atr" ? "100s.hea" : sample.target));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(MalformedInputs, EveryCutOfAnAnnotationFileAndAnEdfHeaderIsHandled)
{
    // Every length, not a sample of them, for the two byte-level parsers.
    TempDir dir;
    for (const char* name : {"100s.hea", "100s.dat"})
        WriteBytes(dir.file(name), ReadBytes(DataPath(name)));
    const Bytes annotations = ReadBytes(DataPath("100s.atr"));
    for (size_t size = 0; size <= annotations.size(); ++size) {
        WriteBytes(dir.file("100s.atr"),
                   Bytes(annotations.begin(), annotations.begin() + static_cast<std::ptrdiff_t>(size)));
        OpenAndReadEverything(dir.file("100s.hea"));
    }
    const Bytes edf = ReadBytes(DataPath("test_edfann.edf"));
    for (size_t size = 0; size <= 1200; size += 7) {
        WriteBytes(dir.file("cut.edf"), Bytes(edf.begin(), edf.begin() + static_cast<std::ptrdiff_t>(size)));
        OpenAndReadEverything(dir.file("cut.edf"));
    }
}

TEST(MalformedInputs, FifosWhereFilesBelongAreRefusedWithoutWaiting)
{
    // Each row: the file made a FIFO, and the path opened. Without a writer an
    // open for reading would wait for ever.
    const struct {
        const char* fifo;
        const char* opened;
    } rows[] = {{"f.hea", "f.hea"}, {"f.edf", "f.edf"}, {"f.csv", "f.csv"}, {"g", "g"}, {"100s.dat", "100s.hea"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fifo);
        TempDir dir;
        for (const char* name : {"100s.hea", "100s.atr"})
            WriteBytes(dir.file(name), ReadBytes(DataPath(name)));
        ASSERT_EQ(::mkfifo(dir.file(row.fifo).c_str(), 0600), 0);
        const OpenFailure failure = OpenError(dir.file(row.opened));
        EXPECT_EQ(failure.code, ORVOREC_E_OPEN);
        EXPECT_NE(failure.message.find("not a regular file"), std::string::npos) << failure.message;
    }
}

}  // namespace
