// Standalone playback: choosing the sample rate of one period, the
// waveform-info and raw-data uploads, start and stop.
#include "device/standalone.h"
#include "device/exchange.h"
#include "device/output_stage.h"
#include "device/protocol.h"

#include <cstring>

namespace {

// Rates are tried from the highest down, so the first one that fits is the highest rate that keeps
// one period within MAX_SAMPLES_PER_PERIOD samples.
constexpr int RATE_TABLE[] = {40000, 20000, 10000, 8000, 5000, 4000, 2000, 1000, 500, 400, 200, 100, 50};
constexpr int FALLBACK_RATE = 1000;
constexpr double MAX_SAMPLES_PER_PERIOD = 2000.0;
constexpr unsigned char STOP_COMMAND[STOP_COMMAND_SIZE] = {EA_COMMAND, EA_WRITE, EA_CONTROL, 0x00, 0x00};

}  // namespace

// Returns the first table rate whose samples per period (rate / hz) is at most 2000. For 10 Hz,
// 40000 x 0.1 = 4000 is too many and 20000 x 0.1 = 2000 fits, so 20000 is returned. Below 0.025 Hz
// even 50 x period exceeds 2000, and for hz = 0 the period is infinite, so the fallback rate is
// returned.
int GetSampleRateByFrequency(double hz)
{
    const double period = 1.0 / hz;
    for (int rate : RATE_TABLE) {
        if (MAX_SAMPLES_PER_PERIOD >= rate * period)
            return rate;
    }
    return FALLBACK_RATE;
}

int GetPixelNumberByFrequency(double hz)
{
    // Samples in one period, truncated. For 3 Hz the rate is 5000 (8000 gives 2667, which is too
    // many), and 5000 / 3 = 1666.67 becomes 1666.
    return static_cast<int>(GetSampleRateByFrequency(hz) * (1.0 / hz));
}

bool SendWaveformInfo(const WaveformInfo& info)
{
    // Bytes past the three header bytes start at zero, so any field not written below goes out as
    // zero.
    unsigned char packet[REPORT_SIZE] = {EA_COMMAND, EA_WRITE, EA_INFO};
    PutBigEndian16(packet + INFO_SAMPLES,
                   static_cast<unsigned int>(GetPixelNumberByFrequency(info.frequency)) & 0xFFFF);
    // The frequency is sent as a count of INFO_FREQUENCY_STEP_HZ steps, truncated, and only its
    // low 16 bits are kept, as with the other 16-bit fields.
    PutBigEndian16(packet + INFO_FREQUENCY,
                   static_cast<unsigned int>(info.frequency / INFO_FREQUENCY_STEP_HZ) & 0xFFFF);
    packet[INFO_FUNCTION] = static_cast<unsigned char>(info.function & 0xFF);
    // The pulse width is byte-swapped like the 16-bit fields, and the byte
    // kept is its high byte.
    packet[INFO_PULSE_WIDTH] = static_cast<unsigned char>((static_cast<unsigned int>(info.pulseWidthMs) >> 8) & 0xFF);
    PutBigEndian16(packet + INFO_NOISE_TYPE, static_cast<unsigned int>(info.noiseType) & 0xFFFF);
    PutBigEndian16(packet + INFO_NOISE_AMPLITUDE,
                   static_cast<unsigned int>(info.noiseAmplitudeMv / INFO_NOISE_STEP_MV) & 0xFFFF);
    PutBigEndian16(packet + INFO_PACING_AMPLITUDE,
                   static_cast<unsigned int>(static_cast<int>(info.pacingAmplitudeMv)) & 0xFFFF);
    PutBigEndian16(packet + INFO_PACING_DURATION, static_cast<unsigned int>(info.pacingDurationMs) & 0xFFFF);
    PutBigEndian16(packet + INFO_PACING_RATE, info.pacingRate & 0xFFFF);
    unsigned char reply[REPORT_SIZE];
    // The reply's content is not checked: success means only that Exchange returned true.
    return Exchange(packet, REPORT_SIZE, reply, REPORT_SIZE);
}

