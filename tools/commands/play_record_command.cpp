// play-record PATH [--signal NAME|N] [--start S] [--seconds S] [--loop]: one
// signal of a WFDB, EDF/EDF+/BDF or CSV recording, resampled and played.
#include <cstdio>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/record_options.h"
#include "orvoctl/recording_source.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

int RunPlayRecord(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, PlayRecordOptionRules(), "play-record");
    if (parsed.words().size() != 1)
        throw UsageError("play-record needs one recording: orvoctl play-record PATH [OPTIONS]");
    RecordingSource source(parsed.words()[0], parsed);
    source.ChooseSection(parsed);

    Session session(options);
    session.Connect();
    ORVORecPlayInfo played{};
    const PlayEnd end = StreamAndWait(
        session, [&] { played = source.Play(); }, RecordingWait(source));
    session.Release();

    PrintPlayed(source.DescribeSection(), session, end);
    PrintResampling(played);
    source.PrintPlayback();
    return PlayExitCode(end);
}

}  // namespace orvoctl
