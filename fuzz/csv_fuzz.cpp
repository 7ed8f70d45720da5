// CSV recordings as liborvo_recordings reads them: delimiter, header, units
// and time column detected, rows split and numbers parsed, a cut last line.
// Whatever the text, it is refused with a message naming the file or read
// within bounds; the first byte picks the options a caller may give.
#include "fuzz_input.h"
#include "record_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    if (data[0] & 1)
        options.csvRate = 360.0;
    if (data[0] & 2)
        options.csvHeader = ORVOREC_CSV_HEADER_NO;
    if (data[0] & 4)
        options.csvTimeColumn = ORVOREC_CSV_TIME_NONE;
    WalkRecordFile(WriteScratchFileNamed(data + 1, size - 1, ".csv"), &options);
    return 0;
}
