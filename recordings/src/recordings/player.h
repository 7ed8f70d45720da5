// The feeder of a playback: a thread of its own that keeps liborvo's played
// ring ahead of the pump, pass after pass of a looping section, and says how
// far it came. One playback at a time, as liborvo has one output.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvo.h"
#include "recordings/section_stream.h"

namespace orvo::rec {

class Player {
public:
    // Fills the ring before it is played: liborvo builds the first batch as
    // soon as the output starts. Throws RecordingError (no memory, a read).
    Player(PlaySource source, SectionPlan plan, bool loop);
    ~Player();  // stops the feeder and frees the ring (detaching it)
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    ORVOSampleRing* ring() const { return ring_; }
    void Start();
    // status, and the feeder's failure code (ORVOREC_OK while none) with its
    // message in failure.
    int Status(ORVORecPlayStatus& status, std::string& failure) const;

private:
    void Run();
    // Feeds until the ring is full; false at the end of the section played once.
    bool Feed();

    PlaySource source_;
    SectionPlan plan_;
    bool loop_;
    ORVOSampleRing* ring_ = nullptr;
    std::unique_ptr<SectionStream> pass_;
    std::vector<double> main_;  // a block on its way to the ring
    std::vector<double> dc_;    // all zero: the DC channel of FUNC_FILE is unused
    std::atomic<int32_t> passes_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> failure_{0};
    std::string failureText_;  // written before failure_ is set
    std::thread thread_;
};

}  // namespace orvo::rec
