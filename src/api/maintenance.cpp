// Device identity, version, calibration and standalone storage.
#include "api/setter_guard.h"
#include "device/exchange.h"
#include "device/link.h"
#include "device/output_stage.h"
#include "device/protocol.h"
#include "device/standalone.h"
#include "device/storage.h"
#include "engine/device_commands.h"
#include "engine/parameters.h"
#include "orvo.h"

#include <cstdio>
#include <cstring>

extern "C" {

ORVO_API bool ORVOGetDeviceInformation(MODEL_INFORMATION* info)
{
    if (!DeviceIsConnected() || info == nullptr)
        return false;
    // Copies the global g_ModelInfo; nothing is exchanged with the device here.
    std::memcpy(info, &g_ModelInfo, sizeof *info);
    return true;
}

ORVO_API const char* ORVOGetSerialNumber(void)
{
    // One static buffer for all callers: each call overwrites the text that the previous call
    // returned.
    static char serialNumber[32];
    MODEL_INFORMATION model;
    // Zeroed first, so with no device connected (nothing is copied then) the string is built from
    // zero fields.
    std::memset(&model, 0, sizeof model);
    ORVOGetDeviceInformation(&model);
    std::snprintf(serialNumber, sizeof serialNumber, "Z%c%c%02X%02X-%02d%04d", model.ModelCode[0], model.ModelCode[1],
                  model.HexCode[0], model.HexCode[1], static_cast<int>(model.SerialPrefix),
                  static_cast<int>(model.SerialNumber));
    return serialNumber;
}

ORVO_API bool ORVOGetHWInformation(HW_INFORMATION* info)
{
    if (!DeviceIsConnected() || info == nullptr)
        return false;
    std::memcpy(info, &g_ModuleHWInfo, sizeof *info);
    return true;
}

ORVO_API long ORVOGetDeviceHandle(void)
{
    // Read under the library lock, so the value is not taken while the connection thread is
    // closing the port under that lock.
    CAutoCriticalSection lock(g_CriticalSection);
    return g_hDevice.load();
}

ORVO_API int ORVOSetDeviceInformation(MODEL_INFORMATION* info)
{
    SetterGuard guard;
    // Gives 1 both when the pump is not ready and when no device is connected. Only a null pointer
    // or a refused write gives 0.
    if (!guard.PumpReady() || !DeviceIsConnected())
        return 1;
    if (info == nullptr)
        return 0;
    return SetModelInfo(info) ? 1 : 0;
}

// The identity-page and calibration writes take the lock and then wait for the
// pump's request, like the setters: waiting before the lock would let the pump
// serve that request first, and the write's exchanges would then race the
// pump's read of the next one.
ORVO_API int ORVOSetHWInformation(int first, int second)
{
    SetterGuard guard;
    if (!guard.PumpReady())
        return 1;
    // Unlike ORVOSetDeviceInformation, a missing device gives 0 here, checked after the pump wait.
    if (!DeviceIsConnected())
        return 0;
    return SetHWInfo(first, second) ? 1 : 0;
}

ORVO_API int ORVOWriteDCCalibrationData(int channel, unsigned short value)
{
    SetterGuard guard;
    if (!guard.PumpReady())
        return 1;
    if (!DeviceIsConnected())
        return 0;
    return WriteDCVariableCalibrationData(channel, value);
}

ORVO_API int ORVOReadMfgInfo(unsigned char* buffer, unsigned long length)
{
    CAutoCriticalSection lock(g_CriticalSection);
    // The length is narrowed to int. These calls take only the library lock and do not wait for
    // the pump's request the way the SetterGuard calls do.
    return ReadECGMfgInfo(buffer, static_cast<int>(length));
}

ORVO_API int ORVOWriteMfgInfo(const unsigned char* buffer, unsigned long length)
{
    CAutoCriticalSection lock(g_CriticalSection);
    return WriteECGMfgInfo(buffer, static_cast<int>(length));
}

ORVO_API int ORVOSetDCOffsetCalibrationData(int first, int second)
{
    CAutoCriticalSection lock(g_CriticalSection);
    // Only the low byte of first is passed on, e.g. 0x1234 becomes 0x34.
    return SetDcOffsetCalibration(static_cast<unsigned char>(first & 0xFF), second);
}

// The argument is passed on: switching calibration mode off must be possible.
ORVO_API int ORVOSetCalibrationMode(bool on)
{
    SetterGuard guard;
    // A pump that is not ready gives 0, the same value as a refused switch.
    if (!guard.PumpReady())
        return 0;
    return SetCalibrationMode(on) ? 1 : 0;
}

ORVO_API int ORVOSetOutputDac(int first, int second)
{
    SetterGuard guard;
    if (!guard.PumpReady())
        return 0;
    return SetOutputDac(first, second) ? 1 : 0;
}

ORVO_API int ORVOSaveToStandaloneMode(int function)
{
    SetterGuard guard;
    if (!guard.PumpReady())
        return 1;
    if (!DeviceIsConnected())
        return 0;
    // The function is selected for the two waveform writes and set back to FUNC_OFF only after
    // both succeed. If either write fails, the call returns with it still set.
    g_MainOutput = static_cast<uint32_t>(function);
    if (!WriteWaveformInfo() || !WriteRawData())
        return 0;
    g_MainOutput = FUNC_OFF;
    _DEVICE_CONTROL_SETTING setting;
    if (!GetDeviceControlSetting(&setting))
        return 0;
    // The device's current control setting is read back and sent again with its run flag cleared,
    // and only then is the state written to the standalone ROM slot.
    setting.bytes[CONTROL_RUN_FLAG] = 0;
    unsigned char reply[REPORT_SIZE];
    if (!Exchange(setting.bytes, REPORT_SIZE, reply, REPORT_SIZE))
        return 0;
    return WriteToROM(STANDALONE_ROM_SLOT) ? 1 : 0;
}

ORVO_API bool ORVOSaveDefaultWaveform(void)
{
    // Each step is a separate public call with its own guard. Their results are ignored, and true
    // is always returned.
    ORVOReset();
    ORVOSetFrequency(1.0);
    ORVOSetAmplitude(2.0);
    for (int channel = 0; channel < OUTPUT_CHANNEL_COUNT; ++channel) {
        ORVOSetOutputLead(channel, OUTPUT_LEAD_DEFAULT);
        ORVOSetInputImpedanceMode(channel, 0);
    }
    ORVOSaveToStandaloneMode(FUNC_ECG_QRS_T);
    return true;
}

ORVO_API int ORVOUpdateFwLoadFirmwareFile(const char*, int*, int*, int*)
{
    // Firmware update is not offered: the loader reports not supported and the burner does
    // nothing.
    return ORVO_ERR_NOT_SUPPORTED;
}

ORVO_API void ORVOUpdateFwBurnBinFile(void (*)(int, unsigned int, unsigned int))
{}

ORVO_API int ORVOSetFixedDCByDAC(int)
{
    // Always 0, whatever the argument.
    return 0;
}

}  // extern "C"
