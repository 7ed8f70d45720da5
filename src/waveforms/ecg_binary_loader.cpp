// Loading of binary ECG files: big-endian 16-bit rate, 32-bit signed count,
// then 16-bit signed samples in µV.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "orvo.h"
#include "waveforms/loaded_recording.h"
#include "waveforms/narrow_path.h"
#include "waveforms/recording_limits.h"
#include "waveforms/text_lines.h"

namespace {

constexpr size_t SAMPLE_BYTES = 2;
constexpr size_t CHUNK_SAMPLES = 4096;

double SampleMillivolts(const uint8_t* bytes)
{
    // High byte first, and the 16-bit pattern is read as signed, so bytes 0xFF 0x38 give -200 µV
    // before the conversion to mV and limiting.
    const auto microvolts = static_cast<int16_t>(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
    return LimitSample(microvolts / MICROVOLTS_PER_MILLIVOLT, FILE_SAMPLE_LIMIT_MV);
}

// Reads up to count samples; a file that ends early gives fewer.
int ReadSamples(std::FILE* file, double* samples, int count)
{
    uint8_t chunk[CHUNK_SAMPLES * SAMPLE_BYTES];
    int stored = 0;
    while (stored < count) {
        // Reads at most one 4096-sample chunk per pass, so a count of 10000 takes passes of 4096,
        // 4096 and 1808.
        const size_t wanted = std::min(CHUNK_SAMPLES, static_cast<size_t>(count - stored));
        const size_t got = std::fread(chunk, SAMPLE_BYTES, wanted, file);
        for (size_t i = 0; i < got; ++i)
            samples[stored++] = SampleMillivolts(&chunk[i * SAMPLE_BYTES]);
        // A short read means end of file or a read error; the samples already converted are kept
        // and counted.
        if (got < wanted)
            break;
    }
    return stored;
}

}  // namespace

ORVO_API int LoadECGBin(const wchar_t* path)
{
    char narrowPath[PATH_BUFFER_SIZE];
    if (!NarrowPath(path, narrowPath))
        return ORVO_LOAD_ERR_OPEN;
    ScopedFile file(std::fopen(narrowPath, "rb"));
    if (!file)
        return ORVO_LOAD_ERR_OPEN;

    uint8_t rateBytes[2];
    if (std::fread(rateBytes, 1, sizeof rateBytes, file.get()) != sizeof rateBytes)
        return ORVO_LOAD_ERR_RATE;
    // Big-endian, so bytes 0x01 0xF4 give 500, which must then lie within the binary rate limits.
    const int rate = (rateBytes[0] << 8) | rateBytes[1];
    if (rate < BINARY_MIN_RATE || rate > BINARY_MAX_RATE)
        return ORVO_LOAD_ERR_RATE;

    uint8_t countBytes[4];
    if (std::fread(countBytes, 1, sizeof countBytes, file.get()) != sizeof countBytes)
        return ORVO_LOAD_ERR_COUNT;
    // Built unsigned and then cast to signed, so a set top bit gives a negative count that the
    // range check rejects.
    const auto count = static_cast<int32_t>((static_cast<uint32_t>(countBytes[0]) << 24) |
                                            (static_cast<uint32_t>(countBytes[1]) << 16) |
                                            (static_cast<uint32_t>(countBytes[2]) << 8) | countBytes[3]);
    if (count < 1 || count > BINARY_MAX_COUNT)
        return ORVO_LOAD_ERR_COUNT;

    // The buffer is sized by SamplesFileCanHold from the open file, the header count and 2 bytes
    // per sample. At 0 nothing is allocated and ReadSamples stores nothing.
    const int capacity = SamplesFileCanHold(file.get(), count, SAMPLE_BYTES);
    double* samples = capacity > 0 ? AllocateSamples(capacity) : nullptr;
    if (capacity > 0 && samples == nullptr) {
        ClearMainRecording();  // past the allocation step: no recording
        return ORVO_LOAD_ERR_MEMORY;
    }
    const int stored = ReadSamples(file.get(), samples, capacity);
    // Both the stored count and the capacity are passed on, so a file shorter than its header
    // still arrives with the fewer samples read.
    return CommitLoadedSamples(samples, stored, capacity, rate);
}