bool WriteWaveformRawData(const unsigned char* data, unsigned int byteCount)
{
    // The loop advances index by SAMPLES_PER_PACKET, and each packet carries only the low 16 bits
    // of its starting sample index.
    const unsigned int total = byteCount / 4;
    for (unsigned int index = 0; index < total; index += SAMPLES_PER_PACKET) {
        unsigned char packet[REPORT_SIZE] = {EA_COMMAND, EA_WRITE, EA_RAW_DATA};
        PutBigEndian16(packet + RAW_DATA_INDEX, index & 0xFFFF);
        std::memcpy(packet + RAW_DATA_SAMPLES, data + SAMPLE_SIZE * index, PACKET_SAMPLE_BYTES);
        unsigned char reply[REPORT_SIZE];
        if (!Exchange(packet, REPORT_SIZE, reply, REPORT_SIZE))
            return false;
        // The expected echo is the sent packet with its acknowledgement byte set. Any other
        // difference ends the upload with false, and the packets already sent stay on the device.
        packet[ACK_INDEX] = FLAG_SET;
        if (std::memcmp(reply, packet, REPORT_SIZE) != 0)
            return false;
    }
    return true;
}

// The fraction is the thousandths of a sample lost when one period is cut to whole samples. For 3
// Hz the rate is 5000 and 5000 / 3 = 1666.67, so the fraction is 666. The stage is queried first,
// so out is written only after that query succeeds.
bool FillControlRecord(double frequency, _DEVICE_CONTROL_SETTING* out)
{
    unsigned char block[REPORT_SIZE];
    if (!QueryOutputStage(block))
        return false;
    const int rate = GetSampleRateByFrequency(frequency);
    const double samplesPerPeriod = rate / frequency;
    const int fraction = static_cast<int>(1000.0 * (samplesPerPeriod - static_cast<int>(samplesPerPeriod)));

    // Clearing first leaves every byte that is not set below at zero.
    std::memset(out->bytes, 0, sizeof out->bytes);
    out->bytes[0] = EA_COMMAND;
    out->bytes[1] = EA_WRITE;
    out->bytes[2] = EA_CONTROL;
    out->bytes[CONTROL_RUN_FLAG] = 1;
    PutBigEndian16(out->bytes + CONTROL_SAMPLE_RATE, static_cast<unsigned int>(rate) & 0xFFFF);
    PutBigEndian16(out->bytes + CONTROL_RATE_FRACTION, static_cast<unsigned int>(fraction) & 0xFFFF);
    out->bytes[CONTROL_MODE] = CONTROL_MODE_VALUE;
    // From STAGE_CHANNEL_BLOCKS to the end of the report, the record carries the bytes just read
    // from the output stage.
    std::memcpy(out->bytes + STAGE_CHANNEL_BLOCKS, block + STAGE_CHANNEL_BLOCKS, REPORT_SIZE - STAGE_CHANNEL_BLOCKS);
    return true;
}

bool StartStandalone(double frequency)
{
    _DEVICE_CONTROL_SETTING setting;
    if (!FillControlRecord(frequency, &setting))
        return false;
    setting.bytes[CONTROL_RUN_FLAG] = 1;
    unsigned char reply[REPORT_SIZE];
    return Exchange(setting.bytes, REPORT_SIZE, reply, REPORT_SIZE);
}

bool StopOutput()
{
    unsigned char reply[REPORT_SIZE];
    // Only the STOP_COMMAND_SIZE bytes of the stop command are sent, with zeros after the header,
    // but the reply is read as a full report.
    return Exchange(STOP_COMMAND, sizeof STOP_COMMAND, reply, REPORT_SIZE);
}

// Builds one batch of PACKETS_PER_BATCH streaming packets, each with the stop sequence number and
// every sample set to ZERO_DC_CODE, and writes it. The count WriteData returns is ignored, and
// WriteData does not use its third argument.
void SendStopPacket()
{
    unsigned char burst[BATCH_SIZE];
    std::memset(burst, 0, sizeof burst);
    for (int packet = 0; packet < PACKETS_PER_BATCH; ++packet) {
        unsigned char* out = burst + packet * PACKET_SIZE;
        std::memcpy(out, PACKET_HEADER, sizeof PACKET_HEADER);
        PutBigEndian16(out + PACKET_SEQUENCE, STOP_PACKET_SEQUENCE);
        for (int sample = 0; sample < SAMPLES_PER_PACKET; ++sample)
            PutBigEndian16(out + PACKET_SAMPLES + SAMPLE_SIZE * sample, ZERO_DC_CODE);  // main stays 0
    }
    WriteData(burst, BATCH_SIZE, 1);
}
