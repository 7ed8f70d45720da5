// Loading of a recording from host memory: copies of the main- and DC-channel
// arrays, limited, swapped in as the loaded recording.
#include <cmath>
#include <cstdlib>

#include "platform/globals.h"
#include "waveforms/attached_rings.h"
#include "waveforms/loaded_recording.h"
#include "waveforms/recording_limits.h"

namespace {

// A rate the player can use without indexing outside the recording; any
// other (0, negative, not finite) is kept as 0, which plays the first sample.
double PlayableRate(double rate)
{
    return rate > 0.0 && std::isfinite(rate) ? rate : 0.0;
}

}  // namespace

bool CopyRawArrays(const RAW_ECG_DATA& raw, RawArrays* out, bool* variableDc)
{
    const int count = raw.count;
    RawArrays copy{AllocateSamples(count), AllocateSamples(count)};
    if (copy.main == nullptr || copy.dc == nullptr) {
        FreeRawArrays(copy);
        return false;
    }
    *variableDc = false;
    for (int i = 0; i < count; ++i) {
        copy.main[i] = LimitSample(raw.mainData[i], RAW_MAIN_SAMPLE_LIMIT_MV);
        copy.dc[i] = LimitSample(raw.dcData[i], RAW_DC_SAMPLE_LIMIT_MV);
        if (copy.dc[i] != 0.0)
            *variableDc = true;
    }
    *out = copy;
    return true;
}

RawArrays SwapRawArrays(RawArrays arrays, int count, double rate)
{
    AttachPlayedRing(nullptr);  // a load replaces a played ring too
    RawArrays previous{ECGFile, g_DcRawData};
    ECGFile = arrays.main;
    g_DcRawData = arrays.dc;
    ECGFileSize = count;
    g_DcRawDataSize = count;
    ECGFileUnitMV = true;
    ECGFileFreq = PlayableRate(rate);
    return previous;
}

void DropRawArrays()
{
    RawArrays previous;
    {
        CAutoCriticalSection lock(g_CriticalSection);
        AttachPlayedRing(nullptr);
        previous = RawArrays{ECGFile, g_DcRawData};
        ECGFile = nullptr;
        g_DcRawData = nullptr;
        ECGFileSize = 0;
        g_DcRawDataSize = 0;
    }
    FreeRawArrays(previous);
}

void FreeRawArrays(RawArrays arrays)
{
    std::free(arrays.main);
    std::free(arrays.dc);
}
