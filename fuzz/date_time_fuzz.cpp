// parseDate and parseTime in every style they know (and one they do not),
// each on its own exact-size copy since they write into the text.
#include <cstdlib>

#include "fuzz_input.h"
#include "orvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* style : {"dd-MMM-yyyy", "dd.MM.yy", "yyyy-mm-dd"}) {
        auto text = ExactString(data, size);
        parseDate(text.get(), style);
    }
    for (const char* style : {"H.mm.ss", "HH.mm.ss", "hh:mm"}) {
        auto text = ExactString(data, size);
        parseTime(text.get(), style);
    }
    return 0;
}
