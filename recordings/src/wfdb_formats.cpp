/*
 * Unpacks WFDB sample bytes. GroupOf gives the size of each format's group and BytesNeeded how
 * much of a group one sample needs; SamplesInBytes and BytesForSamples use both to convert between
 * counts. DecodeSamples checks the byte count first, then reads group after group through
 * FromGroup, padding a short last group with zeros.
 */
#include "recordings/wfdb_formats.h"

#include <cstring>
#include <string>

#include "recordings/error.h"

namespace orvo::rec {

namespace {

// Sign-extends the low bits of value, which must hold nothing above them: with 12 bits, 0xFFF
// becomes -1 and 0x7FF stays 2047.
int32_t SignExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((value ^ sign) - sign);
}

uint32_t Little16(const uint8_t* b)
{
    return b[0] | static_cast<uint32_t>(b[1]) << 8;
}
uint32_t Little24(const uint8_t* b)
{
    return Little16(b) | static_cast<uint32_t>(b[2]) << 16;
}
uint32_t Little32(const uint8_t* b)
{
    return Little24(b) | static_cast<uint32_t>(b[3]) << 24;
}

// Sample index of one group, from its bytes (always the whole group: a partial
// last group is copied into a zero-filled group first).
int32_t FromGroup(int format, const uint8_t* b, int index)
{
    switch (format) {
    case 8:
        return static_cast<int8_t>(b[0]);
    // Formats 80 and 160 store offset binary; 61 stores big-endian 16-bit values.
    case 80:
        return static_cast<int32_t>(b[0]) - 128;
    case 16:
        return SignExtend(Little16(b), 16);
    case 61:
        return SignExtend(static_cast<uint32_t>(b[0]) << 8 | b[1], 16);
    case 160:
        return static_cast<int32_t>(Little16(b)) - 32768;
    case 24:
        return SignExtend(Little24(b), 24);
    case 32:
        return static_cast<int32_t>(Little32(b));
    // For example, the bytes 34 21 56 give 0x134 = 308 and 0x256 = 598.
    case 212:
        // Two 12-bit samples: low byte, shared nibble byte, low byte.
        return index == 0 ? SignExtend(b[0] | (b[1] & 0x0Fu) << 8, 12) : SignExtend(b[2] | (b[1] & 0xF0u) << 4, 12);
    case 310: {
        // Two 16-bit words: bits 1..10 of each hold a sample, their top five
        // bits together the third.
        const uint32_t w0 = Little16(b);
        const uint32_t w1 = Little16(b + 2);
        if (index == 0)
            return SignExtend(w0 >> 1 & 0x3FFu, 10);
        if (index == 1)
            return SignExtend(w1 >> 1 & 0x3FFu, 10);
        // The third sample takes its low five bits from w0 and its high five bits from w1.
        return SignExtend((w0 >> 11 & 0x1Fu) | (w1 >> 11 & 0x1Fu) << 5, 10);
    }
    case 311:
        // One 32-bit word: three 10-bit samples from the low bits up.
        return SignExtend(Little32(b) >> (10 * index) & 0x3FFu, 10);
    default:
        Fail(ORVOREC_E_FORMAT, "storage format " + std::to_string(format) + " is not supported");
    }
}

// Bytes of a group that sample index needs, for the partial last group.
int BytesNeeded(int format, int index)
{
    const SampleGroup group = GroupOf(format);
    if (group.samples == 1)
        return group.bytes;
    // Format 212 needs two bytes for its first sample and all three for its second; format 310
    // needs 2, 4 and 4.
    if (format == 212)
        return index == 0 ? 2 : 3;
    if (format == 310)
        return index == 2 ? 4 : 2 + 2 * index;
    return 2 + index;  // 311: samples end in bytes 1, 2 and 3
}

}  // namespace

SampleGroup GroupOf(int format)
{
    switch (format) {
    case 8:
    case 80:
        return {1, 1};
    case 16:
    case 61:
    case 160:
        return {1, 2};
    case 24:
        return {1, 3};
    case 32:
        return {1, 4};
    case 212:
        return {2, 3};
    case 310:
    case 311:
        return {3, 4};
    default:
        Fail(ORVOREC_E_FORMAT, "storage format " + std::to_string(format) + " is not supported");
    }
}

int64_t SamplesInBytes(int format, int64_t bytes)
{
    const SampleGroup group = GroupOf(format);
    // Format 212 with 8 bytes: two whole groups give 4 samples, and the 2 bytes left over hold
    // sample 0 of the next group, so 5 in all; with 7 bytes it stays 4. The loop stops at the
    // first sample that does not fit, since the bytes needed grow with index.
    int64_t samples = bytes / group.bytes * group.samples;
    const int64_t rest = bytes % group.bytes;
    for (int index = 0; index < group.samples && BytesNeeded(format, index) <= rest; ++index)
        ++samples;
    return samples;
}

int64_t BytesForSamples(int format, int64_t samples)
{
    const SampleGroup group = GroupOf(format);
    const int64_t whole = samples / group.samples;
    const int64_t rest = samples % group.samples;
    // For 5 samples of format 212, two groups take 6 bytes and the fifth sample 2 more, 8 in all,
    // which matches SamplesInBytes.
    return whole * group.bytes + (rest == 0 ? 0 : BytesNeeded(format, static_cast<int>(rest - 1)));
}

void DecodeSamples(int format, const uint8_t* data, size_t size, int64_t count, int32_t* out)
{
    if (count < 0 || BytesForSamples(format, count) > static_cast<int64_t>(size))
        Fail(ORVOREC_E_TRUNCATED, "the data end before sample " + std::to_string(count));
    const SampleGroup group = GroupOf(format);
    int64_t done = 0;
    size_t at = 0;
    while (done < count) {
        const uint8_t* bytes = data + at;
        uint8_t padded[4] = {0, 0, 0, 0};
        // Only the last group can run past size; padded has room for the largest group, four
        // bytes.
        if (at + static_cast<size_t>(group.bytes) > size) {
            std::memcpy(padded, data + at, size - at);
            bytes = padded;
        }
        for (int index = 0; index < group.samples && done < count; ++index)
            out[done++] = FromGroup(format, bytes, index);
        at += static_cast<size_t>(group.bytes);
    }
}

int64_t InvalidSampleMarker(int format)
{
    // Each marker is the lowest value its format can hold.
    switch (format) {
    case 80:
        return -128;
    case 16:
    case 61:
    case 160:
        return -32768;
    case 24:
        return -8388608;
    case 32:
        return INT32_MIN;
    case 212:
        return -2048;
    case 310:
    case 311:
        return -512;
    default:
        return INT64_MIN;  // format 8 stores differences only
    }
}

}  // namespace orvo::rec
