// CheckECGTxtChannel as the header documents its use: once without names to
// learn the number of channels, then with an array of exactly that many.
#include <cstdlib>
#include <memory>

#include "fuzz_input.h"
#include "orvo.h"

namespace {
// Beyond this the array itself is the allocation, not the library's.
constexpr int MAX_NAME_SLOTS = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring path = WidePath(WriteScratchFile(data, size));
    const int channels = CheckECGTxtChannel(path.c_str(), nullptr);
    if (channels <= 0 || channels > MAX_NAME_SLOTS)
        return 0;
    std::unique_ptr<char*[]> names(new char*[static_cast<size_t>(channels)]());
    if (CheckECGTxtChannel(path.c_str(), names.get()) != channels)
        std::abort();  // the same file must give the same answer
    for (size_t i = 0; i < static_cast<size_t>(channels); ++i)
        delete[] names[i];
    return 0;
}
