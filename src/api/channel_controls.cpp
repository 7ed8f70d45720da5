// Multi-channel and special-waveform controls, and the parameters of the test
// overlays. Every control that changes engine state or talks to the device
// takes the library lock, so none of them races the pump; those that talk to
// the device also wait for the pump's next request while output runs.
#include "api/setter_guard.h"
#include "device/output_stage.h"
#include "engine/callbacks.h"
#include "engine/device_commands.h"
#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "orvo.h"
#include "waveforms/standard_tables.h"

namespace {

// Reads the enable and lead masks, lets change compute the new pair, writes it.
template <typename Change>
bool ModifyChannelState(Change change)
{
    // Returns false without changing anything when the pump is not ready or the masks cannot be
    // read. change edits both masks in place, and they are written back as a pair.
    SetterGuard guard;
    if (!guard.PumpReady())
        return false;
    ChannelMasks masks;
    if (!ReadChannelMasks(&masks))
        return false;
    change(masks.enable, masks.lead);
    return WriteChannelMasks(masks);
}

int SetSpecialWaveform(int index, bool iec247Selection)
{
    // The IEC247 pattern is rebuilt when the 247 selection is used, or when IEC247 is already the
    // main output. An index given through either other selection then also takes effect there.
    if (iec247Selection || ReadLocked(g_MainOutput) == FUNC_IEC247)
        PrepareIec247Pattern(index);
    CAutoCriticalSection lock(g_CriticalSection);
    // A single index serves all three selections; _Change() pushes it.
    g_nSpecialWaveform = index;
    _Change();
    return ORVO_OK;
}

void SetDriftPeriod(double frequencyHz)
{
    // The period and its quarter and three-quarter points: 0.5 Hz gives 2 s, 0.5 s and 1.5 s.
    g_AAMIDriftTestWaveLen = 1.0 / frequencyHz;
    g_AAMIDriftTestWaveLenQuad = 0.25 / frequencyHz;
    g_AAMIDriftTestWaveLenQuad3 = 0.75 / frequencyHz;
}

void UpdateDriftSlope()
{
    // The slope is twice the amplitude per period: 1 mV over a 2 s period gives 1 mV/s.
    g_AAMIDriftTestSlope = 2.0 * g_AAMIDriftTestAmp / g_AAMIDriftTestWaveLen;
}

}  // namespace

extern "C" {

ORVO_API int SetDCOffsetCommonMode(bool on)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    g_bCommonMode = on;
    // Storing the flag alone does nothing; SetRelays(true) sends the relay state to the device.
    SetRelays(true);
    return ORVO_OK;
}

ORVO_API bool GetDCOffsetCommonMode(void)
{
    return ReadLocked(g_bCommonMode);
}

ORVO_API int SetAllOutputState(unsigned int)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    // The argument is ignored; the call only sends the relays again.
    SetRelays(true);
    return ORVO_OK;
}

ORVO_API bool SetSelectedChannelEnabled(unsigned char channels, bool enable)
{
    return ModifyChannelState([&](unsigned char& enableMask, unsigned char&) {
        // Enabling ORs the channels in and disabling clears them: mask 0b0101 with channels 0b0011
        // gives 0b0111 on enable and 0b0100 on disable.
        enableMask = enable ? static_cast<unsigned char>(enableMask | channels)
                            : static_cast<unsigned char>(enableMask & ~channels);
    });
}

ORVO_API bool SetSelectedChannelLeads(unsigned char channels, OutputLead lead)
{
    return ModifyChannelState([&](unsigned char& enableMask, unsigned char& leadMask) {
        // The enable mask is replaced by channels outright. The lead bits of those channels are
        // then set for a nonzero lead and cleared for zero.
        enableMask = channels;
        leadMask = lead != 0 ? static_cast<unsigned char>(leadMask | channels)
                             : static_cast<unsigned char>(leadMask & ~channels);
    });
}

// One index shared by the three standard-waveform selections; an index
// outside the playing table plays silence.
ORVO_API int SetSpecialWave227(int index)
{
    return SetSpecialWaveform(index, false);
}
ORVO_API int SetSpecialWave251(int index)
{
    return SetSpecialWaveform(index, false);
}
ORVO_API int SetSpecialWave247(int index)
{
    return SetSpecialWaveform(index, true);
}
ORVO_API int GetSpecialWave227(void)
{
    // All three getters return the one shared index, whichever setter wrote it.
    return ReadLocked(g_nSpecialWaveform);
}
ORVO_API int GetSpecialWave251(void)
{
    return ReadLocked(g_nSpecialWaveform);
}
ORVO_API int GetSpecialWave247(void)
{
    return ReadLocked(g_nSpecialWaveform);
}

ORVO_API int SetANE20000Lead(int lead)
{
    // The lead is range-checked before the lock is taken; ApplyChange is told which parameter
    // changed.
    if (!InRange(lead, ANE20000_LEAD))
        return ORVO_ERR_LEAD_RANGE;
    CAutoCriticalSection lock(g_CriticalSection);
    g_nANE20000ChannelNumber = lead;
    ApplyChange(ANE20000_LEAD);
    return ORVO_OK;
}

ORVO_API int GetANE20000Lead(void)
{
    return ReadLocked(g_nANE20000ChannelNumber);
}

