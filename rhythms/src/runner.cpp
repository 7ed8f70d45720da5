/*
 * Plays a sequence's plan part by part on the connected device. A Runner renders each rhythm
 * part's samples ahead of time, renders the next part while the current one plays, and starts each
 * part from a reset device. It then polls the stream clock until the part has streamed, the
 * progress callback asks to stop, or the device fails. After every part, Collect stops the output
 * and moves the captured samples into the report. On the first part that does not finish, the
 * report is closed with the reason and the run throws; otherwise it closes as "complete".
 */
#include "rhythms/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "orvo.h"
#include "rhythms/error.h"
#include "rhythms/plan.h"
#include "rhythms/play.h"
#include "rhythms/report.h"
#include "rhythms/stream_clock.h"

namespace orvo::rhy {

namespace {

// Sleep between two polls in Wait.
constexpr auto kTurn = std::chrono::milliseconds(20);
constexpr double kStallSeconds = 2.0;    // without a streamed sample: the device is gone
constexpr double kCaptureMarginS = 1.0;  // a device may stream on a little before the stop
// Captured samples are read in blocks of 65536, so Collect's buffers stay bounded however long the
// part is.
constexpr int64_t kReadChunk = 1 << 16;
constexpr int64_t kGraphStep = 10;  // samples between two graph callbacks

struct CaptureFree {
    void operator()(ORVORecCapture* capture) const { ORVORecCaptureFree(capture); }
};
using CapturePtr = std::unique_ptr<ORVORecCapture, CaptureFree>;

// A part's samples, rendered before it plays (rhythm parts).
struct Prepared {
    // Both channels have part.count samples from the segment's strip; a function part leaves them
    // empty.
    std::vector<double> main;
    std::vector<double> dc;
    int function = FUNC_FILE;
};

// Why a part ended.
enum class End { Done, Stopped, Failed };

class Runner {
public:
    Runner(const Sequence& sequence, const ORVORhyRunOptions& options, ORVORhyRunResult& result)
        : sequence_(sequence), options_(options), result_(result), plan_(MakePlan(sequence))
    {}

    void Run();

private:
    Prepared Prepare(const Part& part) const;
    void Start(const Part& part, Prepared& prepared);
    End Wait(const Part& part);
    bool Progress(const Part& part) const;
    void StampStepStarts(const Part& part);
    // Stops the output and hands what was recorded to the report; Failed when
    // the recording lacks samples of a part that played to its end.
    End Collect(const Part& part, End end);
    size_t StepOf(const Part& part) const { return part.function ? part.step : plan_.StepAt(part.firstSample); }
    void Finish(const std::string& status);

