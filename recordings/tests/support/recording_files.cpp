/*
 * Helpers shared by the recordings tests: locating test data, raw file reading and writing,
 * opening records and reading whole signals through the library with failures turned into test
 * failures, and assembling EDF, EDF+ or BDF files from an EdfFileLayout. BuildEdf writes the fixed
 * header, then each per-signal field for all signals in turn, then the data records.
 * EdfSignalFieldOffset and PatchField use the same field widths, so a test can damage one header
 * field of a file BuildEdf has already built.
 */
#include "recording_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace orvo::test {

namespace {

// Widths of the per-signal header fields in file order; both BuildEdf and EdfSignalFieldOffset
// walk this table, so the two stay in step.
constexpr size_t kSignalFieldWidths[] = {16, 80, 8, 8, 8, 8, 8, 80, 8, 32};

// Throws instead of truncating, so a value too long for its field fails the build rather than
// shifting every later field.
std::string Padded(const std::string& text, size_t width)
{
    if (text.size() > width)
        throw std::invalid_argument("EDF field too long: " + text);
    return text + std::string(width - text.size(), ' ');
}

// Ten significant digits keep values like 0.0175 exact; a number longer than its 8-byte field is
// then rejected by Padded.
std::string Number(double value)
{
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

// Little-endian two's complement: the cast to uint64_t keeps a negative value's bits, so -2 in 2
// bytes is FE FF.
void PutDigital(Bytes& out, int64_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.push_back(static_cast<uint8_t>((static_cast<uint64_t>(value) >> (8 * b)) & 0xFF));
}

}  // namespace

std::string DataPath(const std::string& name)
{
    return std::string(ORVOREC_TEST_DATA) + "/" + name;
}

// A file that cannot be opened reads as empty.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// A failed open is recorded as a non-fatal failure naming the path, and the null pointer is still
// returned for the caller to assert on.
RecordPtr Open(const std::string& path, const ORVORecOpenOptions* options)
{
    RecordPtr record(ORVORecOpen(path.c_str(), options));
    EXPECT_TRUE(record) << path << ": " << ORVORecLastError();
    return record;
}

OpenFailure OpenError(const std::string& path, const ORVORecOpenOptions* options)
{
    ORVORecord* record = ORVORecOpen(path.c_str(), options);
    if (record != nullptr) {
        ORVORecClose(record);
        // A successful open is closed at once and reported as the default: code ORVOREC_OK with an
        // empty message.
        return {};
    }
    return OpenFailure{ORVORecLastErrorCode(), ORVORecLastError()};
}

ORVORecSignalInfo SignalInfo(const ORVORecord* record, int signal)
{
    ORVORecSignalInfo info{};
    EXPECT_EQ(ORVORecGetSignalInfo(record, signal, &info), ORVOREC_OK) << ORVORecLastError();
    return info;
}

std::vector<double> ReadAllPhysical(ORVORecord* record, int signal)
{
    std::vector<double> samples(static_cast<size_t>(SignalInfo(record, signal).length));
    EXPECT_EQ(ORVORecReadPhysical(record, signal, 0, static_cast<int64_t>(samples.size()), samples.data()),
              static_cast<int64_t>(samples.size()))
        << ORVORecLastError();
    return samples;
}

std::vector<double> ReadAllMillivolts(ORVORecord* record, int signal)
{
    std::vector<double> samples(static_cast<size_t>(SignalInfo(record, signal).length));
    EXPECT_EQ(ORVORecReadMillivolts(record, signal, 0, static_cast<int64_t>(samples.size()), samples.data(), 0),
              static_cast<int64_t>(samples.size()))
        << ORVORecLastError();
    return samples;
}

Alignment BestAlignment(const std::vector<double>& a, const std::vector<double>& b, int maxLag, size_t edge)
{
    // Starting from infinity makes the first lag, -maxLag, win when nothing is compared (count ≤ 2
    // × edge); ties keep the earlier, more negative lag, since only a strictly smaller error
    // replaces it.
    Alignment best{0, INFINITY};
    const size_t count = std::min(a.size(), b.size());
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double error = 0.0;
        for (size_t i = edge; i + edge < count; ++i)
            error = std::fmax(error, std::fabs(a[i] - b[static_cast<size_t>(static_cast<int>(i) + lag)]));
        if (error < best.maxError)
            best = {lag, error};
    }
    return best;
}

