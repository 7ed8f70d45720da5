// One period of the selected function generated for standalone playback,
// described to the device and uploaded in its sample format.
#include "device/output_stage.h"
#include "device/protocol.h"
#include "device/standalone.h"
#include "engine/device_commands.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/sample_assembly.h"

#include <memory>

// Allocates both arrays with new[] and hands them to the caller, who must delete them;
// WriteRawData takes ownership with unique_ptr. Each loop pass asks AssembleSample for the sample
// at the current g_fOutputTime and then advances that time by one sample interval, so the n
// samples cover successive instants. Always returns true.
bool GenWaveform(int* count, double** volts, double** dcCodes)
{
    const double frequency = g_F;
    const int n = GetPixelNumberByFrequency(frequency);
    *count = n;
    *volts = new double[static_cast<size_t>(n)];
    // Only the two ECG functions named here use the full g_Amplitude; every other function gets
    // half of it, e.g. 2.0 becomes 1.0.
    s_A = (g_MainOutput == FUNC_ECG_QRS_T || g_MainOutput == FUNC_ECG_PQRST) ? g_Amplitude : g_Amplitude / 2.0;
    g_fTimePeriod = 1.0 / g_F;
    // g_PulseWidth is in milliseconds (WaveformInfo sends it as pulseWidthMs), so 5 ms becomes
    // 0.005 s.
    s_PW = g_PulseWidth / 1000.0;
    _CheckECGTime();
    const double dt = 1.0 / GetSampleRateByFrequency(frequency);

    *dcCodes = new double[static_cast<size_t>(n)]();
    // A non-negative g_nDcDACValue takes precedence over converting g_DCSetting. Either way only
    // the low 16 bits are kept, e.g. 0x12345 becomes 0x2345.
    const int dcCode = g_nDcDACValue >= 0 ? (g_nDcDACValue & 0xFFFF) : (ECG_DC_VoltageToDAC(g_DCSetting) & 0xFFFF);
    for (int i = 0; i < n; ++i) {
        (*volts)[i] = AssembleSample(SampleUse::StandalonePeriod).mainMv;
        (*dcCodes)[i] = dcCode;
        g_fOutputTime += dt;
    }
    return true;
}

bool WriteWaveformInfo()
{
    WaveformInfo info;
    info.frequency = g_F;
    info.function = g_MainOutput;
    info.pulseWidthMs = g_PulseWidth;
    info.noiseType = static_cast<int>(g_MainNoise);
    info.noiseAmplitudeMv = g_MainsNoiseAmp;
    info.pacingAmplitudeMv = g_PA;
    info.pacingDurationMs = g_PacingDuration;
    info.pacingRate = g_PacingRate;
    return SendWaveformInfo(info);
}

bool WriteRawData()
{
    int count = 0;
    double* volts = nullptr;
    double* dcCodes = nullptr;
    GenWaveform(&count, &volts, &dcCodes);
    std::unique_ptr<double[]> voltsOwner(volts);
    std::unique_ptr<double[]> dcOwner(dcCodes);

    // Every upload packet carries a full 56 bytes: round up and pad with zeros.
    const unsigned int chunk = PACKET_SAMPLE_BYTES;
    const unsigned int bytes = SAMPLE_SIZE * static_cast<unsigned int>(count);
    // Rounds up to a whole number of chunks: 100 bytes with a 56-byte chunk gives (100 + 55) / 56
    // * 56 = 112.
    const unsigned int size = (bytes + chunk - 1) / chunk * chunk;
    // The trailing () zero-initialises the buffer, so the padding past the last sample is zeros.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]());
    for (int i = 0; i < count; ++i) {
        double pacing = 0.0;
        // When variable DC is on, every sample uses the fixed g_DCSetting; otherwise the DC value
        // comes from _GetPacingV5 on each pass.
        const double dc = g_bVariableDC ? static_cast<double>(g_DCSetting) : _GetPacingV5(pacing);
        PutSample(buffer.get() + SAMPLE_SIZE * i, static_cast<unsigned int>(ECG_DC_VoltageToDAC(dc)),
                  MainChannelCode(volts[i]));
    }
    // The padded size is sent, not the bare sample byte count.
    return WriteWaveformRawData(buffer.get(), size);
}

bool GetDeviceControlSetting(_DEVICE_CONTROL_SETTING* out)
{
    return FillControlRecord(g_F, out);
}

bool OutputSignal()
{
    return StartStandalone(g_F);
}
