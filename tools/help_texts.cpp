/*
 * Composes orvoctl's help texts: the general help with its command table, the global-option text,
 * and each command's usage, either as a fixed string or built from option rules. Play-style help
 * is grouped by kPlayGroupTitles. GroupedOptionHelp walks the titles, picks the play options whose
 * group bits fall under each title and are allowed for the function, and prints only sections that
 * are not empty. Each command's help function receives the command's arguments. Play, standalone,
 * store and record switch to one function's help when a function name is among those arguments.
 */
#include "orvoctl/help_texts.h"

#include <cstring>

#include "orvoctl/command_table.h"
#include "orvoctl/commands.h"
#include "orvoctl/function_table.h"
#include "orvoctl/play_options.h"
#include "orvoctl/record_options.h"

namespace orvoctl {

namespace {

std::string StreamRate()
{
    // The stream rate comes from the library constant, so the help text follows it rather than a
    // typed-in number.
    return FormatNumber(ORVO_STREAM_SAMPLES_PER_S);
}

// Section titles for play options, in printing order. Each entry's mask names the option groups
// that belong under it. The entry with mask 0 collects the options that have no group.
const std::vector<PlayGroupTitle> kPlayGroupTitles = {
    {0, "playing"},
    {kAmplitude | kFrequency | kBpm | kPulseWidth, "signal"},
    {kEcgQrsT | kEcgPqrst, "ECG shape (ecg; ecg-no-p takes --qrs and --t-wave)"},
    {kPacing, "pacing (on the DC channel; the overshoot on the main channel)"},
    {kDcOffset | kOutputStage, "output stage"},
    {kRespiration, "respiration (ECG functions)"},
    {kMains | kDrift | kDynamicRange | kBaselineReset, "test overlays"},
    {kTableIndex | kPattern | kLead | kFile | kChannel | kLoop, "tables and recordings"},
};

std::string GroupedOptionHelp(uint32_t allowed, bool common)
{
    std::string help;
    // Sections follow this table's order, and the options within a section follow the order of
    // PlayOptions.
    for (const auto& entry : kPlayGroupTitles) {
        std::vector<OptionRule> rules;
        for (const auto& option : PlayOptions()) {
            // An option whose group bits touch two titles' masks is listed under both titles.
            const bool inGroup = entry.groups == 0 ? option.group == 0 : (option.group & entry.groups) != 0;
            // Ungrouped options appear only when common is true. Grouped ones appear only when
            // their group shares a bit with allowed, so ~0u allows every group.
            const bool allowedHere = option.group == 0 ? common : (option.group & allowed) != 0;
            if (inGroup && allowedHere)
                rules.push_back(option.rule);
        }
        // A section with no options gets no title either.
        if (!rules.empty())
            help += std::string("\n") + entry.title + ":\n" + OptionHelp(rules);
    }
    return help;
}

std::string FunctionNames(bool standaloneOnly)
{
    constexpr size_t kLineWidth = 90;
    std::string names;
    size_t lineStart = 0;
    for (const auto& function : OutputFunctions()) {
        // Code 0 is never listed. With standaloneOnly set, only the functions the core table marks
        // as standalone remain.
        if (function.code == 0 || (standaloneOnly && !IsStandaloneFunction(function.code)))
            continue;
        if (!names.empty())
            names += ", ";
        // Before a name is appended, the current line's length (counted from lineStart and
        // including the ", " just added) plus the name's length may not exceed 90. Otherwise the
        // name starts a new line indented by two spaces, and lineStart is set after the indent so
        // the indent is not counted.
        if (names.size() - lineStart + std::strlen(function.name) > kLineWidth) {
            names += "\n  ";
            lineStart = names.size();
        }
        names += function.name;
    }
    return names;
}

// The function named in the arguments, if any.
const OutputFunctionInfo* NamedFunction(const std::vector<std::string>& args)
{
    // Any argument counts, including an option's value. Function codes are not recognised here, so
    // "play 3 --help" shows the overview.
    for (const auto& arg : args)
        for (const auto& function : OutputFunctions())
            if (arg == function.name)
                return &function;
    return nullptr;
}

std::string FunctionHelp(const std::string& command, const OutputFunctionInfo& function, uint32_t allowed, bool common)
{
    // Sine's groups are kPeriodic|kBaselineReset. With play's ~0u and common set, that prints the
    // playing, signal, pacing, output stage and test overlays sections. It skips ECG shape,
    // respiration, and tables and recordings.
    return "usage: orvoctl " + command + " " + function.name + " [OPTIONS]\n\n" + function.name + " (code " +
           std::to_string(function.code) + "): " + function.description + ".\n" +
           GroupedOptionHelp(function.groups & allowed, common);
}

// The same text is appended to the general help and to list's help, and GlobalOptionsHelp returns
// it.
const char* const kGlobalHelp =
    "global options (the first four also from the environment):\n"
    "  --port N                port number 0..127 (ORVO_PORT); default: the first port that answers\n"
    "  --serial SERIAL         only the simulator with this serial number, ZRN0A3F-070042 (ORVO_SERIAL)\n"
    "  --path-format FMT       device path with one %d (ORVO_PATH_FORMAT); default /dev/ttyACM%d\n"
    "  --lock-dir DIR          directory of the lock files (ORVO_LOCK_DIR); default /var/lock\n"
    "  --strict                a stream whose device requests came late exits with 1; a recording's\n"
    "                          samples outside the device's range are refused, not clipped\n"
    "  --quiet, -q             results and errors only: no progress, notes or warnings\n"
    "  --verbose, -v           also each port tried and what the library reported\n";

std::string PlayOverview()
{
    // FunctionNames(false) lists every function except code 0. GroupedOptionHelp(~0u, true) prints
    // every play option, grouped by section.
    return "usage: orvoctl play NAME [--seconds S] [OPTIONS]\n\n"
           "Streams an output function until Ctrl-C, or for S seconds of output. NAME is a function\n"
           "name or code:\n  " +
           FunctionNames(false) +
           ".\nOnly the options that apply to the function are taken (orvoctl functions lists them);\n"
           "every value is checked before connecting.\n" +
           GroupedOptionHelp(~0u, true) +
           "\nexamples:\n"
           "  orvoctl play ecg --bpm 72 --seconds 60\n"
           "  orvoctl play ecg --bpm 60 --pacing-amplitude 5 --pacing-width 0.5 --record paced.csv --seconds 10\n"
           "  orvoctl play file --file recording.txt --channel 1 --loop off\n";
}

std::string ScanOverview()
{
    return "usage: orvoctl scan sine [--from HZ] [--to HZ] [--seconds S] [OPTIONS]\n"
           "       orvoctl scan ecg [OPTIONS]\n\n"
           "Frequency scans, printing the frequency at every second of output:\n"
           "  sine  a sine whose frequency rises from --from to --to over --seconds\n"
           "        (defaults 0.67 Hz, 150 Hz, 30 s)\n"
           "  ecg   the ECG without P wave from 0.05 Hz (3 beats/min) to 0.5 Hz (30 beats/min)\n"
           "        over 30 s; these figures are fixed\n\n"
           "options:\n" +
           OptionHelp(ScanOptionRules()) + "\nexample:\n  orvoctl scan sine --from 0.67 --to 150 --seconds 60\n";
}

// Shared by the record-info and play-record help.
const char* const kRecordingFormats =
    "PATH: a WFDB record (NAME.hea, or NAME when NAME.hea exists), EDF, EDF+ or BDF (.edf, .bdf,\n"
    ".rec) or CSV (.csv, .tsv, .txt; a header row or none, a time column or --rate).\n";

std::string RecordInfoOverview()
{
    return std::string("usage: orvoctl record-info PATH [OPTIONS]\n\n"
                       "What a recording holds: its format, duration, annotation and beat counts, every signal\n"
                       "(index, name, units, rate, samples, seconds, storage, gain, baseline, whether it is a\n"
                       "voltage) and the segments of an EDF+D or BDF+D file. No device is needed.\n") +
           kRecordingFormats + "\noptions:\n" + OptionHelp(RecordInfoOptionRules()) +
           "\nexample:\n  orvoctl record-info 100s.hea\n";
}

std::string PlayRecordOverview()
{
    return std::string(
               "usage: orvoctl play-record PATH [--signal NAME|N] [--start S] [--seconds S] [--loop] [OPTIONS]\n\n"
               "Plays one signal of a recording of any length: a thread reads the section a block at a\n"
               "time in mV, resamples it (band-limited) to " +
               StreamRate() +
               " samples/s and keeps liborvo two seconds\n"
               "ahead (about 2 MB whatever the length). It plays once, ending by itself, or with --loop\n"
               "until Ctrl-C. Samples outside the device's +-5.12 mV are counted before playing and\n"
               "clipped (--fit-baseline, --strict). The file, the signal and the section are checked\n"
               "before connecting.\n") +
           kRecordingFormats + "\noptions:\n" + OptionHelp(PlayRecordOptionRules()) +
           "\nexamples:\n"
           "  orvoctl play-record 100s.hea --signal MLII --start 30 --seconds 20\n"
           "  orvoctl play-record holter.edf --signal 1 --loop\n"
           "  orvoctl play-record trace.csv --rate 500 --units uV\n";
}

std::string RecordOverview()
{
    return "usage: orvoctl record NAME [OPTIONS] --out FILE.edf|FILE.hea|FILE.csv\n"
           "       orvoctl record PATH [OPTIONS] --out FILE.edf|FILE.hea|FILE.csv\n\n"
           "Plays an output function (NAME with the options of play but respiration; orvoctl record\n"
           "NAME --help lists them) or a recording (PATH with the options of play-record) and writes\n"
           "every sample the library streamed: FILE.edf as EDF+, FILE.hea as a WFDB record (FILE.dat\n"
           "in format 16), both with the signals ECG and DC in mV at " +
           StreamRate() +
           " samples/s and the played\n"
           "beats of a recording that has them (EDF+ annotations, FILE.atr); FILE.csv as\n"
           "time_s,ECG_mV,DC_mV. A writer thread writes the samples as they stream (four seconds\n"
           "of stream in memory whatever the length; samples dropped when it falls behind are\n"
           "counted and reported); --capture-rate writes fewer samples per second. After Ctrl-C,\n"
           "SIGTERM or a lost device the file is closed properly.\n\n"
           "options with an output function:\n" +
           OptionHelp({RecordSecondsRule(), RecordOutRule()}) + "\noptions with a recording:\n" +
           OptionHelp(RecordFromFileOptionRules()) +
           "\nexamples:\n"
           "  orvoctl record ecg --bpm 72 --seconds 10 --out ecg.edf\n"
           "  orvoctl record 100s.hea --signal MLII --start 30 --seconds 20 --out played.hea\n"
           "  orvoctl record 100s.hea --seconds 10 --loop --capture 60 --out looped.edf\n";
}

std::string RecordFunctionHelp(const OutputFunctionInfo& function)
{
    // Respiration options are removed from the function's groups, and common play options are left
    // out (common is false). The capture options --seconds and --out are printed first instead.
    return "usage: orvoctl record " + std::string(function.name) + " [OPTIONS] --out FILE.edf|FILE.hea|FILE.csv\n\n" +
           function.name + " (code " + std::to_string(function.code) + "): " + function.description +
           ".\n\ncapture:\n" + OptionHelp({RecordSecondsRule(), RecordOutRule()}) +
           GroupedOptionHelp(function.groups & ~kRespiration, false);
}

std::string StandaloneOverview(const char* command, const char* what)
{
    // Lists only the standalone functions and the options of kStandaloneGroups, without the common
    // play options.
    return std::string("usage: orvoctl ") + command + " NAME [OPTIONS]\n\n" + what + "\nNAME: " + FunctionNames(true) +
           ".\n" + GroupedOptionHelp(kStandaloneGroups, false);
}

}  // namespace

const std::vector<PlayGroupTitle>& PlayGroupTitles()
{
    // Returns the table itself, so callers see exactly the titles and order used here.
    return kPlayGroupTitles;
}

bool AsksForHelp(const std::vector<std::string>& args)
{
    // --help or -h counts anywhere among the arguments, not only first.
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h")
            return true;
    return false;
}

std::string GlobalOptionsHelp()
{
    return kGlobalHelp;
}

std::string GeneralHelp()
{
    constexpr size_t kUsageWidth = 24;
    std::string commands;
    for (const CommandRow& command : Commands()) {
        std::string usage = command.usage;
        // Usages shorter than 24 characters are padded to 24, so a 9-character usage gets 15
        // spaces. Longer usages are followed by three spaces, so their summaries start further
        // right.
        usage += usage.size() < kUsageWidth ? std::string(kUsageWidth - usage.size(), ' ') : "   ";
        commands += "  " + usage + command.summary + "\n";
    }
    return "usage: orvoctl [GLOBAL OPTIONS] COMMAND [OPTIONS]\n"
           "       orvoctl help COMMAND\n\n"
           "Drives the USB ECG patient simulator, or the virtual one (orvo-sim).\n\n"
           "commands:\n" +
           commands + "\n" + kGlobalHelp +
           "\nexit codes: 0 done; 1 the device, the library or a file failed; 2 a usage or range error;\n"
           "  130 interrupted (SIGINT); 143 terminated (SIGTERM)\n\n"
           "orvoctl COMMAND --help shows the command's options; the manual is orvoctl(1).\n";
}

// The arguments are unused, but the parameter gives this function the same signature as the help
// functions that do read them.
std::string HelpHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl help [COMMAND [NAME]]\n\nThe help of orvoctl, or of one command: orvoctl help play ecg is\n"
           "orvoctl play ecg --help.\n";
}