Bytes BuildEdf(const EdfFileLayout& layout)
{
    const size_t n = layout.signals.size();
    std::string header = layout.bdf ? std::string("\xFF"
                                                  "BIOSEMI")
                                    : Padded("0", 8);
    header += Padded(layout.plus ? "X X X X" : "patient", 80);
    header += Padded(layout.plus ? "Startdate 10-DEC-2024 X X X" : "recording", 80);
    header += "10.12.24"
              "12.00.00";
    // The header is 256 bytes plus 256 per signal: 768 for two signals.
    header += Padded(std::to_string(256 * (n + 1)), 8);
    std::string reserved;
    // The reserved field marks EDF+ and BDF+ files as continuous or discontinuous.
    if (layout.plus)
        reserved = std::string(layout.bdf ? "BDF+" : "EDF+") + (layout.discontinuous ? "D" : "C");
    else if (layout.bdf)
        reserved = "24BIT";
    header += Padded(reserved, 44);
    header += Padded(std::to_string(layout.onsets.size()), 8) + Padded(Number(layout.recordDuration), 8);
    header += Padded(std::to_string(n), 4);
    // Fields are written one field at a time, all signals' labels before any units; fields 1, 7
    // and 9 are left blank.
    for (int field = 0; field < 10; ++field) {
        for (const auto& signal : layout.signals) {
            std::string text;
            switch (field) {
            case 0:
                text = signal.label;
                break;
            case 2:
                text = signal.units;
                break;
            case 3:
                text = Number(signal.physicalMin);
                break;
            case 4:
                text = Number(signal.physicalMax);
                break;
            case 5:
                text = std::to_string(signal.digitalMin);
                break;
            case 6:
                text = std::to_string(signal.digitalMax);
                break;
            case 8:
                text = std::to_string(signal.samplesPerRecord);
                break;
            default:
                break;
            }
            header += Padded(text, kSignalFieldWidths[field]);
        }
    }
    Bytes bytes(header.begin(), header.end());
    const int width = layout.bdf ? 3 : 2;
    for (size_t record = 0; record < layout.onsets.size(); ++record) {
        for (size_t s = 0; s < n; ++s) {
            const EdfSignalLayout& signal = layout.signals[s];
            if (signal.annotation) {
                // Each record's annotation signal opens with its onset TAL, with a plus sign added
                // for non-negative onsets; extra TALs follow and zeros fill the rest.
                std::string tals = (layout.onsets[record] < 0 ? "" : "+") + Number(layout.onsets[record]) + "\x14\x14";
                tals += '\0';
                if (record < layout.extraTals.size())
                    tals += layout.extraTals[record];
                const size_t size = static_cast<size_t>(signal.samplesPerRecord) * static_cast<size_t>(width);
                if (tals.size() > size)
                    throw std::invalid_argument("TALs do not fit the annotation signal");
                tals.resize(size, '\0');
                bytes.insert(bytes.end(), tals.begin(), tals.end());
                continue;
            }
            for (int k = 0; k < signal.samplesPerRecord; ++k)
                PutDigital(bytes, layout.digital(s, static_cast<int64_t>(record) * signal.samplesPerRecord + k), width);
        }
    }
    return bytes;
}

// Offsets pass all n entries of each earlier field: for n = 2, the units (field 2) of signal 1 sit
// at 256 + 2 × 16 + 2 × 80 + 8 = 456.
size_t EdfSignalFieldOffset(size_t n, int field, size_t s)
{
    size_t offset = 256;
    for (int f = 0; f < field; ++f)
        offset += n * kSignalFieldWidths[f];
    return offset + s * kSignalFieldWidths[field];
}

void PatchField(Bytes& bytes, size_t offset, size_t width, const std::string& text)
{
    const std::string padded = Padded(text, width);
    // Writes into bytes without a size check, so offset + width must not pass its end.
    std::copy(padded.begin(), padded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace orvo::test
