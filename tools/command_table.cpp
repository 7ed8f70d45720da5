/*
 * Holds the single table of subcommands that dispatch and help go by. Each row pairs a command
 * name with its usage line, a one-line summary, the function that runs it and the function that
 * writes its help. Rows for rhythms, scoring and the panel exist only when their build flags are
 * defined, so the table's length depends on the build. Commands hands out the whole table in row
 * order, and FindCommand looks up one name by exact match.
 */
#include "orvoctl/command_table.h"

#include "orvoctl/commands.h"
#include "orvoctl/help_texts.h"
#ifdef ORVOCTL_WITH_PANEL
#include "orvoctl/panel/panel_command.h"
#endif

namespace orvoctl {

namespace {

// Built once at static initialisation. FindCommand returns the first row whose name matches, so a
// later row sharing a name with an earlier one could never be found.
const std::vector<CommandRow> kCommands = {
    {"list", "list", "every candidate port: does it answer, serial number, lock", RunList, ListHelp},
    {"info", "info", "serial number, model, hardware information, library version", RunInfo, InfoHelp},
    {"functions", "functions", "the output functions with their codes and options", RunFunctions, FunctionsHelp},
    {"play", "play NAME [OPTIONS]", "stream a function until Ctrl-C or for --seconds S", RunPlay, PlayHelp},
    {"scan", "scan sine|ecg [OPTIONS]", "frequency scan, printing the frequency as it goes", RunScan, ScanHelp},
    {"standalone", "standalone NAME [OPT]", "upload one period and start standalone playback", RunStandalone,
     StandaloneHelp},
    {"store", "store NAME [OPT]", "store one period in the device for standalone use", RunStore, StoreHelp},
    {"stop", "stop", "stop standalone playback", RunStop, StopHelp},
    {"plot", "plot FILE.csv --out FILE.svg|FILE.png", "ECG-paper strip of a recording", RunPlot, PlotHelp},
    {"record-info", "record-info PATH", "signals of a WFDB, EDF/EDF+/BDF or CSV recording", RunRecordInfo,
     RecordInfoHelp},
    {"play-record", "play-record PATH [OPT]", "play one signal of such a recording, resampled", RunPlayRecord,
     PlayRecordHelp},
    {"record", "record NAME|PATH [OPT] --out FILE.edf|FILE.hea|FILE.csv", "play and write what streamed", RunRecord,
     RecordHelp},
    {"dump-table", "dump-table 227|251|247|ane20000 INDEX FILE", "a standard waveform as a text file", RunDumpTable,
     DumpTableHelp},
#ifdef ORVOCTL_WITH_RHYTHMS
    {"rhythms", "rhythms [--json]", "the rhythms with their settings, ranges and defaults", RunRhythms, RhythmsHelp},
    {"rhythm", "rhythm NAME [OPTIONS]", "play a rhythm, each beat annotated; write and draw what played", RunRhythm,
     RhythmHelp},
    {"run", "run SEQUENCE|NAME|- [OPT]", "a test sequence of rhythms and functions, with a report", RunRun, RunHelp},
#endif
#ifdef ORVOCTL_WITH_SCORING
    {"score", "score REFERENCE TEST [OPTIONS]", "a device's beats scored as EC57 defines it", RunScore, ScoreHelp},
#endif
#ifdef ORVOCTL_WITH_PANEL
    {"panel", "panel [--listen ADDR:PORT] [--no-open]", "the control panel in the browser", RunPanel, PanelHelp},
#endif
    {"version", "version", "library version", RunVersion, VersionHelp},
};

}  // namespace

// Returns a reference to the table itself, so callers see the rows in the order written above.
const std::vector<CommandRow>& Commands()
{
    return kCommands;
}

const CommandRow* FindCommand(const std::string& name)
{
    // This is a linear, case-sensitive, whole-word comparison, so a prefix such as "pl" matches no
    // row.
    for (const auto& command : kCommands)
        if (name == command.name)
            return &command;
    // No row has this name. RunHelp turns this into a usage error.
    return nullptr;
}

}  // namespace orvoctl
