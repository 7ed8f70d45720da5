// The respiration packet: the device varies the impedance between the leads
// by these settings, and signals apnea on request.
#include "device/exchange.h"
#include "device/output_stage.h"
#include "device/protocol.h"

#include <unistd.h>

bool g_RespirationEnabled = false;
// 0 until the device accepts a packet, which keeps GetAttenuation() at 1.0.
int32_t g_nRespirationResistance = 0;
uint8_t g_nRespirationFrequency = 0;
uint8_t g_nRespirationVariation = 0;
uint8_t g_nRespirationRatio = 0;
uint8_t g_nRespirationBaseline = 0;
int32_t g_nRespirationApneaTime = 0;
bool g_bRespirationApneaEnabled = false;

namespace {

// Leaves every byte except the command header and the five settings zero, writes the 19 bytes,
// waits 5 ms, then reads a 64-byte reply; true only when its acknowledgement byte is FLAG_SET.
bool SendRespirationPacket(uint8_t rate, uint8_t variation, uint8_t ratio, uint8_t baseline, bool apnea)
{
    unsigned char packet[RESPIRATION_PACKET_SIZE] = {EA_COMMAND, EA_WRITE, EA_INFO};
    packet[RESPIRATION_RATE] = rate;
    packet[RESPIRATION_VARIATION] = variation;
    packet[RESPIRATION_RATIO] = ratio;
    packet[RESPIRATION_BASELINE] = baseline;
    packet[RESPIRATION_APNEA] = apnea ? 1 : 0;
    if (WriteData(packet, RESPIRATION_PACKET_SIZE, 1) != RESPIRATION_PACKET_SIZE)
        return false;
    usleep(RESPIRATION_SETTLE_US);
    unsigned char reply[REPORT_SIZE];
    return ReadReply(packet, RESPIRATION_PACKET_SIZE, reply, REPORT_SIZE) && reply[ACK_INDEX] == FLAG_SET;
}

}  // namespace

bool SetApnea(bool on)
{
    // Resends the stored settings with only the apnea flag changed, so the device keeps its rate,
    // variation, ratio and baseline; the flag is stored only once the device acknowledges.
    if (!SendRespirationPacket(g_nRespirationFrequency, g_nRespirationVariation, g_nRespirationRatio,
                               g_nRespirationBaseline, on))
        return false;
    g_bRespirationApneaEnabled = on;
    return true;
}

double GetAttenuation()
{
    if (!g_RespirationEnabled)
        return 1.0;
    // Only the resistances of baselines 0 to 4 have an attenuation; baseline 5, giving 3000 ohms,
    // keeps 1.0.
    switch (g_nRespirationResistance) {
    case 500:
        return 2.873;
    case 1000:
        return 7.827;
    case 1500:
        return 13.134;
    case 2000:
        return 17.92;
    case 2500:
        return 22.9;
    default:
        return 1.0;
    }
}

bool SetRespirationSettings(int variation, int frequency, int ratio, int baseline, int apneaTime)
{
    // Each cast keeps the low 8 bits, so frequency 300 is sent as 44.
    const auto rate = static_cast<uint8_t>(frequency);
    const auto depth = static_cast<uint8_t>(variation);
    const auto split = static_cast<uint8_t>(ratio);
    const auto base = static_cast<uint8_t>(baseline);
    if (!SendRespirationPacket(rate, depth, split, base, false))
        return false;
    // Uses the int baseline, not the truncated byte: baseline 1 gives 1000 ohms (attenuation
    // 7.827), but baseline 256 gives 128500 while 0 was sent.
    g_nRespirationResistance = (baseline + 1) * 500;
    g_nRespirationApneaTime = apneaTime;
    g_nRespirationFrequency = rate;
    g_nRespirationVariation = depth;
    g_nRespirationRatio = split;
    g_nRespirationBaseline = base;
    return true;
}

// Leaves g_RespirationEnabled and the apnea flag as they are; with resistance 0, GetAttenuation()
// returns 1.0.
void ClearRespirationSettings()
{
    g_nRespirationResistance = 0;
    g_nRespirationApneaTime = 0;
    g_nRespirationFrequency = 0;
    g_nRespirationVariation = 0;
    g_nRespirationRatio = 0;
    g_nRespirationBaseline = 0;
}
