// The output-stage commands that carry engine state.
#include "device/output_stage.h"
#include "device/protocol.h"
#include "engine/device_commands.h"
#include "engine/parameters.h"
#include "waveforms/loaded_recording.h"

namespace {

// A fixed source is chosen only when raw variable DC is off and the setting is exactly 300 or
// -300. The channel's variable-DC flag overrides both, and any other case gives DC_SOURCE_NONE.
unsigned char DcSourceCode(int channel)
{
    unsigned char code = DC_SOURCE_NONE;
    if (!g_bRawVariableDC) {
        if (g_DCSetting == 300)
            code = DC_SOURCE_PLUS_300;
        else if (g_DCSetting == -300)
            code = DC_SOURCE_MINUS_300;
    }
    if (g_bTestVariableDC[channel])
        code = DC_SOURCE_VARIABLE;
    return code;
}

}  // namespace

void SetRelays(bool)
{
    // The argument is ignored; the mode follows g_MainOutput.
    const bool playing = g_MainOutput != 0;
    const bool written = WriteOutputMode(playing, static_cast<unsigned int>(g_nSampleRate.load()));
    // The poll thread stops reading only once the device has accepted the mode that says nothing
    // plays.
    if (written && !playing)
        s_pumpReading = false;
}

bool SetDcOffset(int channel)
{
    if (!IsValidChannel(channel))
        return false;
    return SetDcSource(channel, DcSourceCode(channel));
}
