// Playing a signal through liborvo: the play rate, the resampled section and
// the hand-over to ORVOLoadRawData.
#pragma once

#include <cstdint>
#include <functional>

#include "orvo_recordings.h"

namespace orvo::rec {

// The highest play rate dividing 40000 whose samples for seconds fit the
// budget; 0 when none does.
double ChoosePlayRate(double seconds, int64_t maxSamples);

// A signal to play: its rate, its length and a reader of millivolts.
struct PlaySource {
    double rate = 0.0;
    int64_t length = 0;
    int signal = -1;
    std::function<void(int64_t first, int64_t count, double* millivolts)> read;
};

// Loads the section the options select into liborvo (and starts it when
// asked); fills info. Throws RecordingError.
void PlaySection(const PlaySource& source, const ORVORecPlayOptions& options, ORVORecPlayInfo& info);

}  // namespace orvo::rec
