/*
 * Plays one section of a signal through liborvo. PlaySection checks the options, picks the play
 * rate, plans the section and fits its values into the device range. It then hands a new Player's
 * ring to liborvo and starts the output. Only one Player is current, in s_player under
 * s_playerMutex: a new play replaces the old one, PlayStatus reads it, and StopPlaying removes it.
 * SectionExtent and CountOutside scan the section's source samples in blocks of kRangeBlock, so a
 * long section is never held in memory.
 */
#include "recordings/play.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orvo.h"
#include "orvo_support/number_text.h"
#include "recordings/error.h"
#include "recordings/player.h"
#include "recordings/section_stream.h"

namespace orvo::rec {

namespace {

// Rates that divide the 40000 samples/s output: every sample is held for the
// same whole number of output samples.
constexpr double kStreamRate = ORVO_STREAM_SAMPLES_PER_S;
// The rates run from highest to lowest, 40000 down to 1000 samples/s, and ChoosePlayRate takes the
// first that fits its budget.
constexpr double kPlayRates[] = {kStreamRate,      kStreamRate / 2,  kStreamRate / 4,  kStreamRate / 5, kStreamRate / 8,
                                 kStreamRate / 10, kStreamRate / 16, kStreamRate / 20, kStreamRate / 40};
constexpr int64_t kRangeBlock = 1 << 16;  // source samples looked at a time before playing

// Guards s_player. A Player is destroyed outside the lock, because its destructor joins the feeder
// thread.
std::mutex s_playerMutex;
std::unique_ptr<Player> s_player;

double PlayRate(const ORVORecPlayOptions& options)
{
    // 0 means the stream rate itself. Any other rate must lie in the allowed range, and a NaN
    // fails the negated test.
    if (options.rate == 0.0)
        return kStreamRate;
    if (!(options.rate >= ORVOREC_PLAY_MIN_RATE && options.rate <= ORVOREC_PLAY_MAX_RATE))
        Fail(ORVOREC_E_ARGUMENT, "the play rate must be " + support::FormatNumber(ORVOREC_PLAY_MIN_RATE) + ".." +
                                     support::FormatNumber(ORVOREC_PLAY_MAX_RATE) + " samples/s");
    return options.rate;
}

struct Extent {
    // These start values leave minimum above maximum when no sample is valid; FitRange uses that
    // to recognise an empty section.
    double minimum = HUGE_VAL;
    double maximum = -HUGE_VAL;
};

// The lowest and highest valid sample of the section (not its margins).
Extent SectionExtent(const PlaySource& source, const SectionPlan& plan)
{
    // The section covers at least one sample and stops at the signal's end. For example, start 1.5
    // s, 2 s long at 360 samples/s, gives samples 540 up to 1260.
    const auto first = static_cast<int64_t>(std::floor(plan.start * source.rate));
    const int64_t end = std::min(
        source.length, std::max(first + 1, static_cast<int64_t>(std::ceil((plan.start + plan.seconds) * source.rate))));
    // The buffer is the smaller of one block and the whole section.
    std::vector<double> block(static_cast<size_t>(std::min(kRangeBlock, end - first)));
    Extent extent;
    for (int64_t at = first; at < end; at += kRangeBlock) {
        const int64_t n = std::min(kRangeBlock, end - at);
        source.read(at, n, block.data());
        for (int64_t i = 0; i < n; ++i) {
            const double value = block[static_cast<size_t>(i)];
            if (std::isnan(value))
                continue;
            extent.minimum = std::fmin(extent.minimum, value);
            extent.maximum = std::fmax(extent.maximum, value);
        }
    }
    return extent;
}

int64_t CountOutside(const PlaySource& source, const SectionPlan& plan)
{
    const auto first = static_cast<int64_t>(std::floor(plan.start * source.rate));
    const int64_t end = std::min(
        source.length, std::max(first + 1, static_cast<int64_t>(std::ceil((plan.start + plan.seconds) * source.rate))));
    std::vector<double> block(static_cast<size_t>(std::min(kRangeBlock, end - first)));
    int64_t outside = 0;
    for (int64_t at = first; at < end; at += kRangeBlock) {
        const int64_t n = std::min(kRangeBlock, end - at);
        source.read(at, n, block.data());
        // A NaN sample compares false here, so it is never counted.
        for (int64_t i = 0; i < n; ++i)
            if (std::fabs(block[static_cast<size_t>(i)] - plan.shift) > ORVOREC_DEVICE_RANGE_MV)
                ++outside;
    }
    return outside;
}

// Fits the section into the device's range as the options ask: the
// baseline shifted to the middle of its extent, or a refusal.
void FitRange(const PlaySource& source, SectionPlan& plan, const ORVORecPlayOptions& options, ORVORecPlayInfo& info)
{
    const Extent extent = SectionExtent(source, plan);
    // An all-NaN section reports 0 and 0.
    info.minimum = extent.minimum <= extent.maximum ? extent.minimum : 0.0;
    info.maximum = extent.minimum <= extent.maximum ? extent.maximum : 0.0;
    // Only RANGE_FIT shifts, and only when the extent leaves the device range. The shift is the
    // midpoint, so -1..9 mV becomes -5..5 mV.
    if (options.range == ORVOREC_RANGE_FIT &&
        (info.minimum < -ORVOREC_DEVICE_RANGE_MV || info.maximum > ORVOREC_DEVICE_RANGE_MV))
        plan.shift = (info.minimum + info.maximum) / 2.0;
    info.baselineShift = plan.shift;
    const bool fits =
        info.minimum - plan.shift >= -ORVOREC_DEVICE_RANGE_MV && info.maximum - plan.shift <= ORVOREC_DEVICE_RANGE_MV;
    // The full count pass runs only when the extent does not fit after the shift.
    info.clipped = fits ? 0 : CountOutside(source, plan);
    if (options.range == ORVOREC_RANGE_STRICT && info.clipped > 0)
        Fail(ORVOREC_E_RANGE, std::to_string(info.clipped) + " samples of the section lie outside the device's +-" +
                                  support::FormatNumber(ORVOREC_DEVICE_RANGE_MV) + " mV (from " +
                                  support::FormatNumber(info.minimum) + " to " + support::FormatNumber(info.maximum) +
                                  " mV)");
}

void StartOutput(const ORVORecPlayOptions& options)
{
    // Looping is set even when startOutput is 0, so the caller can start the output later.
    ORVOEnableLoop(options.loop != 0);
    if (options.startOutput == 0)
        return;
    const int result = ORVOSetOutputFunction(FUNC_FILE);
    if (result != 0)
        Fail(ORVOREC_E_DEVICE,
             "the output did not start (" + std::to_string(result) + "): is the simulator connected?");
}

void CheckSection(const ORVORecPlayOptions& options, double duration)
{
    // Written negated so that a NaN start fails. The start must lie before the end of the signal.
    if (!(options.start >= 0.0) || !(options.start < duration))
        Fail(ORVOREC_E_ARGUMENT, "the start " + std::to_string(options.start) + " s lies outside the signal (0.." +
                                     std::to_string(duration) + " s)");
    if (!(options.seconds >= 0.0) || !std::isfinite(options.seconds))
        Fail(ORVOREC_E_ARGUMENT, "the length of the section must be 0 (to the end) or more");
    if (options.maxSamples < 0)
        Fail(ORVOREC_E_ARGUMENT, "the sample budget must not be negative");
    if (options.range < ORVOREC_RANGE_CLIP || options.range > ORVOREC_RANGE_STRICT)
        Fail(ORVOREC_E_ARGUMENT, "range must be one of ORVOREC_RANGE_...");
}

}  // namespace

double ChoosePlayRate(double seconds, int64_t maxSamples)
{
    // For example, 60 s with maxSamples 1000000: 40000 gives 2400000 and 20000 gives 1200000, both
    // too many, while 10000 gives 600000 and is chosen. If even the lowest rate is too many, the
    // result is 0.
    const int64_t budget = maxSamples > 0 ? maxSamples : ORVOREC_PLAY_DEFAULT_MAX_SAMPLES;
    for (const double rate : kPlayRates)
        if (std::llround(seconds * rate) <= budget)
            return rate;
    return 0.0;
}

void PlaySection(const PlaySource& source, const ORVORecPlayOptions& options, ORVORecPlayInfo& info)
{
    const double duration = static_cast<double>(source.length) / source.rate;
    CheckSection(options, duration);
    const double rest = duration - options.start;
    // A length of 0, or one past the end, plays to the end of the signal.
    const double seconds = options.seconds == 0.0 || options.seconds > rest ? rest : options.seconds;
    // info is cleared before FitRange fills the range fields, and the other fields are set only
    // once playback has started.
    info = ORVORecPlayInfo{};
    SectionPlan plan = PlanSection(source, options.start, seconds, PlayRate(options));
    FitRange(source, plan, options, info);

    // The constructor fills the ring before liborvo takes it.
    auto player = std::make_unique<Player>(source, plan, options.loop != 0);
    std::unique_ptr<Player> previous;
    {
        std::lock_guard<std::mutex> lock(s_playerMutex);
        // If liborvo refuses the ring, the new player is freed and the current one stays.
        if (ORVOPlayFromRing(player->ring()) != ORVO_OK)
            Fail(ORVOREC_E_DEVICE, "liborvo did not take the ring");
        player->Start();
        // The new player is published only after its feeder thread runs.
        previous = std::move(s_player);
        s_player = std::move(player);
    }
    // The old player is destroyed here, outside the lock, which joins its thread and frees its
    // ring.
    previous.reset();
    StartOutput(options);

    info.rate = plan.rate;
    info.count = plan.count;
    info.signal = source.signal;
    info.start = options.start;
    info.seconds = seconds;
    info.sourceRate = source.rate;
    info.loop = options.loop != 0 ? 1 : 0;
}

int PlayStatus(ORVORecPlayStatus& status)
{
    std::lock_guard<std::mutex> lock(s_playerMutex);
    // Without a player, this throws ORVOREC_E_STATE. A failure recorded by the feeder thread is
    // thrown with its own code.
    if (!s_player)
        Fail(ORVOREC_E_STATE, "nothing was played (ORVORecPlay first)");
    std::string failure;
    const int code = s_player->Status(status, failure);
    if (code != ORVOREC_OK)
        Fail(code, "the playback stopped: " + failure);
    return ORVOREC_OK;
}

void StopPlaying()
{
    std::unique_ptr<Player> player;
    {
        std::lock_guard<std::mutex> lock(s_playerMutex);
        // The player is taken out under the lock and destroyed when this function returns, after
        // its ring status has been read.
        player = std::move(s_player);
    }
    if (!player)
        return;
    ORVOSampleRingStatus ring{};
    ORVOSampleRingGetStatus(player->ring(), &ring);
    const int function = ORVOGetOutputFunction();
    // The output is switched off only while this ring reports attached == 1 and a file function
    // runs, so output started elsewhere is left alone.
    if (ring.attached == 1 && (function == FUNC_FILE || function == FUNC_FILE_WITH_DC))
        ORVOSetOutputFunction(FUNC_OFF);
}

}  // namespace orvo::rec
