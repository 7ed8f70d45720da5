// WFDB annotation files in the MIT format as liborvo_recordings parses them:
// codes, time increments, SKIP, AUX, SUB, CHN, NUM and the time resolution
// note. Whatever the bytes, they are refused as malformed data or parsed.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "recordings/error.h"
#include "recordings/mit_annotations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const orvo::rec::Bytes bytes(data, data + size);
    try {
        const auto parsed = orvo::rec::ParseMitAnnotations(bytes, "fuzz.atr");
        if (!std::isfinite(parsed.timeResolution) || parsed.timeResolution < 0.0)
            std::abort();
        for (const auto& annotation : parsed.annotations)
            if (annotation.aux.size() > 255)
                std::abort();
    } catch (const orvo::rec::RecordingError& error) {
        if (error.code() != ORVOREC_E_DATA || std::string_view(error.what()).substr(0, 8) != "fuzz.atr")
            std::abort();
    }
    return 0;
}
