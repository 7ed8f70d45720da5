/*
 * Feeds one planned section into a liborvo sample ring from a background thread. The constructor
 * creates the ring and fills it before Start launches Run. Run tops the ring up with Feed and
 * sleeps between rounds for a pause it adapts to how fast the ring empties. In a looped play, each
 * pass through the section is a fresh SectionStream, counted in passes_. Status reads the ring's
 * counters together with the end and failure flags that Run sets.
 */
#include "recordings/player.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "recordings/error.h"

namespace orvo::rec {

namespace {

constexpr int32_t kRingSamples = 2 * ORVO_STREAM_SAMPLES_PER_S;  // 2 s ahead of the pump
constexpr size_t kBlock = 4096;                                  // stream samples made at a time
// While the ring is full the feeder sleeps: 10 ms at the device's pace, less
// while the pump takes more than half the ring in one pause (a simulator that
// asks as fast as it can).
constexpr auto kLongestPause = std::chrono::milliseconds(10);
constexpr auto kShortestPause = std::chrono::milliseconds(1);

}  // namespace

Player::Player(PlaySource source, SectionPlan plan, bool loop)
    : source_(std::move(source)), plan_(plan), loop_(loop), ring_(ORVOSampleRingCreate(kRingSamples)), main_(kBlock),
      dc_(kBlock, 0.0)
{
    if (ring_ == nullptr)
        Fail(ORVOREC_E_MEMORY, "out of memory for liborvo's ring");
    try {
        pass_ = std::make_unique<SectionStream>(source_, plan_);
        passes_ = 1;
        // The ring is filled before the caller attaches it, so playback starts with 2 s buffered.
        // A section shorter than the ring may already have ended here.
        ended_ = !Feed();
    } catch (...) {
        // A throwing constructor gets no destructor call, so the ring is freed here.
        ORVOSampleRingFree(ring_);
        throw;
    }
}

Player::~Player()
{
    // The thread is joined before the ring is freed, because Run still uses the ring.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ORVOSampleRingFree(ring_);
}

void Player::Start()
{
    thread_ = std::thread(&Player::Run, this);
#if defined(__linux__)
    pthread_setname_np(thread_.native_handle(), "orvo-feeder");
#endif
}

bool Player::Feed()
{
    for (;;) {
        ORVOSampleRingStatus status{};
        ORVOSampleRingGetStatus(ring_, &status);
        // The free room is capacity minus what is written and not yet taken. For example, capacity
        // 80000, written 100000 and taken 30000 leave 10000.
        const int64_t room = status.capacity - (status.written - status.taken);
        if (room == 0)
            return true;
        const auto most = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(kBlock)));
        const size_t made = pass_->Next(main_.data(), most);
        // An empty pass ends the ring when the play does not loop. When it loops, a new stream
        // starts from the section's beginning and this round goes on filling.
        if (made == 0) {
            if (!loop_) {
                ORVOSampleRingEnd(ring_);
                return false;
            }
            pass_ = std::make_unique<SectionStream>(source_, plan_);
            ++passes_;
            continue;
        }
        if (ORVOSampleRingWrite(ring_, main_.data(), dc_.data(), static_cast<int32_t>(made)) !=
            static_cast<int32_t>(made))
            Fail(ORVOREC_E_DEVICE, "liborvo's ring did not take the samples it had room for");
    }
}

void Player::Run()
{
    try {
        // The pause starts at 10 ms. When the ring is less than half full after a pause, it
        // halves, down to 1 ms: 10, 5, 2.5, 1.25, 1. Otherwise it doubles back up to 10 ms.
        auto pause = std::chrono::duration_cast<std::chrono::microseconds>(kLongestPause);
        while (!stop_ && !ended_) {
            if (!Feed()) {
                ended_ = true;
                // Feed has already ended the ring in this case.
                return;
            }
            std::this_thread::sleep_for(pause);
            ORVOSampleRingStatus status{};
            ORVOSampleRingGetStatus(ring_, &status);
            const bool hurried = 2 * (status.written - status.taken) < status.capacity;
            pause = hurried ? std::max<std::chrono::microseconds>(kShortestPause, pause / 2)
                            : std::min<std::chrono::microseconds>(kLongestPause, pause * 2);
        }
    } catch (const RecordingError& error) {
        // The failure is only recorded here; Status hands it to PlayStatus, which throws it.
        failureText_ = error.what();
        failure_ = error.code();
    } catch (const std::exception& error) {
        failureText_ = error.what();
        failure_ = ORVOREC_E_MEMORY;
    }
    // What was fed plays to its end, then the output ends.
    ORVOSampleRingEnd(ring_);
}

int Player::Status(ORVORecPlayStatus& status, std::string& failure) const
{
    ORVOSampleRingStatus ring{};
    ORVOSampleRingGetStatus(ring_, &ring);
    status = ORVORecPlayStatus{};
    status.fed = ring.written;
    status.played = ring.taken;
    status.underruns = ring.missedRuns;
    status.missed = ring.missed;
    status.passes = passes_;
    status.ended = ended_ ? 1 : 0;
    status.finished = ring.exhausted;
    const int code = failure_;
    // The failure text is filled in only when a failure code is set.
    if (code != 0)
        failure = failureText_;
    return code;
}

}  // namespace orvo::rec
