// WFDB signal files in every storage format liborvo_recordings reads,
// through a whole record: the first bytes choose the format, the number of
// signals, the first signal's samples per frame and its skew (a header is
// written for them), the rest is the signal file. The record is refused with
// a message naming a file, or read back within bounds (checksums, invalid
// samples, a last partial group).
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "record_walk.h"

namespace {

constexpr int kFormats[] = {8, 16, 24, 32, 61, 80, 160, 212, 310, 311};
constexpr size_t kChoiceBytes = 4;

std::string BaseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string Header(const uint8_t* choice, const std::string& signalFile)
{
    const int format = kFormats[choice[0] % (sizeof kFormats / sizeof kFormats[0])];
    const int signals = 1 + choice[1] % 4;
    std::string text = "fuzz " + std::to_string(signals) + " 360\n";
    for (int s = 0; s < signals; ++s) {
        text += signalFile + " " + std::to_string(format);
        if (s == 0)
            text += "x" + std::to_string(1 + choice[2] % 4) + ":" + std::to_string(choice[3] % 8);
        text +=
            " 200 12 0 0 " + std::to_string(static_cast<int8_t>(choice[3])) + " 0 signal" + std::to_string(s) + "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kChoiceBytes)
        return 0;
    const std::string& signalFile = WriteScratchFileNamed(data + kChoiceBytes, size - kChoiceBytes, ".dat");
    const std::string header = Header(data, BaseName(signalFile));
    const auto& headerFile =
        WriteScratchFileNamed(reinterpret_cast<const uint8_t*>(header.data()), header.size(), ".hea");
    WalkRecordFile(headerFile);
    return 0;
}