ORVO_API int SetBaselineResetTest(int setting)
{
    // Statics keep the amplitude and frequency from before the test. The first call starts from
    // the table's initial values.
    static double currentAmp = AMPLITUDE_MV.initial;
    static double currentFreq = FREQUENCY_HZ.initial;
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (setting != 0) {
        g_MainOutput = FUNC_SINE;
        // They are saved only on entering the test from off, so a second nonzero setting does not
        // save the sine's values over them.
        if (g_BaseLineOverload == 0) {
            currentAmp = g_Amplitude;
            currentFreq = g_F;
        }
    } else if (g_BaseLineOverload != 0) {
        g_Amplitude = currentAmp;
        g_F = currentFreq;
    }
    // The callback runs before the new setting is stored, while the old one is still in place;
    // _Baseline1V_CheckedChanged runs after the store. Both run only when the setting changes.
    const bool differs = static_cast<uint32_t>(setting) != g_BaseLineOverload;
    if (differs) {
        if (BaselineResetCallback callback = g_BaselineResetCB.load())
            callback(setting);
    }
    g_BaseLineOverload = static_cast<uint32_t>(setting);
    if (differs)
        _Baseline1V_CheckedChanged();
    return ORVO_OK;
}

ORVO_API int GetBaselineResetTest(void)
{
    return static_cast<int>(ReadLocked(g_BaseLineOverload));
}

ORVO_API int SetECG2_27_Noise(int type, double amplitudeMv)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (!InRange(amplitudeMv, MAINS_NOISE_MV))
        return ORVO_ERR_RANGE;
    // Only the amplitude is range-checked; the type is stored as given.
    g_MainNoise = static_cast<uint32_t>(type);
    g_MainsNoiseAmp = amplitudeMv;
    ApplyChange(MAINS_NOISE_MV);
    return ORVO_OK;
}

ORVO_API int GetECG2_27_NoiseFreq(void)
{
    // Returns the stored noise type.
    return static_cast<int>(ReadLocked(g_MainNoise));
}
ORVO_API double GetECG2_27_NoiseAmp(void)
{
    return ReadLocked(g_MainsNoiseAmp);
}

ORVO_API int SetECG2_27_AAMIDriftTest(bool on)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    g_AAMIDriftTest = on;
    _ChangeRequested();
    return ORVO_OK;
}

ORVO_API bool GetECG2_27_AAMIDriftTest(void)
{
    return ReadLocked(g_AAMIDriftTest);
}

ORVO_API int SetECG2_27_AAMIDriftTestAmp(double amplitudeMv)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (!InRange(amplitudeMv, DRIFT_AMPLITUDE_MV))
        return ORVO_ERR_RANGE;
    g_AAMIDriftTestAmp = amplitudeMv;
    // The slope follows the amplitude even while the test is off; ApplyChange only pushes it while
    // the test runs.
    UpdateDriftSlope();
    if (g_AAMIDriftTest)
        ApplyChange(DRIFT_AMPLITUDE_MV);
    return ORVO_OK;
}

ORVO_API double GetECG2_27_AAMIDriftTestAmp(void)
{
    return ReadLocked(g_AAMIDriftTestAmp);
}

ORVO_API int SetECG2_27_AAMIDriftTestFreq(double frequencyHz)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (!InRange(frequencyHz, DRIFT_FREQUENCY_HZ))
        return ORVO_ERR_RANGE;
    // Frequency is kept only as a period, and the getter inverts it: 0.5 Hz is stored as 2 s and
    // read back as 0.5.
    SetDriftPeriod(frequencyHz);
    UpdateDriftSlope();
    if (g_AAMIDriftTest)
        ApplyChange(DRIFT_FREQUENCY_HZ);
    return ORVO_OK;
}

ORVO_API double GetECG2_27_AAMIDriftTestFreq(void)
{
    return 1.0 / ReadLocked(g_AAMIDriftTestWaveLen);
}
ORVO_API double GetDynamicRangeTestAmp(void)
{
    return ReadLocked(g_ADynamicRange);
}
ORVO_API double GetDynamicRangeTestFreq(void)
{
    return ReadLocked(g_FDynamicRange);
}
ORVO_API double GetFreqScanSineStartFreq(void)
{
    return ReadLocked(g_Fstart);
}
ORVO_API double GetFreqScanSineStopFreq(void)
{
    return ReadLocked(g_Ffinal);
}
ORVO_API int GetFreqScanSineDuration(void)
{
    return ReadLocked(g_Fduration);
}

ORVO_API int SetFreqScanECG(bool on)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (on) {
        g_FreqScan3 = true;
        g_Fstart = 0.05;
        g_Ffinal = 0.5;
        s_FreqScanOn = true;
        s_FreqScanEndPending = false;
        g_F = 0.05;
        // The 0.45 Hz span is spread over 30 s worth of samples: at 1000 samples per second, that
        // is 1.5e-5 Hz per sample.
        s_Fd = (0.5 - 0.05) / 30.0 / g_nSampleRate;
        g_MainOutput = FUNC_ECG_QRS_T;
        NotifyOutputFunction(FUNC_ECG_QRS_T);
    } else {
        g_MainOutput = FUNC_OFF;
        NotifyOutputFunction(FUNC_OFF);
    }
    // Both branches end with the same change request after the output function has been notified.
    _ChangeRequested();
    return ORVO_OK;
}

ORVO_API bool GetFreqScanECG(void)
{
    return ReadLocked(s_FreqScanOn);
}

}  // extern "C"
