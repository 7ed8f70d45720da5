// run SEQUENCE.json|NAME|- [--report DIR [--force] [--operator NAME]] [--plan],
// run --list: a test sequence of rhythm and function steps (liborvo_rhythms
// plays it and writes the report), from a file, standard input or the
// shipped ones by name.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "orvo.h"
#include "orvo_rhythms.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/progress.h"
#include "orvoctl/sequence_source.h"

namespace orvoctl {

namespace {

using K = ValueKind;

// --plan and --list both return before a session is opened; --force is used only together with
// --report.
const std::vector<OptionRule> kRunOptions = {
    {"--report", K::Text, "DIR", "", 0, 0, {}, "record what played and write the report into DIR (made if needed)"},
    {"--force", K::Flag, "", "", 0, 0, {}, "DIR holds a report: replace it (that report's files are removed first)"},
    {"--operator", K::Text, "NAME", "", 0, 0, {}, "who runs it, named in the report"},
    {"--plan", K::Flag, "", "", 0, 0, {}, "print the steps with their times and leave (no device needed)"},
    {"--list", K::Flag, "", "", 0, 0, {}, "list the shipped sequences, which run takes by name"},
};

// A report folder that is wrong is refused before connecting (the library
// checks it again).
void CheckReportFolder(const std::string& directory, bool force)
{
    // lstat, unlike stat, does not follow a link, so a link to a folder is refused as not a
    // folder; a path that does not exist passes, and the library makes it.
    struct stat status {};
    if (lstat(directory.c_str(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode))
        throw UsageError("--report " + directory + ": not a folder (the report is a folder of files)");
    // Either file marks an existing report; with --force, neither is checked.
    for (const char* file : {"/index.html", "/recording.hea"})
        if (!force && lstat((directory + file).c_str(), &status) == 0)
            throw UsageError("--report " + directory +
                             ": holds a report already (--force replaces it, or choose another folder)");
}

void PrintShipped()
{
    const std::vector<ShippedSequence> shipped = ShippedSequences();
    if (shipped.empty()) {
        std::printf("no shipped sequences found (ORVO_SEQUENCES names their folder)\n");
        return;
    }
    for (const ShippedSequence& s : shipped) {
        SequencePtr sequence(ORVORhySequenceLoad(s.path.c_str()));
        ORVORhySequenceInfo info{};
        if (sequence)
            ORVORhySequenceGetInfo(sequence.get(), &info);
        std::printf("%-32s %8.1f s  %s\n", s.name.c_str(), info.seconds, sequence ? info.name : ORVORhyLastError());
    }
}

std::string Application()
{
    const auto v = static_cast<unsigned>(ORVOGetVersion());
    char text[48];
    std::snprintf(text, sizeof text, "orvoctl %u.%u.%u.%u", v >> 24 & 0xff, v >> 16 & 0xff, v >> 8 & 0xff, v & 0xff);
    return text;
}

// Zero-initialised, so the fields stay zero if the library fills nothing.
ORVORhySequenceInfo Info(const ORVORhySequence* sequence)
{
    ORVORhySequenceInfo info{};
    ORVORhySequenceGetInfo(sequence, &info);
    return info;
}

ORVORhyStepInfo StepInfo(const ORVORhySequence* sequence, int index)
{
    ORVORhyStepInfo step{};
    ORVORhySequenceGetStep(sequence, index, &step);
    return step;
}

// Steps are numbered from 1; a step's label is appended after "  # " only when it is not empty.
void PrintPlan(const ORVORhySequence* sequence)
{
    const ORVORhySequenceInfo info = Info(sequence);
    std::printf("%s: %d steps, %.3f s\n", info.name, info.stepCount, info.seconds);
    std::printf("   #    start s   length s  kind      name                  parameters\n");
    for (int i = 0; i < info.stepCount; ++i) {
        const ORVORhyStepInfo step = StepInfo(sequence, i);
        std::printf("%4d %10.3f %10.3f  %-8s  %-20s  %s%s%s\n", i + 1, step.start, step.seconds, step.kind, step.name,
                    step.parameters, step.label[0] != '\0' ? "  # " : "", step.label);
    }
}

// Shows the progress; asks the runner to stop after Ctrl-C or SIGTERM.
int OnProgress(const ORVORhyProgress* progress, void* user)
{
    // The user pointer is the sequence, set in RunRun.
    const auto* sequence = static_cast<const ORVORhySequence*>(user);
    const ORVORhyStepInfo step = StepInfo(sequence, progress->step);
    char line[256];
    std::snprintf(line, sizeof line, "step %d/%d %s: %.1f of %.1f s (%.1f of %.1f s in all)", progress->step + 1,
                  progress->stepCount, step.name, progress->stepSeconds, step.seconds, progress->seconds,
                  progress->totalSeconds);
    ShowProgress(line);
    // A nonzero return asks the runner to stop after the current point.
    return StopCode() != 0 ? 1 : 0;
}

}  // namespace

const std::vector<OptionRule>& RunOptionRules()
{
    return kRunOptions;
}

// The order matters: --list needs no word, the report folder is checked before the sequence is
// loaded, and --plan returns after loading but before connecting.
int RunRun(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, kRunOptions, "run");
    if (parsed.has("--list")) {
        PrintShipped();
        return kExitOk;
    }
    if (parsed.words().size() != 1)
        throw UsageError("run needs one sequence: orvoctl run SEQUENCE.json|NAME|- [--report DIR]");
    const std::string report = parsed.has("--report") ? parsed.text("--report") : "";
    if (!report.empty())
        CheckReportFolder(report, parsed.has("--force"));
    const SequencePtr sequence = LoadSequenceArgument(parsed.words()[0]);
    if (parsed.has("--plan")) {
        PrintPlan(sequence.get());
        return kExitOk;
    }
    const ORVORhySequenceInfo info = Info(sequence.get());
    Session session(options);
    session.Connect();
    // The run options keep c_str pointers, so application, operatorName and report must outlive
    // ORVORhyRunSequence.
    const std::string application = Application();
    const std::string operatorName = parsed.has("--operator") ? parsed.text("--operator") : "";
    ORVORhyRunOptions run{};
    run.reportDirectory = report.empty() ? nullptr : report.c_str();
    run.progress = OnProgress;
    run.user = sequence.get();
    run.operatorName = operatorName.empty() ? nullptr : operatorName.c_str();
    run.application = application.c_str();
    run.replace = parsed.has("--force") ? 1 : 0;
    ORVORhyRunResult result{};
    const int code = ORVORhyRunSequence(sequence.get(), &run, &result);
    // The error text is copied at once, before any later call can replace the library's last
    // error.
    const std::string error = ORVORhyLastError();
    // The progress line is cleared so that the summary starts on a clean line.
    ClearProgressLine();
    // After a device error, check whether the device is gone; if it is, the session is abandoned
    // and DeviceLost propagates, skipping Release and the summary.
    if (code == ORVORHY_E_DEVICE) {
        try {
            session.CheckStillThere();
        } catch (const DeviceLost&) {
            session.Abandon();
            throw;
        }
    }
    session.Release();
    std::printf("played %s: %d of %d steps, %.3f s on %s%s\n", info.name, result.stepsPlayed, info.stepCount,
                result.seconds, session.devicePath().c_str(), code == ORVORHY_E_STOPPED ? " (interrupted)" : "");
    // reportPath is empty when no report was written, so this line appears only with --report.
    if (result.reportPath[0] != '\0')
        std::printf("report %s (%lld annotations, %lld beats)\n", result.reportPath,
                    static_cast<long long>(result.annotations), static_cast<long long>(result.beats));
    // A stop caused by Ctrl-C or SIGTERM exits with that stop code after the summary; a stop
    // without one falls through to the error below.
    if (code == ORVORHY_E_STOPPED && StopCode() != 0)
        return StopCode();
    // Any other failure becomes a DeviceError carrying the saved text, printed after the summary
    // of what did play.
    if (code != ORVORHY_OK)
        throw DeviceError(error);
    return kExitOk;
}

}  // namespace orvoctl