std::string CompletionHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl completion bash|zsh\n\nPrints the shell completion script, made from orvoctl's command\n"
           "table: commands, function names and every option of each command's help.\n"
           "  bash: source <(orvoctl completion bash)   (or save it in "
           "~/.local/share/bash-completion/completions/orvoctl)\n"
           "  zsh:  orvoctl completion zsh > ~/.zfunc/_orvoctl, with ~/.zfunc in fpath before compinit\n";
}

std::string ListHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl list [--json]\n\nEvery port that matches the device path format: whether a simulator "
           "answers\n"
           "there and its serial number, or what keeps it from this process: a lock file held by\n"
           "another process (its pid), another program holding the port, a path that is no\n"
           "terminal, an unsafe lock folder. A stale lock file is taken over and said so. With\n"
           "--port, only that port. --json prints one JSON document (orvoctl(1) names its fields).\n\n" +
           std::string(kGlobalHelp);
}

std::string InfoHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl info [--json]\n\nConnects and prints the serial number, the model, the hardware "
           "information,\n"
           "the library version and whether its standard tables are stand-ins. --json prints one JSON\n"
           "document (orvoctl(1) names its fields).\n";
}

std::string FunctionsHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl functions [--json]\n\nEvery output function: its code, name, what it plays and the\n"
           "options that apply to it. No device is needed. --json prints one JSON document (orvoctl(1)\n"
           "names its fields).\n";
}

