/*
 * Reports, through ORVOGetStandardTablesStandIn, which kind of standard-waveform tables the
 * library carries. It prints a warning note when one of the three standard-waveform functions is
 * chosen and that flag is set.
 */
#include "orvoctl/stand_in_tables.h"

#include "orvo.h"
#include "orvoctl/progress.h"

namespace orvoctl {

std::string StandardTablesText()
{
    return ORVOGetStandardTablesStandIn() != 0
               ? "stand-ins (IEC 60601-2-27, -2-51, ANE20000: not the published waveforms; not for certification)"
               : "the published data";
}

void NoteStandInFunction(int code)
{
    // Other function codes never get the note.
    if (code != FUNC_IEC227 && code != FUNC_IEC251 && code != FUNC_ANE20000)
        return;
    if (ORVOGetStandardTablesStandIn() != 0)
        Note("note: this liborvo's standard tables are stand-ins, not the published waveforms: do not certify "
             "equipment with them (README, \"Standard waveforms: stand-in data\")");
}

}  // namespace orvoctl
