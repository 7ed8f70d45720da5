/*
 * Defines the option rules of the record-related commands and checks capture file names. Shared
 * rule lists for reading files and choosing a section are joined into one table per command, built
 * on first use. Single rules such as --out, --record, --seconds, --capture and --capture-rate are
 * handed out by reference for other commands to add. RecordPath checks --capture-rate and returns
 * the --record path, TakeOutOption strips --out from the raw arguments, and CheckCaptureFileName
 * checks the suffix, the WFDB name and writability before anything is captured.
 */
#include "orvoctl/record_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "orvoctl/errors.h"

namespace orvoctl {

namespace {

using K = ValueKind;

const std::vector<OptionRule> kReadOptions = {
    {"--rate",
     K::Real,
     "R",
     "samples/s",
     1.0,
     100000.0,
     {},
     "CSV: the sample rate of a file without a time column (given with one, it wins)"},
    {"--units",
     K::Choice,
     "UNITS",
     "",
     0,
     0,
     {{"mV", 0}, {"uV", 1}, {"V", 2}},
     "CSV: the units of columns whose header names none (default mV)"},
    {"--annotator",
     K::Text,
     "SUFFIX",
     "",
     0,
     0,
     {},
     "WFDB: the annotation file read for the beats (default atr; none: no beats)"},
};

// These are shared by PlayRecordOptionRules and RecordFromFileOptionRules, which list them first.
const std::vector<OptionRule> kSectionOptions = {
    {"--signal",
     K::Text,
     "NAME|N",
     "",
     0,
     0,
     {},
     "the signal, by name or index (default: the first that is a voltage)"},
    {"--start", K::Real, "S", "s", 0.0, 1e7, {}, "begin this far into the signal (default 0)"},
    {"--seconds", K::Real, "S", "s", 0.001, 1e7, {}, "play a section this long (default: to the end)"},
    {"--loop", K::Flag, "", "", 0, 0, {}, "repeat the section until Ctrl-C (default: once, then end)"},
    {"--force", K::Flag, "", "", 0, 0, {}, "play a signal that is not a voltage, its values taken as mV"},
    {"--fit-baseline",
     K::Flag,
     "",
     "",
     0,
     0,
     {},
     "shift the baseline to the middle of the section's extent when it exceeds the device's +-5.12 mV"},
};

const OptionRule kOut = {
    "--out", K::Text, "FILE", "", 0, 0, {}, "write what was streamed: FILE.edf (EDF+), FILE.hea (WFDB) or FILE.csv"};

const OptionRule kRecordTo = {
    "--record", K::Text, "FILE", "",
    0,          0,       {},     "write what streams as it streams: FILE.edf (EDF+), FILE.hea (WFDB) or FILE.csv"};

// The rule bounds the value to 100..ORVO_STREAM_SAMPLES_PER_S. RecordPath then also requires a
// multiple of 10 that divides it.
const OptionRule kCaptureRate = {"--capture-rate",
                                 K::Real,
                                 "R",
                                 "samples/s",
                                 100.0,
                                 ORVO_STREAM_SAMPLES_PER_S,
                                 {},
                                 "write R samples/s, band-limited (a multiple of 10 dividing 40000; default 40000)"};

// This --seconds rule is separate from the one in kSectionOptions and is bounded by
// kMaxCaptureSeconds, as --capture is.
const OptionRule kRecordSeconds = {"--seconds", K::Real,
                                   "S",         "s",
                                   0.001,       kMaxCaptureSeconds,
                                   {},          "play and capture this long (needed unless the output ends by itself)"};

const OptionRule kCapture = {"--capture", K::Real,
                             "S",         "s",
                             0.001,       kMaxCaptureSeconds,
                             {},          "capture this long (default: the section, played once; needed with --loop)"};

// Concatenates the lists in order and then the extra rules. Duplicates are kept.
std::vector<OptionRule> Joined(std::initializer_list<const std::vector<OptionRule>*> lists,
                               std::initializer_list<OptionRule> more = {})
{
    std::vector<OptionRule> rules;
    for (const auto* list : lists)
        rules.insert(rules.end(), list->begin(), list->end());
    rules.insert(rules.end(), more.begin(), more.end());
    return rules;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns the lowercased text after the last dot of the last path part, or "" when there is no dot
// or the last dot lies in a directory name. "out/Run.EDF" gives "edf", and "a.b/file" gives "".
std::string Suffix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return Lower(path.substr(dot + 1));
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "file" gives ".", "/x" gives "/", and "a/b/c" gives "a/b".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A WFDB record name: letters, digits and underscores.
bool IsRecordName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the last extension is stripped, and a name without a dot is kept whole. "rec_1.hea"
    // passes, while "rec-1.hea" and ".hea" fail.
    const std::string base = name.substr(0, name.rfind('.'));
    return !base.empty() &&
           std::all_of(base.begin(), base.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

}  // namespace

const std::vector<OptionRule>& RecordInfoOptionRules()
{
    // Function-local statics are built once on the first call and returned by reference.
    static const std::vector<OptionRule> rules =
        Joined({&kReadOptions}, {{"--json", K::Flag, "", "", 0, 0, {}, "print what it holds as one JSON document"}});
    return rules;
}

const std::vector<OptionRule>& PlayRecordOptionRules()
{
    static const std::vector<OptionRule> rules = Joined({&kSectionOptions, &kReadOptions});
    return rules;
}

const std::vector<OptionRule>& RecordFromFileOptionRules()
{
    static const std::vector<OptionRule> rules =
        Joined({&kSectionOptions, &kReadOptions}, {kOut, kCapture, kCaptureRate});
    return rules;
}

const OptionRule& RecordOutRule()
{
    return kOut;
}

const OptionRule& RecordSecondsRule()
{
    return kRecordSeconds;
}

const OptionRule& RecordCaptureRule()
{
    return kCapture;
}

const OptionRule& RecordToRule()
{
    return kRecordTo;
}

const OptionRule& CaptureRateRule()
{
    return kCaptureRate;
}

std::string RecordPath(const ParsedOptions& options)
{
    if (options.has("--capture-rate")) {
        const double rate = options.number("--capture-rate");
        const auto whole = static_cast<long>(rate);
        // The rate must be whole, a multiple of 10 and a divisor of the stream rate. 250 passes;
        // 300 fails because it does not divide 40000, and 100.5 fails the whole-number test.
        if (static_cast<double>(whole) != rate || whole % 10 != 0 || ORVO_STREAM_SAMPLES_PER_S % whole != 0)
            throw UsageError("--capture-rate must be a multiple of 10 that divides 40000 (100, 200, 250, 400, 500, "
                             "1000, ..., 20000, 40000), not " +
                             FormatNumber(rate));
    }
    if (!options.has("--record")) {
        // Without --record, --capture-rate is allowed only together with --out.
        if (options.has("--capture-rate") && !options.has("--out"))
            throw UsageError("--capture-rate goes with --record FILE or --out FILE");
        // An empty path means nothing is recorded.
        return "";
    }
    const std::string path = options.text("--record");
    CheckCaptureFileName(path, "--record");
    return path;
}

std::string TakeOutOption(std::vector<std::string>& args)
{
    std::string out;
    // Every --out is removed, in the form "--out FILE" or "--out=FILE", and the last one wins. i
    // does not advance after an erase, because the next argument has moved into place i.
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--out") {
            if (i + 1 == args.size())
                throw UsageError("--out needs a value: FILE.edf, FILE.hea or FILE.csv");
            out = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind("--out=", 0) == 0) {
            // 6 is the length of "--out=".
            out = args[i].substr(6);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return out;
}

void CheckCaptureFileName(const std::string& path, const std::string& option)
{
    const std::string suffix = Suffix(path);
    if (suffix != "edf" && suffix != "hea" && suffix != "csv")
        throw UsageError(option + " must end in .edf (EDF+), .hea (WFDB) or .csv, not '" + path + "'");
    if (suffix == "hea" && !IsRecordName(path))
        throw UsageError(option + " " + path + ": a WFDB record name has only letters, digits and underscores");
    // Found now rather than after the capture, which would then be lost.
    const std::string directory = DirectoryOf(path);
    // This checks that the directory can be written before the capture starts.
    if (access(directory.c_str(), W_OK) != 0)
        throw DeviceError("cannot write " + path + ": " + directory + ": " + std::strerror(errno));
    // An existing file must be writable. A new file only needs the directory check above.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0)
        throw DeviceError("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace orvoctl