std::string PlayHelp(const std::vector<std::string>& args)
{
    const OutputFunctionInfo* function = NamedFunction(args);
    // A named function gets its own usage, with all of its groups allowed and the common options.
    // Otherwise the overview of every function is shown.
    return function != nullptr ? FunctionHelp("play", *function, ~0u, true) : PlayOverview();
}

std::string ScanHelp(const std::vector<std::string>&)
{
    return ScanOverview();
}

// standalone and store: one function's options when one is named, else the command's.
std::string StandaloneFamilyHelp(const char* command, const char* what, const std::vector<std::string>& args)
{
    const OutputFunctionInfo* function = NamedFunction(args);
    // A named function that cannot play standalone falls back to the command's overview instead of
    // showing its options.
    if (function != nullptr && IsStandaloneFunction(function->code))
        return FunctionHelp(command, *function, kStandaloneGroups, false);
    return StandaloneOverview(command, what);
}

std::string StandaloneHelp(const std::vector<std::string>& args)
{
    return StandaloneFamilyHelp("standalone",
                                "Uploads one period of the function and starts standalone playback: the\n"
                                "device plays it from its own memory until orvoctl stop.",
                                args);
}

std::string StoreHelp(const std::vector<std::string>& args)
{
    return StandaloneFamilyHelp("store",
                                "Stores one period of the function in ROM slot 1 of the device for standalone\n"
                                "use; waits until the device confirms the slot (up to 16 s).",
                                args);
}

