// LoadECGtxt(path) on a single-channel text file.
#include "fuzz_input.h"
#include "orvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = WriteScratchFile(data, size);
    if (LoadECGtxt(path.data()) > 0)
        PlayLoadedRecording();
    return 0;
}
