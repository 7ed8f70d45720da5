// ORVOLoadRawData with fuzzed fields. Input: 8 bytes rate (double), 4 bytes
// count, 1 byte of null-pointer flags, then the samples (doubles). The two
// arrays hold exactly count samples each when count is positive, as the
// caller promises; otherwise one sample each, which must not be read.
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "orvo.h"

namespace {

std::unique_ptr<double[]> Samples(const uint8_t* bytes, size_t count)
{
    std::unique_ptr<double[]> samples(new double[count]);
    std::memcpy(samples.get(), bytes, count * sizeof(double));
    return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t HEADER = sizeof(double) + sizeof(int32_t) + 1;
    if (size < HEADER)
        return 0;
    RAW_ECG_DATA raw{};
    std::memcpy(&raw.sampleRate, data, sizeof(double));
    std::memcpy(&raw.count, data + sizeof(double), sizeof(int32_t));
    const uint8_t flags = data[HEADER - 1];
    const size_t available = (size - HEADER) / (2 * sizeof(double));
    const size_t count = raw.count > 0 ? static_cast<size_t>(raw.count) : 1;
    if (count > available)
        return 0;  // the arrays would be shorter than the count: a caller's fault
    auto main = Samples(data + HEADER, count);
    auto dc = Samples(data + HEADER + count * sizeof(double), count);
    raw.mainData = (flags & 1) != 0 ? nullptr : main.get();
    raw.dcData = (flags & 2) != 0 ? nullptr : dc.get();
    if (ORVOLoadRawData(&raw) > 0 || (flags & 4) != 0)
        PlayLoadedRecording();
    return 0;
}
