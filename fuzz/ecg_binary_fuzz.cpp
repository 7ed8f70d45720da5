// LoadECGBin on a binary recording.
#include "fuzz_input.h"
#include "orvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring path = WidePath(WriteScratchFile(data, size));
    // Playback runs only after a positive load result, so the play path is also exercised.
    if (LoadECGBin(path.c_str()) > 0)
        PlayLoadedRecording();
    return 0;
}
