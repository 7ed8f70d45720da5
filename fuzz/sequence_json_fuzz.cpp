// Sequence files (liborvo_rhythms): the JSON text as ORVORhySequenceParse
// reads it, then every step of what it accepted read back. Whatever the
// text, it is refused with a message or read within the library's bounds.
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "orvo_rhythms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = ExactString(data, size);
    ORVORhySequence* sequence = ORVORhySequenceParse(text.get(), "fuzz");
    if (sequence == nullptr) {
        if (ORVORhyLastErrorCode() != ORVORHY_E_SEQUENCE || std::strncmp(ORVORhyLastError(), "fuzz: ", 6) != 0)
            std::abort();
        return 0;
    }
    ORVORhySequenceInfo info{};
    if (ORVORhySequenceGetInfo(sequence, &info) != ORVORHY_OK || info.stepCount < 1 || info.stepCount > 10000)
        std::abort();
    for (int i = 0; i < info.stepCount; ++i) {
        ORVORhyStepInfo step{};
        if (ORVORhySequenceGetStep(sequence, i, &step) != ORVORHY_OK || !(step.seconds > 0.0))
            std::abort();
    }
    ORVORhySequenceFree(sequence);
    return 0;
}