std::string StopHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl stop\n\nStops standalone playback and reports the device's answer.\n";
}

std::string PlotHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl plot PATH --out FILE.svg|FILE.png|FILE.pdf [OPTIONS]\n\n"
           "Draws a recording (any that record-info reads: WFDB, EDF/EDF+/BDF, CSV, and what\n"
           "record or play --record wrote) as ECG paper: 1 mm and 5 mm grid, the main channel\n"
           "and the DC channel (when there is one) with their scales printed, calibration pulses,\n"
           "time marks every second, pacing marks and the recording's beats and rhythm changes.\n"
           "Every pixel column keeps the lowest and the highest sample, so a 0.1 ms pulse stays\n"
           "visible. A recording longer than a row (--row, default 10 s at 25 mm/s, 5 s at\n"
           "50 mm/s) is drawn as rows stacked on one page, the way ECG paper is read; a page\n"
           "holds at most 30 rows (draw part of a longer recording with --start and --length).\n"
           "A PNG or a PDF is made from the SVG by rsvg-convert (Debian package librsvg2-bin),\n"
           "looked for on PATH.\n\noptions:\n" +
           OptionHelp(PlotOptionRules());
}

std::string RecordInfoHelp(const std::vector<std::string>&)
{
    return RecordInfoOverview();
}

std::string PlayRecordHelp(const std::vector<std::string>&)
{
    return PlayRecordOverview();
}

