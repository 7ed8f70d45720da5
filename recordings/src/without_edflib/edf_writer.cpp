// Builds without EDFlib (macOS: no EDFlib source is at hand to build it for
// the target) write no EDF+; every other format is unchanged.
#include "recordings/error.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

std::unique_ptr<SignalWriter> OpenEdfWriter(const std::string& path, std::time_t, double)
{
    Fail(ORVOREC_E_FORMAT, path + ": this build of liborvo_recordings has no EDF+ export (EDFlib); write .hea or .csv");
}

}  // namespace orvo::rec
