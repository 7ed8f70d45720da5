// run SEQUENCE.json [--report DIR] [--plan]: a test sequence of rhythm and
// function steps (liborvo_rhythms plays it and writes the report).
#include <cstdio>
#include <memory>

#include "orvo.h"
#include "orvo_rhythms.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

using K = ValueKind;

const std::vector<OptionRule> kRunOptions = {
    {"--report", K::Text, "DIR", "", 0, 0, {}, "record what played and write the report into DIR (made if needed)"},
    {"--plan", K::Flag, "", "", 0, 0, {}, "print the steps with their times and leave (no device needed)"},
};

struct SequenceFree {
    void operator()(ORVORhySequence* sequence) const { ORVORhySequenceFree(sequence); }
};
using SequencePtr = std::unique_ptr<ORVORhySequence, SequenceFree>;

SequencePtr Load(const std::string& path)
{
    SequencePtr sequence(ORVORhySequenceLoad(path.c_str()));
    if (!sequence)
        throw DeviceError(ORVORhyLastError());
    return sequence;
}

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
    const auto* sequence = static_cast<const ORVORhySequence*>(user);
    const ORVORhyStepInfo step = StepInfo(sequence, progress->step);
    char line[256];
    std::snprintf(line, sizeof line, "step %d/%d %s: %.1f of %.1f s (%.1f of %.1f s in all)", progress->step + 1,
                  progress->stepCount, step.name, progress->stepSeconds, step.seconds, progress->seconds,
                  progress->totalSeconds);
    ShowProgress(line);
    return StopCode() != 0 ? 1 : 0;
}

}  // namespace

const std::vector<OptionRule>& RunOptionRules()
{
    return kRunOptions;
}

int RunRun(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, kRunOptions, "run");
    if (parsed.words().size() != 1)
        throw UsageError("run needs one sequence file: orvoctl run SEQUENCE.json [--report DIR]");
    const SequencePtr sequence = Load(parsed.words()[0]);
    if (parsed.has("--plan")) {
        PrintPlan(sequence.get());
        return kExitOk;
    }
    const ORVORhySequenceInfo info = Info(sequence.get());
    Session session(options);
    session.Connect();
    const std::string report = parsed.has("--report") ? parsed.text("--report") : "";
    ORVORhyRunOptions run{};
    run.reportDirectory = report.empty() ? nullptr : report.c_str();
    run.progress = OnProgress;
    run.user = sequence.get();
    ORVORhyRunResult result{};
    const int code = ORVORhyRunSequence(sequence.get(), &run, &result);
    const std::string error = ORVORhyLastError();
    ClearProgressLine();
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
    if (result.reportPath[0] != '\0')
        std::printf("report %s (%lld annotations, %lld beats)\n", result.reportPath,
                    static_cast<long long>(result.annotations), static_cast<long long>(result.beats));
    if (code == ORVORHY_E_STOPPED && StopCode() != 0)
        return StopCode();
    if (code != ORVORHY_OK)
        throw DeviceError(error);
    return kExitOk;
}

}  // namespace orvoctl
