#include "wfdb_writer.h"

#include <cctype>
#include <sstream>

#include "error.h"
#include "file_bytes.h"

namespace orvo::rec {

namespace {

constexpr int64_t kFramesPerBlock = 8192;

bool IsRecordName(const std::string& name)
{
    if (name.empty()) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Writes the frames interleaved, little-endian, block by block; returns each
// signal's checksum (the 16-bit sum of its stored values).
std::vector<int> WriteInterleavedFormat16(const std::string& path, int64_t frames,
                                          const std::vector<WfdbOutputSignal>& signals)
{
    OutputFile file(path);
    std::vector<uint32_t> sums(signals.size(), 0);
    Bytes block;
    block.reserve(static_cast<size_t>(kFramesPerBlock) * signals.size() * 2);
    for (int64_t first = 0; first < frames; first += kFramesPerBlock) {
        block.clear();
        for (int64_t f = first; f < std::min(frames, first + kFramesPerBlock); ++f) {
            for (size_t s = 0; s < signals.size(); ++s) {
                const int16_t value = signals[s].stored(f);
                sums[s] += static_cast<uint32_t>(static_cast<int32_t>(value));
                const auto bits = static_cast<uint16_t>(value);
                block.push_back(static_cast<uint8_t>(bits & 0xFF));
                block.push_back(static_cast<uint8_t>(bits >> 8));
            }
        }
        file.Write(block.data(), block.size());
    }
    file.Close();
    std::vector<int> checksums;
    for (const uint32_t sum : sums) checksums.push_back(static_cast<int16_t>(sum & 0xFFFF));
    return checksums;
}

std::string HeaderText(const std::string& name, double frameRate, int64_t frames,
                       const std::vector<WfdbOutputSignal>& signals, const std::vector<int>& checksums)
{
    std::ostringstream text;
    text.precision(12);
    text << name << ' ' << signals.size() << ' ' << frameRate << ' ' << frames << '\n';
    for (size_t s = 0; s < signals.size(); ++s) {
        const int first = frames > 0 ? signals[s].stored(0) : 0;
        text << name << ".dat 16 " << signals[s].gain << "(0)/" << signals[s].units << " 16 0 " << first << ' '
             << checksums[s] << " 0 " << signals[s].description << '\n';
    }
    return text.str();
}

}  // namespace

void WriteWfdbRecord(const std::string& headerPath, double frameRate, int64_t frames,
                     const std::vector<WfdbOutputSignal>& signals, const std::vector<MitAnnotation>& annotations)
{
    const std::string base = WithoutSuffix(headerPath);
    const std::string name = BaseName(base);
    if (!IsRecordName(name))
        Fail(ORVOREC_E_ARGUMENT, headerPath + ": a WFDB record name has only letters, digits and underscores");
    if (signals.empty()) Fail(ORVOREC_E_ARGUMENT, headerPath + ": no signals to write");
    const std::vector<int> checksums = WriteInterleavedFormat16(base + ".dat", frames, signals);
    const std::string header = HeaderText(name, frameRate, frames, signals, checksums);
    WriteFileBytes(headerPath, Bytes(header.begin(), header.end()));
    if (!annotations.empty()) WriteFileBytes(base + ".atr", EncodeMitAnnotations(annotations));
}

}  // namespace orvo::rec
