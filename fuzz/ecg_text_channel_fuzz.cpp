// LoadECGtxt(path, channel) on a multi-channel text file: the first input
// byte is the channel (signed), the rest is the file.
#include "fuzz_input.h"
#include "orvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int channel = static_cast<int8_t>(data[0]);
    std::string path = WriteScratchFile(data + 1, size - 1);
    const int result = LoadECGtxt(path.data(), channel);
    if (result > 0)
        PlayLoadedRecording();
    return 0;
}
