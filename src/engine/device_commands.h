// Device commands whose content is engine state: the output mode and sample
// rate, a channel's DC source, and the standalone upload of one generated
// period. The device layer builds the bytes from the values it is handed;
// these functions hand it the engine's. Called with g_CriticalSection held.
#pragma once

#include "orvo.h"

// Tells the output stage whether a function plays (g_MainOutput) and the
// sample rate. A device told that nothing plays sends no more requests, so
// the pump stops reading. The flag is not used.
void SetRelays(bool flag);
// Sends the DC source of one channel: variable DC when its variable-DC mode is
// on, else the fixed +300 or -300 mV source when the offset is one of them
// and the loaded recording carries no variable DC, else none.
bool SetDcOffset(int channel);

// One period of the selected function at the current frequency: count samples
// of main-channel mV and of DC codes, allocated with new[]; the caller
// releases both with delete[]. Advances the engine clock by the period.
bool GenWaveform(int* count, double** volts, double** dcCodes);
// The waveform-info packet for the current parameters.
bool WriteWaveformInfo();
// Generates one period, converts it to the device's sample format and uploads it.
bool WriteRawData();
// The control record for the current frequency (run flag 1).
bool GetDeviceControlSetting(_DEVICE_CONTROL_SETTING* out);
// Starts standalone playback of the uploaded period.
bool OutputSignal();
