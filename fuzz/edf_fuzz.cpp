// EDF, EDF+ (continuous and discontinuous) and BDF files as
// liborvo_recordings opens them by their signature: the header, the data
// records and the annotation signal's TALs, then read back. Whatever the
// bytes, the file is refused with a message naming it or read within bounds.
#include "fuzz_input.h"
#include "record_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WalkRecordFile(WriteScratchFileNamed(data, size, ".edf"));
    return 0;
}
