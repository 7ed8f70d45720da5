// Read-modify-write of the device's output-stage block and the 0xCC commands.
// The library keeps no copy of the block: every change reads it first so that
// fields set by other commands survive.
#include "device/output_stage.h"
#include "device/exchange.h"
#include "device/protocol.h"

#include <cmath>
#include <cstring>
#include <functional>

// Sends an all-zero report as the query and takes the reply as the output-stage block. The
// output-mode and per-channel setters go through ModifyBlock, which reads this block, marks it as
// a write, lets a lambda edit its fields and sends the whole block back; the per-channel ones
// check the channel first and edit only its slice. Getters read the block afresh and decode its
// flags. The 0xCC commands are built from a zeroed report carrying a small payload instead.
bool QueryOutputStage(unsigned char block[REPORT_SIZE])
{
    const unsigned char query[REPORT_SIZE] = {};
    return Exchange(query, REPORT_SIZE, block, REPORT_SIZE);
}

namespace {

using Block = unsigned char[REPORT_SIZE];

unsigned char* ChannelBlock(Block block, int channel)
{
    // Channel slices follow STAGE_CHANNEL_BLOCKS at CHANNEL_BLOCK_SIZE strides; the channel is not
    // checked here, so callers pass it through IsValidChannel first.
    return block + STAGE_CHANNEL_BLOCKS + CHANNEL_BLOCK_SIZE * static_cast<size_t>(channel);
}

unsigned char Flag(bool set)
{
    return set ? FLAG_SET : FLAG_CLEAR;
}

// Reads the block, lets change edit it and writes it back.
bool ModifyBlock(const std::function<void(Block)>& change)
{
    Block block;
    if (!QueryOutputStage(block))
        return false;
    // The write marker is set before change runs, so the edit sees it already set; the reply to
    // the write is judged only by Exchange's result.
    block[STAGE_WRITE_MARKER] = FLAG_SET;
    change(block);
    Block reply;
    return Exchange(block, REPORT_SIZE, reply, REPORT_SIZE);
}

bool ModifyChannel(int channel, const std::function<void(unsigned char*)>& change)
{
    if (!IsValidChannel(channel))
        return false;
    return ModifyBlock([&](Block block) { change(ChannelBlock(block, channel)); });
}

bool SendCcCommand(unsigned char subCommand, const unsigned char* payload, size_t payloadLength)
{
    // Every byte after the header and payload stays zero from the aggregate initialiser.
    Block command = {CC_COMMAND, CC_WRITE, subCommand, 0x00};
    if (payloadLength != 0)
        std::memcpy(command + CC_PAYLOAD, payload, payloadLength);
    Block reply;
    return Exchange(command, REPORT_SIZE, reply, REPORT_SIZE);
}

}  // namespace

bool ResetHwStatus()
{
    return SendCcCommand(CC_RESET, nullptr, 0);
}

bool WriteOutputMode(bool playing, unsigned int samplesPerSecond)
{
    return ModifyBlock([playing, samplesPerSecond](Block block) {
        block[STAGE_OUTPUT_MODE] = playing ? OUTPUT_MODE_PLAYING : OUTPUT_MODE_OFF;
        // Only the low 16 bits of the rate are sent: 48000 fits, while 70000 would go out as 4464.
        PutBigEndian16(block + STAGE_SAMPLE_RATE, samplesPerSecond & 0xFFFF);
    });
}

bool SetInputImpedanceMode(int channel, int mode)
{
    return ModifyChannel(channel, [mode](unsigned char* block) {
        // Modes 1 to 3 set exactly one flag; any other mode clears all three, which
        // GetInputImpedanceMode reads back as 0.
        block[CHANNEL_IMPEDANCE_1] = Flag(mode == 1);
        block[CHANNEL_IMPEDANCE_2] = Flag(mode == 2);
        block[CHANNEL_IMPEDANCE_3] = Flag(mode == 3);
    });
}

int GetInputImpedanceMode(int channel)
{
    Block block;
    if (!IsValidChannel(channel) || !QueryOutputStage(block))
        return 0;
    const unsigned char* settings = ChannelBlock(block, channel);
    if (settings[CHANNEL_IMPEDANCE_1] == FLAG_SET)
        return 1;
    if (settings[CHANNEL_IMPEDANCE_2] == FLAG_SET)
        return 2;
    if (settings[CHANNEL_IMPEDANCE_3] == FLAG_SET)
        return 3;
    return 0;
}

bool SetSignalGroundToGNDGround(int channel, bool tied)
{
    return ModifyChannel(channel, [tied](unsigned char* block) { block[CHANNEL_SIGNAL_GROUND] = Flag(tied); });
}

bool GetSignalGroundToGNDGround(int channel)
{
    Block block;
    if (!IsValidChannel(channel) || !QueryOutputStage(block))
        return false;
    return ChannelBlock(block, channel)[CHANNEL_SIGNAL_GROUND] == FLAG_SET;
}

bool SetOutputLead(int channel, OutputLead lead)
{
    // The lead flag is set only for lead 0 and cleared for any other.
    return ModifyChannel(channel, [lead](unsigned char* block) { block[CHANNEL_LEAD] = Flag(lead == 0); });
}

bool SetDcSource(int channel, unsigned char code)
{
    return ModifyChannel(channel, [code](unsigned char* block) { block[CHANNEL_DC_SOURCE] = code; });
}

bool SetCalibrationMode(bool on)
{
    const unsigned char payload[1] = {static_cast<unsigned char>(on ? 1 : 0)};
    return SendCcCommand(CC_CALIBRATION_MODE, payload, sizeof payload);
}

bool SetOutputDac(int first, int second)
{
    unsigned char payload[4];
    PutBigEndian16(payload, static_cast<unsigned int>(first) & 0xFFFF);
    PutBigEndian16(payload + 2, static_cast<unsigned int>(second) & 0xFFFF);
    return SendCcCommand(CC_OUTPUT_DAC, payload, sizeof payload);
}

int ECG_DC_VoltageToDAC(double millivolts)
{
    if (millivolts > DC_LIMIT_MV)
        millivolts = DC_LIMIT_MV;
    if (millivolts < -DC_LIMIT_MV)
        millivolts = -DC_LIMIT_MV;
    // The clamped range maps linearly onto 0..DC_FULL_SCALE_CODE with rounding to nearest: 0 mV
    // lands at half scale, +DC_LIMIT_MV at full scale and -DC_LIMIT_MV at 0.
    return static_cast<int>((millivolts + DC_LIMIT_MV) / (2.0 * DC_LIMIT_MV) * DC_FULL_SCALE_CODE + 0.5);
}

double MainChannelCode(double millivolts)
{
    return MainChannelCode(millivolts, GetAttenuation());
}