    const Sequence& sequence_;
    const ORVORhyRunOptions& options_;
    ORVORhyRunResult& result_;
    Plan plan_;
    StreamClock clock_;
    std::unique_ptr<Report> report_;
    CapturePtr capture_;
    std::string failure_;
    double played_ = 0.0;  // s streamed of the finished parts
};

// The part's share of its segment starts at segmentSample in strip sample numbers, so consecutive
// parts of one segment join without a break. Strips with pacing pulses also play the DC channel.
Prepared Runner::Prepare(const Part& part) const
{
    Prepared prepared;
    if (part.function)
        return prepared;
    const Strip& strip = plan_.segments[part.segment].strip;
    prepared.main.resize(static_cast<size_t>(part.count));
    prepared.dc.resize(static_cast<size_t>(part.count));
    Render(strip, kStreamRate, part.segmentSample, prepared.main.data(), prepared.dc.data(), part.count);
    prepared.function = HasPulses(strip) ? FUNC_FILE_WITH_DC : FUNC_FILE;
    return prepared;
}

// Anything but ORVO_OK becomes ORVORHY_E_DEVICE, with liborvo's code in the message.
void CheckLibrary(int result, const std::string& what)
{
    if (result != ORVO_OK)
        Fail(ORVORHY_E_DEVICE, what + " (liborvo result " + std::to_string(result) + ")");
}

// Every part starts from liborvo's defaults: a function step's parameters,
// or a rhythm's samples (played once).
void Runner::Start(const Part& part, Prepared& prepared)
{
    // The reset comes first, so nothing set by the previous part carries over.
    ORVOReset();
    const Step& step = sequence_.steps[StepOf(part)];
    const std::string where = "step " + std::to_string(StepOf(part) + 1) + " (" + step.name + ")";
    if (part.function) {
        for (const auto& [parameter, value] : step.values)
            CheckLibrary(ApplyFunctionParameter(*step.function, *parameter, value),
                         where + ": liborvo refused " + parameter->name + " " + FormatNumber(value));
    } else {
        RAW_ECG_DATA raw{kStreamRate, static_cast<int32_t>(part.count), prepared.main.data(), prepared.dc.data()};
        const int loaded = ORVOLoadRawData(&raw);
        if (loaded < 0)
            Fail(ORVORHY_E_DEVICE, where + ": liborvo refused the samples (" + std::to_string(loaded) + ")");
        // Looping is turned off so the samples play once; Finish turns it back on.
        ORVOEnableLoop(false);
    }
    if (report_) {
        // The capture starts before the output, so the first streamed sample is recorded. Its
        // length is the part's seconds plus a margin: 2,400,000 samples give 61 s.
        capture_.reset(ORVORecCaptureStart(part.count / kStreamRate + kCaptureMarginS));
        if (!capture_)
            Fail(ORVORHY_E_DEVICE, std::string("cannot record: ") + ORVORecLastError());
    }
    // The clock is restarted before the output starts, so Seconds() counts this part only.
    clock_.Restart();
    CheckLibrary(ORVOSetOutputFunction(part.function ? step.function->code : prepared.function),
                 where + ": the output did not start");
}

// The wall-clock time each step of the part began: when the stream reached
// its first sample (a part holds up to a minute of rhythm steps).
void Runner::StampStepStarts(const Part& part)
{
    if (!report_)
        return;
    const double streamed = clock_.Seconds();
    const std::time_t now = std::time(nullptr);
    for (size_t s = StepOf(part); s < sequence_.steps.size() && plan_.stepStarts[s] < part.firstSample + part.count;
         ++s) {
        // A step that began in an earlier part gets offset 0. The wall time is now minus the whole
        // seconds streamed since the step's first sample.
        const double offset = std::max<int64_t>(0, plan_.stepStarts[s] - part.firstSample) / kStreamRate;
        if (streamed >= offset)
            report_->StepStarted(s, now - static_cast<std::time_t>(std::floor(streamed - offset)));
    }
}

bool Runner::Progress(const Part& part) const
{
    if (options_.progress == nullptr)
        return true;
    // The streamed position is capped at the part's end, so the step and times reported never run
    // past it.
    const int64_t at = part.firstSample + std::min(part.count, static_cast<int64_t>(clock_.Seconds() * kStreamRate));
    const size_t step = plan_.StepAt(at);
    ORVORhyProgress progress{};
    progress.step = static_cast<int32_t>(step);
    progress.stepCount = static_cast<int32_t>(sequence_.steps.size());
    progress.stepSeconds = (at - plan_.stepStarts[step]) / kStreamRate;
    progress.seconds = at / kStreamRate;
    progress.totalSeconds = sequence_.seconds;
    // Any nonzero return from the callback stops the run.
    return options_.progress(&progress, options_.user) == 0;
}

// Until the part has streamed (a recording ends by itself; a function is
// stopped once its samples are out), the callback stops it, or the device
// goes away.
End Runner::Wait(const Part& part)
{
    // The clock advances in blocks of ten samples. A function is waited on ten samples past its
    // length, and a recording counts as finished ten samples short of it. For a 2,400,000-sample
    // part those thresholds are 60.00025 s and 59.99975 s.
    const double due = (part.count + kGraphStep) / kStreamRate;
    for (;;) {
        StampStepStarts(part);
        if (!Progress(part))
            return End::Stopped;
        if (part.function && clock_.Seconds() >= due)
            return End::Done;
        if (!ORVOIsPlaying()) {
            if (!part.function && clock_.Seconds() >= (part.count - kGraphStep) / kStreamRate)
                return End::Done;
            failure_ = "the output stopped before the step's end";
            return End::Failed;
        }
        if (!ORVOIsConnected()) {
            failure_ = "the device went away";
            return End::Failed;
        }
        if (clock_.SinceLastSample() > kStallSeconds) {
            failure_ = "the device stopped asking for samples";
            return End::Failed;
        }
        std::this_thread::sleep_for(kTurn);
    }
}

End Runner::Collect(const Part& part, End end)
{
    if (ORVOIsPlaying())
        ORVOSetOutputFunction(FUNC_OFF);
    // A finished part counts in full; otherwise only what streamed, up to the part's length.
    played_ += end == End::Done ? part.count / kStreamRate : std::min(part.count / kStreamRate, clock_.Seconds());
    if (!capture_)
        return end;
    const int64_t captured = ORVORecCaptureStop(capture_.get());
    // Samples captured after the part's end (the capture margin) are dropped.
    const int64_t keep = std::min(captured, part.count);
    std::vector<double> main(static_cast<size_t>(std::min(keep, kReadChunk)));
    std::vector<double> dc(main.size());
    for (int64_t first = 0; first < keep; first += kReadChunk) {
        const int64_t n = std::min(kReadChunk, keep - first);
        ORVORecCaptureRead(capture_.get(), ORVOREC_CAPTURE_MAIN, first, n, main.data());
        ORVORecCaptureRead(capture_.get(), ORVOREC_CAPTURE_DC, first, n, dc.data());
        report_->Append(main.data(), dc.data(), n);
    }
    capture_.reset();
    // Only a part that otherwise finished is turned into a failure; a stop or earlier failure
    // keeps its own reason.
    if (end == End::Done && keep < part.count) {
        failure_ = "the recording missed samples of the step";
        return End::Failed;
    }
    return end;
}

void Runner::Finish(const std::string& status)
{
    if (ORVOIsPlaying())
        ORVOSetOutputFunction(FUNC_OFF);
    ORVOEnableLoop(true);
    // With a report, the seconds are what was actually recorded; without one, they are what the
    // clock counted.
    result_.seconds = report_ ? report_->samples() / kStreamRate : played_;
    if (!report_)
        return;
    const std::string path = report_->Finish(status);
    result_.annotations = report_->annotationsWritten();
    result_.beats = report_->beatsWritten();
    // A path longer than reportPath is cut short, and the text always ends with a terminator.
    std::snprintf(result_.reportPath, sizeof result_.reportPath, "%s", path.c_str());
}

void Runner::Run()
{
    if (!ORVOIsConnected())
        Fail(ORVORHY_E_DEVICE, "no simulator is connected (ORVOConnect or ORVOInit first)");
    if (options_.reportDirectory != nullptr)
        report_ = std::make_unique<Report>(sequence_, plan_, options_);
    Prepared next = Prepare(plan_.parts.front());
    for (size_t i = 0; i < plan_.parts.size(); ++i) {
        const Part& part = plan_.parts[i];
        Prepared current = std::move(next);
        End end = End::Failed;
        try {
            Start(part, current);
            // The started part's buffers are released before the next part is rendered.
            current = Prepared{};
            if (i + 1 < plan_.parts.size())
                next = Prepare(plan_.parts[i + 1]);  // while this part plays
            end = Wait(part);
        } catch (const std::exception& error) {  // a refusal, or no memory for the next part
            failure_ = error.what();
        }
        end = Collect(part, end);
        if (end == End::Done) {
            const size_t last = plan_.StepAt(part.firstSample + part.count - 1);
            // A part may end inside a step. stepsPlayed only advances when the part ends exactly
            // where a step ends.
            if (part.firstSample + part.count == plan_.stepStarts[last + 1])
                result_.stepsPlayed = static_cast<int32_t>(last + 1);
            continue;
        }
        // The step it ended in: the parts play back to back, so played_ is where.
        const int64_t reached = std::min(part.firstSample + part.count, static_cast<int64_t>(played_ * kStreamRate));
        const std::string step = std::to_string(plan_.StepAt(std::max(part.firstSample, reached)) + 1);
        const std::string why =
            end == End::Stopped ? "stopped during step " + step : "failed during step " + step + ": " + failure_;
        // The report is finished before the throw, so it holds everything that played.
        Finish(why);
        Fail(end == End::Stopped ? ORVORHY_E_STOPPED : ORVORHY_E_DEVICE, why);
    }
    Finish("complete");
}

}  // namespace

void RunSequence(const Sequence& sequence, const ORVORhyRunOptions& options, ORVORhyRunResult& result)
{
    // The result is cleared first, so a run that throws early still leaves defined fields.
    result = ORVORhyRunResult{};
    Runner(sequence, options, result).Run();
}

}  // namespace orvo::rhy
