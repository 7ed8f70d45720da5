// record-info, play-record and record in a build without liborvo_recordings
// (EDFlib was not found, or ORVO_BUILD_RECORDINGS was off): each says so.
#include "orvoctl/commands.h"
#include "orvoctl/errors.h"

namespace orvoctl {

namespace {

[[noreturn]] void Unavailable(const std::string& command)
{
    throw DeviceError(command + " needs liborvo_recordings, which this orvoctl was built without (the library "
                                "needs EDFlib, Debian libedf-dev: run scripts/install-deps.sh and build again)");
}

}  // namespace

int RunRecordInfo(const GlobalOptions&)
{
    Unavailable("record-info");
}

int RunPlayRecord(const GlobalOptions&)
{
    Unavailable("play-record");
}

int RunRecord(const GlobalOptions&)
{
    Unavailable("record");
}

}  // namespace orvoctl
