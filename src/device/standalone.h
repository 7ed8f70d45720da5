// Standalone playback: one period of the selected function is generated on the
// host (engine/device_commands.h), described to the device, uploaded in packets
// of 14 samples and then played by the device from its own memory.
#pragma once

#include <cstdint>

#include "orvo.h"

int GetSampleRateByFrequency(double hz);
int GetPixelNumberByFrequency(double hz);

// What the waveform-info packet tells the device about the uploaded period.
struct WaveformInfo {
    double frequency = 0.0;  // Hz
    uint32_t function = 0;   // output-function code
    double pulseWidthMs = 0.0;
    int noiseType = 0;  // mains-noise mode
    double noiseAmplitudeMv = 0.0;
    double pacingAmplitudeMv = 0.0;
    double pacingDurationMs = 0.0;
    unsigned int pacingRate = 0;  // pulses/min
};
bool SendWaveformInfo(const WaveformInfo& info);
// Uploads byteCount / 4 samples in packets of 14; each must come back as sent
// with its acknowledgement byte set. data must extend to a whole packet.
bool WriteWaveformRawData(const unsigned char* data, unsigned int byteCount);
// The standalone control record for one period at frequency Hz, with the
// channel blocks of the output stage; false when the stage query fails (out
// is then untouched).
bool FillControlRecord(double frequency, _DEVICE_CONTROL_SETTING* out);
// Starts playback of the uploaded period with the control record for frequency Hz.
bool StartStandalone(double frequency);
bool StopOutput();
void SendStopPacket();
