// record-info, play-record, record, plot and --record in a build without
// liborvo_recordings (EDFlib was not found, or ORVO_BUILD_RECORDINGS was
// off): each says so.
#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/recording_file.h"
#include "orvoctl/stream_capture.h"

namespace orvoctl {

namespace {

[[noreturn]] void Unavailable(const std::string& command)
{
    throw DeviceError(command + " needs liborvo_recordings, which this orvoctl was built without (the library "
                                "needs EDFlib, Debian libedf-dev: run scripts/install-deps.sh and build again)");
}

}  // namespace

PlayEnd StreamAndRecord(Session& session, const std::string& record, double, double, const std::function<void()>& start,
                        const PlayWait& wait)
{
    if (!record.empty())
        Unavailable("--record");
    return StreamAndWait(session, start, wait);
}

RecordingChannels ReadRecordingChannels(const std::string& path)
{
    Unavailable("playing " + path + " (a recording of record or play --record)");
}

int RunPlot(const GlobalOptions&)
{
    Unavailable("plot");
}

const std::vector<OptionRule>& PlotOptionRules()
{
    static const std::vector<OptionRule> none;  // plot is not built here: its help lists no option
    return none;
}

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
