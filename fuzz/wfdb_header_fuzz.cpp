// WFDB header files (".hea") as liborvo_recordings parses them: the record
// line, the signal lines with their formats, skews, offsets, gains,
// baselines and units. Whatever the text, it is refused as a bad header or a
// format not read here, or parsed into numbers a record may use.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "recordings/error.h"
#include "recordings/wfdb_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = ExactString(data, size);
    try {
        const auto header = orvo::rec::ParseWfdbHeader(std::string_view(text.get(), size), "fuzz.hea");
        if (!std::isfinite(header.frameRate) || header.frameCount < 0)
            std::abort();
        for (const auto& signal : header.signals)
            if (!orvo::rec::IsSupportedWfdbFormat(signal.format) || signal.samplesPerFrame < 1 ||
                signal.byteOffset < 0 || !std::isfinite(signal.gain) || !std::isfinite(signal.baseline))
                std::abort();
    } catch (const orvo::rec::RecordingError& error) {
        if ((error.code() != ORVOREC_E_HEADER && error.code() != ORVOREC_E_FORMAT) ||
            std::string_view(error.what()).substr(0, 8) != "fuzz.hea")
            std::abort();
    }
    return 0;
}
