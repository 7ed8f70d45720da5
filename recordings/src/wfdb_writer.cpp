#include "wfdb_writer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "error.h"
#include "file_bytes.h"

namespace orvo::rec {

namespace {

bool IsRecordName(const std::string& name)
{
    if (name.empty()) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

Bytes InterleavedFormat16(const std::vector<WfdbOutputSignal>& signals)
{
    const size_t frames = signals.front().samples.size();
    Bytes bytes;
    bytes.reserve(frames * signals.size() * 2);
    for (size_t f = 0; f < frames; ++f) {
        for (const auto& signal : signals) {
            const auto value = static_cast<uint16_t>(signal.samples[f]);
            bytes.push_back(static_cast<uint8_t>(value & 0xFF));
            bytes.push_back(static_cast<uint8_t>(value >> 8));
        }
    }
    return bytes;
}

int Checksum(const std::vector<int16_t>& samples)
{
    uint32_t sum = 0;
    for (const int16_t value : samples) sum += static_cast<uint32_t>(static_cast<int32_t>(value));
    return static_cast<int16_t>(sum & 0xFFFF);
}

std::string HeaderText(const std::string& name, double frameRate, const std::vector<WfdbOutputSignal>& signals)
{
    std::ostringstream text;
    text.precision(12);
    text << name << ' ' << signals.size() << ' ' << frameRate << ' ' << signals.front().samples.size() << '\n';
    for (const auto& signal : signals) {
        const int first = signal.samples.empty() ? 0 : signal.samples.front();
        text << name << ".dat 16 " << signal.gain << "(0)/" << signal.units << " 16 0 " << first << ' '
             << Checksum(signal.samples) << " 0 " << signal.description << '\n';
    }
    return text.str();
}

}  // namespace

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) Fail(ORVOREC_E_WRITE, path + ": " + std::strerror(errno));
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) Fail(ORVOREC_E_WRITE, path + ": write failed");
}

void WriteWfdbRecord(const std::string& headerPath, double frameRate, const std::vector<WfdbOutputSignal>& signals,
                     const std::vector<MitAnnotation>& annotations)
{
    const std::string base = WithoutSuffix(headerPath);
    const std::string name = BaseName(base);
    if (!IsRecordName(name))
        Fail(ORVOREC_E_ARGUMENT, headerPath + ": a WFDB record name has only letters, digits and underscores");
    if (signals.empty()) Fail(ORVOREC_E_ARGUMENT, headerPath + ": no signals to write");
    WriteFileBytes(base + ".dat", InterleavedFormat16(signals));
    const std::string header = HeaderText(name, frameRate, signals);
    WriteFileBytes(headerPath, Bytes(header.begin(), header.end()));
    if (!annotations.empty()) WriteFileBytes(base + ".atr", EncodeMitAnnotations(annotations));
}

}  // namespace orvo::rec