std::string RecordHelp(const std::vector<std::string>& args)
{
    const OutputFunctionInfo* function = NamedFunction(args);
    // The function's help is shown only when the function name is the first argument. In "record
    // 100s.hea --signal ecg --help" the name ecg is found but is not first, so the overview is
    // shown.
    if (function != nullptr && !args.empty() && args[0] == function->name)
        return RecordFunctionHelp(*function);
    return RecordOverview();
}

std::string DumpTableHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl dump-table TABLE INDEX FILE\n\n"
           "Writes one waveform of a standard table as a text file that play file --file reads:\n"
           "  227 (or iec227)     IEC 60601-2-27 test ECG, INDEX 0..9, 720 samples/s\n"
           "  251 (or iec251)     IEC 60601-2-51 test signal, INDEX 0..15, 1000 samples/s\n"
           "  247 (or iec247)     IEC 60601-2-47 pattern, INDEX 0..4, 1000 samples/s\n"
           "  ane20000            ANE20000 test ECG, INDEX = lead 0..8, 1000 samples/s\n"
           "No device is needed.\n";
}

#ifdef ORVOCTL_WITH_RHYTHMS
std::string RunHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl run SEQUENCE.json|NAME|- [--report DIR [--force] [--operator NAME]] [--plan [--json]]\n"
           "       orvoctl run --list [--json]\n\n"
           "Plays a test sequence (docs/sequences.md): rhythm steps, each beat with its annotation,\n"
           "and output-function steps, with loops and marks. The sequence is a file, - for standard\n"
           "input, or the NAME of a shipped one (run --list; looked for in $ORVO_SEQUENCES, beside\n"
           "the program in ../share/orvo/sequences, and where the installation put them).\n"
           "Consecutive rhythm steps play as one recording; between other steps the output stops\n"
           "for a moment. With --report, what the library streamed is recorded and written with\n"
           "the report: each step's strip chart, its settings and the time it began, and the run's\n"
           "provenance (versions, device, serial number, standard tables, the sequence's SHA-256,\n"
           "operator, host). A folder that holds a report, or a path that is a file, is refused\n"
           "before connecting. Ctrl-C ends the run and writes the report of what was played.\n\noptions:\n" +
           OptionHelp(RunOptionRules()) +
           "\nexamples:\n  orvoctl run heart-rate-accuracy --report hr-report --operator \"J. Smith\"\n"
           "  orvoctl run my-test.json --plan\n  generate-sequence | orvoctl run - --report today\n";
}

std::string RhythmsHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl rhythms [--json]\n\n"
           "The rhythm library: each rhythm's name, group (sinus, atrial, ventricular, block,\n"
           "conduction, paced), WFDB label and what it plays, and the settings it uses with the\n"
           "rhythm's default and the range (docs/rhythms.md). No device is needed.\n\noptions:\n" +
           OptionHelp(RhythmsOptionRules());
}

std::string RhythmHelp(const std::vector<std::string>& args)
{
    // The hold limit is printed from kMaxHeldCaptureSeconds, so the text follows that constant.
    std::string help =
        "usage: orvoctl rhythm NAME [--SETTING VALUE ...] [--seconds S] [--out FILE] [--plot FILE.svg]\n\n"
        "Plays one rhythm (orvoctl rhythms lists them) with its settings as options (--f-wave-hz 6\n"
        "for f_wave_hz), every beat annotated: for S seconds, once, or without --seconds until\n"
        "Ctrl-C as a 60 s strip repeated. --out writes what the library streamed, as it streams,\n"
        "with the rhythm's annotations (FILE.edf EDF+, FILE.hea WFDB with FILE.atr, or FILE.csv),\n"
        "--plot draws it on ECG paper with the annotations; both need --seconds (--plot at most " +
        FormatNumber(kMaxHeldCaptureSeconds) +
        " s:\nwhat it draws is held in memory). Every setting and file name is checked before connecting.\n";
    // No argument, or a first argument that starts with "--", gives the general rhythm help. Any
    // other first argument is taken as the name of the rhythm whose settings are listed.
    if (args.empty() || args[0].rfind("--", 0) == 0)
        return help + "\norvoctl rhythm NAME --help lists the settings of NAME.\n"
                      "\nexamples:\n  orvoctl rhythm afib_coarse --bpm 110 --seconds 60 --out af.hea --plot af.svg\n"
                      "  orvoctl rhythm av_block_3\n";
    return help + "\noptions of " + args[0] + ":\n" + OptionHelp(RhythmOptionRules(args[0]));
}
#endif

std::string VersionHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl version\n\nPrints the library version.\n";
}

}  // namespace orvoctl
