// Commands that read and change the device's analogue output stage, the
// channel masks, the respiration packet and the standalone control record.
#pragma once

#include "device/protocol.h"
#include "orvo.h"

bool ResetHwStatus();
// Reads the output-stage block as the device holds it.
bool QueryOutputStage(unsigned char block[REPORT_SIZE]);
// Rewrites output mode (playing or off) and sample rate in the output-stage
// block; true when both exchanges were done.
bool WriteOutputMode(bool playing, unsigned int samplesPerSecond);
bool SetInputImpedanceMode(int channel, int mode);
int GetInputImpedanceMode(int channel);
bool SetSignalGroundToGNDGround(int channel, bool tied);
bool GetSignalGroundToGNDGround(int channel);
bool SetOutputLead(int channel, OutputLead lead);
// Writes a DC-source code (DC_SOURCE_...) into one channel's block.
bool SetDcSource(int channel, unsigned char code);
bool SetCalibrationMode(bool on);
bool SetOutputDac(int first, int second);
bool SetApnea(bool on);
// Sends the respiration codes (low 8 bits of each) without apnea and, when
// the device accepts them, stores them, the baseline's resistance
// (500 x (baseline + 1) ohms) and the apnea time.
bool SetRespirationSettings(int variation, int frequency, int ratio, int baseline, int apneaTime);
// Forgets the stored codes, resistance and apnea time (respiration off).
void ClearRespirationSettings();
double GetAttenuation();
int ECG_DC_VoltageToDAC(double millivolts);
// Main-channel value in DAC units: mV x 4 x 1600 / attenuation, limited to
// -32768..32767 but not yet truncated (the recording keeps it so). Inline:
// the pump calls it for every sample.
inline double MainChannelCode(double millivolts, double attenuation)
{
    double code = millivolts * MAIN_CODES_PER_MV;
    if (attenuation != 1.0)  // dividing by 1 changes nothing
        code /= attenuation;
    // fmax(-32768, fmin(32767, code)) without the library calls; a NaN
    // gives 32767 as there.
    if (!(code <= MAIN_CODE_MAX))
        return MAIN_CODE_MAX;
    return code < MAIN_CODE_MIN ? MAIN_CODE_MIN : code;
}
// The same with the present attenuation, GetAttenuation().
double MainChannelCode(double millivolts);
// Writes one 4-byte sample: the DC code, then the main code truncated toward
// zero, both big-endian (streaming and upload use the same layout).
inline void PutSample(unsigned char* out, unsigned int dcCode, double mainCode)
{
    PutBigEndian16(out, dcCode & 0xFFFF);
    PutBigEndian16(out + 2, static_cast<unsigned int>(static_cast<int16_t>(mainCode)) & 0xFFFF);
}

// The channel-enable and lead masks, one bit per channel (bit 0 = channel 0).
struct ChannelMasks {
    unsigned char enable = 0;
    unsigned char lead = 0;
};
// Both false unless the device acknowledged the command.
bool ReadChannelMasks(ChannelMasks* masks);
bool WriteChannelMasks(const ChannelMasks& masks);

// Respiration state; changes only when the device accepted a packet or when
// respiration is switched off.
extern bool g_RespirationEnabled;
extern int32_t g_nRespirationResistance;  // ohms
extern uint8_t g_nRespirationFrequency;
extern uint8_t g_nRespirationVariation;
extern uint8_t g_nRespirationRatio;
extern uint8_t g_nRespirationBaseline;
extern int32_t g_nRespirationApneaTime;  // s per minute
extern bool g_bRespirationApneaEnabled;
